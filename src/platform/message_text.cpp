#include "message_text.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

namespace glintmark {

namespace {

// Ties each path's root to the folder after it, for the layout alone: the
// text laid out holds a word joiner (U+2060) after every separator of a
// root; the lines given back hold none.
constexpr QChar wordJoiner(0x2060);

QString withRootsTied(const QString& text)
{
    // A root starts a word (after a space, a quote, a bracket or the start):
    // a Unix root, a drive's root, or a network share with its server and
    // share names, which read as one unit.
    static const QRegularExpression root(
        QStringLiteral(R"((?:^|(?<=[\s"'(\[«“]))(?:[\\/]{2}[^\\/\s]+[\\/][^\\/\s]+[\\/]|[A-Za-z]:[\\/]|/)(?=\S))"));
    QString tied;
    tied.reserve(text.size() + 8);
    qsizetype from = 0;
    for (auto it = root.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        tied += QStringView(text).mid(from, m.capturedStart() - from);
        for (const QChar c : m.capturedView()) {
            tied += c;
            if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
                tied += wordJoiner;
        }
        from = m.capturedEnd();
    }
    tied += QStringView(text).mid(from);
    return tied;
}

// Draws a label's text in the lines messageLines gives, and asks for the
// height they take.
class WholePathsPainter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            const int needed = int(lines(label).size()) * label->fontMetrics().lineSpacing()
                + label->contentsMargins().top() + label->contentsMargins().bottom();
            if (label->minimumHeight() < needed)
                label->setMinimumHeight(needed);
            return false;
        }
        if (event->type() != QEvent::Paint)
            return false;
        QPainter painter(label);
        painter.setPen(label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                              label->foregroundRole()));
        painter.setFont(label->font());
        const QRect area = label->contentsRect();
        const QFontMetrics metrics = label->fontMetrics();
        int y = area.top() + metrics.ascent();
        for (const QString& line : lines(label)) {
            painter.drawText(area.left(), y, line);
            y += metrics.lineSpacing();
        }
        return true;
    }

private:
    static QStringList lines(const QLabel* label)
    {
        return messageLines(label->text(), label->font(), label->contentsRect().width());
    }
};

} // namespace

QStringList wrappedLines(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

QStringList messageLines(const QString& text, const QFont& font, qreal width)
{
    QString tied = withRootsTied(text);
    tied.replace(QLatin1Char('\n'), QChar::LineSeparator); // a newline starts a line
    QStringList lines = wrappedLines(tied, font, width);
    for (QString& line : lines)
        line.remove(wordJoiner).remove(QChar::LineSeparator);
    return lines;
}

void layOutPathsWhole(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction); // the box copies its whole text itself (Ctrl+C)
    label->installEventFilter(new WholePathsPainter(label));
}

} // namespace glintmark
