#pragma once
// On Windows a BMP is written as the system saves a bitmap (the Windows
// layer), from the picture's pixels.

#include "platform/run_error.h"

#include <QImage>
#include <QString>

namespace glintmark {

Status saveBmpThroughWindows(const QImage& picture, const QString& name);

} // namespace glintmark
