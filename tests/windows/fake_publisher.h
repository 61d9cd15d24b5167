#pragma once
// An in-process stand-in for Publisher's automation objects: real IDispatch
// objects (application, document, pages, shapes, text frames, inline shapes)
// that answer by name, log every call with its argument types, and whose Copy
// puts a real picture on the system clipboard. Nothing is registered with
// the system.

#include "windows/message_window.h"
#include "windows/object_source.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace glintmark::windows::testing {

enum class PictureOnCopy { Bitmap, DeviceIndependentBitmap, EnhancedMetafile, Metafile, Text };

struct FakeShape {
    PictureOnCopy copy = PictureOnCopy::Bitmap;
    int hasTextFrame = 0; // Office's tri-state: msoTrue is -1
    std::vector<PictureOnCopy> inlinePictures;
};

struct FakeDocument {
    std::vector<std::vector<FakeShape>> pages;
};

struct RecordedCall {
    std::wstring member; // as looked up by name; "_NewEnum" for the for-each
    WORD flags = 0;
    std::vector<VARTYPE> argumentTypes;
    std::int32_t number = 0; // the value of a number passed by reference
    std::wstring text;       // the value of a string passed by reference
    bool operator==(const RecordedCall&) const = default;
};

// How a member fails, when it is told to.
struct FakeFailure {
    HRESULT result = DISP_E_EXCEPTION;
    // With DISP_E_EXCEPTION: the exception record's fields.
    WORD code = 0;
    HRESULT scode = 0;
    std::wstring description;
    bool deferred = false; // filled in only through pfnDeferredFillIn
    int times = -1;        // how many calls fail before the member answers; -1: every one
};

// Picture drawn by every Copy: left half red, right half blue.
constexpr int fakeBitmapWidth = 8;
constexpr int fakeBitmapHeight = 6;
constexpr LONG fakeMetafileHimetric = 2540; // one inch square: 96 pixels on a side

class FakePublisher {
public:
    explicit FakePublisher(FakeDocument document, std::wstring name = L"Microsoft Publisher");
    ~FakePublisher();
    FakePublisher(const FakePublisher&) = delete;
    FakePublisher& operator=(const FakePublisher&) = delete;

    IDispatch* newApplication(); // a new reference to a new application object
    void failOn(const std::wstring& member, FakeFailure failure) { failures_[member] = std::move(failure); }

    std::vector<RecordedCall> calls;
    std::wstring openedPath;
    int quits = 0;
    int liveObjects() const; // automation objects not yet released

    // Used by the fake's objects.
    const FakeDocument& document() const { return document_; }
    const std::wstring& name() const { return name_; }
    // The failure the member's next call meets, if any (counted as met).
    const FakeFailure* failureOf(const std::wstring& member);
    void putOnClipboard(PictureOnCopy picture);

private:
    FakeDocument document_;
    std::wstring name_;
    std::map<std::wstring, FakeFailure> failures_;
    HWND clipboardOwner_ = nullptr;
};

// Hands out the fake's application as a new or a running Publisher.
class FakeObjectSource final : public ObjectSource {
public:
    explicit FakeObjectSource(FakePublisher* publisher) : publisher_(publisher) { }
    Outcome<DispatchRef> createNew(const std::wstring& programId) override;
    Outcome<DispatchRef> running(const std::wstring& programId) override;
    std::vector<std::wstring> asked;

private:
    FakePublisher* publisher_;
};

// Puts a picture of the given kind on the clipboard, owned by `owner`.
void putPictureOnClipboard(HWND owner, PictureOnCopy picture);

} // namespace glintmark::windows::testing
