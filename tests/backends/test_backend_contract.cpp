// One contract for every backend of the Publisher object model: the same
// document, described once, answers the same through the scripted Publisher
// the walk's tests use and through the built-in reader over the same
// document written as a real .pub file.

#include "publisher_document.h"
#include "sample_documents.h"
#include "support/engine_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark;
using namespace glintmark::testing;
namespace pw = glintmark::pubwriter;

namespace {

// Runs a set of small layouts through two backends and holds both to the same answers. A layout
// becomes either a scripted object model or the bytes of a .pub file on disk; backend() pairs the
// connector with the document to open, and the tests then work through the PublisherApplication
// that the connector creates. The expected values are computed from the layout itself, so a
// backend is measured against the description and not against the other backend. A second test
// repeats the set-up but opens a path that does not exist.
enum class Kind { Picture, Text, Plain };
using Layout = QList<QList<Kind>>; // pages of shapes, as the object model shows them

ScriptedDocument scripted(const Layout& layout)
{
    ScriptedDocument doc;
    for (const QList<Kind>& page : layout) {
        QList<ScriptedShape> shapes;
        for (Kind kind : page) {
            ScriptedShape s;
            s.kind = kind == Kind::Picture ? ScriptedShape::Kind::Picture
                : kind == Kind::Text       ? ScriptedShape::Kind::Text
                                           : ScriptedShape::Kind::Plain;
            shapes.append(s);
        }
        doc.pages.append(shapes);
    }
    return doc;
}

pw::DocumentDescription written(const Layout& layout)
{
    pw::DocumentDescription doc;
    int n = 0;
    for (const QList<Kind>& page : layout) {
        pw::PageDescription p;
        for (Kind kind : page) {
            // The counter runs on across pages and is raised after the position is taken. The
            // first shape sits at 0.5 and carries number 1, the third sits at 0.7 and carries
            // number 3, so shapes differ in place and their pictures or words differ in content.
            const QRectF at(0.5 + 0.1 * n, 0.5 + 0.1 * n, 2, 1.5);
            ++n;
            if (kind == Kind::Picture)
                p.shapes.append(
                    pw::ShapeDescription::pictureAt({pw::PictureFormat::Png, pw::patternPng(40, 30, n)}, at));
            else if (kind == Kind::Text)
                p.shapes.append(pw::ShapeDescription::textBoxAt(QStringLiteral("Words %1").arg(n), at));
            else
                p.shapes.append(pw::ShapeDescription::plainAt(at));
        }
        doc.pages.append(p);
    }
    return doc;
}

} // namespace

class TestBackendContract : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Each backend over the layout: its connector, and the document to open.
    struct Backend {
        std::unique_ptr<PublisherConnector> connector;
        QString document;
    };
    Backend backend(const QString& which, const Layout& layout, FakeClipboard& clipboard, EventLoop& loop)
    {
        if (which == QLatin1String("scripted"))
            return {std::make_unique<ScriptedPublisher>(clipboard, scripted(layout)), QStringLiteral("scripted.pub")};
        const QString path = dir.filePath(QStringLiteral("contract-%1.pub").arg(qHash(QTest::currentDataTag())));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pw::writePublisherDocument(written(layout))) < 0)
            return {};
        return {std::make_unique<built_in::BuiltInPublisher>(readerProgram(), loop), path};
    }

private Q_SLOTS:
    void objectModel_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<Layout>("layout");
        const QList<std::pair<const char*, Layout>> layouts{
            {"one picture", {{Kind::Picture}}},
            {"picture, text, plain", {{Kind::Picture, Kind::Text, Kind::Plain}}},
            {"two pages", {{Kind::Text}, {Kind::Picture, Kind::Picture}}},
        };
        for (const char* which : {"scripted", "built-in"})
            for (const auto& [name, layout] : layouts)
                QTest::addRow("%s: %s", which, name) << QString::fromLatin1(which) << layout;
    }
    void objectModel()
    {
        QFETCH(QString, which);
        QFETCH(Layout, layout);
        FakeClipboard clipboard; // the scripted Publisher's
        QtEventLoop loop;
        Backend b = backend(which, layout, clipboard, loop);
        QVERIFY(b.connector);
        auto app = b.connector->create();
        QVERIFY(app);
        PublisherApplication& publisher = *app.value();
        QVERIFY(publisher.open(b.document));
        const auto pages = publisher.pageCount();
        QVERIFY(pages);
        QCOMPARE(pages.value(), int(layout.size()));
        for (int page = 1; page <= layout.size(); ++page) {
            const auto shapes = publisher.shapeCount(page);
            QVERIFY(shapes);
            QCOMPARE(shapes.value(), int(layout.at(page - 1).size()));
            for (int shape = 1; shape <= shapes.value(); ++shape) {
                const Kind kind = layout.at(page - 1).at(shape - 1);
                QVERIFY(publisher.copyShape(page, shape));
                const auto content = publisher.copiedPicture();
                QVERIFY(content);
                QCOMPARE(content.value().has_value(), kind == Kind::Picture);
                QVERIFY(publisher.releaseCopy());
                QVERIFY(!publisher.copiedPicture().value()); // given once
                const auto text = publisher.hasTextFrame(page, shape);
                QVERIFY(text);
                QCOMPARE(text.value() != 0, kind == Kind::Text);
                QCOMPARE(bool(publisher.takeTextRange(page, shape)), kind == Kind::Text);
                QCOMPARE(publisher.inlineShapeCount(page, shape).value(), 0);
            }
            // Past the last shape, and past the last page: subscript out of range.
            QCOMPARE(publisher.copyShape(page, shapes.value() + 1).error().number, error_number::subscriptOutOfRange);
        }
        QCOMPARE(publisher.shapeCount(int(layout.size()) + 1).error().number, error_number::subscriptOutOfRange);
        QVERIFY(publisher.quit());
    }

    // After a failed Open there is no active document: the calls that need
    // one raise error 91, in every backend.
    void afterAFailedOpen_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("scripted") << "scripted";
        QTest::newRow("built-in") << "built-in";
    }
    void afterAFailedOpen()
    {
        QFETCH(QString, which);
        FakeClipboard clipboard;
        QtEventLoop loop;
        Backend b = backend(which, {{Kind::Picture}}, clipboard, loop);
        QVERIFY(b.connector);
        QString missing = dir.filePath(QStringLiteral("missing.pub"));
        if (auto* scripted = dynamic_cast<ScriptedPublisher*>(b.connector.get()))
            scripted->failures.failing.insert(QStringLiteral("open"), errors::fileNotFound(missing));
        auto app = b.connector->create();
        QVERIFY(app);
        PublisherApplication& publisher = *app.value();
        const Status opened = publisher.open(missing);
        QVERIFY(!opened);
        if (which == QLatin1String("built-in")) // the scripted one fails as it is told
            QCOMPARE(opened.error().number, error_number::fileNotFound);
        QCOMPARE(publisher.pageCount().error().number, error_number::objectNotSet);
        QVERIFY(publisher.quit());
    }
};

QTEST_MAIN(TestBackendContract)
#include "test_backend_contract.moc"
