#pragma once
// Writes OLE2 compound files (version 3, 512-byte sectors): storages and
// streams in a tree, small streams in the mini stream as the format asks.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

namespace glintmark::pubwriter {

class CompoundFile {
public:
    // Adds a stream at a slash-separated path; storages on the way are made.
    void addStream(const QString& path, const QByteArray& data);
    QByteArray serialize() const;

private:
    struct Node {
        bool isStorage = true;
        QByteArray data;
        std::map<QString, std::unique_ptr<Node>> children;
    };
    Node root_;
};

} // namespace glintmark::pubwriter
