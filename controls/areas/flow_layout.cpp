/*
 * Lays out items in rows from left to right, starting a new row when the next item would not fit.
 * One routine, arrange, answers both questions Qt asks: heightForWidth runs it dry to learn the
 * height, and setGeometry runs it again to move the items, so the two agree on the line breaks for
 * a given width. Items that report themselves empty, such as hidden widgets, take no room. The
 * stretch is not an item but an index into the item list, which takeAt must keep in step.
 */
#include "controls/areas/flow_layout.h"

#include <QWidget>

namespace tarvix {

TFlowLayout::TFlowLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// Records a position, so a second call moves the stretch instead of adding another.
void TFlowLayout::addStretch() { stretchAt_ = int(items_.size()); }

void TFlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

int TFlowLayout::count() const { return int(items_.size()); }

QLayoutItem *TFlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

QLayoutItem *TFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    // Removing an item before the stretch shifts the later ones down: with the stretch at 2,
    // taking item 0 leaves it at 1.
    if (stretchAt_ > index)
        --stretchAt_;
    return items_.takeAt(index);
}

Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

int TFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const
{
    // As narrow as the widest single item: the others wrap.
    QSize least;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            least = least.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return least.grownBy(m);
}

QSize TFlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown++ ? spacing() : 0);
        height = qMax(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width, height).grownBy(m);
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Line {
        QList<QLayoutItem *> items;
        int width = 0;
        int height = 0;
        int firstAfterStretch = -1;
    };
    QList<Line> lines(1);
    for (int i = 0; i < items_.size(); ++i) {
        QLayoutItem *item = items_[i];
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        Line *line = &lines.last();
        const int needed = line->width + (line->items.isEmpty() ? 0 : spacing()) + hint.width();
        // The first item of a line is accepted at any width, so an oversized one cannot leave an
        // empty line before it; it is narrowed to the area when placed.
        if (!line->items.isEmpty() && needed > area.width()) {
            lines.append(Line());
            line = &lines.last();
        }
        if (i >= stretchAt_ && stretchAt_ >= 0 && line->firstAfterStretch < 0)
            line->firstAfterStretch = int(line->items.size());
        line->width += (line->items.isEmpty() ? 0 : spacing()) + hint.width();
        line->height = qMax(line->height, hint.height());
        line->items.append(item);
    }
    int y = area.top();
    bool any = false;
    for (const Line &line : lines) {
        if (line.items.isEmpty())
            continue;
        // Items after the stretch go to the line's right end.
        const int pushed = line.firstAfterStretch > 0 ? qMax(0, area.width() - line.width) : 0;
        int x = area.left();
        for (int k = 0; k < line.items.size(); ++k) {
            QLayoutItem *item = line.items[k];
            // In an area 300 wide, items of 80, 80 and 60 with spacing 6 make a line of 232; a
            // stretch before the third adds 68, so it starts at 240 and ends at 300.
            if (k == line.firstAfterStretch)
                x += pushed;
            const QSize hint = item->sizeHint();
            const int width = qMin(hint.width(), area.width());
            if (apply)
                item->setGeometry(QRect(x, y + (line.height - hint.height()) / 2, width, hint.height()));
            x += width + spacing();
        }
        y += line.height + spacing();
        any = true;
    }
    // y stands one spacing past the last line, which is taken back here; with no visible item just
    // the margins count.
    const int used = any ? y - spacing() - area.top() : 0;
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace tarvix
