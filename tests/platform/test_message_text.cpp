// Paths in messages break between their folders, never after their root.
#include "platform/message_text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtTest>

using namespace glintmark;

namespace {

// The lines a label of `width` pixels lays the text out in.
QStringList linesAt(const QString& text, qreal width)
{
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

// Whether some line of the text, at some width, ends with the root of `path`.
bool breaksAfterRoot(const QString& text, const QString& root)
{
    for (qreal width = 40; width <= 900; width += 2) {
        const QStringList lines = linesAt(text, width);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (withoutWrapJoiners(lines.at(i)).trimmed().endsWith(root))
                return true;
    }
    return false;
}

} // namespace

class TestMessageText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathsBreakOnlyBetweenFolders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("root");
        QTest::newRow("unix") << QStringLiteral("The picture could not be written in /tmp/glintmark-output/"
                                                "a-long-folder-name/Publication1-3.jpg because the disk is full.")
                              << QStringLiteral(" /");
        QTest::newRow("quoted") << QStringLiteral("In \"/home/someone/Documents/newsletters/spring.pub\": the "
                                                  "document is damaged.")
                                << QStringLiteral("\"/");
        QTest::newRow("drive") << QStringLiteral("The picture could not be written in C:/Users/someone/Pictures/"
                                                 "glintmark/Publication1-3.jpg because the disk is full.")
                               << QStringLiteral("C:/");
        QTest::newRow("share") << QStringLiteral("Cannot open //fileserver/archive/2009/newsletters/spring.pub "
                                                 "for reading.")
                               << QStringLiteral("//fileserver/");
    }
    void pathsBreakOnlyBetweenFolders()
    {
        QFETCH(QString, text);
        QFETCH(QString, root);
        // Plain text does break there at some width (the fault), ...
        QVERIFY(breaksAfterRoot(text, root));
        // ... laid out for a message it does not at any.
        const QString laidOut = pathsWrapAsPaths(text);
        QVERIFY(!breaksAfterRoot(laidOut, root));
        QCOMPARE(withoutWrapJoiners(laidOut), text);
    }

    void otherSlashesAreLeftAlone()
    {
        for (const QString& text : {QStringLiteral("and/or"), QStringLiteral("https://example.org/a"),
                                    QStringLiteral("3/4 of the pictures"), QStringLiteral("a / b")})
            QCOMPARE(pathsWrapAsPaths(text), text);
    }

    void backslashRootsAreTiedToo()
    {
        // No line breaks after a backslash in Qt's layout today, so these are
        // not in the table above; their roots are tied all the same.
        for (const QString& text :
             {QStringLiteral("in C:\\Users\\x.pub"), QStringLiteral("in \\\\srv\\share\\x.pub")}) {
            const QString laidOut = pathsWrapAsPaths(text);
            QVERIFY(laidOut.count(QChar(0x2060)) > 0);
            QCOMPARE(withoutWrapJoiners(laidOut), text);
        }
    }
};

QTEST_MAIN(TestMessageText)
#include "test_message_text.moc"
