// The platform Qt draws on in the browser's engine, which runs in a Web
// Worker (or under Node) with no page to show windows on: pictures are
// drawn into images only, and metafiles' text takes the fonts Qt for
// WebAssembly carries in its resources (the DejaVu family, as Debian's
// desktop gives the Linux build for fonts a document names but the machine
// lacks). Chosen by its key, "glintmark-drawing", before the application starts.
#include <QDir>
#include <QFile>
#include <QtCore/private/qeventdispatcher_wasm_p.h>
#include <QtGui/private/qfreetypefontdatabase_p.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtGui/qpa/qplatformintegrationplugin.h>

namespace {

class ResourceFonts final : public QFreeTypeFontDatabase {
public:
    void populateFontDatabase() override
    {
        const QDir fonts(QStringLiteral(":/fonts"));
        for (const QString& name : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
            QFile file(fonts.filePath(name));
            // Named by its whole path: the font engine reads the file by it.
            if (file.open(QIODevice::ReadOnly))
                QFreeTypeFontDatabase::addTTFile(file.readAll(), file.fileName().toUtf8());
        }
    }
    QString fontDir() const override { return QStringLiteral(":/fonts"); }
    // A font a document names and the engine lacks (Arial, Times New Roman)
    // is drawn in DejaVu, as fontconfig on a Debian desktop gives it.
    QStringList fallbacksForFamily(const QString&, QFont::Style, QFont::StyleHint hint, QChar::Script) const override
    {
        if (hint == QFont::Monospace || hint == QFont::TypeWriter)
            return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans")};
        return {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")};
    }
    QFont defaultFont() const override { return QFont(QStringLiteral("DejaVu Sans")); }
};

class DrawingIntegration final : public QPlatformIntegration {
public:
    QPlatformWindow* createPlatformWindow(QWindow*) const override { return nullptr; }
    QPlatformBackingStore* createPlatformBackingStore(QWindow*) const override { return nullptr; }
    QAbstractEventDispatcher* createEventDispatcher() const override { return new QEventDispatcherWasm(); }
    QPlatformFontDatabase* fontDatabase() const override { return &fonts_; }

private:
    mutable ResourceFonts fonts_;
};

} // namespace

class GlintmarkDrawingPlatform : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "drawing_platform.json")
public:
    QPlatformIntegration* create(const QString& key, const QStringList&) override
    {
        return key.compare(QLatin1String("glintmark-drawing"), Qt::CaseInsensitive) == 0 ? new DrawingIntegration() : nullptr;
    }
};

#include "drawing_platform.moc"
