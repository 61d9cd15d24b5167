// The time one shape takes on the Windows path, against the fake Publisher:
// Copy, the clipboard's picture taken and drawn, written as JPEG through
// GDI+, the clipboard emptied. A baseline for a measurement with Publisher.
// Usage: bench_fake_walk.exe [SHAPES] [FOLDER]

#include "fake_publisher.h"
#include "windows/jpeg_through_gdiplus.h"
#include "windows/publisher_automation.h"
#include "windows/system_clipboard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace glintmark::windows;
using namespace glintmark::windows::testing;

// Times the whole cycle once per picture kind and prints the average. Failed steps do not stop the
// run; they show as a written count below the shape count.
int main(int argc, char** argv)
{
    const int shapes = argc > 1 ? std::atoi(argv[1]) : 200;
    wchar_t temporary[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, temporary);
    const std::wstring folder = argc > 2 ? std::wstring(argv[2], argv[2] + std::strlen(argv[2])) : temporary;
    // Declared outside the loop, so it is destroyed after the automation objects made inside it.
    ComApartment apartment;
    for (const PictureOnCopy kind : {PictureOnCopy::Bitmap, PictureOnCopy::EnhancedMetafile}) {
        FakePublisher publisher({{std::vector<FakeShape>(std::size_t(shapes), FakeShape{kind, 0, {}})}});
        FakeObjectSource source(&publisher);
        PublisherAutomation automation = createPublisher(source).value();
        SystemClipboard clipboard;
        // Called before the clock starts, which keeps its cost out of the figure.
        automation.pageCount();
        const auto start = std::chrono::steady_clock::now();
        int written = 0;
        for (int k = 1; k <= shapes; ++k) {
            automation.copyShape(1, k);
            Outcome<std::optional<ClipboardPicture>> taken = clipboard.takePicture();
            // Two tests, because taking can fail, or succeed and find no picture.
            if (taken && taken.value()) {
                Outcome<UniqueBitmap> drawn = drawAsBitmap(*taken.value());
                const std::wstring name = folder + L"\\bench-" + std::to_wstring(k) + L".jpg";
                if (drawn && savePictureAsJpeg(drawn.value().get(), name, 85))
                    ++written;
                // Runs even when saving failed, and its time is part of the measurement.
                DeleteFileW(name.c_str());
            }
            clipboard.clear();
        }
        // The average divides by the shapes asked for, not those written: 1.5 seconds over 200
        // shapes prints 7.50 ms.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("  fake-Publisher walk, %s: %d shapes, %d written, %.2f ms a shape\n",
                    kind == PictureOnCopy::Bitmap ? "8x6 bitmap" : "96x96 metafile", shapes, written,
                    1000.0 * seconds / shapes);
    }
    return 0;
}
