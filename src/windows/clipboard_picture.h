#pragma once
// A picture taken off the system clipboard, as the program's own copy (the
// clipboard keeps what it holds): a bitmap, a device-independent bitmap, an
// enhanced metafile or a Windows metafile.

#include "automation_error.h"
#include "gdi_handles.h"

#include <windows.h>

#include <cstddef>
#include <vector>

namespace glintmark::windows {

enum class ClipboardFormat { Bitmap, DeviceIndependentBitmap, EnhancedMetafile, Metafile };

struct ClipboardPicture {
    ClipboardFormat format = ClipboardFormat::Bitmap;
    UniqueBitmap bitmap;                     // Bitmap
    std::vector<std::byte> packedBitmap;     // DeviceIndependentBitmap: the header, colours and pixels
    UniqueEnhancedMetafile enhancedMetafile; // EnhancedMetafile
    UniqueMetafile metafile;                 // Metafile, with its METAFILEPICT's mapping and size:
    LONG mapMode = MM_ANISOTROPIC;
    LONG widthHimetric = 0; // 0.01 mm
    LONG heightHimetric = 0;
};

// The picture as a 32-bit device-independent bitmap section, what GDI+ takes:
// a bitmap as it is, a metafile played onto white at 96 dots an inch (GDI+
// refuses a metafile handle given as a bitmap).
Outcome<UniqueBitmap> drawAsBitmap(const ClipboardPicture& picture);

} // namespace glintmark::windows
