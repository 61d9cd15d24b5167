#pragma once
// Microsoft Publisher driven through its automation interface: the calls the
// document walk makes, each a late-bound call on Publisher's own objects.
// One instance is one Publisher application, used for one document.

#include "dispatch.h"
#include "object_source.h"

#include <optional>
#include <string>
#include <vector>

namespace glintmark::windows {

inline constexpr wchar_t publisherProgramId[] = L"Publisher.Application";

class PublisherAutomation {
public:
    explicit PublisherAutomation(DispatchRef application);

    Outcome<std::wstring> name();
    Done open(const std::wstring& path); // the path goes by reference
    // ActiveDocument.Pages, walked with for-each; the pages are kept in that
    // order and numbered from 1 for the calls below.
    Outcome<int> pageCount();
    Outcome<int> shapeCount(int page);
    Done copyShape(int page, int shape);
    // 1 when the shape has a text frame, 0 when not. Publisher answers with
    // Office's tri-state, whose "true" is -1; the walk asks for 1.
    Outcome<int> hasTextFrame(int page, int shape);
    // TextFrame.Story.TextRange of the shape, kept while its inline shapes are walked.
    Done takeTextRange(int page, int shape);
    Outcome<int> inlineShapeCount(int page, int shape);
    Done copyInlineShape(int page, int shape, int inlineShape);
    Done quit();

private:
    Outcome<DispatchRef> pageObject(int page);
    Outcome<DispatchRef> shapesOf(int page);
    Outcome<DispatchRef> shapeObject(int page, int shape);
    // The kept text range's inline shapes; error 91 when that shape's range was not taken.
    Outcome<DispatchRef> inlineShapesOf(int page, int shape);

    DispatchRef application_;
    std::vector<DispatchRef> pages_;
    struct KeptTextRange {
        int page = 0;
        int shape = 0;
        DispatchRef range;
    };
    std::optional<KeptTextRange> textRange_;
};

// A new Publisher.Application, or the one running.
Outcome<PublisherAutomation> createPublisher(ObjectSource& source);
Outcome<PublisherAutomation> attachToRunningPublisher(ObjectSource& source);
// Publisher can be created (the instance is released at once, not quit).
bool publisherInstalled(ObjectSource& source);
// A running Publisher.Application answers with the name "Microsoft Publisher".
bool publisherRunning(ObjectSource& source);

} // namespace glintmark::windows
