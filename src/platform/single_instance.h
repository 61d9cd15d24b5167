#pragma once
// One window per user: the first start of the window listens; a later one
// hands its documents and folders to it and ends, so that ten documents
// chosen in a file manager open one window listing all ten.
//
// One mechanism with a small platform seam: on Linux a socket in the
// abstract namespace, named for the user (gone with the process, so never
// stale); on Windows a named mutex, for the session, decides who is first,
// and a message-only window of the first takes the others' WM_COPYDATA.

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace glintmark {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the program's, made the user's own here.
    explicit SingleInstance(const QString& name);
    ~SingleInstance() override;

    // True when this process is the first: from now on it takes what later
    // starts hand over. False when the first one took these paths (made
    // absolute here) instead: this process ends.
    bool becomeFirst(const QStringList& paths);

Q_SIGNALS:
    // Documents and folders a later start handed over, in its order.
    void pathsHandedOver(const QStringList& paths);

private:
    struct Native;
    std::unique_ptr<Native> native_;
    QString name_;
};

} // namespace glintmark
