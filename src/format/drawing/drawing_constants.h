#pragma once
// Names for the Office drawing records and shape properties Publisher's
// drawing store uses (2002 and later), as the Office drawing format names them.

#include "format/units.h"

#include <QtGlobal>

namespace glintmark::format {

namespace drawing_record {
constexpr quint16 drawingGroup = 0xF000;     // OfficeArtDggContainer
constexpr quint16 pictureStore = 0xF001;     // OfficeArtBStoreContainer
constexpr quint16 drawing = 0xF002;          // OfficeArtDgContainer: one page's drawing
constexpr quint16 group = 0xF003;            // OfficeArtSpgrContainer
constexpr quint16 shape = 0xF004;            // OfficeArtSpContainer
constexpr quint16 pictureEntry = 0xF007;     // OfficeArtFBSE: a picture store entry
constexpr quint16 groupCoordinates = 0xF009; // OfficeArtFSPGR
constexpr quint16 shapeHeader = 0xF00A;      // OfficeArtFSP
constexpr quint16 options = 0xF00B;          // OfficeArtFOPT
constexpr quint16 childAnchor = 0xF00F;
constexpr quint16 tertiaryOptions = 0xF122; // OfficeArtTertiaryFOPT
constexpr quint16 clientAnchor = 0xF010;
constexpr quint16 clientData = 0xF011;
// Picture records (BLIPs).
constexpr quint16 emf = 0xF01A;
constexpr quint16 wmf = 0xF01B;
constexpr quint16 pict = 0xF01C;
constexpr quint16 jpeg = 0xF01D;
constexpr quint16 png = 0xF01E;
constexpr quint16 dib = 0xF01F;
constexpr quint16 tiff = 0xF029;
constexpr quint16 cmykJpeg = 0xF02A;
} // namespace drawing_record

// The shape header's flags.
constexpr quint32 shapeIsGroupFlag = 0x1;
constexpr quint32 shapeFlipHorizontalFlag = 0x40;
constexpr quint32 shapeFlipVerticalFlag = 0x80;

namespace drawing_property {
constexpr quint16 rotation = 0x0004; // 16.16 degrees, clockwise
constexpr quint16 textId = 0x0080;   // lTxid: the shape holds text
constexpr quint16 cropFromTop = 0x0100;
constexpr quint16 cropFromBottom = 0x0101;
constexpr quint16 cropFromLeft = 0x0102;
constexpr quint16 cropFromRight = 0x0103;
constexpr quint16 picture = 0x0104;            // pib: 1-based index into the picture store
constexpr quint16 pictureName = 0x0105;        // pibName: the file or address it was inserted from (UTF-16)
constexpr quint16 pictureNameFlags = 0x0106;   // pibFlags: what that name is (a file, an address; linked)
constexpr quint16 pictureTransparent = 0x0107; // a colour reference: this colour is not drawn
constexpr quint16 pictureContrast = 0x0108;    // 16.16, 1.0 leaves it
constexpr quint16 pictureBrightness = 0x0109;  // -32768 (black) .. 32768 (white)
constexpr quint16 pictureRecolor = 0x011A;     // a colour reference
constexpr quint16 pictureFlags = 0x013F;       // the picture's booleans, with "use" bits above
constexpr quint16 fillType = 0x0180;
constexpr quint16 fillColor = 0x0181;    // a colour reference
constexpr quint16 fillPicture = 0x0186;  // fillBlip
constexpr quint16 fillFlags = 0x01BF;    // fill style booleans
constexpr quint16 lineColor = 0x01C0;    // a colour reference
constexpr quint16 lineWidth = 0x01CB;    // in EMU
constexpr quint16 lineCompound = 0x01CD; // lineStyle: simple, double, thick-thin, thin-thick, triple
constexpr quint16 lineDashing = 0x01CE;
constexpr quint16 lineFlags = 0x01FF;    // line style booleans
constexpr quint16 shapeName = 0x0380;    // wzName: the name the author gave the shape (UTF-16)
constexpr quint16 shapeAltText = 0x0381; // wzDescription: its alternative text (UTF-16)
// Publisher's lines per side, among the tertiary options: each side's
// colour, width and booleans, 0x40 apart from the left's.
constexpr quint16 leftLineColor = 0x0540;
constexpr quint16 sideLineWidth = 0x000B; // added to a side's colour id
constexpr quint16 sideLineFlags = 0x003F; // likewise
constexpr quint16 sideLineStep = 0x0040;  // left, top, right, bottom
constexpr quint16 shadowType = 0x0200;
constexpr quint16 shadowColor = 0x0201;   // a colour reference
constexpr quint16 shadowOpacity = 0x0204; // 16.16
constexpr quint16 shadowOffsetX = 0x0205; // EMU
constexpr quint16 shadowOffsetY = 0x0206; // EMU
constexpr quint16 shadowFlags = 0x023F;
// Publisher's own client anchor and client data.
constexpr quint16 anchorLeft = 0x2001;
constexpr quint16 anchorTop = 0x2002;
constexpr quint16 anchorRight = 0x2003;
constexpr quint16 anchorBottom = 0x2004;
constexpr quint16 shapeSequence = 0x6801; // the shape's chunk in the Contents stream
} // namespace drawing_property

namespace picture_name_flag {
constexpr quint32 kindMask = 3; // 0 a comment, 1 a file, 2 an address
constexpr quint32 address = 2;
constexpr quint32 linkToFile = 8;
} // namespace picture_name_flag

namespace fill_flag {
constexpr quint32 filled = 1u << 4;
constexpr quint32 useFilled = 1u << 20;
} // namespace fill_flag

namespace fill_type {
constexpr quint32 solid = 0;
constexpr quint32 texture = 2;
constexpr quint32 picture = 3;
} // namespace fill_type

namespace picture_flag {
constexpr quint32 blackAndWhite = 1u << 1;
constexpr quint32 greyscale = 1u << 2;
constexpr quint32 useBlackAndWhite = 1u << 17;
constexpr quint32 useGreyscale = 1u << 18;
} // namespace picture_flag

// A colour reference: 0x00BBGGRR, or 0x080000NN for entry NN of the
// document's colour scheme.
constexpr quint32 colorSchemeReference = 0x08000000;

namespace line_flag {
constexpr quint32 line = 1u << 3;
constexpr quint32 useLine = 1u << 19;
constexpr quint32 insetPen = 1u << 6; // the line lies inside the frame
constexpr quint32 useInsetPen = 1u << 22;
} // namespace line_flag

namespace shadow_flag {
constexpr quint32 shadow = 1u << 1;
constexpr quint32 useShadow = 1u << 17;
} // namespace shadow_flag

// The drawing format's default shadow offset: two points.
constexpr quint32 defaultShadowOffsetEmu = 25400;

// Publisher's default line: three quarters of a point.
constexpr quint32 defaultLineWidthEmu = 9525;
// Groups nested deeper than this are not believable.
constexpr int maxGroupDepth = 64;

} // namespace glintmark::format
