#pragma once
// Shapes anchored in text: a picture pasted into a text box or a table cell
// is an object character in the story, and its shape lies on a page of the
// document's own that is never shown. Each object is shown where its text
// is: on the page of the text box that shows that part of the story, a
// table's objects where the table itself is anchored.

#include "embedded_objects.h"
#include "format/drawing/drawn_shapes.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace glintmark::format {

struct TextFacts {
    QHash<quint32, quint32> textOfShape;       // a shape's chunk → the text id of its story
    QHash<quint32, quint32> chainPlace;        // a linked text box's chunk → its place in the chain, from 1
    QHash<quint32, quint32> shapeOfObject;     // an anchored object's id → its shape's chunk
    QHash<quint32, StoryObjects> storyObjects; // by text id
};

class TextAnchors {
public:
    // anchored: the drawn shapes that lie on no page; shownShapes: the
    // chunks of the shapes the pages show (to know how long each chain is).
    TextAnchors(const TextFacts& facts, QHash<quint32, DrawnShape> anchored, const QSet<quint32>& shownShapes);

    // The anchored shapes a text shape shows, in text order, a table's
    // own anchored shapes in the table's place; each shape once.
    QList<const DrawnShape*> shownIn(quint32 textShape) const;
    bool holdsObjects(quint32 textShape) const;

private:
    void collect(quint32 textId, quint32 from, quint32 to, QSet<quint32>& visiting, QSet<quint32>& added,
                 QList<const DrawnShape*>& into) const;

    const TextFacts& facts_;
    QHash<quint32, DrawnShape> anchored_;
    QHash<quint32, quint32> chainLength_; // by text id: how many shown boxes share the story
    mutable qsizetype looked_ = 0;        // objects looked at, against a hostile document's loops
};

} // namespace glintmark::format
