#pragma once
// Where a 2002-2019 document's text holds objects: the Quill text store
// (Quill/QuillSub/CONTENTS) keeps every story's text one after another, and
// for a story that holds objects (an object character, U+FFFC, for each
// picture or table anchored in the text) a list of their places in the
// text and the number each object's shape carries in the Contents stream.

#include <QByteArray>
#include <QHash>
#include <QList>

namespace glintmark::format {

struct EmbeddedObject {
    quint32 position = 0; // the object character's place in its story, in characters
    quint32 objectId = 0; // the number the anchored shape's chunk carries
};

struct StoryObjects {
    quint32 length = 0; // the story's length in characters
    QList<EmbeddedObject> objects;
};

// The stories that hold objects, by the story's text id (the id a text
// shape's chunk names). Empty when the store holds none or cannot be read;
// a list that does not fit is left out rather than read in part.
QHash<quint32, StoryObjects> readEmbeddedObjects(const QByteArray& quill);

} // namespace glintmark::format
