// A placement is given a kept drawing only when it shows the same stored
// picture the same way; the kept drawings stay within their budget.
#include "platform/sha256.h"
#include "reader_child/drawn_picture_cache.h"
#include "reader_child/picture_origin.h"

#include <QtTest>

using namespace glintmark;
using namespace glintmark::reader;

namespace {

QImage filled(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class DrawnPictureCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A picture placed again gives the digest of its own bytes, whether they
    // are the same bytes shared or equal bytes kept apart, and after the
    // document's digests are let go.
    void storedDigestsAreEachPicturesOwn()
    {
        StoredDigests digests;
        const QByteArray logo("logo bytes"), photo("photo bytes");
        const QByteArray logoAgain = logo;                // shared, as two placements share one stored picture
        const QByteArray logoApart(logo.constData(), 10); // equal, kept apart
        for (const QByteArray* bytes : {&logo, &photo, &logoAgain, &logoApart, &photo})
            QCOMPARE(digests.of(*bytes), sha256Of(*bytes));
        QVERIFY(digests.of(logo) != digests.of(photo));
        digests.clear();
        QCOMPARE(digests.of(photo), sha256Of(photo));
    }

    void samePlacementIsGivenAgain_otherwiseDrawnAfresh_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same placement") << 0 << true;
        QTest::newRow("another copy of the same bytes") << 1 << false;
        QTest::newRow("flipped") << 2 << false;
        QTest::newRow("recoloured") << 3 << false;
        QTest::newRow("cropped") << 4 << false;
        QTest::newRow("another frame size") << 5 << false;
    }
    void samePlacementIsGivenAgain_otherwiseDrawnAfresh()
    {
        QFETCH(int, change);
        QFETCH(bool, found);
        const PictureData first(PictureKind::Png, QByteArray(100, 'x'), QSizeF(1, 1));
        DrawnPictureCache cache(1 << 20);
        cache.keep(first, filled(8, qRgb(1, 2, 3)));
        PictureData other = first; // shares the stored bytes, as a document's placements do
        switch (change) {
        case 1: other.bytes = QByteArray(100, 'x'); break; // equal, but another picture's data
        case 2: other.appearance.flipHorizontal = true; break;
        case 3: other.appearance.recolor = 0xFFFFFFFFu; break;
        case 4: other.crop = QMarginsF(0.1, 0, 0, 0); break;
        case 5: other.frameInches = QSizeF(2, 1); break;
        default: break;
        }
        const auto kept = cache.find(other);
        QCOMPARE(kept.has_value(), found);
        if (kept)
            QCOMPARE(kept->pixel(0, 0), qRgb(1, 2, 3));
    }

    void keepsWithinItsBudget_leastRecentlyUsedGoesFirst()
    {
        const qint64 pictureBytes = filled(64, 0).sizeInBytes(); // 16 KB
        DrawnPictureCache cache(4 * pictureBytes);
        QList<PictureData> pictures;
        for (int i = 0; i < 5; ++i)
            pictures.append(PictureData(PictureKind::Png, QByteArray(10, char('a' + i))));
        for (int i = 0; i < 4; ++i)
            cache.keep(pictures[i], filled(64, qRgb(i, i, i)));
        QVERIFY(cache.find(pictures[0])); // used again: now the most recent
        cache.keep(pictures[4], filled(64, qRgb(4, 4, 4)));
        QVERIFY(cache.find(pictures[0]));
        QVERIFY(!cache.find(pictures[1])); // the least recently used went
        QVERIFY(cache.find(pictures[4]));
        // One drawing larger than a quarter of the budget is not kept at all.
        const PictureData large(PictureKind::Png, QByteArray(10, 'z'));
        cache.keep(large, filled(128, 0));
        QVERIFY(!cache.find(large));
        QVERIFY(cache.find(pictures[4]));
    }

    void onlyPicturesPlacedAgainAreKept_onceTheDocumentIsKnown()
    {
        const PictureData once(PictureKind::Png, QByteArray(10, 'a'));
        const PictureData twice(PictureKind::Png, QByteArray(10, 'b'));
        DocumentModel document;
        document.pages.append(PageModel());
        ShapeModel framed;
        framed.picture = once;
        ShapeModel text;
        text.inlinePictures = {twice, twice}; // the same stored picture, placed again
        document.pages.last().shapes = {framed, text};
        DrawnPictureCache cache(1 << 20);
        cache.expectPlacementsOf(document);
        cache.keep(once, filled(8, 0));
        cache.keep(twice, filled(8, 0));
        QVERIFY(!cache.find(once));
        QVERIFY(cache.find(twice));
    }
};

QTEST_GUILESS_MAIN(DrawnPictureCacheTest)
#include "test_drawn_picture_cache.moc"
