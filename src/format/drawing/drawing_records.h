#pragma once
// Office drawing records as Publisher's drawing store holds them: a header
// (version and instance, type, length) and contents, nested in containers.
// Every walk is bounded by the bytes it is given.

#include <QByteArray>
#include <functional>
#include <optional>

namespace glintmark::format {

struct DrawingRecord {
    quint16 version = 0;
    quint16 instance = 0;
    quint16 type = 0;
    qsizetype contents = 0; // offset of the contents
    qsizetype length = 0;
};

// The record at offset, when it fits before end.
std::optional<DrawingRecord> drawingRecordAt(const QByteArray& data, qsizetype offset, qsizetype end);

// Calls visit for each record between begin and end; Publisher adds four
// bytes after its drawing-group and drawing containers.
void forEachDrawingRecord(const QByteArray& data, qsizetype begin, qsizetype end,
                          const std::function<void(const DrawingRecord&)>& visit);

// The value of property id among the six-byte (id, value) pairs of a record:
// `count` pairs starting `skip` bytes into its contents (an options record
// holds as many as its instance says).
std::optional<quint32> drawingRecordValue(const QByteArray& data, const DrawingRecord& record, quint16 id,
                                          qsizetype skip, int count);
inline std::optional<quint32> drawingOption(const QByteArray& data, const DrawingRecord& options, quint16 id)
{
    return drawingRecordValue(data, options, id, 0, options.instance);
}

// The bytes of a complex property of an options record (a name, a text):
// they follow the table of properties, in the order their entries come.
std::optional<QByteArray> drawingComplexOption(const QByteArray& data, const DrawingRecord& options, quint16 id);

} // namespace glintmark::format
