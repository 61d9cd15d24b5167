#pragma once
// Reads streams out of an OLE2 compound file held in memory, by path
// ("Escher/EscherStm"). Every chain is bounded, so a damaged file gives what
// lies before the damage, never a loop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace glintmark::format {

class CompoundFileReader {
public:
    // Empty when the bytes are not a compound file this reader can follow.
    static std::optional<CompoundFileReader> open(const QByteArray& file);
    // The stream's bytes (possibly a view into the file, valid while this
    // reader lives); empty when there is no such stream. A stream whose chain
    // is cut (incomplete() says so) gives the part before the cut.
    QByteArray stream(const QString& path) const;
    // Whether the file holds such a stream, without reading it.
    bool hasStream(const QString& path) const { return streamEntry(path).has_value(); }
    // Every stream's bytes, in directory order, whatever storage holds it:
    // for looking through a damaged file whose tree may be broken.
    QList<QByteArray> everyStream() const;
    // Every stream's path the directory tree reaches ("Objects/Object 1/\x02OlePres000").
    QStringList streamPaths() const;
    // The class id of the root storage: which program made the file.
    QByteArray rootClassId() const { return rootClassId_; }
    // Whether some stream's sectors lie past the end of the file or its chain
    // ends before the stream does: a file cut short or damaged. What lies
    // within the file can still be read.
    bool incomplete() const { return incomplete_; }

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF;
        quint32 start = 0;
        quint64 size = 0;
    };
    // The chain's bytes; where it is cut, nothing, or with cut given the
    // part before the cut (and *cut set).
    QByteArray chain(quint32 start, quint64 size, bool mini, bool* cut = nullptr) const;
    QByteArray sector(quint32 index) const;
    std::optional<quint32> find(quint32 storage, const QString& name) const;
    // The directory entry of the stream at path, when it is one.
    std::optional<quint32> streamEntry(const QString& path) const;
    // Whether a stream's chain holds all of its sectors, within the file.
    bool chainIsWhole(quint32 start, quint64 size, bool mini) const;

    QByteArray file_;
    quint32 sectorSize_ = 512;
    quint32 miniSectorSize_ = 64;
    quint32 miniCutoff_ = 4096;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    std::vector<Entry> entries_;
    QByteArray miniStream_;
    QByteArray rootClassId_;
    bool incomplete_ = false;
};

} // namespace glintmark::format
