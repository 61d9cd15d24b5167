#include "fakes.h"

#include <QBuffer>

namespace glintmark::testing {

QImage solidImage(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage quadrantImage(int width, int height, QRgb right)
{
    QImage image(width, height, QImage::Format_RGB32);
    // At 8 by 6, columns 0 to 3 are red in rows 0 to 2 and blue in rows 3 to 5, and columns 4 to 7
    // take the given colour. An odd width gives its extra column to the right side.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? (y < height / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) : right);
    return image;
}

QByteArray encodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

namespace {

class ScriptedApplication final : public PublisherApplication {
public:
    explicit ScriptedApplication(ScriptedPublisher& owner) : owner_(owner) { }

    Result<QString> name() override { return QStringLiteral("Microsoft Publisher"); }
    Status open(const QString& path) override
    {
        owner_.calls.append(QStringLiteral("open ") + path);
        if (owner_.failures.fails(QStringLiteral("open")))
            return owner_.failures.failing.value(QStringLiteral("open"));
        opened_ = true;
        return {};
    }
    Result<int> pageCount() override
    {
        if (owner_.failures.fails(QStringLiteral("pages")))
            return owner_.failures.failing.value(QStringLiteral("pages"));
        if (!opened_)
            return errors::objectNotSet();
        return int(doc().pages.size());
    }
    Result<int> shapeCount(int page) override
    {
        if (owner_.failures.fails(QStringLiteral("count")))
            return owner_.failures.failing.value(QStringLiteral("count"));
        if (!validPage(page))
            return errors::subscriptOutOfRange();
        return int(doc().pages.at(page - 1).size());
    }
    Status copyShape(int page, int shape) override
    {
        owner_.calls.append(QStringLiteral("copy %1.%2").arg(page).arg(shape));
        if (owner_.failures.fails(QStringLiteral("copy")))
            return owner_.failures.failing.value(QStringLiteral("copy"));
        const ScriptedShape* s = shapeAt(page, shape);
        if (!s)
            return errors::subscriptOutOfRange();
        switch (s->kind) {
        case ScriptedShape::Kind::Picture: owner_.clipboard_.content = Picture::ofBitmap(solidImage(s->colour)); break;
        case ScriptedShape::Kind::Text: // text is no picture
        case ScriptedShape::Kind::Plain: owner_.clipboard_.content.reset(); break;
        }
        return {};
    }
    Result<int> hasTextFrame(int page, int shape) override
    {
        const ScriptedShape* s = shapeAt(page, shape);
        if (!s)
            return errors::subscriptOutOfRange();
        return s->hasTextFrame() ? 1 : 0;
    }
    Status takeTextRange(int page, int shape) override
    {
        const ScriptedShape* s = shapeAt(page, shape);
        return s && s->hasTextFrame() ? Status() : Status(errors::invalidPropertyValue());
    }
    Result<int> inlineShapeCount(int page, int shape) override
    {
        const ScriptedShape* s = shapeAt(page, shape);
        if (!s)
            return errors::subscriptOutOfRange();
        return int(s->inlinePictures.size());
    }
    Status copyInlineShape(int page, int shape, int q) override
    {
        owner_.calls.append(QStringLiteral("copy %1.%2.%3").arg(page).arg(shape).arg(q));
        const ScriptedShape* s = shapeAt(page, shape);
        if (!s || q < 1 || q > s->inlinePictures.size())
            return errors::subscriptOutOfRange();
        owner_.clipboard_.content = Picture::ofBitmap(solidImage(s->inlinePictures.at(q - 1)));
        return {};
    }
    Status quit() override
    {
        owner_.calls.append(QStringLiteral("quit"));
        if (owner_.failures.fails(QStringLiteral("quit")))
            return owner_.failures.failing.value(QStringLiteral("quit"));
        return {};
    }
    Result<std::optional<Picture>> copiedPicture() override { return clipboard().picture(); }
    Status releaseCopy() override { return clipboard().clear(); }

private:
    PatientClipboard clipboard() { return {owner_.clipboard_, owner_.clock_, owner_.loop_}; }
    const ScriptedDocument& doc() const { return owner_.document_; }
    bool validPage(int page) const { return opened_ && page >= 1 && page <= doc().pages.size(); }
    const ScriptedShape* shapeAt(int page, int shape) const
    {
        if (!validPage(page) || shape < 1 || shape > doc().pages.at(page - 1).size())
            return nullptr;
        return &doc().pages.at(page - 1).at(shape - 1);
    }

    ScriptedPublisher& owner_;
    bool opened_ = false;
};

} // namespace

Result<std::unique_ptr<PublisherApplication>> ScriptedPublisher::create()
{
    calls.append(QStringLiteral("create"));
    if (failures.fails(QStringLiteral("create")))
        return failures.failing.value(QStringLiteral("create"));
    return std::unique_ptr<PublisherApplication>(std::make_unique<ScriptedApplication>(*this));
}

Result<std::unique_ptr<PublisherApplication>> ScriptedPublisher::attachRunning()
{
    // Depends on the running flag alone: this call is not logged and has no scripted failure.
    if (!running)
        return errors::cannotCreateObject();
    return std::unique_ptr<PublisherApplication>(std::make_unique<ScriptedApplication>(*this));
}

} // namespace glintmark::testing
