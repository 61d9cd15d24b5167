/*
 * Gathers the run's pictures in memory, then renders them as one HTML page with the thumbnails
 * embedded. add and addSalvaged keep only written and repeated pictures; write walks the entries
 * once, in the order they were added, and starts a new heading whenever the document or page
 * changes. Entries are not sorted, so a document's pictures must be added together to share a
 * heading. Thumbnails and file sizes are read from disk during write, so the picture files must be
 * complete and in place by then.
 */
#include "picture_report.h"

#include "picture_files/whole_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace glintmark::cli {

namespace {

// In pixels. The style sheet below repeats this 160 for the frame's height and the image's limits,
// so they change together.
constexpr int thumbnailSide = 160;

// Also escapes the double quote, which the alt attribute in write depends on.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The picture small, as a data address the page carries in itself; empty
// when the file is not one an image reader opens (a metafile as stored).
QString thumbnailOf(const QString& file)
{
    QImageReader reader(file);
    reader.setAutoTransform(false);
    // Usually read from the header without decoding. Where the format cannot tell it, the size is
    // invalid and the picture is decoded in full, then reduced further down.
    const QSize size = reader.size();
    // Lets the reader scale while it decodes: 3200 × 1600 comes out as 160 × 80. Smaller pictures
    // are never enlarged.
    if (size.isValid() && (size.width() > thumbnailSide || size.height() > thumbnailSide))
        reader.setScaledSize(size.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > thumbnailSide || image.height() > thumbnailSide)
        image = image.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A JPEG is a fraction of a PNG's size: a page of thousands of pictures
    // stays small enough to open. What is transparent keeps its PNG.
    const bool transparent = image.hasAlphaChannel();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, transparent ? "PNG" : "JPEG", transparent ? -1 : 75);
    return (transparent ? QStringLiteral("data:image/png;base64,") : QStringLiteral("data:image/jpeg;base64,"))
        + QString::fromLatin1(bytes.toBase64());
}

// Units step by 1024: 1023 stays "1023 bytes", 1536 becomes "1.5 KB".
QString sizeText(qint64 bytes)
{
    if (bytes >= 1 << 20)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1 << 20), 0, 'f', 1);
    if (bytes >= 1 << 10)
        return QStringLiteral("%1 KB").arg(double(bytes) / (1 << 10), 0, 'f', 1);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// write reads this as Latin-1, so keep it to ASCII.
const char* style = R"(body{font:14px sans-serif;margin:1.5em;color:#222;background:#fafafa}
h1{font-size:1.4em}h2{font-size:1.1em;margin:1.5em 0 .3em;word-break:break-all}
h3{font-size:.95em;color:#555;margin:.8em 0 .3em}
.pictures{display:flex;flex-wrap:wrap;gap:12px}
figure{margin:0;width:180px;background:#fff;border:1px solid #ddd;border-radius:4px;padding:8px}
figure .frame{height:160px;display:flex;align-items:center;justify-content:center;
background:repeating-conic-gradient(#eee 0 25%,#fff 0 50%) 0 0/16px 16px}
figure img{max-width:160px;max-height:160px}
figcaption{font-size:12px;margin-top:6px;word-break:break-all}
.none{color:#888;font-size:12px}
)";

} // namespace

void PictureReport::add(const PicturePlacement& p)
{
    if (p.outcome.kind != WriteOutcome::Kind::Written && p.outcome.kind != WriteOutcome::Kind::Repeat)
        return;
    // For a repeat, p.file already names the earlier file. A filled repeatOf is what marks the
    // entry as a repeat in write.
    entries_.append({p.document, p.page, p.file, p.outcome.origin.role, p.outcome.pixels,
                     p.outcome.kind == WriteOutcome::Kind::Repeat ? p.file : QString()});
}

void PictureReport::addSalvaged(const QString& document, const QString& file, const WriteOutcome& outcome)
{
    if (outcome.kind != WriteOutcome::Kind::Written && outcome.kind != WriteOutcome::Kind::Repeat)
        return;
    entries_.append({document, 0, file, QStringLiteral("salvaged"), outcome.pixels,
                     outcome.kind == WriteOutcome::Kind::Repeat ? file : QString()});
}

bool PictureReport::write(const QString& path) const
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                  "<title>Glintmark: pictures written</title><style>%1</style></head><body>\n")
                       .arg(QString::fromLatin1(style));
    // Repeats are left out of the heading's count: five entries of which two are repeats give 3.
    int written = 0;
    for (const Entry& e : entries_)
        written += e.repeatOf.isEmpty();
    html += QStringLiteral("<h1>%1 pictures written</h1>\n").arg(written);
    QString document;
    // -1 matches neither a real page nor the 0 of salvaged pictures, so the first entry of a
    // document always opens a page heading. It is set again at each new document; otherwise page 1
    // following another document's page 1 would get no heading and no container.
    int page = -1;
    // True while a "pictures" container is unclosed; it must be closed before any new heading and
    // at the end.
    bool open = false;
    for (const Entry& e : entries_) {
        if (e.document != document) {
            if (open)
                html += QStringLiteral("</div>\n");
            open = false;
            document = e.document;
            page = -1;
            html += QStringLiteral("<h2>%1</h2>\n").arg(escaped(QDir::toNativeSeparators(document)));
        }
        if (e.page != page) {
            if (open)
                html += QStringLiteral("</div>\n");
            page = e.page;
            html += page > 0 ? QStringLiteral("<h3>Page %1</h3>\n").arg(page)
                             : QStringLiteral("<h3>Recovered from the damaged document</h3>\n");
            html += QStringLiteral("<div class=\"pictures\">\n");
            open = true;
        }
        const QFileInfo info(e.file);
        QString picture;
        // A repeat is named, not shown, so its file is not decoded and embedded a second time.
        if (!e.repeatOf.isEmpty()) {
            picture
                = QStringLiteral("<span class=\"none\">the same picture as %1</span>").arg(escaped(info.fileName()));
        } else if (const QString thumbnail = thumbnailOf(e.file); !thumbnail.isEmpty()) {
            picture = QStringLiteral("<img src=\"%1\" alt=\"%2\">").arg(thumbnail, escaped(info.fileName()));
        } else {
            // Reached when no image reader opens the file: a .wmf shows "WMF: no preview here".
            picture = QStringLiteral("<span class=\"none\">%1: no preview here</span>")
                          .arg(escaped(info.suffix().toUpper()));
        }
        QString caption = escaped(info.fileName());
        if (e.repeatOf.isEmpty())
            caption += QStringLiteral("<br>%1 × %2 px, %3")
                           .arg(e.pixels.width())
                           .arg(e.pixels.height())
                           .arg(sizeText(info.size()));
        if (!e.kind.isEmpty())
            caption += QStringLiteral("<br>%1").arg(escaped(e.kind));
        // Both texts go in with one arg call. Chained calls would search the inserted text too,
        // and a file name such as "50%2.png" would have its "%2" replaced by the caption.
        html += QStringLiteral("<figure><div class=\"frame\">%1</div><figcaption>%2</figcaption></figure>\n")
                    .arg(picture, caption);
    }
    if (open)
        html += QStringLiteral("</div>\n");
    html += QStringLiteral("</body></html>\n");
    const QByteArray bytes = html.toUtf8();
    // A short write makes the callback return false, and the outcome is reduced to true or false,
    // without its reason.
    return bool(writeWholeFile(path, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); }));
}

} // namespace glintmark::cli
