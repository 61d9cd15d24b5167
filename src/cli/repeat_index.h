#pragma once
// Which pictures a run has written, so that --unique writes each once: the
// same stored bytes drawn the same way (for pictures as stored, the same
// stored bytes) give the file written first.

#include "extract/output_options.h"
#include "platform/clipboard.h"

#include <QHash>
#include <QString>
#include <optional>

namespace glintmark::cli {

class RepeatIndex {
public:
    // The file already written for this picture; nothing when it is new, or
    // when the copy did not tell its stored bytes.
    std::optional<QString> earlier(const PictureOrigin& origin, FileFormat format) const;
    void remember(const PictureOrigin& origin, FileFormat format, const QString& file);

private:
    static QByteArray keyOf(const PictureOrigin& origin, FileFormat format);
    QHash<QByteArray, QString> files_;
};

} // namespace glintmark::cli
