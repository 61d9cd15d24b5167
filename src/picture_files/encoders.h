#pragma once
// The encoders behind the picture files: GDI+ and the system's bitmap writer
// on Windows, Qt's image writers (libjpeg-turbo, Qt's BMP writer) elsewhere.
// Each writes its file whole or not at all, and fails with the numbers the
// error reports name.

#include "platform/run_error.h"

#include <QImage>
#include <QString>

namespace glintmark {

// `SavePictureAsJPG`: the quality (0 to 255) handed to the encoder as it
// is. Error 5 "Cannot save the image. GDI+ Error:<status>" when a step
// fails, with GDI+'s status: 2 for a picture without pixels, 7 when the
// file cannot be written, 12 when access to it is denied.
Status encodeJpegFile(const QImage& picture, const QString& name, int quality);

// A BMP as Windows saves a bitmap: its resolution left unsaid (0 pixels a metre).
Status encodeBmpFile(const QImage& picture, const QString& name);

} // namespace glintmark
