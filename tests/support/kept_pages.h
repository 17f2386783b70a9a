#pragma once
// What a prepared report's pages give back against the items the layout gave them: a page keeps
// its items packed, and each must read back as it was given.

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/report/qr_prepared.h"

namespace tarvix::test {

// Records every item given to a page while it lives.
class PageItemsGiven {
public:
    PageItemsGiven() : previous_(SetPageItemRecorder([this](const TQRPageItem &item) { items_.push_back(item); })) {}
    ~PageItemsGiven() { SetPageItemRecorder(std::move(previous_)); }
    PageItemsGiven(const PageItemsGiven &) = delete;
    PageItemsGiven &operator=(const PageItemsGiven &) = delete;
    const std::vector<TQRPageItem> &Items() const { return items_; }

private:
    std::vector<TQRPageItem> items_;
    TPageItemRecorder previous_;
};

inline QString Described(const TQRPageItem &item)
{
    return QStringLiteral("kind %1 box (%2 %3 %4 %5) line (%6 %7 %8 %9) \"%10\" font %11 colour %12 flags %13 pen %14 "
                          "%15 brush %16 picture %17x%18 %19%20")
        .arg(int(item.Kind))
        .arg(item.Rect.x()).arg(item.Rect.y()).arg(item.Rect.width()).arg(item.Rect.height())
        .arg(item.Line.x1()).arg(item.Line.y1()).arg(item.Line.x2()).arg(item.Line.y2())
        .arg(item.Text.left(60), item.Font.toString(), item.Color.name(QColor::HexArgb))
        .arg(item.Flags)
        .arg(item.PenColor.name(QColor::HexArgb))
        .arg(item.PenWidth)
        .arg(item.BrushColor.isValid() ? item.BrushColor.name(QColor::HexArgb) : QStringLiteral("none"))
        .arg(item.Image.width()).arg(item.Image.height())
        .arg(item.Stretch ? QStringLiteral("stretched ") : QString(), item.Center ? QStringLiteral("centred") : QString());
}

// One line per item a page gives back otherwise than it was given ("page n, item i: given ...
// kept ..."), and for a count that differs. The pages' count is written into its items after the
// layout: an item that gave its text and now gives that text followed by the count is as given.
inline QStringList KeptPagesFaults(const TQRPreparedReport &report, const std::vector<TQRPageItem> &given)
{
    QStringList faults;
    const QString count = QString::number(report.PageCount());
    size_t next = 0;
    for (int p = 0; p < report.PageCount(); ++p) {
        const TQRPageItems &items = report.Pages[size_t(p)].Items;
        for (size_t i = 0; i < items.size(); ++i, ++next) {
            if (next >= given.size()) {
                faults << QStringLiteral("page %1, item %2: kept but never given").arg(p + 1).arg(i);
                continue;
            }
            TQRPageItem expected = given[next];
            const TQRPageItem kept = items[i];
            if (kept.Text != expected.Text && kept.Text == expected.Text + count)
                expected.Text = kept.Text;
            if (!(kept == expected) || kept.Kind != items.KindAt(i))
                faults << QStringLiteral("page %1, item %2: given %3\n  kept %4").arg(p + 1).arg(i).arg(Described(expected),
                                                                                                     Described(kept));
        }
    }
    if (next != given.size())
        faults << QStringLiteral("%1 items given, %2 kept").arg(given.size()).arg(next);
    return faults;
}

} // namespace tarvix::test
