#pragma once
// The Publisher object model the document walk talks to. Every call can fail
// with a run-time error; backends are the built-in reader and, on Windows,
// Publisher itself through automation.

#include "picture/picture.h"
#include "platform/run_error.h"

#include <QString>
#include <memory>

namespace glintmark {

class PublisherApplication {
public:
    virtual ~PublisherApplication() = default;
    virtual Result<QString> name() = 0;
    virtual Status open(const QString& path) = 0;
    // ActiveDocument.Pages: the number of pages the for-each walks.
    virtual Result<int> pageCount() = 0;
    // Pages are 1-based, shapes and inline shapes too.
    virtual Result<int> shapeCount(int page) = 0;
    // Shape.Copy: the picture it gives is then taken with copiedPicture.
    virtual Status copyShape(int page, int shape) = 0;
    virtual Result<int> hasTextFrame(int page, int shape) = 0;
    // TextFrame.Story.TextRange of a shape, kept while its inline shapes are walked.
    virtual Status takeTextRange(int page, int shape) = 0;
    virtual Result<int> inlineShapeCount(int page, int shape) = 0;
    virtual Status copyInlineShape(int page, int shape, int inlineShape) = 0;
    virtual Status quit() = 0;
    // The picture the last copy gave, as a value; nothing when it gave none
    // (a text box, a shape without a picture, a copy that failed).
    // Publisher leaves its copy on the system clipboard, which another
    // program may hold: error 521 when it stayed busy.
    virtual Result<std::optional<Picture>> copiedPicture() = 0;
    // Done with the last copy: nothing of it is given again (Publisher's
    // clipboard is emptied).
    virtual Status releaseCopy() = 0;
    // What the document says of the picture whose Copy just failed (its
    // kind, stored format and size, its place), where the reader can tell;
    // Publisher's automation cannot.
    virtual PictureOrigin lostPicture() { return {}; }
    // How many pictures the open document leaves in its scratch area, off
    // every page; Publisher's automation does not tell.
    virtual int scratchAreaPictures() { return 0; }
};

// Creates a new Publisher.Application, or attaches to the one running.
class PublisherConnector {
public:
    virtual ~PublisherConnector() = default;
    virtual Result<std::unique_ptr<PublisherApplication>> create() = 0;
    virtual Result<std::unique_ptr<PublisherApplication>> attachRunning() = 0;
};

} // namespace glintmark
