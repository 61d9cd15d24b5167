#include "publisher_automation.h"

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
    return invokeMember(object.value(), L"Copy", CallKind::Method).done();
}

} // namespace

PublisherAutomation::PublisherAutomation(DispatchRef application) : application_(std::move(application)) { }

Outcome<std::wstring> PublisherAutomation::name()
{
    Outcome<Variant> value = invokeMember(application_, L"Name", CallKind::Property);
    if (!value)
        return value.error();
    return value.value().asText();
}

Done PublisherAutomation::open(const std::wstring& path)
{
    return invokeMember(application_, L"Open", CallKind::Method, path).done();
}

Outcome<int> PublisherAutomation::pageCount()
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
    pages_ = std::move(walked).value();
    return static_cast<int>(pages_.size());
}

Outcome<DispatchRef> PublisherAutomation::pageObject(int page)
{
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
    Outcome<DispatchRef> shapes = shapesOf(page);
    if (!shapes)
        return shapes.error();
    return integerProperty(shapes.value(), L"Count");
}

Done PublisherAutomation::copyShape(int page, int shape)
{
    return copy(shapeObject(page, shape));
}

Outcome<int> PublisherAutomation::hasTextFrame(int page, int shape)
{
    Outcome<DispatchRef> shapeAt = shapeObject(page, shape);
    if (!shapeAt)
        return shapeAt.error();
    Outcome<int> state = integerProperty(shapeAt.value(), L"HasTextFrame");
    if (!state)
        return state.error();
    constexpr int officeTrue = -1;     // msoTrue, what Publisher answers
    constexpr int officeOtherTrue = 1; // msoCTrue
    return state.value() == officeTrue || state.value() == officeOtherTrue ? 1 : 0;
}

Done PublisherAutomation::takeTextRange(int page, int shape)
{
    // A failed take keeps the range taken before, as a failed assignment does.
    Outcome<DispatchRef> object = shapeObject(page, shape);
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
    if (!textRange_ || textRange_->page != page || textRange_->shape != shape)
        return AutomationError{error_number::objectNotSet, L"Object variable or With block variable not set"};
    return objectProperty(textRange_->range, L"InlineShapes");
}

Outcome<int> PublisherAutomation::inlineShapeCount(int page, int shape)
{
    Outcome<DispatchRef> inlineShapes = inlineShapesOf(page, shape);
    if (!inlineShapes)
        return inlineShapes.error();
    return integerProperty(inlineShapes.value(), L"Count");
}

Done PublisherAutomation::copyInlineShape(int page, int shape, int inlineShape)
{
    Outcome<DispatchRef> inlineShapes = inlineShapesOf(page, shape);
    if (!inlineShapes)
        return inlineShapes.error();
    return copy(item(inlineShapes.value(), inlineShape));
}

Done PublisherAutomation::quit()
{
    Done done = invokeMember(application_, L"Quit", CallKind::Method).done();
    textRange_.reset();
    pages_.clear();
    return done;
}

Outcome<PublisherAutomation> createPublisher(ObjectSource& source)
{
    Outcome<DispatchRef> application = source.createNew(publisherProgramId);
    if (!application)
        return application.error();
    return PublisherAutomation(std::move(application).value());
}

Outcome<PublisherAutomation> attachToRunningPublisher(ObjectSource& source)
{
    Outcome<DispatchRef> application = source.running(publisherProgramId);
    if (!application)
        return application.error();
    return PublisherAutomation(std::move(application).value());
}

bool publisherInstalled(ObjectSource& source)
{
    Outcome<DispatchRef> application = source.createNew(publisherProgramId);
    return application.isOk() && static_cast<bool>(application.value());
}

bool publisherRunning(ObjectSource& source)
{
    Outcome<PublisherAutomation> running = attachToRunningPublisher(source);
    if (!running)
        return false;
    Outcome<std::wstring> name = running.value().name();
    return name.isOk() && name.value() == L"Microsoft Publisher";
}

} // namespace glintmark::windows
