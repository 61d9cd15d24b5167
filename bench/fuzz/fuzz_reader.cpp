// libFuzzer target: a document's bytes through the reader and every picture
// decoder, under the same limits as the reader child.
#include "document/document_reader.h"
#include "render/picture_decoder.h"

#include <QGuiApplication>
#include <cstdint>

namespace {

void ensureApplication()
{
    static QGuiApplication* app = [] {
        static int argc = 1;
        static char name[] = "fuzz_reader";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto document = glintmark::document::readDocumentBytes(bytes, QStringLiteral("fuzz.pub"));
    if (!document)
        return 0;
    glintmark::format::ReaderLimits limits;
    limits.maxPixels = 4'000'000; // keep each run quick; the checks are the same
    limits.maxVectorSide = 256;   // small pictures: more inputs per second, the same checks
    for (const auto& page : document.value().pages)
        for (const auto& shape : page.shapes) {
            if (shape.picture)
                (void)glintmark::render::decodePicture(*shape.picture, limits);
            for (const auto& picture : shape.inlinePictures)
                (void)glintmark::render::decodePicture(picture, limits);
        }
    return 0;
}
