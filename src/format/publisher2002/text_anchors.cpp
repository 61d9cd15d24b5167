#include "text_anchors.h"

namespace glintmark::format {

namespace {
// Tables within tables within tables: deeper nesting than this is not believable.
constexpr qsizetype maxNesting = 16;
} // namespace

TextAnchors::TextAnchors(const TextFacts& facts, QHash<quint32, DrawnShape> anchored, const QSet<quint32>& shownShapes)
    : facts_(facts), anchored_(std::move(anchored))
{
    for (quint32 shape : shownShapes)
        if (const auto text = facts_.textOfShape.constFind(shape); text != facts_.textOfShape.cend())
            chainLength_[*text] = std::max(chainLength_.value(*text), facts_.chainPlace.value(shape, 1));
}

bool TextAnchors::holdsObjects(quint32 textShape) const
{
    const auto text = facts_.textOfShape.constFind(textShape);
    return text != facts_.textOfShape.cend() && facts_.storyObjects.contains(*text);
}

QList<const DrawnShape*> TextAnchors::shownIn(quint32 textShape) const
{
    QList<const DrawnShape*> shown;
    const auto text = facts_.textOfShape.constFind(textShape);
    if (text == facts_.textOfShape.cend() || !facts_.storyObjects.contains(*text))
        return shown;
    // A story that runs through a chain of linked boxes: the document keeps
    // no line layout, so each box is taken to show an equal share of the
    // characters, in chain order (the boxes of a pasted document share one size).
    const quint64 length = facts_.storyObjects.value(*text).length;
    const quint64 boxes = std::max<quint32>(1, chainLength_.value(*text, 1));
    const quint64 place = std::clamp<quint64>(facts_.chainPlace.value(textShape, 1), 1, boxes);
    const quint32 from = quint32(length * (place - 1) / boxes);
    const quint32 to = place == boxes ? std::numeric_limits<quint32>::max() : quint32(length * place / boxes);
    QSet<quint32> visiting, added;
    collect(*text, from, to, visiting, added, shown);
    return shown;
}

void TextAnchors::collect(quint32 textId, quint32 from, quint32 to, QSet<quint32>& visiting, QSet<quint32>& added,
                          QList<const DrawnShape*>& into) const
{
    if (visiting.contains(textId) || visiting.size() >= maxNesting)
        return;
    visiting.insert(textId);
    for (const EmbeddedObject& object : facts_.storyObjects.value(textId).objects) {
        if (object.position < from || object.position >= to)
            continue;
        if (++looked_ > maxShapesPerDocument)
            return; // the stories' objects are not believable
        const auto shape = facts_.shapeOfObject.constFind(object.objectId);
        if (shape == facts_.shapeOfObject.cend())
            continue;
        const auto drawn = anchored_.constFind(*shape);
        if (drawn != anchored_.cend() && !added.contains(*shape)) {
            added.insert(*shape);
            into.append(&*drawn);
        }
        // A table (or a text box) anchored here shows its own objects here too.
        if (const auto inner = facts_.textOfShape.constFind(*shape); inner != facts_.textOfShape.cend())
            collect(*inner, 0, std::numeric_limits<quint32>::max(), visiting, added, into);
    }
    visiting.remove(textId);
}

} // namespace glintmark::format
