/*
 * Puts a row of edit boxes above a browse grid, one per searched field, and finds records by what
 * is typed in them. SetColumns builds the boxes, and FollowColumnsOf ties the row to a grid, after
 * which AlignWithBrowse keeps each box over its column through scrolling, resizing and moving.
 * RunInputSearch collects the texts with TakeSearch and searches forward or backward, and
 * FindOutcomeMessage words the result. DrawHighlightedCell paints the list's cells with the
 * matching parts in bold, reading the pattern from the same boxes.
 */
#include "forms/search/input_row.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

#include "controls/grid/cm_dbgrid.h"
#include "forms/search/find_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/util/locate_next.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

// Used both for measuring and for painting a title; if the two differed, a title could wrap into
// more lines than its height was computed for.
constexpr int kInputTitleMargin = 3;

// The input row's titles: each as wide as the list column it stands over, wrapped within it as
// the list wraps its own, never asking for more room. A title asking for its own width (the
// style's margins are wider than the list's) would widen its cell and push every later cell off
// its column.
class TFindInputTitles : public QHeaderView {
public:
    explicit TFindInputTitles(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // Column c of this row stands for fields_[c], and AlignWithBrowse adds up widths in that
        // order, so the titles here must not be dragged about.
        setSectionsMovable(false);
        setSectionsClickable(false);
        setHighlightSections(false);
        // However narrow its column (a state's two letters).
        setMinimumSectionSize(0);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // The present width is returned unchanged and only the height answers to the text. The
        // wrapping width is kept at 1 or more: a 5 pixel column would otherwise give 5 - 6 = -1.
        // The large height just leaves the text free to wrap.
        const int width = sectionSize(logicalIndex);
        const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - 2 * kInputTitleMargin), 10000),
                                                      Qt::TextWordWrap, Title(logicalIndex));
        return {width, std::max(QHeaderView::sectionSizeFromContents(logicalIndex).height(),
                                text.height() + 2 * kInputTitleMargin)};
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        // The style draws only the background and edges, since the option carries no text. The
        // title is then drawn with this class's own margin, the one its height was measured with.
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(kInputTitleMargin, 0, -kInputTitleMargin, 0),
                          Qt::AlignCenter | Qt::TextWordWrap, Title(logicalIndex));
        painter->restore();
    }

private:
    QString Title(int logicalIndex) const
    {
        return model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    }
};

} // namespace

TFindInputGrid::TFindInputGrid(QWidget *parent) : QTableWidget(1, 0, parent)
{
    setHorizontalHeader(new TFindInputTitles(this));
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Typing happens in the line edits set as cell widgets, so the table's own item editing stays
    // off.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The titles' row grows with its columns and their wrapped titles: the cells stay below it.
    ConnectGuarded(horizontalHeader(), &QHeaderView::geometriesChanged, this, &TFindInputGrid::FitHeight);
    FitHeight();
}

// Fixes the height to titles, one row and the frame. A font 16 pixels high gives a row of 22, one
// of 12 gives the minimum of 19; with titles of 20 and a frame of 1 the first makes 20 + 22 + 2 =
// 44.
void TFindInputGrid::FitHeight()
{
    const int row = std::max(19, QFontMetrics(font()).height() + 6);
    verticalHeader()->setDefaultSectionSize(row);
    if (rowCount() > 0)
        setRowHeight(0, row);
    // The larger of wanted and actual height is taken, so the row is not covered while the header
    // has yet to shrink or grow.
    const int titles = std::max(horizontalHeader()->sizeHint().height(), horizontalHeader()->height());
    const int high = (horizontalHeader()->isHidden() ? 0 : titles) + row + 2 * frameWidth();
    // The header's geometriesChanged leads back here, so the height is set only when it differs;
    // that is what lets the exchange come to rest.
    if (high != height() || minimumHeight() != high)
        setFixedHeight(high);
}

void TFindInputGrid::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    // Both the font and the style's margins enter the height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitHeight();
}

void TFindInputGrid::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    FitHeight();
}

void TFindInputGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    AlignWithBrowse();
}

void TFindInputGrid::FollowColumnsOf(TCmDBGrid *browse)
{
    // A second call with the same grid would connect all the signals again, so it is ignored.
    if (!browse || browse_ == browse)
        return;
    browse_ = browse;
    // AlignWithBrowse sets the scroll bar in pixels, which holds only in this mode; by items, the
    // value would count columns.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const auto follow = [this] { AlignWithBrowse(); };
    ConnectGuarded(browse->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    ConnectGuarded(browse->horizontalScrollBar(), &QScrollBar::rangeChanged, this, follow);
    ConnectGuarded(browse->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    ConnectGuarded(browse->horizontalHeader(), &QHeaderView::sectionMoved, this, follow);
    ConnectGuarded(browse->horizontalHeader(), &QHeaderView::geometriesChanged, this, follow);
    // The row scrolled on its own (a cell taking the focus, the wheel over it): back over the list.
    ConnectGuarded(horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    AlignWithBrowse();
}

void TFindInputGrid::AlignWithBrowse()
{
    // Setting widths and the scroll value below emits signals that are connected to this very
    // method; aligning_ ends such a nested call at once.
    if (!browse_ || aligning_ || columnCount() == 0)
        return;
    const QScopedValueRollback<bool> guard(aligning_, true);
    const QHeaderView *titles = browse_->horizontalHeader();
    // Where each field's column starts, in this row's viewport: the two viewports may stand
    // apart in the window.
    const int shift = browse_->viewport()->mapTo(window(), QPoint()).x() - viewport()->mapTo(window(), QPoint()).x();
    QList<int> lefts(columnCount(), 0), widths(columnCount(), -1);  // -1: no column of the list
    for (int c = 0; c < columnCount() && c < fields_.size(); ++c) {
        TCmColumn *column = browse_->Columns().ColumnOfField(fields_[c]);
        const int section = column ? browse_->Columns().IndexOf(column) : -1;
        if (section < 0 || section >= titles->count() || titles->isSectionHidden(section))
            continue;
        // The section's place is relative to the list's viewport and is moved into this row's.
        // With the list's viewport at 14 in the window and this one at 2, shift is 12 and a
        // section at 100 starts at 112 here.
        lefts[c] = titles->sectionViewportPosition(section) + shift;
        widths[c] = titles->sectionSize(section);
    }
    // A cell reaches to the next one's column, over a list column no cell stands for.
    int last = -1;
    for (int c = 0; c < columnCount(); ++c) {
        if (widths[c] < 0)
            continue;
        // Cells at 0 (width 50) and 80 leave a gap of 30 where the list shows a column without a
        // cell, so the first grows to 80. When the list shows the fields in another order and the
        // next cell lies further left, the width is left alone.
        if (last >= 0 && lefts[c] > lefts[last])
            widths[last] = std::max(widths[last], lefts[c] - lefts[last]);
        last = c;
    }
    if (last < 0)
        return;
    // The row scrolls by the first cell's place; the last cell reaches past the view's edge as
    // far as that scroll needs.
    const int first = int(std::find_if(widths.cbegin(), widths.cend(), [](int w) { return w >= 0; }) - widths.cbegin());
    int before = 0;
    for (int c = 0; c < first; ++c)
        before += columnWidth(c);
    // Brings the first matched cell over its column. With no cells before it and the list scrolled
    // by 40, its place is -40 and scroll is 40. Cells without a list column that come before it
    // are scrolled out of view by their width.
    const int scroll = std::max(0, before - lefts[first]);
    int total = 0;
    for (int c = 0; c < columnCount(); ++c)
        total += widths[c] >= 0 ? widths[c] : columnWidth(c);
    // The scroll bar reaches only as far as the content exceeds the view. With a total of 500, a
    // scroll of 40 and a view of 480, 460 pixels would remain, so the last cell gains 20 and the
    // range ends at exactly 40.
    if (total - scroll < viewport()->width())
        widths[last] += viewport()->width() - (total - scroll);
    for (int c = 0; c < columnCount(); ++c)
        if (widths[c] >= 0 && columnWidth(c) != widths[c])
            setColumnWidth(c, widths[c]);
    // Brings the scroll bar's range up to date with the new widths; setValue would otherwise be
    // held to the old range.
    updateGeometries();
    horizontalScrollBar()->setValue(scroll);
}

// Gives the number of characters that a search for this field may need. 0 stands for no known
// length, and SetColumns sets no limit for a length of 0.
int SearchedTextLength(const TField *field)
{
    if (!field)
        return 0;
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
        return std::max(field->Size(), 0);
    case ftDate:
        return 10; // dd/mm/yyyy
    case ftTime:
        return 8;
    case ftDateTime:
        return 19;
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return 32; // a signed 64-bit value with its separators and decimals
    default:
        return 0;
    }
}

void TFindInputGrid::SetColumns(const QStringList &fields, const QStringList &titles, const QList<int> &widths,
                                const QList<int> &lengths)
{
    // Texts are kept by field name, in any case, across a rebuild: a CIDADE cell holding "x"
    // passes it to a new column named "cidade" wherever that stands. They must be read before
    // fields_ is replaced, as cells are found by the old positions.
    QHash<QString, QString> typed;
    for (int i = 0; i < fields_.size(); ++i)
        typed.insert(fields_[i].toUpper(), Cell(i) ? Cell(i)->text() : QString());
    fields_ = fields;
    // Going through zero columns removes the old cell widgets, so no former edit box survives in a
    // column that now means another field.
    setColumnCount(0);
    setColumnCount(int(fields.size()));
    setHorizontalHeaderLabels(titles);
    for (int i = 0; i < fields.size(); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setFrame(false);
        // The limit is set before the text, so a kept text longer than the new limit is cut to it.
        if (i < lengths.size() && lengths[i] > 0)
            edit->setMaxLength(lengths[i]);
        edit->setText(typed.value(fields[i].toUpper()));
        edit->setObjectName(QStringLiteral("grdInputCell%1").arg(i));
        ConnectGuarded(edit, &QLineEdit::textEdited, this, [this] { viewport()->update(); });
        edit->installEventFilter(this);
        setCellWidget(0, i, edit);
        if (i < widths.size())
            setColumnWidth(i, widths[i]);
    }
    FitHeight();
    AlignWithBrowse();
}

bool TFindInputGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Tells OnSelectCell which column took the focus, found by comparing the edit boxes since they
    // do not know their column. The event is passed on, not consumed.
    if (event->type() == QEvent::FocusIn && OnSelectCell)
        for (int c = 0; c < columnCount(); ++c)
            if (Cell(c) == watched)
                OnSelectCell(c);
    return QTableWidget::eventFilter(watched, event);
}

// Null when the column is out of range or holds no edit box; callers test for it.
QLineEdit *TFindInputGrid::Cell(int column) const
{
    return qobject_cast<QLineEdit *>(cellWidget(0, column));
}

QString TFindInputGrid::CellText(const QString &field) const
{
    const int i = int(fields_.indexOf(field));
    // The first field of that name in any case wins. An unknown field gives an empty text, just as
    // an empty cell does, and DrawHighlightedCell takes both as nothing to highlight.
    for (int c = 0; c < fields_.size(); ++c)
        if (fields_[c].compare(field, Qt::CaseInsensitive) == 0)
            return Cell(c) ? Cell(c)->text() : QString();
    return i >= 0 && Cell(i) ? Cell(i)->text() : QString();
}

void TFindInputGrid::SetCellText(int column, const QString &text)
{
    if (QLineEdit *e = Cell(column))
        e->setText(text);
}

void TFindInputGrid::ClearCells()
{
    for (int c = 0; c < columnCount(); ++c)
        SetCellText(c, QString());
}

// Appends to both lists, so they must come in empty; entry n of one belongs to entry n of the
// other. Cells " ana ", "" and "SP" give the first and third fields with "ana" and "SP". The
// trimmed text also goes back into the cell, so highlighting uses what was searched.
void TFindInputGrid::TakeSearch(QStringList &fields, QStringList &values)
{
    for (int c = 0; c < columnCount(); ++c) {
        QLineEdit *e = Cell(c);
        if (!e)
            continue;
        const QString text = e->text().trimmed();
        e->setText(text);
        if (!text.isEmpty() && c < fields_.size()) {
            fields << fields_[c];
            values << text;
        }
    }
}

bool TFindInputGrid::HasFocusInside() const
{
    // The window's focus child, also while the window is not the active one.
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

TFindOutcome RunInputSearch(TDataSet *dataSet, TFindInputGrid *input, bool forward)
{
    QStringList fields, values;
    input->TakeSearch(fields, values);
    if (fields.isEmpty())
        return TFindOutcome::NothingTyped;
    try {
        // A single field is searched with a plain value and several with a list, whose order
        // matches the names joined by semicolons.
        QVariant keys;
        if (values.size() == 1)
            keys = values.first();
        else
            keys = QVariantList(values.begin(), values.end());
        bool wrapped = false;
        const TLocateOptions options = loCaseInsensitive | loPartialKey;
        const QString names = fields.join(QLatin1Char(';'));
        const bool found = forward ? LocateNext(dataSet, names, keys, options, wrapped)
                                   : LocatePrior(dataSet, names, keys, options, wrapped);
        if (!found)
            return TFindOutcome::NotFound;
        // Both locate calls report through wrapped whether they passed the end, or the start, of
        // the records to find the match.
        return wrapped ? TFindOutcome::FoundWrapped : TFindOutcome::Found;
    } catch (const std::exception &) {
        // The error stops here and becomes an outcome. FindOutcomeMessage has no text for it, so a
        // caller that wants to tell the user must test for Failed itself.
        return TFindOutcome::Failed;
    }
}

QString FindOutcomeMessage(TFindOutcome outcome, bool forward)
{
    switch (outcome) {
    case TFindOutcome::NotFound:
        return QStringLiteral("Texto não encontrado");
    case TFindOutcome::FoundWrapped:
        return forward ? QStringLiteral("Atingido o fim dos registros, continuando do início")
                       : QStringLiteral("Atingido o início dos registros, continuando do final");
    // An empty text means there is nothing to show; it covers Found, NothingTyped and Failed.
    default:
        return {};
    }
}

void DrawHighlightedCell(QPainter &painter, const QRect &rect, TCmDBGrid *grid, int row, TCmColumn *column,
                         int drawState, const TFindInputGrid *input)
{
    // The early returns paint nothing, so a cell without a pattern keeps whatever drawing it
    // already had.
    if (!column || !input || !input->Fields().contains(column->FieldName(), Qt::CaseInsensitive))
        return;
    const QString pattern = input->CellText(column->FieldName()).toUpper();
    if (pattern.isEmpty())
        return;
    const QString text = grid->RowDisplayText(row, column->FieldName());
    // Both sides are upper-cased because MatchHighlightMask compares them as given; the text drawn
    // keeps its own case.
    const QList<bool> bold = MatchHighlightMask(text.toUpper(), pattern);
    painter.save();
    const bool selected = drawState & gdSelected;
    // Covers what was drawn in the cell before, so that the bold text does not lie over a plain
    // copy.
    painter.fillRect(rect, selected ? grid->palette().highlight() : QBrush(grid->CellColor(row, grid->Columns().IndexOf(column))));
    painter.setPen(selected ? grid->palette().highlightedText().color() : grid->palette().text().color());
    QFont normal = grid->font();
    QFont strong = normal;
    strong.setBold(true);
    // The runs, plain and bold, as far as the cell holds them; a text it cannot hold ends in "…".
    const auto runs = [&](const std::function<void(int i, int j, const QFont &font)> &each) {
        // Cuts the text where the flag changes. "Mariana" with the pattern "AN" gives "Mari"
        // plain, "an" bold and "a" plain.
        for (int i = 0; i < text.size();) {
            int j = i;
            while (j < text.size() && bold[j] == bold[i])
                ++j;
            each(i, j, bold[i] ? strong : normal);
            i = j;
        }
    };
    int whole = 0;
    // Measured run by run with each one's font, because bold letters are wider than plain ones.
    runs([&](int i, int j, const QFont &font) { whole += QFontMetrics(font).horizontalAdvance(text.mid(i, j - i)); });
    const QString ellipsis(QChar(0x2026));
    const int right = rect.right() - 2;
    // Room for the ellipsis is set aside only when the whole text does not fit; otherwise the text
    // may use the full width.
    const int limit = rect.left() + 2 + whole <= right ? right : right - QFontMetrics(normal).horizontalAdvance(ellipsis);
    int x = rect.left() + 2;
    bool cut = false;
    runs([&](int i, int j, const QFont &font) {
        if (cut)
            return;
        QString run = text.mid(i, j - i);
        const QFontMetrics metrics(font);
        if (x + metrics.horizontalAdvance(run) > limit) {
            // The longest start of the run that the cell holds before its "…".
            qsizetype low = 0, high = run.size() - 1;
            // A binary search that starts below the full length, already known to be too wide. The
            // middle is rounded up because low = 0, high = 1 would otherwise give 0 again and
            // never end. If not even one character fits, low stays 0 and only the ellipsis is
            // drawn.
            while (low < high) {
                const qsizetype mid = (low + high + 1) / 2;
                if (x + metrics.horizontalAdvance(run.left(mid)) <= limit)
                    low = mid;
                else
                    high = mid - 1;
            }
            run.truncate(low);
            cut = true;
        }
        painter.setFont(font);
        painter.drawText(QRect(x, rect.top() + 2, rect.right() - x, rect.height() - 2), Qt::AlignLeft | Qt::AlignTop, run);
        x += metrics.horizontalAdvance(run);
    });
    // x now stands right after the last piece drawn, so the ellipsis follows it directly, in the
    // plain font its width was measured with.
    if (cut) {
        painter.setFont(normal);
        painter.drawText(QRect(x, rect.top() + 2, rect.right() - x, rect.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                         ellipsis);
    }
    painter.restore();
}

} // namespace tarvix
