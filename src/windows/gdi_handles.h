#pragma once
// Owned GDI objects: each handle is deleted with the call its kind needs.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace glintmark::windows {

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
struct EnhancedMetafileDeleter {
    void operator()(HENHMETAFILE metafile) const { DeleteEnhMetaFile(metafile); }
};
struct MetafileDeleter {
    void operator()(HMETAFILE metafile) const { DeleteMetaFile(metafile); }
};

using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;
using UniqueEnhancedMetafile = std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, EnhancedMetafileDeleter>;
using UniqueMetafile = std::unique_ptr<std::remove_pointer_t<HMETAFILE>, MetafileDeleter>;

} // namespace glintmark::windows
