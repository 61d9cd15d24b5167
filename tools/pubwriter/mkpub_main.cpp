// glintmark-mkpub: writes Publisher documents from a JSON description, or
// the program's sample documents.
//
//   glintmark-mkpub DESCRIPTION.json OUTPUT.pub
//   glintmark-mkpub --samples FOLDER
//   glintmark-mkpub --workloads FOLDER   (benchmark documents and damaged variants)
//
// A description: {"pages": [[ {"picture": "photo.png", "at": [x, y, w, h]},
//   {"text": "Hello", "at": [...]}, {"group": [ ...shapes... ]},
//   {"shape": "plain", "at": [...]} ], ...]}. Picture files are read
// relative to the description; their kind comes from the extension
// (.png .jpg .dib .bmp .wmf .emf .tif).
#include "publisher_document.h"
#include "sample_documents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>
#include <optional>

using namespace glintmark::pubwriter;

namespace {

// Returns nothing only when the file cannot be opened. The format follows the extension in any
// letter case, not the content, and an unknown extension counts as PNG.
std::optional<PictureDescription> loadPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    PictureDescription p;
    p.bytes = file.readAll();
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        p.format = PictureFormat::Jpeg;
    else if (ext == QLatin1String("dib"))
        p.format = PictureFormat::Dib;
    else if (ext == QLatin1String("bmp")) {
        p.format = PictureFormat::Dib;
        // A BMP file is a 14-byte file header followed by a DIB, so dropping the header leaves
        // what the Dib format holds.
        p.bytes = p.bytes.mid(14);
    } else if (ext == QLatin1String("wmf"))
        p.format = PictureFormat::Wmf;
    else if (ext == QLatin1String("emf"))
        p.format = PictureFormat::Emf;
    else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        p.format = PictureFormat::Tiff;
    else
        p.format = PictureFormat::Png;
    return p;
}

QRectF rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    // A missing "at", or one without exactly four entries, gives this default rectangle. An entry
    // that is not a number reads as 0.
    if (a.size() != 4)
        return {1, 1, 2, 1.5};
    return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
}

// Turns one JSON object into a shape. The first key found decides, in the order picture, text,
// group, and anything else becomes a plain shape. Groups recurse, and a picture that cannot be
// read at any depth fails the whole shape, with its message left in problem.
std::optional<ShapeDescription> shapeOf(const QJsonObject& o, const QDir& base, QString& problem)
{
    if (o.contains(QLatin1String("picture"))) {
        // Relative names are resolved against the description's folder; an absolute path is used
        // as it is.
        const auto picture = loadPicture(base.filePath(o.value(QLatin1String("picture")).toString()));
        if (!picture) {
            problem = QStringLiteral("cannot read picture %1").arg(o.value(QLatin1String("picture")).toString());
            return std::nullopt;
        }
        ShapeDescription shape = ShapeDescription::pictureAt(*picture, rectOf(o.value(QLatin1String("at"))));
        // What the document says of the picture: "inserted_name", "from_web", "alt_text", "shape_name";
        // "linked": the document links to the file (and "link_only": keeps only the link, not the bytes).
        shape.insertedName = o.value(QLatin1String("inserted_name")).toString();
        shape.insertedFromWeb = o.value(QLatin1String("from_web")).toBool();
        shape.linked = o.value(QLatin1String("linked")).toBool() || o.value(QLatin1String("link_only")).toBool();
        // The bytes are dropped only after loading, so the file must be readable even for a link
        // alone. The format found from its extension stays.
        if (o.value(QLatin1String("link_only")).toBool())
            shape.picture.bytes.clear();
        shape.altText = o.value(QLatin1String("alt_text")).toString();
        shape.shapeName = o.value(QLatin1String("shape_name")).toString();
        return shape;
    }
    if (o.contains(QLatin1String("text")))
        return ShapeDescription::textBoxAt(o.value(QLatin1String("text")).toString(),
                                           rectOf(o.value(QLatin1String("at"))));
    if (o.contains(QLatin1String("group"))) {
        QList<ShapeDescription> children;
        // Children carry their own "at" rectangles; one given on the group itself is not read.
        for (const QJsonValue& c : o.value(QLatin1String("group")).toArray()) {
            auto child = shapeOf(c.toObject(), base, problem);
            if (!child)
                return std::nullopt;
            children.append(*child);
        }
        return ShapeDescription::groupOf(children);
    }
    return ShapeDescription::plainAt(rectOf(o.value(QLatin1String("at"))));
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
// short write leaves an existing file as it was.
bool save(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is constructed, because the platform plugin is chosen
    // there. Offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--samples")) {
        // QSaveFile does not create folders, so the target has to exist before the first save. The
        // first file that fails ends the run, and those already written stay.
        QDir().mkpath(args.at(1));
        for (const auto& [name, document] : sampleDocuments())
            if (!save(QDir(args.at(1)).filePath(name), writePublisherDocument(document))) {
                std::fprintf(stderr, "glintmark-mkpub: cannot write %s\n", qPrintable(name));
                return 1;
            }
        return 0;
    }
    if (args.size() == 2 && args.at(0) == QLatin1String("--workloads")) {
        const QDir out(args.at(1));
        // Creating the subfolder also creates the output folder above it, so one call serves both
        // loops below.
        QDir().mkpath(out.filePath(QStringLiteral("damaged")));
        for (const auto& [name, document] : workloadDocuments())
            if (!save(out.filePath(name), writePublisherDocument(document)))
                return 1;
        // The variants all derive from the first sample document, which therefore has to exist.
        for (const auto& [name, bytes] : damagedVariants(writePublisherDocument(sampleDocuments().front().second)))
            if (!save(out.filePath(QStringLiteral("damaged/") + name), bytes))
                return 1;
        return 0;
    }
    // Exit code 2 means wrong usage; 1 means that reading or writing failed.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: glintmark-mkpub DESCRIPTION.json OUTPUT.pub | --samples FOLDER\n");
        return 2;
    }
    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "glintmark-mkpub: cannot read %s\n", qPrintable(args.at(0)));
        return 1;
    }
    // Text that does not parse gives an empty object, and so a document without pages.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Picture names are looked up beside the description, not in the current directory.
    const QDir base = QFileInfo(args.at(0)).absoluteDir();
    DocumentDescription document;
    for (const QJsonValue& page : root.value(QLatin1String("pages")).toArray()) {
        PageDescription p;
        for (const QJsonValue& s : page.toArray()) {
            // The first shape that fails ends the program before the output file is touched.
            QString problem;
            auto shape = shapeOf(s.toObject(), base, problem);
            if (!shape) {
                std::fprintf(stderr, "glintmark-mkpub: %s\n", qPrintable(problem));
                return 1;
            }
            p.shapes.append(*shape);
        }
        document.pages.append(p);
    }
    if (!save(args.at(1), writePublisherDocument(document))) {
        std::fprintf(stderr, "glintmark-mkpub: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
