#include "linked_pictures.h"

#include "platform/native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace glintmark::document {

using namespace glintmark::format;

namespace {

// A linked file larger than this is not a picture this program can draw.
constexpr qint64 maxLinkedBytes = qint64(256) << 20;

// The stored name's last part: documents made on Windows keep backslashes.
QString storedFileName(const QString& stored)
{
    const qsizetype cut = std::max(stored.lastIndexOf(QLatin1Char('\\')), stored.lastIndexOf(QLatin1Char('/')));
    return stored.mid(cut + 1).trimmed();
}

// The file of that name in the folder; where the file system tells case
// apart, a name that differs only in case is taken too (the document was
// made on Windows, which does not).
QString fileBeside(const QDir& folder, const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    if (QFileInfo(folder.filePath(name)).isFile())
        return folder.filePath(name);
    const QStringList same
        = folder.entryList({}, QDir::Files | QDir::Hidden)
              .filter(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(name)),
                                         QRegularExpression::CaseInsensitiveOption));
    return same.isEmpty() ? QString() : folder.filePath(same.first());
}

void readLinked(PictureData& picture, const QDir& folder)
{
    if (!picture.bytes.isEmpty() || !picture.naming.linked || picture.naming.insertedName.isEmpty())
        return;
    const QString path = fileBeside(folder, storedFileName(picture.naming.insertedName));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!openForReading(file, path) || file.size() > maxLinkedBytes)
        return;
    QByteArray bytes = file.readAll();
    const PictureKind kind = sniffPictureKind(bytes);
    if (kind == PictureKind::Unknown)
        return;
    picture.kind = kind;
    picture.bytes = std::move(bytes);
    picture.naming.linkedFile = QDir::toNativeSeparators(path);
}

} // namespace

void readLinkedPictures(DocumentModel& model, const QString& documentPath)
{
    const QDir folder = QFileInfo(documentPath).absoluteDir();
    for (PageModel& page : model.pages)
        for (ShapeModel& shape : page.shapes) {
            if (shape.picture)
                readLinked(*shape.picture, folder);
            for (PictureData& picture : shape.inlinePictures)
                readLinked(picture, folder);
        }
}

} // namespace glintmark::document
