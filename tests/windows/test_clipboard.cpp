// The system clipboard as Copy leaves it: which format is taken, what the
// picture looks like drawn as a bitmap, and a clipboard another window holds.

#include "fake_publisher.h"
#include "pixels.h"
#include "windows/system_clipboard.h"

#include <gtest/gtest.h>

#include <thread>

using namespace glintmark::windows;
using namespace glintmark::windows::testing;

namespace {

// The clipboard is shared by the whole desktop, so these tests overwrite what it holds and can
// disturb each other if run at the same time.
class ClipboardTest : public ::testing::Test {
protected:
    // Created and destroyed on the test's own thread, as Windows requires of a window.
    void SetUp() override { owner_ = newMessageWindow(); }
    void TearDown() override { DestroyWindow(owner_); }
    void put(PictureOnCopy picture) { putPictureOnClipboard(owner_, picture); }
    HWND owner_ = nullptr;
};

TEST_F(ClipboardTest, TakesTheFirstGraphicFormatAndDrawsIt)
{
    struct FormatCase {
        const char* name;
        PictureOnCopy copied;
        ClipboardFormat taken;
        int width;
        int height;
    };
    // The system offers a bitmap for a device-independent bitmap and an
    // enhanced metafile for a metafile; the first in our order is taken.
    const std::vector<FormatCase> cases = {
        {"bitmap", PictureOnCopy::Bitmap, ClipboardFormat::Bitmap, fakeBitmapWidth, fakeBitmapHeight},
        {"DIB", PictureOnCopy::DeviceIndependentBitmap, ClipboardFormat::Bitmap, fakeBitmapWidth, fakeBitmapHeight},
        {"enhanced metafile", PictureOnCopy::EnhancedMetafile, ClipboardFormat::EnhancedMetafile, 96, 96},
        {"metafile", PictureOnCopy::Metafile, ClipboardFormat::EnhancedMetafile, 96, 96},
    };
    SystemClipboard clipboard;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.copied);
        // Two layers have to be checked: the outcome says whether the clipboard could be read, the
        // optional whether it held a picture.
        Outcome<std::optional<ClipboardPicture>> taken = clipboard.takePicture();
        ASSERT_TRUE(taken);
        ASSERT_TRUE(taken.value().has_value());
        const ClipboardPicture& picture = *taken.value();
        EXPECT_EQ(picture.format, c.taken);
        Outcome<UniqueBitmap> drawn = drawAsBitmap(picture);
        ASSERT_TRUE(drawn);
        const Pixels pixels = pixelsOf(drawn.value().get());
        // Size is asserted before any pixel is read, because at() does not check its range.
        ASSERT_EQ(pixels.width, c.width);
        ASSERT_EQ(pixels.height, c.height);
        // Samples lie just inside the left and right edges at half height, away from the border
        // and the middle where scaling may blend colours. For the 8 by 6 bitmap they are (1, 3)
        // and (6, 3), for a metafile (1, 48) and (94, 48).
        EXPECT_TRUE(closeTo(pixels.at(1, c.height / 2), RGB(255, 0, 0))) << std::hex << pixels.at(1, c.height / 2);
        EXPECT_TRUE(closeTo(pixels.at(c.width - 2, c.height / 2), RGB(0, 0, 255)))
            << std::hex << pixels.at(c.width - 2, c.height / 2);
        // Clearing keeps a picture of this case from being taken for the next one's.
        EXPECT_TRUE(clipboard.clear());
    }
}

TEST_F(ClipboardTest, EachKindOfPictureDrawsOnItsOwn)
{
    // The formats the system would not offer first are still drawn right.
    const std::vector<ClipboardFormat> formats = {ClipboardFormat::DeviceIndependentBitmap, ClipboardFormat::Metafile};
    for (const ClipboardFormat format : formats) {
        const PictureOnCopy copied
            = format == ClipboardFormat::Metafile ? PictureOnCopy::Metafile : PictureOnCopy::DeviceIndependentBitmap;
        put(copied);
        // Reads the clipboard directly, because takePicture() would choose the first format in its
        // own order. The data can be fetched only while the clipboard is open.
        ASSERT_TRUE(OpenClipboard(owner_));
        ClipboardPicture picture;
        picture.format = format;
        if (format == ClipboardFormat::Metafile) {
            const auto* description = static_cast<const METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
            // The metafile on the clipboard belongs to the system, so the picture gets a copy of
            // its own in memory.
            picture.metafile.reset(CopyMetaFileW(description->hMF, nullptr));
            picture.mapMode = description->mm;
            picture.widthHimetric = description->xExt;
            picture.heightHimetric = description->yExt;
        } else {
            HANDLE data = GetClipboardData(CF_DIB);
            const auto* bytes = static_cast<const std::byte*>(GlobalLock(data));
            // GlobalSize may report more than was asked for at allocation, so extra bytes can
            // follow the pixels and drawing has to put up with them.
            picture.packedBitmap.assign(bytes, bytes + GlobalSize(data));
        }
        // Emptying frees the clipboard's handles, so it must come after the copies; drawing then
        // works from the copies alone.
        EmptyClipboard();
        CloseClipboard();
        Outcome<UniqueBitmap> drawn = drawAsBitmap(picture);
        ASSERT_TRUE(drawn);
        const Pixels pixels = pixelsOf(drawn.value().get());
        EXPECT_TRUE(closeTo(pixels.at(1, pixels.height / 2), RGB(255, 0, 0)));
        EXPECT_TRUE(closeTo(pixels.at(pixels.width - 2, pixels.height / 2), RGB(0, 0, 255)));
    }
}

TEST_F(ClipboardTest, TextIsNoPictureAndClearingEmpties)
{
    SystemClipboard clipboard;
    put(PictureOnCopy::Text);
    Outcome<std::optional<ClipboardPicture>> taken = clipboard.takePicture();
    ASSERT_TRUE(taken);
    // Text is not an error: the call succeeds and gives no picture.
    EXPECT_FALSE(taken.value().has_value());

    // Puts a picture there first, so that finding none afterwards is the work of clear().
    put(PictureOnCopy::Bitmap);
    ASSERT_TRUE(clipboard.clear());
    taken = clipboard.takePicture();
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken.value().has_value());
}

TEST_F(ClipboardTest, ABitmapPutThereComesBack)
{
    SystemClipboard clipboard;
    put(PictureOnCopy::Bitmap);
    std::optional<ClipboardPicture> first = clipboard.takePicture().value();
    ASSERT_TRUE(first);
    // The bitmap is moved into the call, so `first` no longer has one; the picture checked below
    // is taken from the clipboard afresh.
    ASSERT_TRUE(clipboard.putBitmap(std::move(first->bitmap)));
    std::optional<ClipboardPicture> again = clipboard.takePicture().value();
    ASSERT_TRUE(again);
    const Pixels pixels = pixelsOf(drawAsBitmap(*again).value().get());
    EXPECT_EQ(pixels.width, fakeBitmapWidth);
    // Exact colours are expected here, as a bitmap is not scaled the way a metafile is. The
    // outermost columns, 0 and 7, would show a shifted or cut picture.
    EXPECT_EQ(pixels.at(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(pixels.at(fakeBitmapWidth - 1, 0), RGB(0, 0, 255));
}

TEST_F(ClipboardTest, ADamagedBitmapIsAnInvalidPicture)
{
    ClipboardPicture picture;
    picture.format = ClipboardFormat::DeviceIndependentBitmap;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    // At 24 bits a pixel this claims 300,000 bytes a row and 30,000,000,000 in all, more than 32
    // bits can count, while the data is just a 40-byte header.
    header.biWidth = 100000;
    header.biHeight = 100000;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const auto* bytes = reinterpret_cast<const std::byte*>(&header);
    picture.packedBitmap.assign(bytes, bytes + sizeof header);
    EXPECT_EQ(drawAsBitmap(picture).error().number, error_number::invalidPicture);
    // Now the size is plausible, but the 4 rows of 12 bytes it needs are missing. `bytes` still
    // points at the header, so the second assign picks up the new values.
    header.biWidth = 4;
    header.biHeight = 4; // no pixels follow the header
    picture.packedBitmap.assign(bytes, bytes + sizeof header);
    EXPECT_EQ(drawAsBitmap(picture).error().number, error_number::invalidPicture);
}

// Another window holds the clipboard open until told to let go.
class ClipboardHolder {
public:
    ClipboardHolder()
    {
        // Opens and closes on one thread with a window of its own, so the test's thread meets a
        // clipboard held by someone else.
        thread_ = std::thread([this] {
            HWND window = newMessageWindow();
            const bool opened = OpenClipboard(window);
            // Written before the event is set and read after the constructor has waited for it, so
            // the two threads need no lock.
            opened_ = opened;
            // Signalled even if opening failed, or the constructor would wait for good; opened()
            // tells the test which it was.
            SetEvent(holding_);
            WaitForSingleObject(release_, INFINITE);
            if (opened)
                CloseClipboard();
            DestroyWindow(window);
        });
        WaitForSingleObject(holding_, INFINITE);
    }
    ~ClipboardHolder()
    {
        // The thread waits on release_, so it must have ended before the handles are closed.
        letGo();
        CloseHandle(holding_);
        CloseHandle(release_);
    }
    // May be called more than once, as the test and then the destructor do: the event simply stays
    // set and a joined thread is not joined again.
    void letGo()
    {
        SetEvent(release_);
        if (thread_.joinable())
            thread_.join();
    }
    bool opened() const { return opened_; }

private:
    // Both events are manual-reset and start unset, so a signal given before the other side waits
    // is not lost.
    HANDLE holding_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool opened_ = false;
    std::thread thread_;
};

TEST_F(ClipboardTest, AHeldClipboardIsBusyAfterEveryAttempt)
{
    // Must come before the holder, which keeps the clipboard from being opened for as long as it
    // lives.
    put(PictureOnCopy::Bitmap);
    SystemClipboard clipboard;
    ClipboardHolder holder;
    ASSERT_TRUE(holder.opened());

    Outcome<std::optional<ClipboardPicture>> taken = clipboard.takePicture();
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().number, error_number::clipboardBusy);
    EXPECT_EQ(taken.error().description, L"Can't open Clipboard");
    EXPECT_EQ(clipboard.attemptsUsed(), 1000);
    const Done cleared = clipboard.clear();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().number, error_number::clipboardBusy);
    // Still 1000, not 2000: the count starts again with each operation.
    EXPECT_EQ(clipboard.attemptsUsed(), 1000);

    // Returns after the thread has closed the clipboard and ended, which is why the next take
    // needs a single attempt and finds the bitmap still there.
    holder.letGo();
    taken = clipboard.takePicture();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken.value().has_value());
    EXPECT_EQ(clipboard.attemptsUsed(), 1);
}

} // namespace
