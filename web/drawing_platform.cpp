// The platform Qt draws on in the browser's engine, which runs in a Web
// Worker (or under Node) with no page to show windows on: pictures are
// drawn into images only, and metafiles' text takes the DejaVu fonts built
// in, as Debian's desktop gives the Linux build for fonts a document names
// but the machine lacks. Chosen by its key, "glintmark-drawing", before the application starts.
#include <QDir>
#include <QFile>
#include <QtCore/private/qeventdispatcher_wasm_p.h>
#include <QtGui/private/qfreetypefontdatabase_p.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtGui/qpa/qplatformintegrationplugin.h>

namespace {

class ResourceFonts final : public QFreeTypeFontDatabase {
public:
    // Debian's DejaVu fonts built in (web/CMakeLists.txt); Qt's own few when
    // they are not there.
    void populateFontDatabase() override
    {
        QDir fonts(QStringLiteral(":/engine-fonts"));
        if (fonts.isEmpty())
            fonts.setPath(QStringLiteral(":/fonts"));
        for (const QString& name : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
            QFile file(fonts.filePath(name));
            // Named by its whole path: the font engine reads the file by it.
            if (file.open(QIODevice::ReadOnly))
                QFreeTypeFontDatabase::addTTFile(file.readAll(), file.fileName().toUtf8());
        }
    }
    QString fontDir() const override { return QStringLiteral(":/engine-fonts"); }
    // A font a document names and the engine lacks is drawn in DejaVu, as
    // fontconfig gives it on a Debian desktop: the serif faces Windows
    // documents name in DejaVu Serif, the typewriter faces in DejaVu Sans
    // Mono, any other in DejaVu Sans.
    QStringList fallbacksForFamily(const QString& family, QFont::Style, QFont::StyleHint hint, QChar::Script) const override
    {
        static const QStringList serif{"Times New Roman", "Times", "Georgia", "Garamond", "Book Antiqua",
                                       "Bookman Old Style", "Century Schoolbook", "Century", "Palatino Linotype",
                                       "Palatino", "Cambria", "Constantia", "Baskerville Old Face", "Perpetua",
                                       "Goudy Old Style", "Bodoni MT", "Californian FB", "Centaur", "Rockwell"};
        static const QStringList mono{"Courier New", "Courier", "Consolas", "Lucida Console", "Lucida Sans Typewriter"};
        const QString sans = QStringLiteral("DejaVu Sans"), serifFace = QStringLiteral("DejaVu Serif"),
                      monoFace = QStringLiteral("DejaVu Sans Mono");
        if (hint == QFont::Monospace || hint == QFont::TypeWriter || mono.contains(family, Qt::CaseInsensitive))
            return {monoFace, sans};
        if (hint == QFont::Serif || serif.contains(family, Qt::CaseInsensitive))
            return {serifFace, sans};
        return {sans, serifFace, monoFace};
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
