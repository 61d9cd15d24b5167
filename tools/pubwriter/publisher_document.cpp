#include "publisher_document.h"

#include <QFile>

#include "compound_file.h"
#include "contents_bytes.h"
#include "document_chunks.h"
#include "drawing_records.h"
#include "text_store.h"

#include <QCryptographicHash>
#include <algorithm>
#include <functional>

namespace glintmark::pubwriter {

ShapeDescription ShapeDescription::pictureAt(PictureDescription picture, QRectF inches)
{
    ShapeDescription s;
    s.kind = Kind::Picture;
    s.picture = std::move(picture);
    s.inches = inches;
    return s;
}

ShapeDescription ShapeDescription::textBoxAt(QString text, QRectF inches)
{
    ShapeDescription s;
    s.kind = Kind::TextBox;
    s.text = std::move(text);
    s.inches = inches;
    return s;
}

// The group's frame is the union of its children's frames, which are given in page inches like
// those of other shapes. Children at (1, 1) sized 3 x 1.8 and at (4.5, 1) sized 3 x 1.9 give a
// frame at (1, 1) sized 6.5 x 1.9. With no children the frame stays null.
ShapeDescription ShapeDescription::groupOf(QList<ShapeDescription> children)
{
    ShapeDescription s;
    s.kind = Kind::Group;
    s.children = std::move(children);
    QRectF bounds;
    // The loop reads s.children because the parameter has been moved from. A null rectangle means
    // no child has been seen yet, so the first frame is taken as it is.
    for (const ShapeDescription& c : s.children)
        bounds = bounds.isNull() ? c.inches : bounds.united(c.inches);
    s.inches = bounds;
    return s;
}

ShapeDescription ShapeDescription::plainAt(QRectF inches)
{
    ShapeDescription s;
    s.kind = Kind::Plain;
    s.inches = inches;
    return s;
}

// The kind stays Plain: drawShape takes a Plain shape with picture bytes as picture-filled, so a
// picture without bytes falls back to the plain colour fill.
ShapeDescription ShapeDescription::filledWith(PictureDescription picture, QRectF inches)
{
    ShapeDescription s = plainAt(inches);
    s.picture = std::move(picture);
    return s;
}

ShapeDescription ShapeDescription::tableAt(QString text, QRectF inches, QList<ShapeDescription> anchored)
{
    ShapeDescription s = textBoxAt(std::move(text), inches);
    s.kind = Kind::Table;
    s.anchored = std::move(anchored);
    return s;
}

namespace {

struct Writer {
    const DocumentDescription& doc;
    QList<QByteArray> chunks; // Contents chunks, by sequence number
    // Runs parallel to `chunks`; the directory pairs the two by index, so chunks are added through
    // addChunk.
    QList<quint32> chunkTypes;
    QList<PictureDescription> pictures; // in picture-index order
    QList<QByteArray> borderTiles;      // in border-art order
    // One counter serves the patriarchs, groups, children and shapes of all pages, so no id is
    // given twice in a document.
    quint32 nextSpid = 0x401;

    // Returns the new chunk's index, which is its sequence number; the first call gives 0.
    quint32 addChunk(quint32 type, QByteArray bytes)
    {
        chunks.append(std::move(bytes));
        chunkTypes.append(type);
        return quint32(chunks.size() - 1);
    }

    QStringList texts;                    // text boxes' texts; their ids count from 1
    QList<QList<TextObject>> textObjects; // the objects anchored in each text
    // Shapes anchored in text, with their object ids, still to be drawn on the hidden page.
    QList<std::pair<ShapeDescription, quint32>> anchoredPending;
    quint32 nextObjectId = 1;

    quint32 addShapeChunk(const ShapeDescription& s, quint32 type, std::optional<quint32> objectId = std::nullopt)
    {
        return addChunk(type, chunkOf([&](Bytes& b) {
                            if (objectId)
                                integerBlock(b, 0x0f, *objectId);
                            integerBlock(b, 0xaa, emu(s.inches.width()));
                            integerBlock(b, 0xab, emu(s.inches.height()));
                            if (s.kind == ShapeDescription::Kind::TextBox || s.kind == ShapeDescription::Kind::Table) {
                                QList<TextObject> objects;
                                for (const ShapeDescription& a : s.anchored) {
                                    objects.append({quint32(s.text.size() + objects.size()), nextObjectId});
                                    anchoredPending.append({a, nextObjectId++});
                                }
                                texts.append(s.text + QString(s.anchored.size(), QChar(0xFFFC)));
                                textObjects.append(objects);
                                integerBlock(b, 0x27, quint32(texts.size()));
                            }
                            if (!s.borderTile.isEmpty()) {
                                borderTiles.append(s.borderTile);
                                integerBlock(b, 0x09, quint32(borderTiles.size() - 1));
                            }
                        }));
    }

    // Writes the two records that place a shape and tie it to its Contents chunk. The double fmod
    // brings any angle into 0 to 360, negative ones too: -90 becomes 270 and so counts as a
    // quarter turn.
    void anchorAndData(Bytes& sp, const ShapeDescription& s, quint32 seqNum)
    {
        // A shape turned nearer a quarter than a half is anchored turned by a quarter.
        const double degrees = std::fmod(std::fmod(s.rotationDegrees, 360.0) + 360.0, 360.0);
        QRectF placed = s.inches;
        if ((degrees >= 45 && degrees < 135) || (degrees >= 225 && degrees < 315)) {
            // setSize keeps the top left corner, so the centre has to be put back afterwards. A 2
            // x 1.5 frame at (1, 1) becomes 1.5 x 2 at (1.25, 0.75), still centred on (2, 1.75).
            placed.setSize(s.inches.size().transposed());
            placed.moveCenter(s.inches.center());
        }
        // Publisher counts page anchors from the middle of the page.
        placed.translate(-doc.pageWidthInches / 2, -doc.pageHeightInches / 2);
        Bytes anchor;
        // The length of what follows: four entries of a 2-byte id and a 4-byte value. The 6
        // further down is the same sum for one entry.
        anchor.u32(24);
        anchor.u16(0x2001).u32(emu(placed.left()));
        anchor.u16(0x2002).u32(emu(placed.top()));
        anchor.u16(0x2003).u32(emu(placed.right()));
        anchor.u16(0x2004).u32(emu(placed.bottom()));
        record(sp, 0, 0, 0xF010, anchor.data);
        Bytes data;
        data.u32(6);
        data.u16(0x6801).u32(seqNum);
        record(sp, 0, 0, 0xF011, data.data);
    }

    // One shape of the drawing, with its Contents chunk; returns the chunk's
    // sequence number for the page's list.
    quint32 drawShape(Bytes& group, const ShapeDescription& s, std::optional<quint32> objectId = std::nullopt)
    {
        if (s.kind == ShapeDescription::Kind::Group) {
            const quint32 seqNum = addShapeChunk(s, chunk::group);
            Bytes spgr;
            Bytes leader;
            Bytes coords;
            coords.u32(emu(s.inches.left()))
                .u32(emu(s.inches.top()))
                .u32(emu(s.inches.right()))
                .u32(emu(s.inches.bottom()));
            record(leader, 1, 0, 0xF009, coords.data);
            Bytes fsp;
            // Group, has anchor, and the group's own flips.
            fsp.u32(nextSpid++).u32(0x001 | 0x200 | (s.flipHorizontal ? 0x40 : 0) | (s.flipVertical ? 0x80 : 0));
            record(leader, 2, 0, 0xF00A, fsp.data);
            if (s.rotationDegrees != 0) { // the group's own turn
                Bytes turn;
                turn.u16(0x0004).u32(quint32(qint32(std::lround(s.rotationDegrees * 65536))));
                record(leader, 3, 1, 0xF00B, turn.data);
            }
            anchorAndData(leader, s, seqNum);
            record(spgr, 0xF, 0, 0xF004, leader.data);
            for (const ShapeDescription& child : s.children)
                drawShape(spgr, child);
            record(group, 0xF, 0, 0xF003, spgr.data);
            return seqNum;
        }
        const bool table = s.kind == ShapeDescription::Kind::Table;
        const quint32 seqNum = addShapeChunk(s, table ? chunk::table : chunk::shape, objectId);
        Bytes sp;
        const quint16 shapeType = s.kind == ShapeDescription::Kind::TextBox || table ? 202 : 1; // text box, rectangle
        Bytes fsp;
        // Has shape type, has anchor, and the flips.
        fsp.u32(nextSpid++).u32(0x800 | 0x200 | (s.flipHorizontal ? 0x40 : 0) | (s.flipVertical ? 0x80 : 0));
        record(sp, 2, shapeType, 0xF00A, fsp.data);
        // The properties go in id order.
        Bytes options;
        int count = 0;
        auto property = [&](quint16 id, quint32 value) {
            options.u16(id).u32(value);
            ++count;
        };
        // A text: its entry says its length, its UTF-16 and closing NUL
        // follow the table, in the order the entries come.
        QByteArray complexData;
        auto textProperty = [&](quint16 id, const QString& text) {
            QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            utf16.append(2, '\0');
            property(quint16(0x8000 | id), quint32(utf16.size()));
            complexData.append(utf16);
        };
        const bool filled = s.kind == ShapeDescription::Kind::Plain && !s.picture.bytes.isEmpty();
        if (s.rotationDegrees != 0)
            property(0x0004, quint32(qint32(std::lround(s.rotationDegrees * 65536))));
        qsizetype pictureIndex = -1; // in `pictures`
        if (s.kind == ShapeDescription::Kind::Picture || filled) {
            if (doc.storeRepeatedPicturesOnce)
                for (qsizetype i = 0; i < pictures.size() && pictureIndex < 0; ++i)
                    if (pictures.at(i).format == s.picture.format && pictures.at(i).bytes == s.picture.bytes)
                        pictureIndex = i;
            if (pictureIndex < 0) {
                pictures.append(s.picture);
                pictureIndex = pictures.size() - 1;
            }
            const double crops[4] = {s.cropTop, s.cropBottom, s.cropLeft, s.cropRight};
            for (int side = 0; side < 4; ++side)
                if (crops[side] != 0)
                    property(quint16(0x0100 + side), quint32(qint32(crops[side] * 65536)));
        }
        if (s.kind == ShapeDescription::Kind::Picture) {
            property(0x4104, quint32(pictureIndex + 1)); // the picture, by index from 1
            if (!s.insertedName.isEmpty()) {
                textProperty(0x0105, s.insertedName);
                property(0x0106, (s.insertedFromWeb ? 2u : 1u) | (s.linked ? 8u : 0u)); // an address or a file
            }
            if (s.transparentColor)
                property(0x0107, *s.transparentColor);
            if (s.contrast != 1)
                property(0x0108, quint32(qint32(std::lround(s.contrast * 65536))));
            if (s.brightness != 0)
                property(0x0109, quint32(qint32(std::lround(s.brightness * 32768))));
        } else if (filled) {
            property(0x0180, s.fillTiled ? 2 : 3);       // a picture fill: a texture, or stretched
            property(0x4186, quint32(pictureIndex + 1)); // the fill's picture, by index from 1
        } else if (s.kind == ShapeDescription::Kind::Plain) {
            property(0x0181, 0x00CC8844); // fill colour
        }
        // A line is drawn (bit 3, with its "use" bit 19); an inset one lies
        // inside the frame (bit 6, with bit 22).
        auto lineFlags = [](bool inset) { return 0x00080008u | (inset ? 0x00400040u : 0); };
        if (!s.borderTile.isEmpty()) {
            property(0x01C0, 0);                               // line colour
            property(0x01CB, quint32(s.borderPoints * 12700)); // line width: the border's
            property(0x01FF, lineFlags(false));                // the line is drawn
        } else if (s.line) {
            property(0x01C0, s.line->color);
            property(0x01CB, quint32(std::lround(s.line->points * 12700)));
            if (s.line->compound != 0)
                property(0x01CD, quint32(s.line->compound));
            if (s.line->dashing != 0)
                property(0x01CE, quint32(s.line->dashing));
            property(0x01FF, lineFlags(s.line->inset));
        }
        if (s.shadow) {
            property(0x0201, s.shadow->color);
            property(0x0204, quint32(std::lround(s.shadow->opacity * 65536)));
            property(0x0205, quint32(qint32(std::lround(s.shadow->offsetXPoints * 12700))));
            property(0x0206, quint32(qint32(std::lround(s.shadow->offsetYPoints * 12700))));
            property(0x023F, 0x00020002); // the shape has a shadow
        }
        if (!s.shapeName.isEmpty())
            textProperty(0x0380, s.shapeName);
        if (!s.altText.isEmpty())
            textProperty(0x0381, s.altText);
        record(sp, 3, quint16(count), 0xF00B, options.data + complexData);
        Bytes tertiary;
        int tertiaryCount = 0;
        auto tertiaryProperty = [&](quint16 id, quint32 value) {
            tertiary.u16(id).u32(value);
            ++tertiaryCount;
        };
        if (s.recolor) {
            // Publisher keeps the recolouring among the tertiary options, with
            // the picture's booleans (here: "leave greys" said and off).
            tertiaryProperty(0x011A, *s.recolor);
            tertiaryProperty(0x013F, 0x00400000);
        }
        const bool perSide = !s.line && s.borderTile.isEmpty()
            && std::any_of(std::begin(s.sideLines), std::end(s.sideLines), [](const auto& l) { return l.has_value(); });
        if (perSide) {
            tertiaryProperty(0x01FF, lineFlags(false));
            for (int side = 0; side < 4; ++side) { // left, top, right, bottom: 0x40 apart
                if (!s.sideLines[side])
                    continue;
                const quint16 colour = quint16(0x0540 + side * 0x40);
                tertiaryProperty(colour, s.sideLines[side]->color);
                tertiaryProperty(quint16(colour + 0x0B), quint32(std::lround(s.sideLines[side]->points * 12700)));
                tertiaryProperty(quint16(colour + 0x3F), lineFlags(s.sideLines[side]->inset));
            }
        }
        if (tertiaryCount > 0)
            record(sp, 3, quint16(tertiaryCount), 0xF122, tertiary.data);
        anchorAndData(sp, s, seqNum);
        record(group, 0xF, 0, 0xF004, sp.data);
        return seqNum;
    }

    // pageSeqNums holds the master page last when there is one.
    QByteArray contentsStream(const QList<quint32>& pageSeqNums, const QList<QList<quint32>>& shapeSeqNums,
                              const QList<std::optional<quint32>>& backgroundSeqNums,
                              std::optional<quint32> masterSeqNum)
    {
        // Page chunks take the sequence numbers right after the document's,
        // so they are filled in place.
        for (qsizetype p = 0; p < pageSeqNums.size(); ++p)
            chunks[pageSeqNums.at(p)] = chunkOf([&](Bytes& b) {
                containerBlock(b, 0x02, block::container, [&](Bytes& list) {
                    for (quint32 seq : shapeSeqNums.at(p))
                        list.u8(0).u8(block::shapeSeqNum).u32(seq);
                });
                // The background is named in a block of its own and is absent from the shape list
                // above.
                if (backgroundSeqNums.at(p))
                    integerBlock(b, 0x0A, *backgroundSeqNums.at(p));
                // The master page carries a name, and the other pages point to it by sequence
                // number. Without a master the comparison with an empty optional is false and
                // neither block is written.
                if (pageSeqNums.at(p) == masterSeqNum)
                    containerBlock(b, 0x0E, block::name, [](Bytes& name) { name.raw(QByteArray("A\0", 2)); });
                else if (masterSeqNum)
                    integerBlock(b, 0x0D, *masterSeqNum);
            });
        chunks[0] = chunkOf([&](Bytes& b) {
            containerBlock(b, 0x12, block::container, [&](Bytes& size) {
                integerBlock(size, 0x01, emu(doc.pageWidthInches));
                integerBlock(size, 0x02, emu(doc.pageHeightInches));
            });
            containerBlock(b, 0x02, block::container, [&](Bytes& list) {
                for (quint32 seq : pageSeqNums)
                    integerBlock(list, 0x00, seq);
            });
        });

        Bytes out;
        out.u8(0xE8).u8(0xAC).u8(0x2C).u8(0x00);
        // Pads the header to 0x40 bytes, so chunk 0 starts at offset 0x40.
        out.raw(QByteArray(0x40 - 4, '\0'));
        QList<quint32> offsets;
        for (const QByteArray& c : chunks) {
            // Taken before the chunk is appended, so it is the chunk's start, counted from the
            // beginning of the stream.
            offsets.append(quint32(out.data.size()));
            out.raw(c);
        }
        const quint32 trailerOffset = quint32(out.data.size());
        // The trailer's place is known only once the chunks are laid out, so it is patched into
        // the zeroed header.
        out.patch32(0x1A, trailerOffset);
        out.u32(0);
        containerBlock(out, 0, block::directory, [&](Bytes& dir) {
            // Entries carry no sequence number of their own; their order supplies it. Skipping or
            // sorting entries would break the references between chunks.
            for (qsizetype i = 0; i < chunks.size(); ++i)
                containerBlock(dir, 0, block::container, [&](Bytes& entry) {
                    integerBlock(entry, 0x02, chunkTypes.at(i));
                    integerBlock(entry, 0x04, offsets.at(i));
                });
        });
        out.u8(0).u8(block::empty);
        out.u8(0).u8(block::empty);
        // The length is measured from the trailer's start and so includes its own four bytes,
        // written as 0 above.
        out.patch32(trailerOffset, quint32(out.data.size()) - trailerOffset);
        return out.data;
    }
};

} // namespace

QByteArray writePublisherDocument(const DocumentDescription& document)
{
    Writer w{document, {}, {}, {}, {}, 0x401, {}, {}, {}, 1};
    w.addChunk(chunk::document, {}); // filled in at the end
    QList<PageDescription> pages = document.pages;
    if (document.master)
        pages.append(*document.master);
    QList<quint32> pageSeqNums;
    for (qsizetype p = 0; p < pages.size(); ++p)
        pageSeqNums.append(w.addChunk(chunk::page, {}));
    const std::optional<quint32> masterSeqNum
        = document.master ? std::optional<quint32>(pageSeqNums.last()) : std::nullopt;
    if (!document.scratchArea.isEmpty()) {
        // Publisher's own pages sit at fixed sequence numbers: the chunks
        // before the scratch area's are left empty.
        constexpr quint32 scratchAreaSeqNum = 0x10D;
        while (w.chunks.size() < qsizetype(scratchAreaSeqNum))
            w.addChunk(chunk::unused, chunkOf([](Bytes&) {}));
        pageSeqNums.append(w.addChunk(chunk::page, {}));
        pages.append(PageDescription{document.scratchArea});
    }

    // The drawings, one per page, and the shape chunks they name: each a
    // group whose first shape is the patriarch, then its shapes.
    Bytes drawings;
    int drawingCount = 0;
    auto drawing = [&](const std::function<int(Bytes & group)>& drawShapes) {
        Bytes spgr;
        Bytes patriarch;
        record(patriarch, 1, 0, 0xF009, QByteArray(16, '\0'));
        Bytes fsp;
        fsp.u32(w.nextSpid++).u32(0x001 | 0x004); // group, patriarch
        record(patriarch, 2, 0, 0xF00A, fsp.data);
        record(spgr, 0xF, 0, 0xF004, patriarch.data);
        const int shapes = drawShapes(spgr);
        Bytes dg;
        Bytes dgRecord;
        dgRecord.u32(quint32(shapes + 1)).u32(w.nextSpid - 1);
        record(dg, 0, quint16(++drawingCount), 0xF008, dgRecord.data);
        record(dg, 0xF, 0, 0xF003, spgr.data);
        record(drawings, 0xF, 0, 0xF002, dg.data);
        drawings.u32(0); // Publisher's four bytes after each drawing
    };
    QList<QList<quint32>> shapeSeqNums;
    QList<std::optional<quint32>> backgroundSeqNums;
    for (const PageDescription& page : pages)
        drawing([&](Bytes& group) {
            backgroundSeqNums.append(page.background ? std::optional<quint32>(w.drawShape(group, *page.background))
                                                     : std::nullopt);
            QList<quint32> onPage;
            for (const ShapeDescription& s : page.shapes)
                onPage.append(w.drawShape(group, s));
            shapeSeqNums.append(onPage);
            return int(onPage.size() + (page.background ? 1 : 0));
        });
    // Shapes anchored in text: one more drawing, of a page no page list names
    // (a table drawn there may anchor shapes of its own).
    if (!w.anchoredPending.isEmpty())
        drawing([&](Bytes& group) {
            qsizetype i = 0;
            for (; i < w.anchoredPending.size(); ++i) {
                const auto [shape, objectId] = w.anchoredPending.at(i);
                w.drawShape(group, shape, objectId);
            }
            return int(i);
        });

    // The pictures: an index in EscherStm, the data in EscherDelayStm.
    Bytes delay;
    Bytes store;
    for (qsizetype i = 0; i < w.pictures.size(); ++i) {
        const PictureDescription& picture = w.pictures.at(i);
        const QByteArray uid = QCryptographicHash::hash(picture.bytes + QByteArray::number(i), QCryptographicHash::Md5);
        if (picture.bytes.isEmpty()) { // a linked picture whose file the document does not keep
            store.raw(storeEntry(picture, uid, 0, 0));
            continue;
        }
        const quint32 offset = quint32(delay.data.size());
        const QByteArray blip = blipRecord(picture, uid);
        delay.raw(blip);
        store.raw(storeEntry(picture, uid, quint32(blip.size()), offset));
    }
    Bytes dgg;
    Bytes dggRecord;
    dggRecord.u32(w.nextSpid).u32(1).u32(0).u32(quint32(drawingCount));
    record(dgg, 0, 0, 0xF006, dggRecord.data);
    record(dgg, 0xF, quint16(w.pictures.size()), 0xF001, store.data);
    Bytes escher;
    record(escher, 0xF, 0, 0xF000, dgg.data);
    escher.u32(0); // Publisher's four bytes after the drawing group
    escher.raw(drawings.data);

    if (!w.borderTiles.isEmpty())
        w.addChunk(chunk::borderArt, borderArtChunk(w.borderTiles));
    if (!document.colourScheme.isEmpty())
        w.addChunk(chunk::palette, paletteChunk(document.colourScheme));

    CompoundFile file;
    file.addStream(QStringLiteral("Contents"),
                   w.contentsStream(pageSeqNums, shapeSeqNums, backgroundSeqNums, masterSeqNum));
    file.addStream(QStringLiteral("Quill/QuillSub/CONTENTS"), quillStore(w.texts, w.textObjects));
    file.addStream(QStringLiteral("Escher/EscherStm"), escher.data);
    file.addStream(QStringLiteral("Escher/EscherDelayStm"), delay.data);
    return file.serialize();
}

QString writePublisherDocumentTo(const QString& path, const DocumentDescription& document)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writePublisherDocument(document)) < 0)
        return {};
    return path;
}

} // namespace glintmark::pubwriter
