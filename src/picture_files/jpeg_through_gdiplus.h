#pragma once
// `SavePictureAsJPG`: a picture written as JPEG through GDI+ (Windows' own,
// or the same flat functions over Qt elsewhere), with the quality unchanged.
// Error 5 "Cannot save the image. GDI+ Error:<status>" when a step fails.

#include "platform/run_error.h"

#include <QImage>
#include <QString>

namespace glintmark {

Status saveJpegThroughGdiplus(const QImage& picture, const QString& name, int quality);

} // namespace glintmark
