// One window per user: later starts hand their paths to the first, however
// many start at once, and the first to start after it ended is first again.
#include "platform/single_instance.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace glintmark;

namespace {

const QString helper = QStringLiteral(GLINTMARK_BUILD_DIR "/tests/single_instance_helper");

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
    // The test's own name, so that a window a user has open is left alone.
    const QString name = QStringLiteral("GlintmarkTest%1").arg(QCoreApplication::applicationPid());

private Q_SLOTS:
    void laterStartsHandTheirPathsToTheFirst()
    {
        auto first = std::make_unique<SingleInstance>(name);
        QVERIFY(first->becomeFirst({}));
        QSignalSpy handed(first.get(), &SingleInstance::pathsHandedOver);

        // Nine at once, as a file manager starts one per document chosen;
        // relative paths arrive absolute, a name with spaces and other scripts whole.
        std::vector<std::unique_ptr<QProcess>> starts;
        QStringList expected;
        for (int i = 1; i <= 9; ++i) {
            const QString document = QStringLiteral("документ %1 圖片.pub").arg(i);
            expected.append(QDir::current().absoluteFilePath(document));
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->start(helper, {name, document});
        }
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 9, 20000);
        for (auto& start : starts) {
            QTRY_COMPARE_WITH_TIMEOUT(start->state(), QProcess::NotRunning, 20000);
            QCOMPARE(start->exitCode(), 0);
        }
        QStringList got;
        for (const QList<QVariant>& paths : handed)
            got += paths.first().toStringList();
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);

        // Several at a time, in one start (a desktop entry's %F).
        QProcess many;
        many.start(helper, {name, QStringLiteral("/a.pub"), QStringLiteral("/b folder")});
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 10, 20000);
        QCOMPARE(handed.last().first().toStringList(), (QStringList{"/a.pub", "/b folder"}));
        QTRY_COMPARE_WITH_TIMEOUT(many.state(), QProcess::NotRunning, 20000);
        QCOMPARE(many.exitCode(), 0);

        // The first gone, the next start is first itself.
        first.reset();
        QProcess next;
        next.start(helper, {name, QStringLiteral("/c.pub")});
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
