#pragma once
// The system clipboard behind the engine's clipboard: what Publisher's Copy
// left there, drawn as a bitmap (a metafile is played at 96 dots an inch).

#include "platform/clipboard.h"

#include <memory>

namespace glintmark::publisher_com {

class SystemClipboard final : public Clipboard {
public:
    SystemClipboard();
    ~SystemClipboard() override;
    Result<std::optional<Picture>> picture() override;
    Status clear() override;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

} // namespace glintmark::publisher_com
