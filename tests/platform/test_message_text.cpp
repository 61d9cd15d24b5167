// Paths in messages break between their folders, never after their root,
// and the message box's text stays the text as written.
#include "platform/message_text.h"
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace glintmark;

namespace {

// Whether some line, at some width, ends with the root of a path.
bool breaksAfterRoot(const std::function<QStringList(qreal)>& linesAt, const QString& root)
{
    for (qreal width = 40; width <= 900; width += 2) {
        const QStringList lines = linesAt(width);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (lines.at(i).trimmed().endsWith(root))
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
        QVERIFY(breaksAfterRoot([&](qreal w) { return wrappedLines(text, QApplication::font(), w); }, root));
        // ... a message's lines do not at any, and hold the text as it is.
        QVERIFY(!breaksAfterRoot([&](qreal w) { return messageLines(text, QApplication::font(), w); }, root));
        for (qreal width = 40; width <= 900; width += 37)
            QCOMPARE(messageLines(text, QApplication::font(), width).join(QString()), text);
    }

    void newlinesStartLines()
    {
        QCOMPARE(messageLines(QStringLiteral("one\ntwo"), QApplication::font(), 500), (QStringList{"one", "two"}));
    }

    // The box a screen reader reads, and a copy copies, holds the message
    // as written: no mark in its paths.
    void theBoxHoldsTheTextAsWritten()
    {
        const QString text = QStringLiteral("The picture could not be written in /tmp/glintmark-output/"
                                            "a-long-folder-name/Publication1-3.jpg because the disk is full.");
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            box->accept();
        });
        QtDialogs dialogs;
        dialogs.message(QStringLiteral("Glintmark"), text, MessageIcon::Exclamation, MessageButtons::Ok);
        QCOMPARE(shown, text);
    }
};

QTEST_MAIN(TestMessageText)
#include "test_message_text.moc"
