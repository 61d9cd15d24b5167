#include "document_outline.h"

#include "format/document_model.h"
#include "protocol/reader_protocol.h"

namespace glintmark::reader {

std::optional<DocumentOutline> DocumentOutline::read(const QByteArray& answer)
{
    protocol::MessageReader in(answer);
    qint32 pages = 0;
    if (!in.i32(pages) || pages < 0)
        return std::nullopt;
    DocumentOutline outline;
    for (qint32 p = 0; p < pages; ++p) {
        qint32 shapes = 0;
        if (!in.i32(shapes) || shapes < 0 || shapes > qint32(maxShapesPerDocument))
            return std::nullopt;
        QList<ShapeOutline> page;
        for (qint32 s = 0; s < shapes; ++s) {
            quint8 flags = 0;
            qint32 inlines = 0;
            if (!in.u8(flags) || !in.i32(inlines) || inlines < 0)
                return std::nullopt;
            page.append({bool(flags & protocol::outline_flag::picture), bool(flags & protocol::outline_flag::textFrame),
                         inlines});
        }
        outline.pages_.append(page);
    }
    // Then how many pictures lie in the scratch area (each picture that is
    // given from there says so itself), and what is missing from a damaged
    // document.
    qint32 scratchPictures = 0;
    if (!in.i32(scratchPictures) || scratchPictures < 0 || !in.text(outline.damage_) || !in.atEnd())
        return std::nullopt;
    outline.scratchPictures_ = scratchPictures;
    return outline;
}

std::optional<int> DocumentOutline::shapeCount(int page) const
{
    if (page < 1 || page > pages_.size())
        return std::nullopt;
    return int(pages_.at(page - 1).size());
}

const ShapeOutline* DocumentOutline::shape(int page, int shape) const
{
    if (page < 1 || page > pages_.size())
        return nullptr;
    const QList<ShapeOutline>& shapes = pages_.at(page - 1);
    // With 3 shapes, 1 to 3 map to at(0) to at(2); 0 and 4 give null.
    return shape >= 1 && shape <= shapes.size() ? &shapes.at(shape - 1) : nullptr;
}

} // namespace glintmark::reader
