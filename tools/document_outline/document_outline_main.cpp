// glintmark-document-outline: each document's pages and the pictures its
// shapes hold, as the built-in readers read them, one line a document.
//
//   glintmark-document-outline DOCUMENT...
//
// The same source is built for Linux and, as the browser page's engine
// grows, for WebAssembly (run there under Node): both must print the same
// lines over the same documents.
#include "document/document_reader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

using namespace glintmark;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QString name = QFileInfo(path).fileName();
        const auto model = document::readDocument(path);
        if (!model) {
            QString why = model.error().description;
            std::printf("%s: %s\n", qPrintable(name), qPrintable(why.replace(path, name)));
            ++failed;
            continue;
        }
        int pictures = 0, shapes = 0;
        for (const format::PageModel& page : model.value().pages)
            for (const format::ShapeModel& shape : page.shapes) {
                ++shapes;
                pictures += (shape.picture ? 1 : 0) + int(shape.inlinePictures.size());
            }
        std::printf("%s: %d pages, %d shapes, %d pictures\n", qPrintable(name), int(model.value().pages.size()), shapes,
                    pictures);
    }
    return failed ? 1 : 0;
}
