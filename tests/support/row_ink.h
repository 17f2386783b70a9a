#pragma once
// Whether a list row cuts what its text draws: the row's cell is painted by the list's own
// delegate into a taller rectangle with the same centre, so its text lands where it does on
// screen, and the ink found above or below the row's band is what the list cuts off (the marks
// of accented capitals, "PÃO DE AÇÚCAR", or descenders).

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace tarvix::test {

// Pixels of ink the cell at `index` draws outside its row.
inline int InkBeyondRow(const QAbstractItemView *view, const QModelIndex &index)
{
    const QRect cell = view->visualRect(index);
    if (cell.isEmpty())
        return -1;
    constexpr int kPad = 12;
    QImage image(cell.width(), cell.height() + 2 * kPad, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.state = QStyle::State_Enabled;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;  // as the lists lay their cells out
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    option.showDecorationSelected = true;
    option.palette.setColor(QPalette::Text, Qt::black);
    option.palette.setColor(QPalette::Base, Qt::white);
    option.rect = QRect(0, 0, cell.width(), cell.height() + 2 * kPad);
    {
        QPainter painter(&image);
        view->itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    int beyond = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (y >= kPad && y < kPad + cell.height())
            continue;
        for (int x = 0; x < image.width(); ++x)
            beyond += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return beyond;
}

} // namespace tarvix::test
