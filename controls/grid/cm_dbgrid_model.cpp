// The grid's model, data link, delegate and title row.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "controls/common/control_errors.h"
#include "controls/grid/cm_dbgrid_p.h"
#include "controls/labels/cm_speed_button.h"
#include "platform/core/formats.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

// The edit menu a field opens is made as the field's child.
bool IsMenuOf(const QWidget *editor, const QWidget *window)
{
    // QApplication may report no popup or no active window; qobject_cast passes null through, so
    // the answer is then false.
    return qobject_cast<const QMenu *>(window) && window->parentWidget() == editor;
}

} // namespace

// ---- model ---------------------------------------------------------------------------------

int TDataSetTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a cell used as parent has no rows. rows_ is the count last announced
    // to the views and may lag behind the data set until SyncRowCount or Reset runs.
    return parent.isValid() ? 0 : rows_;
}

int TDataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

// Gives the text a cell shows, both to data() and to the delegate's paint. An inactive data set, a
// column without a field or an index out of range gives an empty text.
QString TDataSetTableModel::CellText(int row, int column) const
{
    TDataSet *ds = grid_->DataSet();
    if (!ds || !ds->Active() || column < 0 || column >= grid_->Columns().Count())
        return {};
    const TCmColumn *col = grid_->Columns()[column];
    TField *field = col->Field();
    // The row is checked against the data set's live count, not rows_, because the data set may
    // have shrunk since the views were last told.
    if (!field || row < 0 || row >= ds->VisibleRowCount())
        return {};
    // The current record may hold pending edits that only the fields see.
    const QString text = row == ds->CurrentRow() ? field->DisplayText() : ds->DisplayTextAt(row, field->Index());
    // With a pick list the text goes through PickListText; without one, LineOfText makes the text
    // that goes in the cell.
    return col->PickList().isEmpty() ? field->LineOfText(text) : col->PickListText(text);
}

QVariant TDataSetTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    // This is what setEditorData loads into the editor. On the current record it is the field's
    // Text() rather than its DisplayText(); other rows fall back to the text shown in the cell.
    case Qt::EditRole: {
        TDataSet *ds = grid_->DataSet();
        TField *field = index.column() < grid_->Columns().Count() ? grid_->Columns()[index.column()]->Field() : nullptr;
        if (ds && field && index.row() == ds->CurrentRow())
            return field->Text();
        return CellText(index.row(), index.column());
    }
    case Qt::TextAlignmentRole:
        if (index.column() < grid_->Columns().Count())
            return int(grid_->Columns()[index.column()]->Alignment() | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// The empty string for vertical sections replaces the row numbers the base class would give. A
// horizontal section past the grid's columns still reaches the base class.
QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < grid_->Columns().Count())
        return grid_->Columns()[section]->TitleCaption();
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editability is decided per column; the row plays no part here.
    if (grid_->canEditColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetTableModel::canFetchMore(const QModelIndex &parent) const
{
    TDataSet *ds = grid_->DataSet();
    return !parent.isValid() && ds && ds->Active() && !ds->AllRowsFetched();
}

void TDataSetTableModel::fetchMore(const QModelIndex &parent)
{
    TDataSet *ds = grid_->DataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return;
    // Asks for 256 rows beyond those already announced: with rows_ at 128 the request is for 384.
    // SyncRowCount then announces what really came, so a source that ends at 200 adds rows 128 to
    // 199.
    ds->EnsureRows(rows_ + 256);
    SyncRowCount();
}

// The first batch reaches past the cursor so that the current record has a row in the view: at row
// 300 it asks for 301 + 128 = 429 rows, and with no current row (-1) for 128.
void TDataSetTableModel::Reset()
{
    beginResetModel();
    TDataSet *ds = grid_->DataSet();
    // A first batch of the source's records, as many as a screen holds and more; the rest come
    // as the view scrolls to them.
    if (ds && ds->Active())
        ds->EnsureRows(std::max(ds->CurrentRow() + 1, 0) + 128);
    // Counted after EnsureRows so that the new batch is included. A closed data set leaves no
    // rows, but the columns stay.
    rows_ = ds && ds->Active() ? ds->VisibleRowCount() : 0;
    columns_ = grid_->Columns().Count();
    endResetModel();
}

// Growth is announced as rows added at the end, which lets the view keep its selection and scroll
// position. A smaller count does not tell which rows went, so everything is reset. An equal count
// signals nothing, even if the contents differ.
void TDataSetTableModel::SyncRowCount()
{
    TDataSet *ds = grid_->DataSet();
    const int now = ds && ds->Active() ? ds->VisibleRowCount() : 0;
    if (now > rows_) {
        // The last row is inclusive: going from 128 to 200 rows announces 128 to 199. rows_ must
        // change between the begin and end calls, since views ask for the count again when the
        // insertion ends.
        beginInsertRows({}, rows_, now - 1);
        rows_ = now;
        endInsertRows();
    } else if (now < rows_) {
        Reset();
    }
}

void TDataSetTableModel::RowChanged(int row)
{
    // Rows not yet announced are skipped, as the view does not know them. Without columns the
    // right-hand index would be column -1, which is invalid.
    if (row >= 0 && row < rows_ && columns_ > 0)
        emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

// ---- data link -----------------------------------------------------------------------------

void TGridDataLink::ActiveChanged()
{
    grid_->LayoutChanged();
}

void TGridDataLink::DataSetChanged()
{
    grid_->dataSetChanged();
}

void TGridDataLink::DataSetScrolled(int)
{
    // The cursor may have moved onto a record fetched since the last count, so the model must have
    // its row before syncToDataSet runs.
    grid_->model_->SyncRowCount();
    grid_->syncToDataSet();
}

void TGridDataLink::EditingChanged()
{
    // The row and column counts are untouched here, so a repaint is enough and an open editor is
    // left alone.
    grid_->viewport()->update();
}

void TGridDataLink::LayoutChanged()
{
    grid_->LayoutChanged();
}

void TGridDataLink::RecordChanged(TField *field)
{
    grid_->recordChanged(field);
}

void TGridDataLink::UpdateData()
{
    grid_->delegate_->CommitOpenEditor();
}

void TGridDataLink::FocusControl(TField *field)
{
    // The first visible column showing the field wins. When there is none, neither the selection
    // nor the focus changes.
    for (int i = 0; i < grid_->Columns().Count(); ++i) {
        if (grid_->Columns()[i]->Field() == field && grid_->Columns()[i]->Visible()) {
            grid_->SetSelectedIndex(i);
            grid_->setFocus();
            return;
        }
    }
}

// ---- delegate ------------------------------------------------------------------------------

void TCmGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const int col = index.column();
    // The column may be null when the index lies past the grid's columns; the cell is then painted
    // with the grid's font, aligned left, and the draw handler is not called.
    TCmColumn *column = col < grid_->Columns().Count() ? grid_->Columns()[col] : nullptr;
    TDataSet *ds = grid_->DataSet();
    const bool rowSelect = grid_->Options().testFlag(dgRowSelect);
    const bool currentRow = ds && ds->Active() && row == ds->CurrentRow();
    // A selected cell loses its highlight when the grid loses focus, unless row selection,
    // multiple selection or dgAlwaysShowSelection keeps it.
    bool selected = (option.state & QStyle::State_Selected) && (rowSelect || grid_->Options().testFlag(dgMultiSelect)
                                                                || grid_->hasFocus()
                                                                || grid_->Options().testFlag(dgAlwaysShowSelection));
    if (grid_->EditingSelectRow() && currentRow)
        selected = true;

    TGridDrawState state = 0;
    const QColor background = selected ? option.palette.color(QPalette::Highlight) : grid_->CellColor(row, col);
    painter->save();
    painter->fillRect(option.rect, background);
    QFont font = column ? column->EffectiveFont() : grid_->font();
    painter->setFont(font);
    QColor textColor = selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text);
    painter->setPen(textColor);
    // In a multi-line grid the first text takes one text row, not the whole cell: with MyRowHeight
    // 17 in a cell 34 high, it is centred in the upper 17 pixels and the second field starts 17
    // below the top.
    const int lineHeight = grid_->MultiLine() && grid_->MyRowHeight() > 0 ? grid_->MyRowHeight() : option.rect.height();
    const Qt::Alignment align = column ? column->Alignment() : Qt::AlignLeft;
    QRect firstLine(option.rect.left() + 2, option.rect.top(), option.rect.width() - 4, lineHeight);
    // A text its column cannot hold ends in "…" (whole in the cell's tooltip), never cut in a letter.
    painter->drawText(firstLine, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(grid_->model_->CellText(row, col), Qt::ElideRight,
                                                        firstLine.width()));
    if (grid_->MultiLine() && column && column->SecondLineField() && ds && ds->Active()) {
        TField *second = column->SecondLineField();
        // As in CellText, the current record is read through the field so that pending edits show.
        const QString text = row == ds->CurrentRow() ? second->DisplayText() : ds->DisplayTextAt(row, second->Index());
        QRect r(option.rect.left(), option.rect.top() + grid_->MyRowHeight(), option.rect.width(), lineHeight);
        // The margin goes on the side the text leans to: in a cell 100 wide, right-aligned text
        // ends at 95, while left-aligned text starts at 2.
        if (align & Qt::AlignRight)
            r.adjust(0, 0, -5, 0);
        else if (align & Qt::AlignHCenter)
            r.adjust(0, 0, -4, 0);
        else
            r.adjust(2, 0, 0, 0);
        painter->drawText(r, int(align | Qt::AlignTop) | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    }
    if (selected)
        state |= gdSelected;
    const bool focusedCell = grid_->hasFocus() && !rowSelect && index == grid_->currentIndex();
    if (focusedCell) {
        state |= gdFocused;
        QStyleOptionFocusRect focus;
        focus.rect = option.rect.adjusted(0, 0, -1, -1);
        focus.palette = option.palette;
        focus.state = QStyle::State_HasFocus;
        focus.backgroundColor = background;
        grid_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, grid_);
    }
    // Font, pen and other painter settings are put back before the handler runs, so it starts from
    // the painter as the view passed it. It draws over the finished cell, and its own save and
    // restore keep its changes out of the next cell.
    painter->restore();
    if (grid_->OnDrawColumnCell && column) {
        painter->save();
        grid_->OnDrawColumnCell(*painter, option.rect, row, column, state);
        painter->restore();
    }
}

QSize TCmGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The height comes from the vertical header rather than the text, so sizing a row to its
    // contents keeps the grid's common row height.
    const int h = grid_->verticalHeader()->defaultSectionSize();
    return QSize(s.width(), h);
}

// The column is not checked against the grid's columns, so the index must be that of an existing
// column.
QWidget *TCmGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    TCmColumn *column = grid_->Columns()[index.column()];
    editor->setFont(column->EffectiveFont());
    editor->setAlignment(column->Alignment());
    if (TField *field = column->Field()) {
        // The length limit applies to the two text types, and only with a positive size; other
        // fields keep QLineEdit's own limit.
        if (field->DataType() == ftString || field->DataType() == ftFixedChar)
            if (field->Size() > 0)
                editor->setMaxLength(field->Size());
    }
    editor->installEventFilter(const_cast<TCmGridDelegate *>(this));
    // The editor and its index are remembered because CommitOpenEditor and eventFilter are not
    // given the index being edited.
    editor_ = editor;
    editorIndex_ = index;
    committed_ = false;
    return editor;
}

void TCmGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // The view calls this again when the cell's data changes while the editor is open, for example
    // after RowChanged. Text the user has already typed must not be overwritten then.
    if (!line || line->isModified())
        return;
    line->setText(index.data(Qt::EditRole).toString());
    line->setModified(false);
}

void TCmGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // An editor opened and left without typing writes nothing, so merely passing through a cell
    // does not touch the record.
    if (!line || !line->isModified())
        return;
    // The modified mark is cleared only when the write succeeds. After a refusal it stays, so the
    // next commit tries again and setEditorData keeps the typed text.
    if (grid_->writeCellText(index, line->text()))
        line->setModified(false);
}

void TCmGridDelegate::CommitOpenEditor()
{
    // editor_ is a QPointer and becomes null when the widget is deleted, so a call with no open
    // editor does nothing. The editor stays open after the write.
    if (editor_ && editorIndex_.isValid())
        setModelData(editor_, grid_->model(), editorIndex_);
}

void TCmGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The editor leaves room for the button and for the second field's line: a cell of 120 by 40
    // with a button 20 wide and MyRowHeight 20 gives an editor of 100 by 20. A cell starting left
    // of the viewport keeps its full rectangle.
    QRect r = option.rect;
    TCmColumn *column = grid_->Columns()[index.column()];
    const bool button = column->HasEditButton();
    if (r.width() > 0 && r.left() >= 0) {
        if (button)
            r.setWidth(r.width() - grid_->EditButton()->width());
        if (column->SecondLineField() && grid_->MyRowHeight() > 0)
            r.setHeight(r.height() - grid_->MyRowHeight());
    }
    editor->setGeometry(r);
    grid_->showEditButton(r, button && r.width() > 0);
}

void TCmGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    grid_->showEditButton({}, false);
    // An earlier editor may be destroyed after a new one has opened, so the pointer is cleared
    // only if it still refers to this editor.
    if (editor == editor_)
        editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TCmGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    // The editor's own menu ("Colar", "Copiar", "Selecionar tudo") is a window of its own: where it
    // takes the activation, the toolkit's rule (keep the editor only while the focus is inside it)
    // closes the cell under the menu and leaves its items nothing to act on. Only that menu keeps
    // the cell open: a box, another window or a click elsewhere commits and closes it as before.
    if (editor && event->type() == QEvent::FocusOut
        && (IsMenuOf(editor, QApplication::activePopupWidget()) || IsMenuOf(editor, QApplication::activeWindow())))
        return false;
    // Other events go to the base class, including a loss of focus not caused by the editor's
    // menu, which commits and closes the cell.
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const int col = editorIndex_.column();
    TCmColumn *column = col >= 0 && col < grid_->Columns().Count() ? grid_->Columns()[col] : nullptr;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl+Enter works as the edit button. The text is written first so that the button's handler
    // finds it in the field. The key is consumed even when the column has no button.
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
        if (column && column->HasEditButton()) {
            CommitOpenEditor();
            grid_->EditButtonClick();
        }
        return true;
    }
    // The commit must come before the close, as it reads the editor. NoHint stops the view from
    // choosing the next cell, which AdvanceCell does. Shift+Tab arrives as Key_Backtab and so goes
    // to the base class.
    if (enter || key->key() == Qt::Key_Tab) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        grid_->AdvanceCell(true);
        return true;
    }
    // A typed point or comma in a number column is the decimal separator.
    if (column && column->Field() && (key->text() == QStringLiteral(".") || key->text() == QStringLiteral(","))) {
        // With a comma as DecimalSeparator, typing 12.5 gives 12,5. Fields of other types,
        // integers included, take the key as typed.
        const TFieldType t = column->Field()->DataType();
        if (t == ftFloat || t == ftCurrency || t == ftBCD) {
            editor->insert(QString(FormatSettings().DecimalSeparator));
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- title row -----------------------------------------------------------------------------

TCmGridTitle::TCmGridTitle(TCmDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // Lets mouseMoveEvent run, and set the cursor, without a button held down.
    setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TCmGridTitle::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid() || logicalIndex >= grid_->Columns().Count())
        return;
    TCmColumn *column = grid_->Columns()[logicalIndex];
    TField *field = column->Field();
    // The title is drawn sunken while its column is in SelCols. The lookup uses the upper-case
    // field name, so entries must be stored in upper case to be found.
    const bool pressed = column->CanSelectTitle() && field
        && grid_->SelCols().contains(column->FieldName().toUpper());

    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.state |= QStyle::State_Enabled;
    if (pressed)
        opt.state |= QStyle::State_Sunken;
    // The style paints just the section's background and frame; the wrapped title and the sort
    // mark are drawn by hand below.
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    // The local variable hides the method of the same name, hence the explicit this.
    const bool sortColumn = this->sortColumn(logicalIndex);
    painter->save();
    painter->setFont(column->EffectiveFont());
    painter->setPen(column->TitleFontColor().isValid() ? column->TitleFontColor() : palette().color(QPalette::ButtonText));
    int markLine = -1;
    // Wrapped by the same method and from the section's width as in TitlesHeight, so the lines
    // painted are the lines the row's height was computed for.
    const QStringList lines = titleLines(logicalIndex, rect.width(), &markLine);
    const QRect textRect = rect.adjusted(kGridTitleMargin, kGridTitleMargin, -kGridTitleMargin, 0);
    painter->drawText(textRect, int(column->TitleAlignment() | Qt::AlignTop), lines.join(QLatin1Char('\n')));
    if (sortColumn) {
        const int right = rect.right();
        // The mark sits beside the line titleLines chose: with markLine 1, a line spacing of 15
        // and a section starting at 0, top is 15 and a triangle spans 19 to 26.
        const int top = rect.top() + std::max(0, markLine) * painter->fontMetrics().lineSpacing();
        const bool sortable = grid_->fieldSortable(field);
        auto drawMark = [&](int dx, int dy, const QColor &c) {
            painter->setPen(c);
            painter->setBrush(Qt::NoBrush);
            // A flat line stands for a sort field that fieldSortable turns down. Otherwise the
            // triangle points up for ascending order and down for descending.
            if (!sortable) {
                painter->drawLine(right - 13 + dx, top + 8 + dy, right - 5 + dx, top + 8 + dy);
            } else if (grid_->OrderByAsc()) {
                const QPoint pts[] = {{right - 9 + dx, top + 4 + dy}, {right - 13 + dx, top + 11 + dy}, {right - 5 + dx, top + 11 + dy}};
                painter->drawPolygon(pts, 3);
            } else {
                const QPoint pts[] = {{right - 13 + dx, top + 4 + dy}, {right - 5 + dx, top + 4 + dy}, {right - 9 + dx, top + 11 + dy}};
                painter->drawPolygon(pts, 3);
            }
        };
        // Drawn twice, the second time in the base colour and shifted by 2 and 1 pixels, which
        // gives the mark a raised edge.
        drawMark(0, 0, palette().color(QPalette::Dark));
        drawMark(2, 1, palette().color(QPalette::Base));
    }
    painter->restore();
}

namespace {

// The title's words in lines no wider than `width` (a longer word has a line of its own).
QStringList WrapGridTitleWords(const QString &caption, const QFontMetrics &fm, int width)
{
    QStringList lines;
    for (const QString &paragraph : caption.split(QLatin1Char('\n'))) {
        QString line;
        // Runs of spaces collapse to one. For words 30, 20 and 40 wide, spaces of 5 and a width of
        // 60, the first two share a line (55) and the third, which would make 100, starts another.
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && fm.horizontalAdvance(longer) > width) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // Added even when empty, so a blank line in the caption is kept and an empty caption still
        // counts as one line.
        lines << line;
    }
    return lines;
}

} // namespace

bool TCmGridTitle::sortColumn(int logicalIndex) const
{
    const TField *field = grid_->Columns()[logicalIndex]->Field();
    return grid_->ActiveOrderBy() && field
        && field->FieldName().compare(grid_->CurrentSortField(), Qt::CaseInsensitive) == 0;
}

QStringList TCmGridTitle::titleLines(int logicalIndex, int width, int *markLine) const
{
    const TCmColumn *column = grid_->Columns()[logicalIndex];
    const QFontMetrics fm(column->EffectiveFont());
    const int room = width - 2 * kGridTitleMargin;
    const QStringList lines = WrapGridTitleWords(column->TitleCaption(), fm, room);
    if (markLine) {
        *markLine = -1;
        // The first line with room for the mark wins: at width 80 the room is 76, so a line of 70
        // is too long (84 with the mark) and one of 30 fits (44). The starting value, one past the
        // last line, stands when none fits.
        if (sortColumn(logicalIndex)) {
            *markLine = int(lines.size());
            for (int i = 0; i < lines.size(); ++i) {
                if (fm.horizontalAdvance(lines[i]) + kGridSortMarkWidth <= room) {
                    *markLine = i;
                    break;
                }
            }
        }
    }
    return lines;
}

int TCmGridTitle::TitleMinimumWidth(int logicalIndex) const
{
    const TCmColumn *column = grid_->Columns()[logicalIndex];
    const QString caption = column->TitleCaption();
    const QFont font = column->EffectiveFont();
    if (logicalIndex >= 0 && size_t(logicalIndex) < measuredTitles_.size()) {
        const MeasuredTitle &known = measuredTitles_[size_t(logicalIndex)];
        // Width 0 marks an entry that resize made but nobody has measured; a measured width is at
        // least the two margins, 4. A changed caption or font fails the comparison and is measured
        // again.
        if (known.width > 0 && known.caption == caption && known.font == font)
            return known.width;
    }
    const QFontMetrics fm(font);
    int widest = 0;
    qsizetype start = 0;
    // The loop runs one position past the end so that the last word is closed like the others. The
    // size test comes first, which keeps at() within the text.
    for (qsizetype i = 0; i <= caption.size(); ++i) {
        if (i < caption.size() && caption.at(i) != QLatin1Char(' ') && caption.at(i) != QLatin1Char('\n'))
            continue;
        // Adjacent separators leave i equal to start, and there is no word to measure.
        if (i > start)
            widest = std::max(widest, fm.horizontalAdvance(caption.mid(start, i - start)));
        start = i + 1;
    }
    const int width = widest + 2 * kGridTitleMargin;
    if (logicalIndex >= 0) {
        if (size_t(logicalIndex) >= measuredTitles_.size())
            measuredTitles_.resize(size_t(logicalIndex) + 1);
        measuredTitles_[size_t(logicalIndex)] = {caption, font, width};
    }
    return width;
}

int TCmGridTitle::TitlesHeight() const
{
    int height = 0;
    // The header's section count follows the model and may differ from the grid's columns until
    // the model is reset, so the smaller one bounds the loop.
    for (int i = 0; i < std::min(count(), int(grid_->Columns().Count())); ++i) {
        if (isSectionHidden(i))
            continue;
        int markLine = -1;
        const int lines = int(titleLines(i, sectionSize(i), &markLine).size());
        const QFontMetrics fm(grid_->Columns()[i]->EffectiveFont());
        // A mark with no room beside the text adds a line: two lines with markLine 2 show three,
        // and at a spacing of 15 that takes 4 + 45 = 49 pixels. Without a mark, -1 + 1 adds
        // nothing.
        const int shown = std::max(lines, markLine + 1);
        height = std::max(height, 2 * kGridTitleMargin + shown * fm.lineSpacing());
    }
    return height;
}

void TCmGridTitle::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
    // Chosen again on every move, so a change of ActiveOrderBy shows the next time the mouse moves
    // over the titles.
    viewport()->setCursor(grid_->ActiveOrderBy() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace tarvix
