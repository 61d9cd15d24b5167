// The automation client against an in-process fake Publisher: the names,
// flags and by-reference arguments of every call, how a failing call
// becomes a run-time error, and the system's own object look-ups.

#include "fake_publisher.h"
#include "windows/publisher_automation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glintmark::windows;
using namespace glintmark::windows::testing;

namespace {

// A read passes both flags, as Visual Basic does for a late-bound member used in an expression; a
// statement passes the method flag alone. In describe()'s text they show as 3 and 1.
constexpr WORD propertyRead = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
constexpr WORD statement = DISPATCH_METHOD;
constexpr VARTYPE numberByReference = VT_BYREF | VT_I4;
constexpr VARTYPE textByReference = VT_BYREF | VT_BSTR;

// The values follow the field order of RecordedCall: member, flags, argument types, number, text.
RecordedCall read(const wchar_t* member)
{
    return {member, propertyRead, {}, 0, {}};
}

// The index counts from 1 and is expected by reference; the recorder reads the number through the
// pointer, so type and value are both checked.
RecordedCall itemAt(std::int32_t index)
{
    return {L"Item", propertyRead, {numberByReference}, index, {}};
}

RecordedCall call(const wchar_t* member)
{
    return {member, statement, {}, 0, {}};
}

// Page 1: a picture, then a text box holding two inline pictures; page 2: a picture.
FakeDocument twoPages()
{
    // The -1 is what makes the client see a text frame here. The two inline pictures keep this
    // order, so copyInlineShape(1, 2, 2) copies the enhanced metafile.
    FakeShape textBox{
        PictureOnCopy::Text, -1, {PictureOnCopy::DeviceIndependentBitmap, PictureOnCopy::EnhancedMetafile}};
    // The braces nest as document, pages, page, shape. Tests count on two shapes on page 1 and one
    // on page 2.
    return {{{FakeShape{PictureOnCopy::Bitmap, 0, {}}, textBox}, {FakeShape{PictureOnCopy::Bitmap, 0, {}}}}};
}

// Makes a mismatch readable: itemAt(2) becomes "Item(3, type 16387, 2)", where 16387 is VT_BYREF |
// VT_I4. A number of 0 and an empty text are left out.
std::wstring describe(const std::vector<RecordedCall>& calls)
{
    std::wstring text;
    for (const RecordedCall& c : calls) {
        text += c.member + L"(" + std::to_wstring(c.flags);
        for (VARTYPE type : c.argumentTypes)
            text += L", type " + std::to_wstring(type);
        if (c.number)
            text += L", " + std::to_wstring(c.number);
        if (!c.text.empty())
            text += L", \"" + c.text + L"\"";
        text += L") ";
    }
    return text;
}

class AutomationTest : public ::testing::Test {
protected:
    // As a member of the fixture it is there before the test body starts and ends after the body's
    // locals, so references are released while COM is still up.
    ComApartment apartment;
};

// One operation on the client and the exact calls it must cause, in order.
struct CallCase {
    const char* name;
    std::function<bool(PublisherAutomation&)> operation;
    std::vector<RecordedCall> expected;
};

TEST_F(AutomationTest, EveryCallOfTheObjectModelByNameWithItsArguments)
{
    // Cases that work on a page start at Shapes, not at ActiveDocument, because the client keeps
    // the pages it found. Likewise the text range is fetched once by takeTextRange, and the inline
    // shape calls go on from it without looking up the shape again.
    const std::vector<CallCase> cases = {
        {"Name", [](PublisherAutomation& p) { return p.name().isOk(); }, {read(L"Name")}},
        {"Open",
         [](PublisherAutomation& p) { return p.open(L"C:\\docs\\news.pub").isOk(); },
         {{L"Open", statement, {textByReference}, 0, L"C:\\docs\\news.pub"}}},
        {"Pages",
         [](PublisherAutomation& p) { return p.pageCount().isOk(); },
         {read(L"ActiveDocument"), read(L"Pages"), read(L"_NewEnum")}},
        {"Shapes.Count",
         [](PublisherAutomation& p) { return p.shapeCount(1).isOk(); },
         {read(L"Shapes"), read(L"Count")}},
        {"Shapes(k).Copy",
         [](PublisherAutomation& p) { return p.copyShape(1, 2).isOk(); },
         {read(L"Shapes"), itemAt(2), call(L"Copy")}},
        {"HasTextFrame",
         [](PublisherAutomation& p) { return p.hasTextFrame(1, 2).isOk(); },
         {read(L"Shapes"), itemAt(2), read(L"HasTextFrame")}},
        {"TextFrame.Story.TextRange",
         [](PublisherAutomation& p) { return p.takeTextRange(1, 2).isOk(); },
         {read(L"Shapes"), itemAt(2), read(L"TextFrame"), read(L"Story"), read(L"TextRange")}},
        {"InlineShapes.Count",
         [](PublisherAutomation& p) { return p.takeTextRange(1, 2).isOk() && p.inlineShapeCount(1, 2).isOk(); },
         {read(L"Shapes"), itemAt(2), read(L"TextFrame"), read(L"Story"), read(L"TextRange"), read(L"InlineShapes"),
          read(L"Count")}},
        {"InlineShapes(q).Copy",
         [](PublisherAutomation& p) { return p.takeTextRange(1, 2).isOk() && p.copyInlineShape(1, 2, 2).isOk(); },
         {read(L"Shapes"), itemAt(2), read(L"TextFrame"), read(L"Story"), read(L"TextRange"), read(L"InlineShapes"),
          itemAt(2), call(L"Copy")}},
        {"Quit", [](PublisherAutomation& p) { return p.quit().isOk(); }, {call(L"Quit")}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new publisher for each case keeps one case's text range and log out of the next.
        FakePublisher publisher(twoPages());
        FakeObjectSource source(&publisher);
        Outcome<PublisherAutomation> created = createPublisher(source);
        ASSERT_TRUE(created);
        PublisherAutomation& automation = created.value();
        ASSERT_TRUE(automation.pageCount()); // the pages are known before any page is asked for
        // Drops the calls made while setting up, so the log holds the operation's own calls alone.
        publisher.calls.clear();
        EXPECT_TRUE(c.operation(automation));
        // Whole lists are compared, so an extra, missing or reordered call fails as surely as a
        // wrong flag or argument type.
        EXPECT_EQ(publisher.calls, c.expected) << describe(publisher.calls);
    }
}

TEST_F(AutomationTest, WalksTheDocumentAsTheWalkDoes)
{
    FakePublisher publisher(twoPages());
    FakeObjectSource source(&publisher);
    {
        // The inner block ends the client before the final checks; the pages and text range it
        // holds would otherwise still count as live objects.
        Outcome<PublisherAutomation> created = createPublisher(source);
        ASSERT_TRUE(created);
        PublisherAutomation& automation = created.value();
        ASSERT_TRUE(automation.open(L"C:\\docs\\news.pub"));
        EXPECT_EQ(publisher.openedPath, L"C:\\docs\\news.pub");
        // Has to come before any call that names a page, as it is what makes the pages known to
        // the client.
        ASSERT_EQ(automation.pageCount().value(), 2);
        EXPECT_EQ(automation.shapeCount(1).value(), 2);
        EXPECT_EQ(automation.shapeCount(2).value(), 1);
        EXPECT_EQ(automation.hasTextFrame(1, 1).value(), 0);
        // The inline shape calls below work on the range taken here; without it they fail with
        // objectNotSet.
        ASSERT_TRUE(automation.takeTextRange(1, 2));
        EXPECT_EQ(automation.inlineShapeCount(1, 2).value(), 2);
        EXPECT_TRUE(automation.copyInlineShape(1, 2, 1));
        // Asking past the end is the collection's error; a page past the end is ours.
        EXPECT_EQ(automation.copyShape(1, 3).error().number, static_cast<std::int32_t>(DISP_E_BADINDEX));
        EXPECT_EQ(automation.shapeCount(3).error().number, error_number::subscriptOutOfRange);
        EXPECT_TRUE(automation.quit());
    }
    EXPECT_EQ(publisher.quits, 1);
    // Exactly one request, and for a new instance: creating the client must not look for a running
    // one first.
    EXPECT_EQ(source.asked, std::vector<std::wstring>{L"new Publisher.Application"});
    EXPECT_EQ(publisher.liveObjects(), 0) << "every object reference is released";
}

TEST_F(AutomationTest, TextFrameStateBecomesTheWalksOne)
{
    // Pairs of the number Publisher answers and the number the client must return: -1 and 1 both
    // become 1, while 0 and -2 become 0.
    const std::vector<std::pair<int, int>> cases = {{-1, 1}, {1, 1}, {0, 0}, {-2, 0}};
    for (const auto& [officeState, expected] : cases) {
        FakePublisher publisher({{{FakeShape{PictureOnCopy::Text, officeState, {}}}}});
        FakeObjectSource source(&publisher);
        PublisherAutomation automation = createPublisher(source).value();
        ASSERT_TRUE(automation.pageCount());
        EXPECT_EQ(automation.hasTextFrame(1, 1).value(), expected) << "Office state " << officeState;
    }
}

TEST_F(AutomationTest, AFailingCallBecomesARunTimeError)
{
    // The failure planned for a member, and the error number and text the client has to make of
    // it.
    struct FailureCase {
        const char* name;
        std::wstring member;
        FakeFailure failure;
        std::int32_t number;
        std::wstring description;
    };
    // With an exception record a scode that is set gives the number, otherwise the code does, as
    // with 1004. Where no description is given, the system's own message is expected, in English
    // and without its closing full stop. `times` stays at -1 throughout, so a repeated call would
    // fail too.
    const std::vector<FailureCase> cases = {
        {"plain result",
         L"Copy",
         {DISP_E_MEMBERNOTFOUND, 0, 0, {}, false},
         static_cast<std::int32_t>(DISP_E_MEMBERNOTFOUND),
         L"Member not found"},
        {"server busy",
         L"Copy",
         {RPC_E_SERVERCALL_RETRYLATER, 0, 0, {}, false},
         static_cast<std::int32_t>(RPC_E_SERVERCALL_RETRYLATER),
         L"The message filter indicated that the application is busy"},
        {"exception with scode",
         L"Copy",
         {DISP_E_EXCEPTION, 0, static_cast<HRESULT>(0x800A01A8), L"The shape is locked", false},
         static_cast<std::int32_t>(0x800A01A8),
         L"The shape is locked"},
        {"exception with code",
         L"Open",
         {DISP_E_EXCEPTION, 1004, 0, L"The file is corrupt", false},
         1004,
         L"The file is corrupt"},
        {"deferred fill-in",
         L"Copy",
         {DISP_E_EXCEPTION, 0, E_FAIL, L"Filled in later", true},
         static_cast<std::int32_t>(E_FAIL),
         L"Filled in later"},
        {"exception without text",
         L"Copy",
         {DISP_E_EXCEPTION, 0, E_ACCESSDENIED, {}, false},
         static_cast<std::int32_t>(E_ACCESSDENIED),
         L"Access is denied"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePublisher publisher(twoPages());
        publisher.failOn(c.member, c.failure);
        FakeObjectSource source(&publisher);
        // No time for a busy Publisher: its rejection is the answer here.
        PublisherAutomation automation = createPublisher(source, CallLimits{0, 120'000, 0}).value();
        ASSERT_TRUE(automation.pageCount());
        // Open belongs to the application and Copy to a shape, so the operation is chosen to reach
        // the member that was told to fail.
        const Done done = c.member == L"Open" ? automation.open(L"C:\\x.pub") : automation.copyShape(1, 1);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().number, c.number);
        EXPECT_EQ(done.error().description, c.description);
    }
}

std::size_t callsOf(const FakePublisher& publisher, const std::wstring& member)
{
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const RecordedCall& c : publisher.calls)
        n += c.member == member;
    return n;
}

TEST_F(AutomationTest, ABusyPublisherIsAskedAgainUntilItAnswersOrTheTimeIsUp)
{
    struct BusyCase {
        const char* name;
        HRESULT rejection;
        int rejections; // -1: for good
        DWORD busyMilliseconds;
    };
    // The first two cases recover well within their limit: three rejections with a quarter second
    // between calls take about 750 of the 5000 milliseconds. The last never recovers, and its 600
    // milliseconds leave time for at least one more try.
    const std::vector<BusyCase> cases = {
        {"rejected three times, then answers", RPC_E_CALL_REJECTED, 3, 5'000},
        {"retry later twice, then answers", RPC_E_SERVERCALL_RETRYLATER, 2, 5'000},
        {"busy past the time allowed", RPC_E_CALL_REJECTED, -1, 600},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePublisher publisher(twoPages());
        // Count is a member pageCount() does not use, since it goes through _NewEnum, so the
        // set-up below succeeds and the first rejection meets shapeCount().
        publisher.failOn(L"Count", {c.rejection, 0, 0, {}, false, c.rejections});
        FakeObjectSource source(&publisher);
        PublisherAutomation automation = createPublisher(source, CallLimits{c.busyMilliseconds, 120'000, 0}).value();
        ASSERT_TRUE(automation.pageCount());
        const Outcome<int> count = automation.shapeCount(1);
        if (c.rejections >= 0) {
            ASSERT_TRUE(count);
            EXPECT_EQ(count.value(), 2);
            // Every rejected call is logged as well as the one answered: three rejections make
            // four calls.
            EXPECT_EQ(callsOf(publisher, L"Count"), std::size_t(c.rejections + 1));
            EXPECT_FALSE(automation.lost());
            continue;
        }
        ASSERT_FALSE(count);
        // When time runs out, the caller sees the server's own rejection code, not a separate
        // time-out error.
        EXPECT_EQ(count.error().number, static_cast<std::int32_t>(c.rejection));
        EXPECT_GE(callsOf(publisher, L"Count"), 2u); // asked again a quarter second apart
        ASSERT_TRUE(automation.lost());
        // Stuck: the document's later calls fail at once, without asking.
        const std::size_t before = publisher.calls.size();
        EXPECT_FALSE(automation.copyShape(1, 1));
        EXPECT_EQ(publisher.calls.size(), before);
    }
}

TEST_F(AutomationTest, APublisherThatIsGoneIsNotCalledAgain)
{
    // Three results that mean the server process or its connection is gone. Waiting cannot help,
    // so the client must give up at the first one.
    for (HRESULT gone :
         {RPC_E_DISCONNECTED, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), HRESULT_FROM_WIN32(RPC_S_CALL_FAILED)}) {
        SCOPED_TRACE(gone);
        FakePublisher publisher(twoPages());
        publisher.failOn(L"Copy", {gone, 0, 0, {}, false});
        FakeObjectSource source(&publisher);
        PublisherAutomation automation = createPublisher(source).value();
        ASSERT_TRUE(automation.pageCount());
        // Shows that the loss comes from the failing Copy and not from the set-up.
        ASSERT_FALSE(automation.lost());
        const Done copied = automation.copyShape(1, 1);
        ASSERT_FALSE(copied);
        ASSERT_TRUE(automation.lost());
        EXPECT_EQ(automation.lost()->number, static_cast<std::int32_t>(gone));
        const std::size_t before = publisher.calls.size();
        // Only Copy was told to fail, so the fake itself would answer this call. Getting the
        // earlier error number back shows that the client replies from the loss it remembers.
        const Outcome<int> shapes = automation.shapeCount(2);
        ASSERT_FALSE(shapes);
        EXPECT_EQ(shapes.error().number, static_cast<std::int32_t>(gone));
        // An unchanged log proves that the object was not called at all.
        EXPECT_EQ(publisher.calls.size(), before);
    }
}

TEST_F(AutomationTest, AMemberTheObjectLacksIsAnUnknownName)
{
    FakePublisher publisher(twoPages());
    FakeObjectSource source(&publisher);
    PublisherAutomation automation = createPublisher(source).value();
    // With the pages known, the error below can only come from the missing text range, not from an
    // unknown page.
    ASSERT_TRUE(automation.pageCount());
    // The inline shapes were asked for without taking the text range first.
    EXPECT_EQ(automation.inlineShapeCount(1, 2).error().number, error_number::objectNotSet);
    // The application has no member of this name, so the call fails at the name look-up.
    // DispatchRef takes over the new application's reference and releases it.
    const Outcome<Variant> missing
        = invokeMember(DispatchRef::adopt(publisher.newApplication()), L"Documents", CallKind::Property);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number, static_cast<std::int32_t>(DISP_E_UNKNOWNNAME));
    EXPECT_EQ(missing.error().description, L"Unknown name");
}

// Uses the system's real look-ups, so it holds only on a machine where Publisher is not
// registered.
TEST_F(AutomationTest, PublisherNotInstalledNorRunning)
{
    ComObjectSource system;
    const Outcome<DispatchRef> created = system.createNew(publisherProgramId);
    ASSERT_FALSE(created);
    // The program id cannot be turned into a class id, so the failure comes before any attempt to
    // create an object.
    EXPECT_EQ(created.error().number, static_cast<std::int32_t>(CO_E_CLASSSTRING));
    EXPECT_FALSE(system.running(publisherProgramId));
    EXPECT_FALSE(publisherInstalled(system));
    EXPECT_FALSE(publisherRunning(system));
    EXPECT_EQ(createPublisher(system).error().number, static_cast<std::int32_t>(CO_E_CLASSSTRING));

    // A class id given directly skips the program id look-up and shows the next stage's errors:
    // class not registered when creating, and no active object when looking for a running one.
    constexpr CLSID unregistered{0x6a1b2c3d, 0x1234, 0x4abc, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    EXPECT_EQ(createInstance(unregistered).error().number, static_cast<std::int32_t>(REGDB_E_CLASSNOTREG));
    EXPECT_EQ(activeObject(unregistered).error().number, static_cast<std::int32_t>(MK_E_UNAVAILABLE));
}

// A source whose "running" is the system's running-object table under a
// class of the test's own.
class RunningTableSource final : public ObjectSource {
public:
    // The program id passed to either look-up is ignored; both go by this class id.
    explicit RunningTableSource(const CLSID& classId) : classId_(classId) { }
    Outcome<DispatchRef> createNew(const std::wstring&) override { return createInstance(classId_); }
    Outcome<DispatchRef> running(const std::wstring&) override { return activeObject(classId_); }

private:
    CLSID classId_;
};

TEST_F(AutomationTest, ARunningPublisherIsFoundInTheRunningObjectTable)
{
    constexpr CLSID testClass{0x2f0c6e51, 0x7d1a, 0x4e38, {0x8b, 0x51, 0x3c, 0x9e, 0x40, 0x11, 0x5a, 0x77}};
    // The second name checks that an object found in the table is not enough: one that calls
    // itself Microsoft Word must not pass for a running Publisher.
    for (const std::wstring name : {L"Microsoft Publisher", L"Microsoft Word"}) {
        FakePublisher publisher({}, name);
        IDispatch* application = publisher.newApplication();
        DWORD registration = 0;
        // A strong registration holds a reference of its own, so the object stays alive until it
        // is revoked.
        ASSERT_EQ(RegisterActiveObject(application, testClass, ACTIVEOBJECT_STRONG, &registration), S_OK);
        RunningTableSource source(testClass);
        EXPECT_EQ(publisherRunning(source), name == L"Microsoft Publisher") << std::string(name.begin(), name.end());
        EXPECT_FALSE(publisherInstalled(source)) << "the test class is in the table, not registered";
        // Both the table's reference and the test's own have to go before the live count can
        // return to 0. Revoking also keeps the second round from finding the first round's object.
        RevokeActiveObject(registration, nullptr);
        application->Release();
        EXPECT_FALSE(publisherRunning(source));
        EXPECT_EQ(publisher.liveObjects(), 0);
    }
}

} // namespace
