#pragma once
// Open's answer: what the reader tells of a document, its pages, and for
// each shape whether it holds a picture, a text frame and how many pictures
// stand in its text; the pictures left in its scratch area; what is missing
// from it when it is damaged. The program answers the object model's
// questions about shapes from it without a trip to the reader.

#include "reader_protocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace glintmark::protocol {

struct ShapeOutline {
    bool picture = false;
    bool textFrame = false;
    int inlinePictures = 0;
    bool operator==(const ShapeOutline&) const = default;
};

class DocumentOutline {
public:
    // As many shapes as a document can hold; an answer with more on a page is malformed.
    static constexpr qint32 maxShapesPerPage = 1'000'000;

    DocumentOutline() = default;
    DocumentOutline(QList<QList<ShapeOutline>> pages, int scratchPictures, QString damage)
        : pages_(std::move(pages)), scratchPictures_(scratchPictures), damage_(std::move(damage))
    {
    }

    // The reader's side: the outline as Open's answer carries it.
    void write(MessageWriter& out) const;
    // The program's side: none when the answer is not an outline.
    static std::optional<DocumentOutline> read(const QByteArray& answer);

    int pageCount() const { return int(pages_.size()); }
    // None when there is no such page (pages count from 1).
    std::optional<int> shapeCount(int page) const;
    // None when there is no such shape (shapes count from 1).
    const ShapeOutline* shape(int page, int shape) const;

    // Pictures left in the scratch area, off every page.
    int scratchPictures() const { return scratchPictures_; }
    // What is missing from a damaged document, in a user's words; empty
    // when it was read whole.
    const QString& damage() const { return damage_; }

    bool operator==(const DocumentOutline&) const = default;

private:
    QList<QList<ShapeOutline>> pages_;
    int scratchPictures_ = 0;
    QString damage_;
};

} // namespace glintmark::protocol
