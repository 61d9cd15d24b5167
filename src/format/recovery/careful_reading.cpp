#include "careful_reading.h"

#include "format/container/compound_file_reader.h"
#include "format/drawing/drawing_store.h"
#include "format/recovery/legacy_pictures.h"

namespace glintmark::format {

namespace {

bool hasDrawingStoreLayout(const QByteArray& contents)
{
    return contents.size() >= 4 && quint8(contents.at(2)) == 0x2C; // Publisher 2002 and later
}

// The older generations' pictures that do not need the chunk directory: the
// metafiles framed in the Contents stream, then each embedded object's
// presentation picture, in the order the file lists them.
DocumentModel loosePictures(const CompoundFileReader& compound, const QByteArray& contents)
{
    QList<PictureData> pictures = framedMetafiles(contents);
    for (const QString& path : compound.streamPaths()) {
        if (!path.startsWith(QLatin1String("Objects/")) || !path.endsWith(QLatin1String("\x02OlePres000")))
            continue;
        PictureData picture = presentationPicture(compound.stream(path));
        if (picture.bytes.isEmpty())
            continue;
        picture.role = PictureRole::EmbeddedObject;
        pictures.append(picture);
    }
    return picturesOnOnePage(pictures);
}

} // namespace

DocumentModel picturesOnOnePage(const QList<PictureData>& pictures)
{
    DocumentModel model;
    if (pictures.isEmpty())
        return model;
    model.pages.append(PageModel());
    for (const PictureData& picture : pictures) {
        ShapeModel shape;
        shape.picture = picture;
        model.pages.last().shapes.append(shape);
    }
    return model;
}

std::optional<DocumentModel> readCarefully(const DocumentBytes& document)
{
    if (!document.compound)
        return std::nullopt;
    const CompoundFileReader& compound = *document.compound;
    DocumentModel model = hasDrawingStoreLayout(document.contents)
        ? readDrawingStore(compound.stream(QStringLiteral("Escher/EscherStm")),
                           compound.stream(QStringLiteral("Escher/EscherDelayStm")))
        : loosePictures(compound, document.contents);
    if (model.pictureCount() == 0)
        return std::nullopt;
    model.damage = QStringLiteral("its page structures could not be read, so its pictures were found without them");
    return model;
}

} // namespace glintmark::format
