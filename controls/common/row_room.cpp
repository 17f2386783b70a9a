#include "controls/common/row_room.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace tarvix {

namespace {

// Capitals with the marks Portuguese and the office's names use, and the letters that reach
// lowest.
const char16_t kAccentedSample[] = u"ÁÀÂÃÉÊÍÓÔÕÚÜÇgjpqy";

class TRowRoomStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type != CT_ItemViewItem)
            return size;
        const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
        if (!item || !(item->features & QStyleOptionViewItem::HasDisplay) || item->text.isEmpty())
            return size;
        const int lines = int(item->text.count(QLatin1Char('\n'))) + 1;
        const int need = (lines - 1) * QFontMetrics(item->font).lineSpacing() + RowRoomFor(item->font);
        size.setHeight(std::max(size.height(), need));
        return size;
    }
};

} // namespace

int RowRoomFor(const QFont &font)
{
    // Asked for every list row the style sizes and at each layout of a grid: the sample's shaping
    // is done once a font (per thread, as reports lay out text off the window thread).
    thread_local QHash<QFont, int> known;
    if (const auto found = known.constFind(font); found != known.cend())
        return found.value();
    const QFontMetrics metrics(font);
    const QRect ink = metrics.tightBoundingRect(QString::fromUtf16(kAccentedSample));
    // Text is centred on the row by its line's height: what the marks reach beyond the line's
    // ascent (or the letters below its descent) is needed on both sides.
    const int above = std::max(0, -ink.top() - metrics.ascent());
    const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
    const int room = metrics.height() + 2 * std::max(above, below);
    known.insert(font, room);
    return room;
}

void InstallRowRoomStyle()
{
    static QPointer<QStyle> installed;
    if (!qApp || (installed && QApplication::style() == installed))
        return;
    // A proxy over a new instance of the style in use: the application deletes the style it
    // replaces.
    auto *style = new TRowRoomStyle(QApplication::style()->name());
    installed = style;
    QApplication::setStyle(style);
}

} // namespace tarvix
