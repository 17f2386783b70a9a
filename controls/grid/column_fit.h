#pragma once
// The columns of the windows' lists and tables take the width their title and the texts they
// show need, up to the screen: a section narrower than that widens (never narrows), when the
// list first polishes or shows (`InstallWidgetCover`, controls/common/widget_cover.h), whenever its
// rows change (the rows added or changed measured in the next rounds of events, some 15 ms of
// the window thread a round) and whenever it is given another model. A text a column still cannot show whole
// (wider than the screen allows) is offered whole as the cell's tooltip. The data grids fit
// their columns to their texts themselves (`TCmDBGrid`), with the same limit.

#include <functional>

class QAbstractItemView;
class QFont;
class QPaintDevice;
class QString;
class QWidget;

namespace tarvix {

// The widest a single column may grow to: the screen's free width less a window frame.
int WidestColumn(const QWidget *view);
// The width a cell needs for `text` in `font`, with the cell's margins: its widest line as the
// painter lays it out on `device` (the list's viewport: a display's hinted font draws wider than
// the font's own measure), a fraction of a pixel counted whole (a text measured by whole pixels
// shows its last letter as "…" where a letter's advance falls between pixels).
int CellTextWidth(const QFont &font, const QString &text, const QPaintDevice *device = nullptr);

// Widens each column of the list (not a stretched one) to its title and its texts now.
void FitColumnsToTexts(QAbstractItemView *view);
// Fits now, again after its rows change or it is given another model, and gives a cut cell its
// whole text as tooltip. Called again, it fits only when the model changed meanwhile.
void KeepColumnsFitted(QAbstractItemView *view);
// Every list and table of the window but the data grids.
void KeepListColumnsFitted(QWidget *window);

// Run on the window of a list whose columns widened after it was shown (the forms let a
// window that keeps its first size grow to show them).
std::function<void(QWidget *window)> &ColumnsWidenedHook();

} // namespace tarvix
