/*
 * Builds an OLE compound file in memory: addStream grows a tree of named nodes, and serialize
 * turns it into directory entries, sector chains and a header. Streams under 4096 bytes are packed
 * together into a mini stream, and larger ones get sectors of their own. The position of a sector
 * in body is its number, and fat holds one value per sector, so the two must grow together. The
 * order of steps matters: the directory can be written only once the streams have their start
 * sectors, and the FAT only once everything else has been placed.
 */
#include "compound_file.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <vector>

namespace glintmark::pubwriter {

namespace {

constexpr quint32 sectorSize = 512;
constexpr quint32 miniSectorSize = 64;
constexpr quint32 miniStreamCutoff = 4096;
constexpr quint32 freeSector = 0xFFFFFFFF;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 fatSectorMark = 0xFFFFFFFD;
constexpr quint32 difatSectorMark = 0xFFFFFFFC;
constexpr quint32 noStream = 0xFFFFFFFF;

// Writes over bytes that are already there, so the buffer must have its full size beforehand.
void put16(QByteArray& b, qsizetype at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// Directory order: shorter names first, then by upper-case comparison.
bool directoryLess(const QString& a, const QString& b)
{
    // By this rule "Z" comes before "AA". Readers search a storage's tree by the same order, so a
    // different one would hide entries from them.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

// The links left, right and child are indexes into the entry list. start counts 64-byte mini
// sectors for a stream under the cutoff and 512-byte sectors otherwise. data points into the node
// tree, which must not change while serialize runs.
struct Entry {
    QString name;
    quint8 type = 0; // 1 storage, 2 stream, 5 root
    quint32 left = noStream, right = noStream, child = noStream;
    quint32 start = endOfChain;
    quint64 size = 0;
    const QByteArray* data = nullptr;
};

} // namespace

// Creates the storages along the path as needed; empty parts are dropped, so "/a//b" is the same
// as "a/b". Adding a path again replaces its data. The path needs at least one part, or the root
// itself would be marked as a stream. A stream's name must not also serve as a storage, because
// serialize visits the children of storages only.
void CompoundFile::addStream(const QString& path, const QByteArray& data)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    Node* node = &root_;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        auto& slot = node->children[parts.at(i)];
        if (!slot)
            slot = std::make_unique<Node>();
        node = slot.get();
    }
    node->isStorage = false;
    node->data = data;
}

QByteArray CompoundFile::serialize() const
{
    // Flatten the tree into directory entries, children of each storage as a
    // balanced binary tree.
    std::vector<Entry> entries;
    // The root has to be entry 0, the index the queue starts with and the one that later gets the
    // mini stream.
    entries.push_back({QStringLiteral("Root Entry"), 5});
    struct Pending {
        const Node* node;
        quint32 index;
    };
    std::vector<Pending> queue{{&root_, 0}};
    // Goes by index because the loop adds storages to the queue while it runs, which may move the
    // vector's contents.
    for (size_t q = 0; q < queue.size(); ++q) {
        const Node* node = queue[q].node;
        std::vector<std::pair<QString, const Node*>> kids;
        for (const auto& [name, child] : node->children)
            kids.emplace_back(name, child.get());
        std::sort(kids.begin(), kids.end(),
                  [](const auto& a, const auto& b) { return directoryLess(a.first, b.first); });
        std::vector<quint32> ids;
        for (const auto& [name, child] : kids) {
            Entry e;
            e.name = name;
            e.type = child->isStorage ? 1 : 2;
            e.data = child->isStorage ? nullptr : &child->data;
            e.size = child->isStorage ? 0 : quint64(child->data.size());
            ids.push_back(quint32(entries.size()));
            entries.push_back(e);
            if (child->isStorage)
                queue.push_back({child, ids.back()});
        }
        // Makes the middle entry the top and does the same for both halves: of five children,
        // number 2 is on top, with 0 on its left and 3 on its right. An empty range gives
        // noStream, also for a storage without children. The reference e stays valid because the
        // children were all added beforehand and entries does not grow here.
        std::function<quint32(int, int)> build = [&](int lo, int hi) -> quint32 {
            if (lo > hi)
                return noStream;
            const int mid = (lo + hi) / 2;
            Entry& e = entries[ids[size_t(mid)]];
            e.left = build(lo, mid - 1);
            e.right = build(mid + 1, hi);
            return ids[size_t(mid)];
        };
        entries[queue[q].index].child = build(0, int(ids.size()) - 1);
    }

    // Small streams live in the mini stream.
    QByteArray miniStream;
    std::vector<quint32> miniFat;
    for (Entry& e : entries) {
        // An empty stream is in neither place and keeps endOfChain as its start.
        if (e.type != 2 || e.size >= miniStreamCutoff || e.size == 0)
            continue;
        const quint32 first = quint32(miniFat.size());
        // Rounds up: 100 bytes take 2 mini sectors and are padded to 128.
        const quint32 count = (quint32(e.size) + miniSectorSize - 1) / miniSectorSize;
        for (quint32 i = 0; i < count; ++i)
            miniFat.push_back(i + 1 < count ? first + i + 1 : endOfChain);
        e.start = first;
        QByteArray padded = *e.data;
        padded.append(QByteArray(qsizetype(count * miniSectorSize) - padded.size(), '\0'));
        miniStream.append(padded);
    }

    // Sector layout: large streams, the mini stream, the mini FAT, the
    // directory, then the FAT and DIFAT sectors.
    std::vector<quint32> fat;
    QByteArray body;
    // Appends data as a chain of whole sectors and returns the first one's number. In fat, a
    // sector holds the number of the next and the last holds endOfChain: 600 bytes placed at
    // sector 5 give 6 and then the end mark. Empty data takes no sector.
    auto place = [&](const QByteArray& data) -> quint32 {
        if (data.isEmpty())
            return endOfChain;
        const quint32 first = quint32(fat.size());
        const quint32 count = (quint32(data.size()) + sectorSize - 1) / sectorSize;
        for (quint32 i = 0; i < count; ++i)
            fat.push_back(i + 1 < count ? first + i + 1 : endOfChain);
        QByteArray padded = data;
        padded.append(QByteArray(qsizetype(count * sectorSize) - padded.size(), '\0'));
        body.append(padded);
        return first;
    };
    for (Entry& e : entries)
        if (e.type == 2 && e.size >= miniStreamCutoff)
            e.start = place(*e.data);
    // The root entry has no data of its own; its start and size are where readers find the mini
    // stream.
    entries[0].start = place(miniStream);
    entries[0].size = quint64(miniStream.size());
    QByteArray miniFatBytes(qsizetype(miniFat.size()) * 4, '\0');
    for (size_t i = 0; i < miniFat.size(); ++i)
        put32(miniFatBytes, qsizetype(i) * 4, miniFat[i]);
    const quint32 miniFatStart = place(miniFatBytes);
    const quint32 miniFatSectors = (quint32(miniFatBytes.size()) + sectorSize - 1) / sectorSize;

    QByteArray directory(qsizetype(entries.size()) * 128, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const qsizetype at = qsizetype(i) * 128;
        // The name field has 64 bytes, room for 31 characters and a closing zero. The length
        // stored after it counts bytes with that zero, so "Root Entry" gives 22.
        const QString name = e.name.left(31);
        for (qsizetype c = 0; c < name.size(); ++c)
            put16(directory, at + c * 2, name.at(c).unicode());
        put16(directory, at + 64, quint16((name.size() + 1) * 2));
        directory[at + 66] = char(e.type);
        directory[at + 67] = char(1); // black
        put32(directory, at + 68, e.left);
        put32(directory, at + 72, e.right);
        put32(directory, at + 76, e.child);
        put32(directory, at + 116, e.type == 1 ? 0 : e.start);
        put32(directory, at + 120, quint32(e.size));
    }
    const quint32 directoryStart = place(directory);

    // FAT sectors describe every sector, themselves and the DIFAT included.
    quint32 fatSectors = 0, difatSectors = 0;
    // The FAT also has to describe its own sectors, so adding some may call for more, and the loop
    // runs until the counts settle. With 128 sectors placed, the first round asks for 1, the
    // second for 2 because the total is now 129, and the third finds that 2 covers 130.
    for (;;) {
        const quint32 total = quint32(fat.size()) + fatSectors + difatSectors;
        const quint32 needFat = (total + 127) / 128;
        // The header lists 109 FAT sectors. A DIFAT sector lists 127 more and uses its last slot
        // as a link, so the 110th FAT sector brings in the first DIFAT sector.
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 fatStart = quint32(fat.size());
    for (quint32 i = 0; i < fatSectors; ++i)
        fat.push_back(fatSectorMark);
    const quint32 difatStart = quint32(fat.size());
    for (quint32 i = 0; i < difatSectors; ++i)
        fat.push_back(difatSectorMark);
    // Filling with FF leaves the unused slots at the end reading as freeSector.
    QByteArray fatBytes(qsizetype(fatSectors) * sectorSize, '\xFF');
    for (size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, qsizetype(i) * 4, fat[i]);
    body.append(fatBytes);
    QByteArray difatBytes(qsizetype(difatSectors) * sectorSize, '\xFF');
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 k = 0; k < 127; ++k) {
            // Carries on where the header's list ends: the first DIFAT sector starts with FAT
            // sector 109 and the second with 236.
            const quint32 fatIndex = 109 + d * 127 + k;
            if (fatIndex < fatSectors)
                put32(difatBytes, qsizetype(d * sectorSize + k * 4), fatStart + fatIndex);
        }
        put32(difatBytes, qsizetype(d * sectorSize + 508), d + 1 < difatSectors ? difatStart + d + 1 : endOfChain);
    }
    body.append(difatBytes);

    // The header is not counted as a sector, so sector 0 begins at byte 512 of the file.
    QByteArray header(sectorSize, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    memcpy(header.data(), signature, 8);
    put16(header, 0x18, 0x003E);
    put16(header, 0x1A, 0x0003);
    put16(header, 0x1C, 0xFFFE);
    // Sizes are stored as powers of two, 9 for 512 and 6 for 64, and must change along with the
    // constants at the top.
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, directoryStart);
    put32(header, 0x38, miniStreamCutoff);
    put32(header, 0x3C, miniFat.empty() ? endOfChain : miniFatStart);
    put32(header, 0x40, miniFat.empty() ? 0 : miniFatSectors);
    put32(header, 0x44, difatSectors ? difatStart : endOfChain);
    put32(header, 0x48, difatSectors);
    for (quint32 i = 0; i < 109; ++i)
        put32(header, 0x4C + qsizetype(i) * 4, i < fatSectors ? fatStart + i : freeSector);
    return header + body;
}

} // namespace glintmark::pubwriter
