#include "compound_file_reader.h"

#include "byte_view.h"

#include <QStringList>

#include <algorithm>

namespace glintmark::format {

namespace {

constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 noStream = 0xFFFFFFFF;
constexpr quint64 wholeChain = ~quint64(0); // read a chain to its end, whatever its length

// Table entries read past their table's end are "no stream".
quint32 u32(const QByteArray& b, qsizetype at)
{
    return ByteView{b}.u32Or(at, noStream);
}

} // namespace

QByteArray CompoundFileReader::sector(quint32 index) const
{
    const qint64 at = (qint64(index) + 1) * sectorSize_;
    if (at + sectorSize_ > file_.size())
        return {};
    return QByteArray::fromRawData(file_.constData() + at, qsizetype(sectorSize_));
}

QByteArray CompoundFileReader::chain(quint32 start, quint64 size, bool mini, bool* cut) const
{
    const std::vector<quint32>& table = mini ? miniFat_ : fat_;
    const quint32 unit = mini ? miniSectorSize_ : sectorSize_;
    // A stream whose sectors lie one after another is read in place.
    if (!mini && size != wholeChain && start < table.size()) {
        const quint64 sectors = (size + unit - 1) / unit;
        quint32 current = start;
        quint64 run = 1;
        while (run < sectors && current < table.size() && table[current] == current + 1) {
            ++current;
            ++run;
        }
        const qint64 at = (qint64(start) + 1) * unit;
        if (run == sectors && at + qint64(size) <= file_.size())
            return QByteArray::fromRawData(file_.constData() + at, qsizetype(size));
    }
    QByteArray out;
    if (size != wholeChain && size > quint64(file_.size()) * (mini ? 1 : 2))
        return {}; // claims more than the file can hold
    if (size != wholeChain)
        out.reserve(qsizetype(size));
    // A chain that leaves the table, comes back to a sector or points past the
    // end of the file stops there: what came before is the readable part.
    const auto stopped = [&]() {
        if (cut)
            *cut = true;
        return cut ? out : QByteArray();
    };
    quint32 current = start;
    std::vector<bool> seen(table.size());
    while (current != endOfChain && quint64(out.size()) < size) {
        if (current >= table.size() || seen[current])
            return stopped();
        seen[current] = true;
        if (mini) {
            const qint64 at = qint64(current) * unit;
            if (at + unit > miniStream_.size())
                return stopped();
            out.append(miniStream_.constData() + at, unit);
        } else {
            const QByteArray s = sector(current);
            if (s.isEmpty())
                return stopped();
            out.append(s);
        }
        current = table[current];
    }
    if (size == wholeChain)
        return out;
    if (quint64(out.size()) < size)
        return stopped();
    out.truncate(qsizetype(size));
    return out;
}

std::optional<CompoundFileReader> CompoundFileReader::open(const QByteArray& file)
{
    if (file.size() < 512 || !file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return std::nullopt;
    CompoundFileReader r;
    r.file_ = file;
    const quint16 shift = ByteView{file}.u16(0x1E);
    const quint16 miniShift = ByteView{file}.u16(0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return std::nullopt;
    r.sectorSize_ = 1u << shift;
    r.miniCutoff_ = u32(file, 0x38);
    const quint32 fatSectors = u32(file, 0x2C);
    const quint32 directoryStart = u32(file, 0x30);
    const quint32 miniFatStart = u32(file, 0x3C);
    quint32 difat = u32(file, 0x44);
    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<quint32> fatSectorList;
    for (quint32 i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i)
        fatSectorList.push_back(u32(file, 0x4C + qsizetype(i) * 4));
    const quint32 perDifat = r.sectorSize_ / 4 - 1;
    for (quint32 guard = 0; difat < endOfChain - 1 && fatSectorList.size() < fatSectors && guard < 100000; ++guard) {
        const QByteArray s = r.sector(difat);
        if (s.isEmpty())
            return std::nullopt;
        for (quint32 k = 0; k < perDifat && fatSectorList.size() < fatSectors; ++k)
            fatSectorList.push_back(u32(s, qsizetype(k) * 4));
        difat = u32(s, qsizetype(perDifat) * 4);
    }
    if (fatSectorList.size() < fatSectors || fatSectors > quint32(file.size() / r.sectorSize_) + 1)
        return std::nullopt;
    for (quint32 index : fatSectorList) {
        const QByteArray s = r.sector(index);
        if (s.isEmpty())
            return std::nullopt;
        for (quint32 k = 0; k < r.sectorSize_ / 4; ++k)
            r.fat_.push_back(u32(s, qsizetype(k) * 4));
    }
    // A file cut short keeps the directory entries before the cut.
    bool directoryCut = false;
    const QByteArray directory = r.chain(directoryStart, wholeChain, false, &directoryCut);
    if (directory.isEmpty())
        return std::nullopt;
    const ByteView entries{directory};
    for (qsizetype at = 0; entries.fits(at, 128); at += 128) {
        Entry e;
        const quint16 nameBytes = entries.u16(at + 64);
        const qsizetype chars = std::min<qsizetype>(nameBytes / 2, 32);
        for (qsizetype c = 0; c + 1 < chars; ++c)
            e.name += QChar(entries.u16(at + c * 2));
        e.type = entries.u8(at + 66);
        e.left = entries.u32Or(at + 68, noStream);
        e.right = entries.u32Or(at + 72, noStream);
        e.child = entries.u32Or(at + 76, noStream);
        e.start = entries.u32Or(at + 116, noStream);
        e.size = entries.u32Or(at + 120, noStream);
        if (at == 0)
            r.rootClassId_ = directory.mid(80, 16);
        while (e.name.endsWith(QChar(u'\0')))
            e.name.chop(1); // some Publisher versions end a name with a NUL of its own
        r.entries_.push_back(e);
    }
    if (r.entries_.empty() || r.entries_[0].type != 5)
        return std::nullopt;
    bool miniStreamCut = false; // its size tells, below
    r.miniStream_ = r.chain(r.entries_[0].start, r.entries_[0].size, false, &miniStreamCut);
    r.incomplete_
        = directoryCut || r.miniStream_.size() < qsizetype(std::min<quint64>(r.entries_[0].size, quint64(file.size())));
    const QByteArray miniFat = r.chain(miniFatStart, wholeChain, false);
    for (qsizetype at = 0; at + 4 <= miniFat.size(); at += 4)
        r.miniFat_.push_back(u32(miniFat, at));
    for (const Entry& e : r.entries_)
        if (e.type == 2 && !r.incomplete_)
            r.incomplete_ = !r.chainIsWhole(e.start, e.size, e.size < r.miniCutoff_);
    return r;
}

bool CompoundFileReader::chainIsWhole(quint32 start, quint64 size, bool mini) const
{
    const std::vector<quint32>& table = mini ? miniFat_ : fat_;
    const quint64 unit = mini ? miniSectorSize_ : sectorSize_;
    const quint64 room = mini ? quint64(miniStream_.size()) : quint64(file_.size());
    quint64 covered = 0;
    quint32 current = start;
    std::vector<bool> seen(table.size()); // a chain that comes back to a sector is not whole
    while (covered < size) {
        if (current >= table.size() || seen[current])
            return false;
        seen[current] = true;
        // Where the stream's bytes in this sector end (past the header for the
        // file's own sectors); the file may stop right after the last of them.
        const quint64 end = (quint64(current) + (mini ? 0 : 1)) * unit + std::min(unit, size - covered);
        if (end > room)
            return false;
        covered += unit;
        current = table[current];
    }
    return true;
}

std::optional<quint32> CompoundFileReader::find(quint32 storage, const QString& name) const
{
    // The storage's children form a binary tree; walked with a bounded stack.
    std::vector<quint32> pending{entries_[storage].child};
    size_t visited = 0;
    while (!pending.empty() && visited++ <= entries_.size()) {
        const quint32 at = pending.back();
        pending.pop_back();
        if (at >= entries_.size())
            continue;
        const Entry& e = entries_[at];
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return at;
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    return std::nullopt;
}

std::optional<quint32> CompoundFileReader::streamEntry(const QString& path) const
{
    quint32 at = 0;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        auto found = find(at, part);
        if (!found)
            return std::nullopt;
        at = *found;
    }
    if (entries_[at].type != 2)
        return std::nullopt;
    return at;
}

QByteArray CompoundFileReader::stream(const QString& path) const
{
    const auto at = streamEntry(path);
    if (!at)
        return {};
    const Entry& e = entries_[*at];
    bool cut = false;
    return chain(e.start, e.size, e.size < miniCutoff_, &cut);
}

QStringList CompoundFileReader::streamPaths() const
{
    // Each storage's children form a binary tree; every entry is visited at
    // most once, so a damaged tree that loops ends.
    std::vector<std::pair<quint32, QString>> found; // in directory order, as the file lists them
    std::vector<bool> seen(entries_.size());
    std::vector<std::pair<quint32, QString>> pending{{entries_[0].child, QString()}};
    while (!pending.empty()) {
        const auto [at, folder] = pending.back();
        pending.pop_back();
        if (at >= entries_.size() || seen[at])
            continue;
        seen[at] = true;
        const Entry& e = entries_[at];
        pending.emplace_back(e.left, folder);
        pending.emplace_back(e.right, folder);
        if (e.type == 2)
            found.emplace_back(at, folder + e.name);
        else if (e.type == 1)
            pending.emplace_back(e.child, folder + e.name + QLatin1Char('/'));
    }
    std::sort(found.begin(), found.end());
    QStringList paths;
    for (const auto& [at, path] : found)
        paths.append(path);
    return paths;
}

QList<QByteArray> CompoundFileReader::everyStream() const
{
    QList<QByteArray> streams;
    for (const Entry& e : entries_)
        if (e.type == 2)
            streams.append(chain(e.start, e.size, e.size < miniCutoff_));
    return streams;
}

} // namespace glintmark::format
