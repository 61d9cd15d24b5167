// Statements on a clipboard another program holds open: tried again, with
// pauses, and given up only after a bounded wait.

#include "platform/clipboard.h"
#include "support/fakes.h"

#include <QtTest>

using namespace glintmark;
using namespace glintmark::testing;

class TestPatientClipboard : public QObject {
    Q_OBJECT

    FakeClock clock;
    FakeEventLoop loop{&clock, 0.06};
    FakeClipboard clipboard;

private Q_SLOTS:
    void init()
    {
        clipboard = FakeClipboard();
        clipboard.content = Picture::ofBitmap(solidImage(Qt::green));
        loop.yields = 0;
        clock.now = 0;
    }

    void busyClipboardIsAskedAgainAfterPauses()
    {
        // Every one of the first two rounds of attempts finds it busy; the
        // third gets through.
        clipboard.busyCalls = 2 * PatientClipboard::maxAttempts;
        PatientClipboard patient(clipboard, clock, loop);
        const auto picture = patient.picture();
        QVERIFY(picture && picture.value());
        QCOMPARE(picture.value()->bitmap.pixel(0, 0), QColor(Qt::green).rgb());
        QCOMPARE(clipboard.pictureCalls, 2 * PatientClipboard::maxAttempts + 1);
        QCOMPARE(loop.yields, 2 * 2); // two pauses of 0.1 s with 0.06 s per turn
        QVERIFY(clock.now >= 0.2);
    }

    void clipboardThatStaysBusyGivesUpWithItsError_data()
    {
        QTest::addColumn<bool>("clearing");
        QTest::newRow("taking the picture") << false;
        QTest::newRow("emptying it") << true;
    }
    void clipboardThatStaysBusyGivesUpWithItsError()
    {
        QFETCH(bool, clearing);
        clipboard.busyCalls = 1 << 30;
        PatientClipboard patient(clipboard, clock, loop);
        const RunError error = clearing ? patient.clear().error() : patient.picture().error();
        QCOMPARE(error.number, error_number::clipboardBusy);
        const int calls = clearing ? clipboard.clearCalls : clipboard.pictureCalls;
        QCOMPARE(calls, (PatientClipboard::maxBusyRetries + 1) * PatientClipboard::maxAttempts);
        QVERIFY(clipboard.content); // never emptied
    }

    void otherErrorsAreNotWaitedFor()
    {
        class Broken final : public Clipboard {
        public:
            int calls = 0;
            Result<std::optional<Picture>> picture() override
            {
                ++calls;
                return errors::invalidPropertyValue();
            }
            Status clear() override { return {}; }
        } broken;
        PatientClipboard patient(broken, clock, loop);
        QCOMPARE(patient.picture().error().number, error_number::invalidPropertyValue);
        QCOMPARE(broken.calls, 1);
        QCOMPARE(loop.yields, 0);
    }
};

QTEST_GUILESS_MAIN(TestPatientClipboard)
#include "test_patient_clipboard.moc"
