#pragma once
// A bitmap saved as a BMP file, as the system's picture saving writes one:
// the file header, an information header and the pixels, 24 bits each,
// bottom row first.

#include "automation_error.h"

#include <windows.h>

#include <string>

namespace glintmark::windows {

Done saveBitmapAsBmp(HBITMAP bitmap, const std::wstring& path);

} // namespace glintmark::windows
