/*
 * Paints a one-line text cut to the label's width and keeps its tooltip in step with the cut.
 * ShownText measures the text against TextRoom, and Elided compares the result with the full text.
 * Nothing but the last tooltip is stored, so painting, resizing, polishing and a tooltip request
 * each measure again. ElideSideBySide is independent of the label and shares one line between two
 * texts.
 */
#include "controls/labels/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace tarvix {

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

int TElidedLabel::TextRoom() const
{
    // An indent below zero is QLabel's "not set" and must not widen the room: width 100, margin 2
    // and indent -1 give 96.
    return qMax(0, contentsRect().width() - 2 * margin() - qMax(0, indent()));
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, TextRoom());
}

bool TElidedLabel::Elided() const
{
    return ShownText() != text();
}

QSize TElidedLabel::sizeHint() const
{
    // The whole text when there is room; the window's size never follows a long value.
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    // At an average of 7 pixels a character, a text of 900 pixels asks for only 280.
    const int wanted = qMin(fm.horizontalAdvance(text()), fm.averageCharWidth() * 40);
    return {wanted + m.left() + m.right() + 2 * margin(), fm.height() + m.top() + m.bottom() + 2 * margin()};
}

QSize TElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(QStringLiteral("W…")) + m.left() + m.right() + 2 * margin(),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    UpdateTip();
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

void TElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    UpdateTip();
}

bool TElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::Polish)
        UpdateTip();
    return QLabel::event(event);
}

void TElidedLabel::UpdateTip()
{
    // The tooltip is the label's own only while it stands for the cut text.
    const QString tip = Elided() ? text() : QString();
    if (tip == tipSet_ && toolTip() == tipSet_)
        return;
    // A tooltip that differs from tipSet_ was set by someone else and is left alone.
    if (toolTip() == tipSet_)
        setToolTip(tip);
    tipSet_ = tip;
}

std::pair<QString, QString> ElideSideBySide(const QFontMetrics &firstFont, const QString &first,
                                            const QFontMetrics &secondFont, const QString &second, int gap, int room)
{
    const int firstWidth = firstFont.horizontalAdvance(first);
    const int secondWidth = second.isEmpty() ? 0 : secondFont.horizontalAdvance(second) + gap;
    if (firstWidth + secondWidth <= room)
        return {first, second};
    // With room 200, gap 10 and widths 300 and 50, the first gets max(140, 100) = 140 and the
    // second still has its 50.
    const int firstRoom = qMin(firstWidth, qMax(room - secondWidth, room / 2));
    const QString shownFirst = firstFont.elidedText(first, Qt::ElideRight, firstRoom);
    const int secondRoom = room - firstFont.horizontalAdvance(shownFirst) - gap;
    return {shownFirst, secondRoom > 0 ? secondFont.elidedText(second, Qt::ElideRight, secondRoom) : QString()};
}

} // namespace tarvix
