#pragma once
// What a picture file is written as, and the one setting its encoding reads.

namespace glintmark {

// What a picture is written as. The window offers JPEG and BMP; the command
// line also PNG (lossless, transparency kept) and each picture as stored.
enum class FileFormat { Jpeg, Bmp, Png, Original };

// Read afresh for every picture: the window's slider may move during a run.
class EncodingSettings {
public:
    virtual ~EncodingSettings() = default;
    virtual int jpegQuality() const = 0;
};

} // namespace glintmark
