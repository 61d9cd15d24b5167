#include "publisher_automation.h"

#include "busy_server_filter.h"

#include <utility>

namespace glintmark::windows {
namespace {

AutomationError subscriptOutOfRange()
{
    return {error_number::subscriptOutOfRange, L"Subscript out of range"};
}

Outcome<DispatchRef> objectProperty(const DispatchRef& object, const wchar_t* member)
{
    Outcome<Variant> value = invokeMember(object, member, CallKind::Property);
    if (!value)
        return value.error();
    return value.value().asObject();
}

Outcome<int> integerProperty(const DispatchRef& object, const wchar_t* member)
{
    Outcome<Variant> value = invokeMember(object, member, CallKind::Property);
    if (!value)
        return value.error();
    Outcome<std::int32_t> number = value.value().asInteger();
    if (!number)
        return number.error();
    return static_cast<int>(number.value());
}

// collection(k): the collection's Item, with k passed by reference.
Outcome<DispatchRef> item(const DispatchRef& collection, int index)
{
    Outcome<Variant> value = invokeMember(collection, L"Item", CallKind::Property, std::int32_t{index});
    if (!value)
        return value.error();
    return value.value().asObject();
}

Done copy(const Outcome<DispatchRef>& object)
{
    if (!object)
        return object.error();
    return invokeMember(object.value(), L"Copy", CallKind::Method).status();
}

AutomationError notAnswering(DWORD milliseconds)
{
    // RPC_E_TIMEOUT is in neither isServerLost nor isServerBusy, which lets a caller reading
    // lost() tell a hang from a crash or a busy server. The default limit of 120,000 ms reads as
    // "120 s"; a part of a second is dropped.
    return {static_cast<std::int32_t>(RPC_E_TIMEOUT),
            L"Microsoft Publisher did not answer within " + std::to_wstring(milliseconds / 1000)
                + L" s (it may be waiting on a dialog), and was ended"};
}

} // namespace

bool isServerLost(std::int32_t number)
{
    // RPC_S_ values are plain Win32 codes and are wrapped as HRESULTs to match what a COM call
    // returns; the RPC_E_ and CO_E_ values already are HRESULTs.
    for (HRESULT lost : {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), HRESULT_FROM_WIN32(RPC_S_CALL_FAILED),
                         HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE), RPC_E_DISCONNECTED, RPC_E_SERVER_DIED,
                         RPC_E_SERVER_DIED_DNE, CO_E_OBJNOTCONNECTED}) {
        if (number == static_cast<std::int32_t>(lost))
            return true;
    }
    return false;
}

bool isServerBusy(std::int32_t number)
{
    return number == static_cast<std::int32_t>(RPC_E_CALL_REJECTED)
        || number == static_cast<std::int32_t>(RPC_E_SERVERCALL_RETRYLATER);
}

PublisherAutomation::PublisherAutomation(DispatchRef application, ServerProcess server, CallLimits limits)
    : application_(std::move(application)), server_(std::move(server)), limits_(limits)
{
    // Tests the member, because the parameter has been moved from by now. Without a process of our
    // own there is no watchdog, and a call may take as long as it likes.
    if (server_)
        watchdog_ = std::make_unique<CallWatchdog>();
}

PublisherAutomation::~PublisherAutomation()
{
    letGo();
}

void PublisherAutomation::letGo()
{
    // Our references go first, because a server may stay alive as long as a client holds its
    // objects; waiting before releasing them could use up the whole limit for nothing.
    textRange_.reset();
    pages_.clear();
    application_.reset();
    // A lost server gets no time to leave: with 0 the wait only checks whether the process is
    // gone. Otherwise it has quitMilliseconds, 10 seconds by default.
    if (server_)
        server_.endUnlessGoneWithin(lost_ ? 0 : limits_.quitMilliseconds);
    // Leaves server_ empty, so the destructor can run letGo again after quit without any effect.
    server_ = ServerProcess();
}

// Windows' own retry (the message filter) covers a busy server on Windows;
// the loop here covers a COM that gives the rejection back at once, as
// Wine's does. A rejected call was not carried out, so trying it again is
// safe. Once Publisher is lost, every call says why at once.
template <typename Call> auto PublisherAutomation::guarded(Call call) -> decltype(call())
{
    using Answer = decltype(call());
    // Answer is built from the stored error, so call must return an Outcome or a Done.
    if (lost_)
        return Answer(*lost_);
    // Taken once, outside the loop: the busy limit spans all the attempts together, while the
    // watchdog is armed afresh for each one.
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (watchdog_)
            watchdog_->arm(server_.handle(), limits_.answerMilliseconds);
        Answer answer = call();
        // Disarming comes before the answer is read. If the watchdog fired, the timeout replaces
        // whatever the call returned, which would otherwise be only the error of a server that
        // vanished.
        if (watchdog_ && watchdog_->disarm()) {
            lost_ = notAnswering(limits_.answerMilliseconds);
            return Answer(*lost_);
        }
        if (answer.isOk())
            return answer;
        if (isServerBusy(answer.error().number)) {
            // With the default 60,000 ms, a rejection 59,999 ms after the start is tried again and
            // one at 60,000 ms is final.
            if (GetTickCount64() - start < limits_.busyMilliseconds) {
                Sleep(busyRetryPauseMilliseconds);
                continue;
            }
            // Busy past the time allowed: stuck in something of its own, and
            // every later call would wait as long again.
            lost_ = answer.error();
        }
        if (isServerLost(answer.error().number))
            lost_ = answer.error();
        return answer;
    }
}

Outcome<std::wstring> PublisherAutomation::name()
{
    return guarded([&]() -> Outcome<std::wstring> {
        Outcome<Variant> value = invokeMember(application_, L"Name", CallKind::Property);
        if (!value)
            return value.error();
        return value.value().asText();
    });
}

Done PublisherAutomation::open(const std::wstring& path)
{
    return guarded([&] { return invokeMember(application_, L"Open", CallKind::Method, path).status(); });
}

Outcome<int> PublisherAutomation::pageCount()
{
    // The whole walk counts as one call, so answerMilliseconds covers all the pages together, and
    // a rejection halfway starts it from the first page again.
    return guarded([&] { return walkPages(); });
}

Outcome<int> PublisherAutomation::walkPages()
{
    Outcome<DispatchRef> document = objectProperty(application_, L"ActiveDocument");
    if (!document)
        return document.error();
    Outcome<DispatchRef> pages = objectProperty(document.value(), L"Pages");
    if (!pages)
        return pages.error();
    Outcome<std::vector<DispatchRef>> walked = forEach(pages.value());
    if (!walked)
        return walked.error();
    // Replaced only after a complete walk; a failed one leaves the earlier pages in place.
    pages_ = std::move(walked).value();
    return static_cast<int>(pages_.size());
}

Outcome<DispatchRef> PublisherAutomation::pageObject(int page)
{
    // With three pages, 1 to 3 map to indexes 0 to 2, while 0 and 4 are out of range. Before
    // pageCount has succeeded the list is empty and every number fails.
    if (page < 1 || static_cast<std::size_t>(page) > pages_.size())
        return subscriptOutOfRange();
    return pages_[static_cast<std::size_t>(page) - 1];
}

Outcome<DispatchRef> PublisherAutomation::shapesOf(int page)
{
    Outcome<DispatchRef> pageAt = pageObject(page);
    if (!pageAt)
        return pageAt.error();
    return objectProperty(pageAt.value(), L"Shapes");
}

Outcome<DispatchRef> PublisherAutomation::shapeObject(int page, int shape)
{
    Outcome<DispatchRef> shapes = shapesOf(page);
    if (!shapes)
        return shapes.error();
    return item(shapes.value(), shape);
}

Outcome<int> PublisherAutomation::shapeCount(int page)
{
    return guarded([&]() -> Outcome<int> {
        Outcome<DispatchRef> shapes = shapesOf(page);
        if (!shapes)
            return shapes.error();
        return integerProperty(shapes.value(), L"Count");
    });
}

Done PublisherAutomation::copyShape(int page, int shape)
{
    return guarded([&] { return copy(shapeObject(page, shape)); });
}

Outcome<int> PublisherAutomation::hasTextFrame(int page, int shape)
{
    return guarded([&] { return textFrameState(page, shape); });
}

Outcome<int> PublisherAutomation::textFrameState(int page, int shape)
{
    Outcome<DispatchRef> shapeAt = shapeObject(page, shape);
    if (!shapeAt)
        return shapeAt.error();
    Outcome<int> state = integerProperty(shapeAt.value(), L"HasTextFrame");
    if (!state)
        return state.error();
    constexpr int officeTrue = -1;     // msoTrue, what Publisher answers
    constexpr int officeOtherTrue = 1; // msoCTrue
    // Any other state, 0 included, counts as no text frame.
    return state.value() == officeTrue || state.value() == officeOtherTrue ? 1 : 0;
}

Done PublisherAutomation::takeTextRange(int page, int shape)
{
    return guarded([&] { return keepTextRange(page, shape); });
}

Done PublisherAutomation::keepTextRange(int page, int shape)
{
    // A failed take keeps the range taken before, as a failed assignment does.
    Outcome<DispatchRef> object = shapeObject(page, shape);
    // Each step replaces object with the next one down the chain. The test inside the loop sees
    // the result of the step before, so the last step, TextRange, is tested after the loop.
    for (const wchar_t* member : {L"TextFrame", L"Story", L"TextRange"}) {
        if (!object)
            return object.error();
        object = objectProperty(object.value(), member);
    }
    if (!object)
        return object.error();
    textRange_ = KeptTextRange{page, shape, std::move(object).value()};
    return {};
}

Outcome<DispatchRef> PublisherAutomation::inlineShapesOf(int page, int shape)
{
    // Only one range is held at a time. After taking page 2, shape 3, a question about page 2,
    // shape 4 fails instead of answering from the wrong shape.
    if (!textRange_ || textRange_->page != page || textRange_->shape != shape)
        return AutomationError{error_number::objectNotSet, L"Object variable or With block variable not set"};
    return objectProperty(textRange_->range, L"InlineShapes");
}

Outcome<int> PublisherAutomation::inlineShapeCount(int page, int shape)
{
    return guarded([&]() -> Outcome<int> {
        Outcome<DispatchRef> inlineShapes = inlineShapesOf(page, shape);
        if (!inlineShapes)
            return inlineShapes.error();
        return integerProperty(inlineShapes.value(), L"Count");
    });
}

Done PublisherAutomation::copyInlineShape(int page, int shape, int inlineShape)
{
    return guarded([&]() -> Done {
        Outcome<DispatchRef> inlineShapes = inlineShapesOf(page, shape);
        if (!inlineShapes)
            return inlineShapes.error();
        return copy(item(inlineShapes.value(), inlineShape));
    });
}

Done PublisherAutomation::quit()
{
    Done done = guarded([&] { return invokeMember(application_, L"Quit", CallKind::Method).status(); });
    letGo();
    return done;
}

Outcome<PublisherAutomation> createPublisher(ObjectSource& source, CallLimits limits)
{
    // Travels with the application into the result, which then decides by it whether there is a
    // process to watch and to end.
    ServerProcess started;
    Outcome<DispatchRef> application = startedBy(
        localServerProgram(publisherProgramId), [&] { return source.createNew(publisherProgramId); }, started);
    if (!application)
        return application.error();
    return PublisherAutomation(std::move(application).value(), std::move(started), limits);
}

Outcome<PublisherAutomation> attachToRunningPublisher(ObjectSource& source)
{
    Outcome<DispatchRef> application = source.running(publisherProgramId);
    if (!application)
        return application.error();
    // No ServerProcess is passed, so this instance has no watchdog and letGo ends nothing; busy
    // retries still apply, with the default limits.
    return PublisherAutomation(std::move(application).value());
}

bool publisherInstalled(ObjectSource& source)
{
    // Through createPublisher, so a Publisher started only to be asked goes again.
    Outcome<PublisherAutomation> application = createPublisher(source);
    return application.isOk();
}

bool publisherRunning(ObjectSource& source)
{
    Outcome<PublisherAutomation> running = attachToRunningPublisher(source);
    if (!running)
        return false;
    // Goes through guarded, so a busy Publisher can hold up the answer for as long as
    // busyMilliseconds.
    Outcome<std::wstring> name = running.value().name();
    return name.isOk() && name.value() == L"Microsoft Publisher";
}

} // namespace glintmark::windows
