#pragma once
// Which pictures a run has written, so that --unique writes each once: the
// same stored bytes drawn the same way (for pictures as stored, the same
// stored bytes) give the file written first.

#include "extract/output_options.h"
#include "picture/picture.h"
#include "picture_files/picture_writer.h"

#include <QHash>
#include <QString>
#include <optional>

namespace glintmark::cli {

class RepeatIndex {
public:
    // The file already written, or being written, for this picture; nothing
    // when it is new, when the copy did not tell its stored bytes, or when
    // the earlier file could not be written (this one is written instead).
    std::optional<EarlierFile> earlier(const PictureOrigin& origin, FileFormat format) const;
    // `written`, while the file is being written: tells when it is.
    void remember(const PictureOrigin& origin, FileFormat format, const QString& file,
                  const std::shared_future<Status>& written = {});

private:
    static QByteArray keyOf(const PictureOrigin& origin, FileFormat format);
    static bool failed(const EarlierFile& file);
    QHash<QByteArray, EarlierFile> files_;
};

} // namespace glintmark::cli
