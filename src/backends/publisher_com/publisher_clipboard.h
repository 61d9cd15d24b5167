#pragma once
// The system clipboard as the engine asks it: what Publisher's Copy
// left there, drawn as a bitmap (a metafile is played at 96 dots an inch).

#include "platform/clipboard.h"

#include <memory>

namespace glintmark::publisher_com {

class PublisherClipboard final : public Clipboard {
public:
    PublisherClipboard();
    ~PublisherClipboard() override;
    Result<std::optional<Picture>> picture() override;
    Status clear() override;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

} // namespace glintmark::publisher_com
