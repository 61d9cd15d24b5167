/*
 * Checks that scrambled text can be restored with the same key and that known input gives exact
 * characters. Most of the work is a round trip: a test scrambles a string, unscrambles the result
 * and compares it with the start. The last test puts an INI settings file between the two steps.
 */
#include "platform/settings_store.h"
#include "samples/scramble.h"

#include <QSettings>
#include <QTemporaryDir>

#include <QtTest>

using namespace glintmark;

class TestScramble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCodeRoundTrips()
    {
        QString all;
        // Code 0 is left out. By the rule knownValue checks, it would share a result with 255: 0 +
        // 113 = 113, and 255 + 113 - 255 = 113.
        for (int code = 1; code <= 255; ++code)
            all += fromWindows1252(code);
        const QString scrambled = scrambleText(all, QStringLiteral("quillnet"));
        QCOMPARE(scrambled.size(), all.size());
        QVERIFY(scrambled != all);
        QCOMPARE(unscrambleText(scrambled, QStringLiteral("quillnet")), all);
    }

    void knownValue()
    {
        // 'C' (67) + 'q' (113) = 180; ':' (58) + 'u' (117) = 175; '\' (92) + 'i' (105) = 197.
        QCOMPARE(scrambleText(QStringLiteral("C:\\"), QStringLiteral("quillnet")),
                 QString(QChar(180)) + QChar(175) + QChar(197));
        // Past 255 it wraps by 255: 'ÿ' (255) + 'q' (113) = 368 - 255 = 113.
        QCOMPARE(scrambleText(QString(QChar(255)), QStringLiteral("quillnet")), QStringLiteral("q"));
    }

    void pathsOutsideWindows1252RoundTrip()
    {
        const QString path = QStringLiteral("/opt/Фото 写真/Samples/a.pub|/opt/€uro/b.pub");
        const QString scrambled = scrambleText(path, QStringLiteral("quillnet"));
        QCOMPARE(unscrambleText(scrambled, QStringLiteral("quillnet")), path);
    }

    void survivesTheSettingsStore()
    {
        QTemporaryDir home;
        // setPath affects only QSettings objects made later, so it must run before the first store
        // exists.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        const QString path = QStringLiteral("/opt/Фото/Samples/a.pub|/usr/lib/glintmark/Samples/b.pub");
        const QString scrambled = scrambleText(path, QStringLiteral("quillnet"));
        {
            // The inner block destroys this store before the second one reads.
            QtSettingsStore store;
            store.write(QStringLiteral("Snapshot"), scrambled);
        }
        QtSettingsStore again;
        QCOMPARE(unscrambleText(again.read(QStringLiteral("Snapshot"), QString()), QStringLiteral("quillnet")), path);
    }
};

QTEST_GUILESS_MAIN(TestScramble)
#include "test_scramble.moc"
