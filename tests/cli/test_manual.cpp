// The manual page and the bash completion say what --help says.
#include "cli/extract_command.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace glintmark::cli;

namespace {

QString manualFolder()
{
    return QStringLiteral(GLINTMARK_BUILD_DIR "/manual");
}

QString complete(const QStringList& words)
{
    QProcess bash;
    const QString script = QStringLiteral("shopt -s extglob; source '%1/glintmark-extract'; COMP_WORDS=(%2); "
                                          "COMP_CWORD=%3; _glintmark_extract; echo \"${COMPREPLY[*]}\"")
                               .arg(manualFolder(), words.join(QLatin1Char(' ')))
                               .arg(words.size() - 1);
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    bash.waitForFinished(30000);
    return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manualPageHasEveryOption()
    {
        QFile page(manualFolder() + QStringLiteral("/glintmark-extract.1"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        QVERIFY(text.startsWith(QLatin1String(".TH GLINTMARK-EXTRACT 1")));
        for (const OptionHelp& option : optionHelp()) {
            QVERIFY2(text.contains(QStringLiteral(".TP\n\\fB%1\\fR").arg(QString(option.name).replace("-", "\\-"))),
                     qPrintable(option.name));
            QVERIFY(usageText().contains(option.name));
        }
    }

    void completionOffersOptionsAndFormats()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
            QSKIP("bash is not here");
        QCOMPARE(complete({"glintmark-extract", "--for"}), QStringLiteral("--format"));
        QCOMPARE(complete({"glintmark-extract", "--format", "o"}), QStringLiteral("original"));
        QCOMPARE(complete({"glintmark-extract", "--format", "''"}).split(' ').size(), 4);
        QVERIFY(complete({"glintmark-extract", "--"}).split(' ').contains(QStringLiteral("--salvage")));
        QCOMPARE(complete({"glintmark-extract", "--reader", "b"}), QStringLiteral("built-in"));
        // A number or a size has nothing to offer, not file names.
        QCOMPARE(complete({"glintmark-extract", "--min-size", "''"}), QString());
        QCOMPARE(complete({"glintmark-extract", "--list-p"}), QStringLiteral("--list-pictures"));
    }
};

QTEST_GUILESS_MAIN(TestManual)
#include "test_manual.moc"
