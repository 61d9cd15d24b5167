// Pictures written as files: JPEG through GDI+ with its quality record, BMP
// from the bitmap, each written whole or not at all; and the whole way from
// a shape's Copy to a file.

#include "fake_publisher.h"
#include "pixels.h"
#include "windows/bmp_file.h"
#include "windows/jpeg_through_gdiplus.h"
#include "windows/publisher_automation.h"
#include "windows/replacing_file.h"
#include "windows/system_clipboard.h"

#include <gtest/gtest.h>

using namespace glintmark::windows;
using namespace glintmark::windows::testing;

namespace {

// Turns GUID text into the binary form the tests compare. The cast is there because
// CLSIDFromString takes a pointer to non-const text.
GUID guidOf(const wchar_t* text)
{
    GUID guid{};
    CLSIDFromString(const_cast<LPOLESTR>(text), &guid);
    return guid;
}

// Gives a test its own new folder and a bitmap that came the way a user's picture does: put on the
// clipboard, taken from it and drawn. The clipboard objects end with SetUp, so only bitmap_ and
// the folder last through the test. Tests can therefore count or list the folder's files and know
// that they wrote them.
class PictureFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = newFolder();
        // The window is needed only while the picture is put on the clipboard; it is gone before
        // the picture is taken.
        HWND owner = newMessageWindow();
        putPictureOnClipboard(owner, PictureOnCopy::Bitmap);
        DestroyWindow(owner);
        SystemClipboard clipboard;
        std::optional<ClipboardPicture> picture = clipboard.takePicture().value();
        bitmap_ = drawAsBitmap(*picture).value();
    }
    void TearDown() override { removeFolder(folder_); }
    std::wstring path(const wchar_t* name) const { return folder_ + L"\\" + name; }

    std::wstring folder_;
    UniqueBitmap bitmap_;
};

TEST(JpegQualityRecordTest, OneQualityParameterHoldingTheValueUnchanged)
{
    // GDI+ under Wine does not honour the quality, so the record is what is checked.
    for (const int quality : {0, 1, 85, 100, 255}) {
        const JpegQualityRecord record(static_cast<std::uint8_t>(quality));
        const Gdiplus::EncoderParameters& parameters = record.parameters();
        EXPECT_EQ(parameters.Count, 1u);
        // Compared twice, with the text constant and with GDI+'s own GUID, so that a mistake in
        // the text cannot agree with itself.
        EXPECT_TRUE(IsEqualGUID(parameters.Parameter[0].Guid, guidOf(qualityParameterText)));
        EXPECT_TRUE(IsEqualGUID(parameters.Parameter[0].Guid, Gdiplus::EncoderQuality));
        EXPECT_EQ(parameters.Parameter[0].NumberOfValues, 1u);
        // The type must fit the value: GDI+ takes 4 as a 32-bit integer, which is how the next
        // line reads it.
        EXPECT_EQ(parameters.Parameter[0].Type, 4u);
        EXPECT_EQ(*static_cast<const LONG*>(parameters.Parameter[0].Value), quality);
    }
    const GUID jpegEncoder = guidOf(jpegEncoderText);
    // guidOf starts from a zeroed GUID, so checking the first field and the last byte shows that
    // the text was parsed from one end to the other.
    EXPECT_EQ(jpegEncoder.Data1, 0x557CF401u);
    EXPECT_EQ(jpegEncoder.Data4[7], 0x2E);
}

TEST_F(PictureFileTest, JpegIsWrittenWholeAtAnyQuality)
{
    // Both ends of the range, under two names, so that the count of two files at the end also
    // shows that neither replaced the other.
    for (const int quality : {0, 100}) {
        const std::wstring target = path(quality == 0 ? L"low.jpg" : L"high.jpg");
        ASSERT_TRUE(savePictureAsJpeg(bitmap_.get(), target, static_cast<std::uint8_t>(quality)));
        const std::string bytes = fileBytes(target);
        // Without this, taking 2 from the size of a shorter file could wrap around in the substr
        // below.
        ASSERT_GE(bytes.size(), 4u);
        // A JPEG opens with the marker FF D8 and the FF of the next marker, and closes with FF D9.
        // A file cut short would lack the closing pair.
        EXPECT_EQ(bytes.substr(0, 3), std::string("\xFF\xD8\xFF"));
        EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\xFF\xD9"));
    }
    EXPECT_EQ(filesIn(folder_).size(), 2u) << "no temporary file is left behind";
}

TEST_F(PictureFileTest, AFailingGdiplusStepIsError5WithItsStatus)
{
    // Puts a small file where the first failing save will aim, so that a save which touched its
    // target before failing would show. The inner scope ends the ReplacingFile before any save
    // starts.
    const std::wstring target = path(L"kept.jpg");
    {
        Outcome<ReplacingFile> earlier = ReplacingFile::beside(target);
        ASSERT_TRUE(earlier.value().write("old", 3));
        ASSERT_TRUE(earlier.value().commit());
    }
    struct StatusCase {
        const char* name;
        HBITMAP bitmap;
        std::wstring path;
        int status;
    };
    const RECT frame{0, 0, 100, 100};
    // Closed as soon as it is created, this is an empty but real metafile: a live handle of the
    // wrong kind, not a null one.
    HENHMETAFILE metafile = CloseEnhMetaFile(CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr));
    const std::vector<StatusCase> cases = {
        // GDI+ refuses a metafile handle given as a bitmap.
        {"metafile as bitmap", reinterpret_cast<HBITMAP>(metafile), target, Gdiplus::InvalidParameter},
        {"missing folder", bitmap_.get(), folder_ + L"\\missing\\x.jpg", Gdiplus::Win32Error},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Done saved = savePictureAsJpeg(c.bitmap, c.path, 85);
        ASSERT_FALSE(saved);
        // The number stays 5 whatever went wrong; only the status at the end of the text differs.
        // InvalidParameter is 2, so the first description ends in "GDI+ Error:2", and Win32Error
        // is 7, so the second ends in "GDI+ Error:7".
        EXPECT_EQ(saved.error().number, 5);
        EXPECT_EQ(saved.error().description, L"Cannot save the image. GDI+ Error:" + std::to_wstring(c.status));
    }
    // This handle is a plain one with no owner object, so the test deletes it itself, after the
    // last case that uses it.
    DeleteEnhMetaFile(metafile);
    EXPECT_EQ(fileBytes(target), "old") << "a failed save leaves the file as it was";
    EXPECT_EQ(filesIn(folder_), std::vector<std::wstring>{L"kept.jpg"});
}

TEST_F(PictureFileTest, BmpStartsWithItsSignatureAndHoldsThePixels)
{
    const std::wstring target = path(L"picture.bmp");
    ASSERT_TRUE(savePictureAsJpeg(bitmap_.get(), target, 50)); // an older file of the same name is replaced
    ASSERT_TRUE(saveBitmapAsBmp(bitmap_.get(), target));
    const std::string bytes = fileBytes(target);
    // A 14-byte file header and a 40-byte info header make 54 bytes, the least that can stand
    // before the pixels.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Windows itself reads the file back, so the headers have to make sense to it and not only to
    // the writer. LR_CREATEDIBSECTION keeps the stored colours instead of fitting them to the
    // screen.
    HBITMAP loaded = static_cast<HBITMAP>(
        LoadImageW(nullptr, target.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(loaded, nullptr);
    const Pixels pixels = pixelsOf(loaded);
    DeleteObject(loaded);
    ASSERT_EQ(pixels.width, fakeBitmapWidth);
    ASSERT_EQ(pixels.height, fakeBitmapHeight);
    // One corner is pure red and the opposite one pure blue, so a writer that swapped those two
    // channels would fail at both.
    EXPECT_EQ(pixels.at(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(pixels.at(fakeBitmapWidth - 1, fakeBitmapHeight - 1), RGB(0, 0, 255));
    EXPECT_EQ(filesIn(folder_), std::vector<std::wstring>{L"picture.bmp"});

    const Done missing = saveBitmapAsBmp(bitmap_.get(), folder_ + L"\\missing\\x.bmp");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number, error_number::pathFileAccess);
}

TEST_F(PictureFileTest, FromEachShapesCopyToAFile)
{
    // Declared first and so destroyed last, after the automation and clipboard objects that are
    // used inside the apartment.
    ComApartment apartment;
    FakeShape textBox{PictureOnCopy::Text, -1, {PictureOnCopy::Metafile}};
    FakePublisher publisher({{{FakeShape{PictureOnCopy::DeviceIndependentBitmap, 0, {}}, textBox},
                              {FakeShape{PictureOnCopy::EnhancedMetafile, 0, {}}}}});
    FakeObjectSource source(&publisher);
    PublisherAutomation automation = createPublisher(source).value();
    SystemClipboard clipboard;
    ASSERT_TRUE(automation.open(L"C:\\docs\\news.pub"));
    int counter = 1;
    std::vector<std::wstring> written;
    // Takes what the last copy left, writes it as a JPEG and notes its name. A failed take and an
    // empty one are both passed over without failing the test.
    auto writeWhatWasCopied = [&] {
        Outcome<std::optional<ClipboardPicture>> taken = clipboard.takePicture();
        if (taken && taken.value()) {
            const std::wstring name = L"news-" + std::to_wstring(counter) + L".jpg";
            Outcome<UniqueBitmap> drawn = drawAsBitmap(*taken.value());
            if (drawn && savePictureAsJpeg(drawn.value().get(), path(name.c_str()), 85))
                written.push_back(name);
            // Cleared even when drawing or saving failed, so that a later copy which brings no
            // picture cannot pick up this one again.
            clipboard.clear();
        }
        // Counts copies, not files, so a copy without a picture leaves a gap in the names. Here
        // the first page uses 1 for its bitmap, 2 for the text box and 3 for the inline picture,
        // and the second page uses 4.
        ++counter;
    };
    const int pages = automation.pageCount().value();
    // Pages, shapes and inline shapes are all counted from 1.
    for (int page = 1; page <= pages; ++page) {
        const int shapes = automation.shapeCount(page).value();
        for (int k = 1; k <= shapes; ++k) {
            ASSERT_TRUE(automation.copyShape(page, k));
            writeWhatWasCopied();
            if (automation.hasTextFrame(page, k).value() == 1) {
                // The text range is taken before the inline shapes in it are counted and copied.
                ASSERT_TRUE(automation.takeTextRange(page, k));
                const int inlineShapes = automation.inlineShapeCount(page, k).value();
                for (int q = 1; q <= inlineShapes; ++q) {
                    ASSERT_TRUE(automation.copyInlineShape(page, k, q));
                    writeWhatWasCopied();
                }
            }
        }
    }
    ASSERT_TRUE(automation.quit());
    // The text box took number 2 and gave no file; its inline metafile is 3.
    EXPECT_EQ(written, (std::vector<std::wstring>{L"news-1.jpg", L"news-3.jpg", L"news-4.jpg"}));
    for (const std::wstring& name : written)
        EXPECT_EQ(fileBytes(path(name.c_str())).substr(0, 2), std::string("\xFF\xD8"));
}

} // namespace
