/*
 * Receives a parsed document as a series of callbacks and keeps what is needed to rebuild its
 * pages. Drawing callbacks share one private method, and so do those that yield text. Depth
 * counters, a page flag and the last style carry the context from one call to the next, so calls
 * must arrive in document order. When parsing has ended, the caller moves the finished model out.
 */
#pragma once
// Listens to libmspub's drawing calls and turns them into pages of shapes.
// Groups are flattened so every picture is a shape of its own; a text object
// drawn right after its frame belongs to that frame's shape; pictures drawn
// inside a text object are its inline shapes. Master pages are not pages.

#include "format/document_model.h"

#include <librevenge/librevenge.h>

namespace glintmark::reader {

// One collector serves one parse: no method resets its depths, style and flags together for a
// second document. The empty overrides are needed because the interface declares its calls pure
// virtual.
class DrawingCollector final : public librevenge::RVNGDrawingInterface {
public:
    // Moves the pages out, so it is called once, after parsing. readWithLibmspub does so only when
    // the parse succeeded.
    DocumentModel takeDocument() { return std::move(document_); }

    void startDocument(const librevenge::RVNGPropertyList&) override { }
    void endDocument() override { }
    void setDocumentMetaData(const librevenge::RVNGPropertyList&) override { }
    void defineEmbeddedFont(const librevenge::RVNGPropertyList&) override { }
    void startPage(const librevenge::RVNGPropertyList&) override;
    void endPage() override;
    // While this depth is above 0, startPage and endPage do nothing and collecting() is false,
    // which keeps master page content out of the model.
    void startMasterPage(const librevenge::RVNGPropertyList&) override { ++masterDepth_; }
    void endMasterPage() override { --masterDepth_; }
    void setStyle(const librevenge::RVNGPropertyList& style) override;
    // A layer's edge parts a frame from its text: a rectangle, then a new layer, then a text
    // object gives two shapes instead of one.
    void startLayer(const librevenge::RVNGPropertyList&) override { lastWasPlainDrawing_ = false; }
    void endLayer() override { lastWasPlainDrawing_ = false; }
    void startEmbeddedGraphics(const librevenge::RVNGPropertyList&) override { }
    void endEmbeddedGraphics() override { }
    // Groups add no shape, but their edges part a frame from later text just as layers do.
    void openGroup(const librevenge::RVNGPropertyList&) override { lastWasPlainDrawing_ = false; }
    void closeGroup() override { lastWasPlainDrawing_ = false; }
    // The outline does not matter to the model, so the plain drawing calls all end in drawShape,
    // which looks at the stored style and the size.
    void drawRectangle(const librevenge::RVNGPropertyList& p) override { drawShape(p); }
    void drawEllipse(const librevenge::RVNGPropertyList& p) override { drawShape(p); }
    void drawPolygon(const librevenge::RVNGPropertyList& p) override { drawShape(p); }
    void drawPolyline(const librevenge::RVNGPropertyList& p) override { drawShape(p); }
    void drawPath(const librevenge::RVNGPropertyList& p) override { drawShape(p); }
    void drawGraphicObject(const librevenge::RVNGPropertyList& p) override;
    void drawConnector(const librevenge::RVNGPropertyList& p) override { drawShape(p); }
    void startTextObject(const librevenge::RVNGPropertyList&) override;
    void endTextObject() override;
    void startTableObject(const librevenge::RVNGPropertyList&) override;
    // Rows and cells need no handling, because a table is one shape and appendText ignores text
    // while a table is open.
    void openTableRow(const librevenge::RVNGPropertyList&) override { }
    void closeTableRow() override { }
    void openTableCell(const librevenge::RVNGPropertyList&) override { }
    void closeTableCell() override { }
    void insertCoveredTableCell(const librevenge::RVNGPropertyList&) override { }
    void endTableObject() override;
    void insertTab() override { appendText(QStringLiteral("\t")); }
    void insertSpace() override { appendText(QStringLiteral(" ")); }
    void insertText(const librevenge::RVNGString& text) override;
    void insertLineBreak() override { appendText(QStringLiteral("\n")); }
    // A field leaves nothing in the text, not even a placeholder.
    void insertField(const librevenge::RVNGPropertyList&) override { }
    void openOrderedListLevel(const librevenge::RVNGPropertyList&) override { }
    void openUnorderedListLevel(const librevenge::RVNGPropertyList&) override { }
    void closeOrderedListLevel() override { }
    void closeUnorderedListLevel() override { }
    void openListElement(const librevenge::RVNGPropertyList&) override { }
    void closeListElement() override { }
    void defineParagraphStyle(const librevenge::RVNGPropertyList&) override { }
    void openParagraph(const librevenge::RVNGPropertyList&) override { }
    // The break comes after a paragraph, so the last one has it too: paragraphs "one" and "two"
    // give "one\ntwo\n".
    void closeParagraph() override { appendText(QStringLiteral("\n")); }
    void defineCharacterStyle(const librevenge::RVNGPropertyList&) override { }
    void openSpan(const librevenge::RVNGPropertyList&) override { }
    void closeSpan() override { }
    void openLink(const librevenge::RVNGPropertyList&) override { }
    void closeLink() override { }

private:
    // The guard to pass before touching document_.pages.last(): inPage_ is set just after a page
    // is appended, so when this is true there is a last page.
    bool collecting() const { return masterDepth_ == 0 && inPage_; }
    void drawShape(const librevenge::RVNGPropertyList& geometry);
    void addPicture(PictureData picture);
    void appendText(const QString& text);

    DocumentModel document_;
    // The latest setStyle call's properties; drawShape reads the fill image and its type from
    // here.
    librevenge::RVNGPropertyList style_;
    bool inPage_ = false;
    int masterDepth_ = 0;
    // Counts text objects inside tables as well, so that starts and ends stay paired.
    int textDepth_ = 0;
    // Above 0, plain drawings and text are ignored.
    int tableDepth_ = 0;
    bool lastWasPlainDrawing_ = false; // the last shape is a frame a text object may fill
};

// The size of the area the properties place something in, in inches.
QSizeF frameSizeInches(const librevenge::RVNGPropertyList& properties);

} // namespace glintmark::reader
