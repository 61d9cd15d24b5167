#include "document_outline.h"

namespace glintmark::protocol {

namespace {

// Each shape's flags.
constexpr quint8 pictureFlag = 1;
constexpr quint8 textFrameFlag = 2;

} // namespace

// The page count, then each page's shape count and, for each shape, its
// flags and its count of inline pictures; then the scratch area's picture
// count and the damage text.
void DocumentOutline::write(MessageWriter& out) const
{
    out.i32(qint32(pages_.size()));
    for (const QList<ShapeOutline>& page : pages_) {
        out.i32(qint32(page.size()));
        for (const ShapeOutline& shape : page)
            out.u8(quint8((shape.picture ? pictureFlag : 0) | (shape.textFrame ? textFrameFlag : 0)))
                .i32(qint32(shape.inlinePictures));
    }
    out.i32(qint32(scratchPictures_)).text(damage_);
}

std::optional<DocumentOutline> DocumentOutline::read(const QByteArray& answer)
{
    MessageReader in(answer);
    qint32 pages = 0;
    if (!in.i32(pages) || pages < 0)
        return std::nullopt;
    DocumentOutline outline;
    for (qint32 p = 0; p < pages; ++p) {
        qint32 shapes = 0;
        if (!in.i32(shapes) || shapes < 0 || shapes > maxShapesPerPage)
            return std::nullopt;
        QList<ShapeOutline> page;
        for (qint32 s = 0; s < shapes; ++s) {
            quint8 flags = 0;
            qint32 inlines = 0;
            if (!in.u8(flags) || !in.i32(inlines) || inlines < 0)
                return std::nullopt;
            page.append({bool(flags & pictureFlag), bool(flags & textFrameFlag), inlines});
        }
        outline.pages_.append(page);
    }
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
    return shape >= 1 && shape <= shapes.size() ? &shapes.at(shape - 1) : nullptr;
}

} // namespace glintmark::protocol
