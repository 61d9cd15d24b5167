#pragma once
// What one run of glintmark-extract does as its pictures are written and
// placed: --verbose's lines, --unique's repeats, the size and listing
// choices, the wait for a folder another run holds, and each placement on
// to the listing, the manifest and the report.

#include "command_line.h"
#include "extract/document_walk.h"
#include "manifest.h"
#include "picture_files/picture_writer.h"
#include "picture_report.h"
#include "repeat_index.h"

#include <QSet>

namespace glintmark::cli {

class RunListener final : public WritingListener, public WalkListener {
public:
    RunListener(const CommandLine& command, Manifest& manifest, PictureReport& report)
        : command_(command), manifest_(manifest), report_(report)
    {
    }

    // A document's walk begins: what was written from the one before is forgotten.
    void beginDocument() { writtenFromDocument_.clear(); }
    // The stored digests of the pictures written from this document (for --salvage).
    const QSet<QByteArray>& writtenFromDocument() const { return writtenFromDocument_; }
    // The pictures --list-pictures listed that would be written.
    int picturesListed() const { return picturesListed_; }

    // As pictures are written.
    Choice choose(const WriteOutcome& drawn) override;
    std::optional<EarlierFile> earlierFile(const Picture& picture, FileFormat format) override;
    void writing(const Picture& picture, FileFormat format, const QString& name,
                 const std::shared_future<Status>& written) override;
    void written(const QString& name) override;

    // As the walk goes.
    bool keepWaitingForFolder(const QString& folder, bool first) override;
    void placed(const PicturePlacement& placement) override;

private:
    const CommandLine& command_;
    Manifest& manifest_;
    PictureReport& report_;
    RepeatIndex repeats_;
    QSet<QByteArray> writtenFromDocument_;
    int picturesListed_ = 0;
};

} // namespace glintmark::cli
