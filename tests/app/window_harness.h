#pragma once
// The real window with scripted dialogs, a temporary settings store and a
// scripted Publisher, found by its controls' object names: for the
// window's tests.

#include "app/main_window.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace glintmark::testing::window {

inline ScriptedShape picture(QColor c = Qt::red)
{
    return {ScriptedShape::Kind::Picture, c, {}};
}

struct Harness {
    QTemporaryDir install, desktop;
    FakeDialogs dialogs;
    FakeSettings settings;
    FakeDesktopShell shell;
    FakeClipboard clipboard;
    FakeClock clock;
    FakeEventLoop loop{&clock};
    NativeFileAttributes attributes;
    ScriptedPublisher publisher{clipboard, ScriptedDocument{{{picture(), picture(Qt::blue)}}}};
    std::unique_ptr<MainWindow> window;

    Harness()
    {
        shell.install = install.path();
        shell.desktop = desktop.path();
    }
    MainWindow& open(PublisherConnector* connector = nullptr)
    {
        window = std::make_unique<MainWindow>(
            WindowServices{dialogs, settings, shell, connector ? *connector : publisher, clock, loop, attributes});
        window->load();
        return *window;
    }
    template <typename T> T* find(const char* name) const
    {
        T* control = window->findChild<T*>(QLatin1String(name));
        Q_ASSERT(control);
        return control;
    }
    QTreeWidget* list() const { return find<QTreeWidget>("ListView1"); }
    // Two sample documents in the install folder's Samples.
    bool installSamples() const
    {
        const QDir folder(install.path());
        if (!folder.mkpath(QStringLiteral("Samples")))
            return false;
        for (const char* name : {"Samples/flyer.pub", "Samples/news.pub"})
            if (QFile file(folder.filePath(QString::fromLatin1(name))); !file.open(QIODevice::WriteOnly))
                return false;
        return true;
    }
    QStringList texts() const { return window->itemTexts(); }
};

} // namespace glintmark::testing::window
