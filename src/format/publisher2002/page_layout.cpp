#include "page_layout.h"

#include "format/document_model.h"
#include "format/units.h"

namespace glintmark::format {

namespace {

namespace page_block {
constexpr quint8 shapes = 0x02;
constexpr quint8 background = 0x0A; // a shape
constexpr quint8 appliedMaster = 0x0D;
constexpr quint8 isMaster = 0x0E;
} // namespace page_block
constexpr quint8 documentPageList = 0x02;
constexpr quint8 documentSize = 0x12; // width (id 1) and height (id 2), in EMU
// Pages the document keeps for its own use, not pages a user sees: the
// first is the scratch area round the pages (shapes left off every page),
// the last holds the shapes anchored in text.
const QSet<quint32> placeholderPages{0x10d, 0x110, 0x113, 0x117};
constexpr quint32 scratchAreaPage = 0x10d;

struct PageChunk {
    bool master = false;
    std::optional<quint32> appliedMaster, background;
    QList<quint32> shapes;
};

std::optional<PageChunk> readPageChunk(const QByteArray& c, const Chunk& chunk)
{
    PageChunk page;
    const bool whole = forEachChunkBlock(c, chunk, [&](const Block& b) {
        if (b.id == page_block::shapes)
            forEachItem(c, b, [&](const Block& item) {
                if (item.type == block_type::shapeReference)
                    page.shapes.append(item.value);
            });
        if (b.id == page_block::isMaster && b.type == block_type::container)
            for (qsizetype i = b.data + 4; i < b.data + b.length; ++i)
                page.master = page.master || c.at(i) != 0;
        if (b.id == page_block::appliedMaster && b.holdsValue())
            page.appliedMaster = b.value;
        if (b.id == page_block::background && b.holdsValue())
            page.background = b.value;
    });
    return whole ? std::optional<PageChunk>(page) : std::nullopt;
}

// The document chunk's list of pages, in order, and the page size.
struct DocumentFacts {
    QList<quint32> pageOrder;
    QSizeF pageInches;
};

std::optional<DocumentFacts> readDocumentFacts(const QByteArray& c, const QList<Chunk>& chunks)
{
    const auto document
        = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& k) { return k.type == chunk_type::document; });
    if (document == chunks.end())
        return std::nullopt;
    DocumentFacts facts;
    const bool whole = forEachChunkBlock(c, *document, [&](const Block& b) {
        if (b.id == documentPageList)
            forEachItem(c, b, [&](const Block& item) {
                if (item.id == 0)
                    facts.pageOrder.append(item.value);
            });
        if (b.id == documentSize) {
            double width = 0, height = 0;
            forEachItem(c, b, [&](const Block& item) {
                if (item.id == 1 && item.holdsValue())
                    width = item.value / emuPerInch;
                if (item.id == 2 && item.holdsValue())
                    height = item.value / emuPerInch;
            });
            facts.pageInches = QSizeF(width, height);
        }
    });
    return whole ? std::optional<DocumentFacts>(facts) : std::nullopt;
}

} // namespace

std::optional<PageLayout> readPageLayout(const QByteArray& c, const QList<Chunk>& chunks)
{
    const auto document = readDocumentFacts(c, chunks);
    if (!document)
        return std::nullopt;
    const QList<quint32>* order = &document->pageOrder;
    PageLayout layout;
    layout.pageInches = document->pageInches;
    QHash<quint32, PageChunk> masters;
    QList<PageChunk> pages;
    for (quint32 seq : *order) {
        if (seq >= quint32(chunks.size()) || chunks.at(seq).type != chunk_type::page)
            continue;
        if (seq == scratchAreaPage)
            if (const auto scratch = readPageChunk(c, chunks.at(seq)))
                layout.inScratchArea = QSet<quint32>(scratch->shapes.cbegin(), scratch->shapes.cend());
        if (placeholderPages.contains(seq))
            continue;
        auto page = readPageChunk(c, chunks.at(seq));
        if (!page)
            return std::nullopt;
        if (page->master) {
            masters.insert(seq, *page);
            continue;
        }
        for (quint32 shape : page->shapes)
            layout.pagesOfShape[shape].append(pages.size());
        pages.append(*page);
    }
    layout.pageCount = pages.size();
    qsizetype placements = layout.pagesOfShape.size();
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const PageChunk& page = pages.at(index);
        const PageChunk* master = page.appliedMaster && masters.contains(*page.appliedMaster)
            ? &*masters.constFind(*page.appliedMaster)
            : nullptr;
        const std::optional<quint32> background = page.background ? page.background
            : master                                              ? master->background
                                                                  : std::nullopt;
        if (background) {
            layout.pagesOfShape[*background].append(index);
            layout.asBackground.insert(*background);
        }
        if (!master)
            continue;
        placements += master->shapes.size();
        if (placements > maxShapesPerDocument)
            return std::nullopt;
        for (quint32 shape : master->shapes) {
            layout.pagesOfShape[shape].append(index);
            layout.fromMaster.insert(shape);
        }
    }
    return layout;
}

} // namespace glintmark::format
