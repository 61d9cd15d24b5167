#pragma once
// Microsoft Publisher driven through its automation interface: the calls the
// document walk makes, each a late-bound call on Publisher's own objects.
// One instance is one Publisher application, used for one document.
//
// Publisher runs in a process of its own, and the process can fail the
// program: a busy Publisher rejects calls (they are tried again for a
// while), one waiting on a dialog never answers (it is ended after a time
// limit), one that crashed answers nothing more (every later call says so at
// once), and one that stays after Quit is ended. Only a Publisher this
// program started is ever ended, never one the user had running.

#include "call_watchdog.h"
#include "dispatch.h"
#include "object_source.h"
#include "server_process.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glintmark::windows {

inline constexpr wchar_t publisherProgramId[] = L"Publisher.Application";

struct CallLimits {
    DWORD busyMilliseconds = 60'000;    // how long a busy Publisher is asked again
    DWORD answerMilliseconds = 120'000; // how long one call may take before Publisher is ended
    DWORD quitMilliseconds = 10'000;    // how long Publisher may take to go once let go
};

// Errors that say the server's process is gone (crashed, or ended).
bool isServerLost(std::int32_t number);
// Errors that say the server is busy and the call was not carried out.
bool isServerBusy(std::int32_t number);

class PublisherAutomation {
public:
    explicit PublisherAutomation(DispatchRef application, ServerProcess server = {}, CallLimits limits = {});
    PublisherAutomation(PublisherAutomation&&) noexcept = default;
    PublisherAutomation& operator=(PublisherAutomation&&) noexcept = default;
    ~PublisherAutomation(); // lets go of Publisher; one this program started is ended if it stays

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

    // Why Publisher answers no more: its process crashed or was ended
    // (isServerLost), it hung and was ended (RPC_E_TIMEOUT), or it stayed
    // busy past the time allowed (isServerBusy); empty while it answers.
    const std::optional<AutomationError>& lost() const { return lost_; }
    const CallLimits& limits() const { return limits_; }

private:
    // One call, tried again while Publisher is busy and watched for an answer.
    template <typename Call> auto guarded(Call call) -> decltype(call());
    void letGo();
    Outcome<int> walkPages();
    Outcome<int> textFrameState(int page, int shape);
    Done keepTextRange(int page, int shape);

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
    ServerProcess server_;
    CallLimits limits_;
    std::unique_ptr<CallWatchdog> watchdog_; // only for a process of our own
    std::optional<AutomationError> lost_;
};

// A new Publisher.Application, or the one running.
Outcome<PublisherAutomation> createPublisher(ObjectSource& source, CallLimits limits = {});
Outcome<PublisherAutomation> attachToRunningPublisher(ObjectSource& source);
// Publisher can be created (the instance is released at once, not quit).
bool publisherInstalled(ObjectSource& source);
// A running Publisher.Application answers with the name "Microsoft Publisher".
bool publisherRunning(ObjectSource& source);

} // namespace glintmark::windows
