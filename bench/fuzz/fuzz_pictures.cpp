// libFuzzer target: raw picture bytes of every kind through the decoders.
#include "render/picture_decoder.h"

#include <QGuiApplication>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QGuiApplication* app = [] {
        static int argc = 1;
        static char name[] = "fuzz_pictures";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    if (size < 1)
        return 0;
    using namespace glintmark::format;
    using namespace glintmark::render;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const auto kind = PictureKind(data[0] % (int(PictureKind::Unknown) + 1));
    ReaderLimits limits;
    limits.maxPixels = 4'000'000;
    limits.maxVectorSide = 256; // small pictures: more inputs per second, the same checks
    (void)decodePicture({kind, bytes, QSizeF(1, 1)}, limits);
    return 0;
}
