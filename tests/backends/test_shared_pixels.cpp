// Pixels handed over in a memory file are taken only from a file sealed
// against shrinking and writing, and at least as large as the picture.
#include "backends/built_in/shared_pixels.h"

#include <QtTest>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace glintmark::built_in;

namespace {

// A memory file holding `pixels` (32-bit, 4 × 2), sealed with `seals`.
int memoryFile(const QList<quint32>& pixels, int seals, qint64 size)
{
    const int fd = ::memfd_create("test-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, off_t(size)) != 0
        || ::pwrite(fd, pixels.constData(), size_t(std::min<qint64>(size, pixels.size() * 4)), 0) < 0
        || (seals && ::fcntl(fd, F_ADD_SEALS, seals) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

const QList<quint32> eightPixels{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0,
                                 0xFFFFFFFF, 0xFF000000, 0xFF123456, 0xFF654321};

} // namespace

class SharedPixelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSealedFileBecomesThePicture()
    {
        const int fd = memoryFile(eightPixels, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE, 32);
        QVERIFY(fd >= 0);
        const auto image = mapSharedPixels(fd, 4, 2, false);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(4, 2));
        QCOMPARE(image->format(), QImage::Format_RGB32);
        QCOMPARE(image->pixel(2, 0), 0xFF708090u);
        QCOMPARE(image->pixel(3, 1), 0xFF654321u);
        QVERIFY(::fcntl(fd, F_GETFD) < 0); // taken: closed once mapped
    }

    void otherFilesAreRefused_data()
    {
        QTest::addColumn<int>("seals");
        QTest::addColumn<qint64>("size");
        QTest::newRow("not sealed") << 0 << qint64(32);
        QTest::newRow("may still shrink") << int(F_SEAL_WRITE) << qint64(32);
        QTest::newRow("may still be written") << int(F_SEAL_SHRINK) << qint64(32);
        QTest::newRow("smaller than the picture") << int(F_SEAL_SHRINK | F_SEAL_WRITE) << qint64(16);
    }
    void otherFilesAreRefused()
    {
        QFETCH(int, seals);
        QFETCH(qint64, size);
        const int fd = memoryFile(eightPixels, seals, size);
        QVERIFY(fd >= 0);
        QVERIFY(!mapSharedPixels(fd, 4, 2, false));
        QVERIFY(::fcntl(fd, F_GETFD) < 0); // closed all the same
    }
};

QTEST_GUILESS_MAIN(SharedPixelsTest)
#include "test_shared_pixels.moc"
