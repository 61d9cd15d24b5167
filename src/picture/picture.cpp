#include "picture.h"

#include <utility>

namespace glintmark {

Picture Picture::ofBitmap(QImage image, PictureOrigin origin)
{
    Picture p;
    p.kind = Kind::Bitmap;
    p.bitmap = std::move(image);
    p.origin = std::move(origin);
    return p;
}

Picture Picture::ofMetafile(QPicture picture, PictureOrigin origin)
{
    Picture p;
    p.kind = Kind::Metafile;
    p.metafile = std::move(picture);
    p.origin = std::move(origin);
    return p;
}

QSize Picture::drawnSize() const
{
    if (kind == Kind::Metafile)
        return metafile.boundingRect().size();
    return bitmap.isNull() ? origin.storedSize : bitmap.size();
}

} // namespace glintmark
