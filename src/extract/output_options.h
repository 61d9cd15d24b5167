#pragma once
// The output choices the walk and the writer read afresh for every picture.

#include "picture_files/file_format.h"

#include <QString>
#include <optional>

namespace glintmark {

class OutputOptions : public EncodingSettings {
public:
    virtual bool jpgSelected() const = 0;     // "JPG"
    virtual bool bmpSelected() const = 0;     // "BMP"
    virtual bool toChosenFolder() const = 0;  // "Save results to this folder:"
    virtual bool besideDocument() const = 0;  // "Save results in folder of original file"
    virtual QString outputFolder() const = 0; // the folder text, as typed
    int jpegQuality() const override = 0;     // the quality slider
    // A format only the command line offers; when set it takes the place of
    // the JPG/BMP choice.
    virtual std::optional<FileFormat> commandLineFormat() const { return std::nullopt; }
    // Pictures named as they were inserted into the document, where it says
    // (only the command line offers it).
    virtual bool namesAsInserted() const { return false; }
};

// Options held as plain values, for the command line and for tests.
struct FixedOutputOptions final : OutputOptions {
    std::optional<FileFormat> format = FileFormat::Bmp; // none: neither JPG nor BMP chosen, as the window allows
    bool chosenFolder = true, beside = false;
    QString folder;
    int quality = 85;
    bool insertedNames = false;

    bool jpgSelected() const override { return format == FileFormat::Jpeg; }
    bool bmpSelected() const override { return format == FileFormat::Bmp; }
    bool toChosenFolder() const override { return chosenFolder; }
    bool besideDocument() const override { return beside; }
    QString outputFolder() const override { return folder; }
    int jpegQuality() const override { return quality; }
    std::optional<FileFormat> commandLineFormat() const override
    {
        return format == FileFormat::Png || format == FileFormat::Original ? format : std::nullopt;
    }
    bool namesAsInserted() const override { return insertedNames; }
};

} // namespace glintmark
