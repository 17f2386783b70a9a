#include "controls/grid/cm_dbgrid.h"

#include "controls/common/row_room.h"
#include "controls/grid/column_fit.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include "controls/common/control_errors.h"
#include "controls/grid/cm_dbgrid_p.h"
#include "controls/grid/grid_dialogs.h"
#include "controls/grid/grid_layout.h"
#include "framework/app/guarded_slots.h"
#include "platform/export/xls_writer.h"
#include "controls/labels/cm_speed_button.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "platform/core/exception_message.h"
#include "platform/data/dataset.h"
#include "platform/data/memorydata.h"

namespace tarvix {

TGridReopenOrdered &GridReopenOrderedHook()
{
    static TGridReopenOrdered hook;
    return hook;
}

QString &GridConfigFolder()
{
    static QString folder;
    return folder;
}

TCmDBGrid::TCmDBGrid(QWidget *parent)
    : QTableView(parent),
      commonProperties_(new TCommonProperties(this)),
      link_(std::make_unique<TGridDataLink>(this)),
      columns_(this),
      model_(new TDataSetTableModel(this)),
      delegate_(new TCmGridDelegate(this)),
      title_(new TCmGridTitle(this)),
      editButton_(new TCmSpeedButton(viewport())),
      internalMenu_(new QMenu(this))
{
    setHorizontalHeader(title_);
    setModel(model_);
    setItemDelegate(delegate_);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    SetOptions(dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgAlwaysShowSelection);

    editButton_->setFixedWidth(20);
    editButton_->move(0, -50);
    editButton_->hide();
    editButton_->SetShortCut(0);
    ConnectGuarded(editButton_, &QToolButton::clicked, this, [this] { EditButtonClick(); });

    internalMenu_->setObjectName(QStringLiteral("InternalPopUp"));
    ConnectGuarded(internalMenu_, &QMenu::aboutToShow, this, &TCmDBGrid::RebuildInternalMenu);
    popupMenu_ = internalMenu_;

    ConnectGuarded(title_, &QHeaderView::sectionClicked, this, [this](int i) { titleClickedAt(i); });
    ConnectGuarded(title_, &QHeaderView::sectionResized, this,
            [this](int i, int o, int n) { sectionResizedAt(i, o, n); });
    ConnectGuarded(title_, &QHeaderView::sectionMoved, this,
            [this](int i, int o, int n) { sectionMovedAt(i, o, n); });
    title_->setSectionsMovable(canMoveColumns_);
    constructing_ = false;
    measureRowHeight();
}

TCmDBGrid::~TCmDBGrid()
{
    if (saveColumnSettings_ && loaded_)
        StoreColumnLayout();
    link_->SetDataSource(nullptr);
}

// ---- binding -------------------------------------------------------------------------------

TDataSource *TCmDBGrid::DataSource() const { return link_->DataSource(); }

TDataSet *TCmDBGrid::DataSet() const { return link_->DataSet(); }

void TCmDBGrid::SetDataSource(TDataSource *source)
{
    link_->SetDataSource(source);
    LayoutChanged();
}

void TCmDBGrid::SetOptions(TDBGridOptions options)
{
    options_ = options;
    title_->setVisible(options.testFlag(dgTitles));
    verticalHeader()->setVisible(options.testFlag(dgIndicator));
    const bool lines = options.testFlag(dgColLines) || options.testFlag(dgRowLines);
    if (lines != showGrid()) {
        setShowGrid(lines);
        if (!inLayout_)
            resizeSectionsToShown();
    }
    title_->setSectionResizeMode(options.testFlag(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setSelectionBehavior(options.testFlag(dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(options.testFlag(dgMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
    updateEditTriggers();
}

void TCmDBGrid::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    updateEditTriggers();
}

QColor TCmDBGrid::Color() const { return palette().color(QPalette::Base); }

void TCmDBGrid::SetColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void TCmDBGrid::updateEditTriggers()
{
    const bool editable = options_.testFlag(dgEditing) && !options_.testFlag(dgRowSelect) && !readOnly_;
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

bool TCmDBGrid::canEditColumn(int column) const
{
    if (!options_.testFlag(dgEditing) || options_.testFlag(dgRowSelect) || readOnly_)
        return false;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || !ds->CanModify() || column < 0 || column >= columns_.Count())
        return false;
    TCmColumn *c = columns_[column];
    // A calculated value (kept in memory or not) is the program's, not the user's.
    const TField *field = c->Field();
    return !c->ReadOnly() && field && field->CanModify() && !field->Calculated() && !field->Lookup()
           && !link_->ReadOnly();
}

void TCmDBGrid::SetActiveOrderBy(bool value)
{
    activeOrderBy_ = value;
    title_->viewport()->update();
}

void TCmDBGrid::SetCanMoveColumns(bool value)
{
    canMoveColumns_ = value;
    title_->setSectionsMovable(value);
}

void TCmDBGrid::SetMultiLine(bool value)
{
    multiLine_ = value;
    if (value)
        measureRowHeight();
    LayoutChanged();
}

void TCmDBGrid::SetMyRowHeight(int value)
{
    myRowHeight_ = value;
    measureRowHeight();
}

// ---- layout --------------------------------------------------------------------------------

void TCmDBGrid::buildDefaultColumns()
{
    TDataSet *ds = DataSet();
    columns_.columns_.clear();
    if (!ds || !ds->Active())
        return;
    const QFontMetrics fm(font());
    for (TField *field : ds->Fields()) {
        if (!field->Visible())
            continue;
        TCmColumn *c = columns_.addInternal();
        c->fieldName_ = field->FieldName();
        const int byData = field->DisplayWidth() * fm.horizontalAdvance(QLatin1Char('0')) + 4;
        const int byTitle = fm.horizontalAdvance(field->DisplayLabel()) + 4;
        c->width_ = std::min(std::max(byData, byTitle), 400);
    }
}

void TCmDBGrid::measureRowHeight()
{
    if (constructing_)
        return;
    // A line of the font with room around it, and whole accents over capitals.
    const auto rowFor = [](const QFont &font) {
        return std::max(QFontMetrics(font).boundingRect(QStringLiteral("Wg")).height() + 4, RowRoomFor(font));
    };
    int needed = rowFor(font());
    for (int i = 0; i < columns_.Count(); ++i)
        needed = std::max(needed, rowFor(columns_[i]->EffectiveFont()));
    if (myRowHeight_ < needed)
        myRowHeight_ = needed;
    editButton_->setFixedHeight(myRowHeight_);
    verticalHeader()->setDefaultSectionSize(multiLine_ ? 2 * myRowHeight_ : myRowHeight_);
    verticalHeader()->setMinimumSectionSize(std::min(myRowHeight_, verticalHeader()->minimumSectionSize()));
}

void TCmDBGrid::applyColumnsToView()
{
    measureTexts();
    for (int i = 0; i < columns_.Count(); ++i) {
        TCmColumn *c = columns_[i];
        setColumnHidden(i, !c->Visible());
        if (c->Visible())
            title_->resizeSection(i, shownWidth(i));
    }
    fitTitleHeight();
}

int TCmDBGrid::shownWidth(int column) const
{
    const auto own = [this](int i) { return std::max(columns_[i]->Width(), title_->TitleMinimumWidth(i)); };
    // A cell is painted in its section less the grid line drawn at its right edge.
    const int gridLine = showGrid() ? 1 : 0;
    const auto texts = [this, gridLine](int i) {
        return i < int(textWidths_.size()) && textWidths_[size_t(i)] > 0 ? textWidths_[size_t(i)] + gridLine : 0;
    };
    const auto overwide = [this](int i) { return i < int(overwide_.size()) && overwide_[size_t(i)]; };
    const int wanted = std::max(own(column), texts(column));
    const int room = viewport()->width();
    if (room <= 0)
        return wanted;
    if (!shareWidth_) {
        if (!overwide(column))
            return wanted;
        // A column of texts wider than any column may be (a screen's name of 255 characters)
        // takes the room the other columns leave, its texts shown as far as it goes.
        int others = 0, overwides = 0;
        for (int i = 0; i < columns_.Count(); ++i) {
            if (!columns_[i]->Visible())
                continue;
            if (overwide(i))
                ++overwides;
            else
                others += std::max(own(i), texts(i));
        }
        // Room is kept for a scroll bar still to come: the columns never ask the window to widen.
        const bool barShown = verticalScrollBar()->isVisible() || verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        const int bar = barShown ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const int left = (room - bar - others) / std::max(1, overwides);
        return std::max(wanted, std::min(left, WidestColumn(this)));
    }
    // Each shown column's need (none can be met for a column of overwide texts) and the least it
    // keeps, its title's longest word.
    struct Need {
        int column;
        long long need, least;
    };
    constexpr long long kNever = std::numeric_limits<int>::max();
    std::vector<Need> needs;
    long long used = 0, total = 0;
    for (int i = 0; i < columns_.Count(); ++i) {
        if (!columns_[i]->Visible())
            continue;
        const long long least = std::min<long long>(own(i), title_->TitleMinimumWidth(i));
        needs.push_back({i, overwide(i) ? kNever : std::max(own(i), texts(i)), least});
        used += least;
        total += needs.back().need;
    }
    if (total <= room)
        return wanted;
    // Whole from the smallest need up while the others keep their least.
    std::stable_sort(needs.begin(), needs.end(), [](const Need &a, const Need &b) { return a.need < b.need; });
    size_t whole = 0;
    for (; whole < needs.size() && used + needs[whole].need - needs[whole].least <= room; ++whole)
        used += needs[whole].need - needs[whole].least;
    for (size_t k = 0; k < whole; ++k)
        if (needs[k].column == column)
            return wanted;
    // The others share what is left: the smallest wishes beyond their least granted whole, the
    // rest sharing evenly.
    long long spare = room - used;
    for (size_t k = whole; k < needs.size(); ++k) {
        const long long share = std::max(0LL, spare) / static_cast<long long>(needs.size() - k);
        const long long wish = needs[k].need - needs[k].least;
        if (wish > share) {
            for (size_t j = k; j < needs.size(); ++j)
                if (needs[j].column == column)
                    return int(needs[j].least + share);
        }
        if (needs[k].column == column)
            return int(needs[k].need);
        spare -= wish;
    }
    return wanted;
}

void TCmDBGrid::resizeSectionsToShown()
{
    ++syncing_;
    for (int i = 0; i < columns_.Count(); ++i)
        if (columns_[i]->Visible() && title_->sectionSize(i) != shownWidth(i))
            title_->resizeSection(i, shownWidth(i));
    --syncing_;
}

void TCmDBGrid::SetColumnsShareWidth(bool value)
{
    if (shareWidth_ == value)
        return;
    shareWidth_ = value;
    resizeSectionsToShown();
    viewport()->update();
}

void TCmDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if ((shareWidth_ || std::find(overwide_.begin(), overwide_.end(), true) != overwide_.end()) && !inLayout_)
        resizeSectionsToShown();
}

void TCmDBGrid::measureTexts()
{
    textWidths_.assign(size_t(columns_.Count()), 0);
    overwide_.assign(size_t(columns_.Count()), false);
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // The rows read so far (a first batch of a large table): enough to size by what is shown.
    const int rows = std::min(model_->rowCount(), 500);
    const int widest = WidestColumn(this);
    for (int i = 0; i < columns_.Count(); ++i) {
        TCmColumn *column = columns_[i];
        if (!column->Visible() || !column->Field())
            continue;
        const QFont font = column->EffectiveFont();
        // A text wider than any column may be (a description of 255 characters) shows cut
        // whatever the width: it leaves the column as it is, so the columns after it stay in view.
        bool overwide = false;
        const auto fits = [widest, &overwide](int width) {
            overwide = overwide || width > widest;
            return width <= widest ? width : 0;
        };
        int need = 0;
        for (int row = 0; row < rows; ++row) {
            need = std::max(need, fits(CellTextWidth(font, model_->CellText(row, i), viewport())));
            if (multiLine_ && column->SecondLineField())
                need = std::max(need,
                                fits(CellTextWidth(font, ds->DisplayTextAt(row, column->SecondLineField()->Index()), viewport()) + 2));
        }
        textWidths_[size_t(i)] = need;
        overwide_[size_t(i)] = overwide;
    }
}

void TCmDBGrid::fitTitleHeight()
{
    const int height = title_->TitlesHeight();
    if (title_->minimumHeight() == height)
        return;
    title_->setMinimumHeight(height);
    updateGeometries();
}

void TCmDBGrid::LayoutChanged()
{
    if (inLayout_)
        return;
    inLayout_ = true;
    auto done = qScopeGuard([this] { inLayout_ = false; });
    if (columns_.State() == csDefault)
        buildDefaultColumns();
    TDataSet *ds = DataSet();
    for (int i = 0; i < columns_.Count(); ++i) {
        TCmColumn *c = columns_[i];
        const bool active = ds && ds->Active();
        c->field_ = active && !c->FieldName().isEmpty() ? ds->FindField(c->FieldName()) : nullptr;
        c->secondLineField_ = active && !c->SecondLine().isEmpty() ? ds->FindField(c->SecondLine()) : nullptr;
    }
    measureRowHeight();
    ++syncing_;
    model_->Reset();
    applyColumnsToView();
    --syncing_;
    syncToDataSet();
}

void TCmDBGrid::ColumnChanged(TCmColumn *column)
{
    const int i = columns_.IndexOf(column);
    if (i < 0 || inLayout_)
        return;
    if (column->Visible() && title_->sectionSize(i) != shownWidth(i)) {
        ++syncing_;
        title_->resizeSection(i, shownWidth(i));
        --syncing_;
    }
    fitTitleHeight();
    title_->viewport()->update();
    viewport()->update();
}

void TCmDBGrid::sectionResizedAt(int logicalIndex, int, int newSize)
{
    if (syncing_ || inLayout_ || logicalIndex >= columns_.Count() || newSize <= 0)
        return;
    // Narrowed by the mouse: never past the title's longest word.
    const int least = title_->TitleMinimumWidth(logicalIndex);
    if (newSize < least) {
        ++syncing_;
        title_->resizeSection(logicalIndex, least);
        --syncing_;
        newSize = least;
    }
    columns_[logicalIndex]->width_ = newSize;
    fitTitleHeight();
}

void TCmDBGrid::sectionMovedAt(int logicalIndex, int oldVisual, int newVisual)
{
    // The columns' order is the grid's order: put the header back and move the column itself.
    ++syncing_;
    title_->moveSection(newVisual, oldVisual);
    --syncing_;
    if (!canMoveColumns_)
        return;
    const int current = SelectedIndex();
    columns_.Move(oldVisual, newVisual);
    if (current == logicalIndex)
        SetSelectedIndex(newVisual);
}

// ---- following the data set ----------------------------------------------------------------

void TCmDBGrid::syncToDataSet()
{
    if (syncing_)
        return;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || model_->rowCount() == 0)
        return;
    const int row = ds->CurrentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    int col = currentIndex().isValid() ? currentIndex().column() : -1;
    if (col < 0 || col >= columns_.Count() || !columns_[col]->Visible()) {
        col = -1;
        for (int i = 0; i < columns_.Count(); ++i)
            if (columns_[i]->Visible()) {
                col = i;
                break;
            }
    }
    if (col < 0)
        return;
    ++syncing_;
    const QModelIndex target = model_->index(row, col);
    if (currentIndex() != target)
        selectionModel()->setCurrentIndex(target, options_.testFlag(dgMultiSelect)
                                                      ? QItemSelectionModel::NoUpdate
                                                      : QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    --syncing_;
    viewport()->update();
}

void TCmDBGrid::dataSetChanged()
{
    if (syncing_) {
        // Rebuilt once the move that caused it has finished.
        if (!resetPending_) {
            resetPending_ = true;
            InvokeGuarded(this, [this] {
                resetPending_ = false;
                ++syncing_;
                model_->Reset();
                applyColumnsToView();
                --syncing_;
                syncToDataSet();
            });
        }
        return;
    }
    ++syncing_;
    model_->Reset();
    applyColumnsToView();
    --syncing_;
    syncToDataSet();
}

void TCmDBGrid::recordChanged(TField *)
{
    TDataSet *ds = DataSet();
    if (ds && ds->Active())
        model_->RowChanged(ds->CurrentRow());
}

void TCmDBGrid::moveToRow(int row)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || row == ds->CurrentRow())
        return;
    const TBookmark target = row >= 0 && row < ds->VisibleRowCount() ? ds->RowBookmark(row) : 0;
    ++syncing_;
    auto done = qScopeGuard([this] { --syncing_; });
    try {
        // Leaving the row posts or cancels it first, which can change the rows below.
        ds->CheckBrowseMode();
        if (target && ds->BookmarkValid(target))
            ds->GotoBookmark(target);
        else
            ds->MoveBy(row - ds->CurrentRow());
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        reportError(e, "MoveToRow");
    }
}

void TCmDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.column() != previous.column())
        columnEntered(previous.column(), current.column());
    if (syncing_ || !current.isValid())
        return;
    TDataSet *ds = DataSet();
    if (ds && ds->Active() && current.row() != ds->CurrentRow()) {
        moveToRow(current.row());
        if (!resetPending_)
            InvokeGuarded(this, [this] { syncToDataSet(); });
    }
    viewport()->update();
}

void TCmDBGrid::columnEntered(int previous, int current)
{
    if (options_.testFlag(dgRowSelect))
        return;
    if (previous >= 0 && previous < columns_.Count())
        columns_[previous]->titleFontColor_ = columns_[previous]->createdTitleColor_;
    if (current >= 0 && current < columns_.Count())
        columns_[current]->titleFontColor_ = focusTitleColor_;
    title_->viewport()->update();
}

void TCmDBGrid::reportError(const std::exception &e, const char *origin)
{
    const QString message = ExceptionMessage(e);
    const QString text = QStringLiteral("Origem: TCmDBGrid.%1 Grade: %2 Erro: %3")
                             .arg(QLatin1String(origin), objectName(), message);
    if (ClsDBDataModule)
        ClsDBDataModule->LogError(text);
    else
        TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("cm_dbgrid"), QLatin1String(origin), kLogError, text);
    ShowControlError(message);
}

bool TCmDBGrid::writeCellText(const QModelIndex &index, const QString &text)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || index.column() >= columns_.Count())
        return false;
    TField *field = columns_[index.column()]->Field();
    if (!field)
        return false;
    try {
        if (index.row() != ds->CurrentRow())
            moveToRow(index.row());
        if (ds->State() == dsBrowse) {
            if (!DataSource() || !DataSource()->AutoEdit())
                return false;
            ds->Edit();
        }
        if (field->Text() != text)
            field->SetText(text);
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &e) {
        reportError(e, "SetEditText");
        return false;
    }
}

// ---- current cell --------------------------------------------------------------------------

int TCmDBGrid::SelectedIndex() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TCmDBGrid::SetSelectedIndex(int column)
{
    if (column < 0 || column >= columns_.Count())
        return;
    int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (TDataSet *ds = DataSet(); ds && ds->Active() && ds->CurrentRow() >= 0)
        row = ds->CurrentRow();
    if (row < model_->rowCount())
        setCurrentIndex(model_->index(row, column));
}

QLineEdit *TCmDBGrid::InplaceEditor() const
{
    return EditorMode() ? delegate_->Editor() : nullptr;
}

TCmColumn *TCmDBGrid::SelectedColumn() const
{
    const int i = SelectedIndex();
    return i >= 0 && i < columns_.Count() ? columns_[i] : nullptr;
}

TField *TCmDBGrid::SelectedField() const
{
    TCmColumn *c = SelectedColumn();
    return c ? c->Field() : nullptr;
}

QList<TBookmark> TCmDBGrid::SelectedRows() const
{
    QList<TBookmark> result;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return result;
    for (const QModelIndex &i : selectionModel()->selectedRows(std::max(0, SelectedIndex())))
        result << ds->RowBookmark(i.row());
    return result;
}

QVariant TCmDBGrid::RowValue(int row, const QString &fieldName) const
{
    TDataSet *ds = DataSet();
    TField *field = ds ? ds->FindField(fieldName) : nullptr;
    if (!field || row < 0 || row >= ds->VisibleRowCount())
        return {};
    return row == ds->CurrentRow() ? field->Value() : ds->RowValue(row, field->Index());
}

QString TCmDBGrid::RowDisplayText(int row, const QString &fieldName) const
{
    TDataSet *ds = DataSet();
    TField *field = ds ? ds->FindField(fieldName) : nullptr;
    if (!field || row < 0 || row >= ds->VisibleRowCount())
        return {};
    return row == ds->CurrentRow() ? field->DisplayText() : ds->DisplayTextAt(row, field->Index());
}

QColor TCmDBGrid::CellColor(int row, int column) const
{
    if (OnRowColor) {
        const QColor own = OnRowColor(row);
        if (own.isValid())
            return own;
    }
    const QColor own = column >= 0 && column < columns_.Count() && columns_[column]->Color().isValid()
        ? columns_[column]->Color()
        : Color();
    if (!rowAlternate_)
        return own;
    if (options_.testFlag(dgMultiSelect) && selectionModel()->isRowSelected(row, {}))
        return own;
    // The record number counts from 1: odd records take the alternate colour.
    return (row + 1) % 2 == 1 ? rowAlternateColor_ : Color();
}

// ---- title clicks and sorting --------------------------------------------------------------

void TCmDBGrid::titleClickedAt(int logicalIndex)
{
    if (logicalIndex >= 0 && logicalIndex < columns_.Count())
        TitleClick(logicalIndex);
}

bool TCmDBGrid::fieldSortable(const TField *field) const
{
    if (!field)
        return false;
    return qobject_cast<TOrvMemoryData *>(DataSet()) || !field->Origin().isEmpty();
}

void TCmDBGrid::TitleClick(int index)
{
    TCmColumn *column = columns_[index];
    TField *field = column->Field();
    if (column->CanSelectTitle() && field) {
        const QString name = column->FieldName().toUpper();
        if (selCols_.contains(name)) {
            selCols_.removeAll(name);
        } else {
            selCols_.clear();
            selCols_ << name;
        }
    }
    if (!activeOrderBy_ || !field) {
        title_->viewport()->update();
        return;
    }
    const QString previousField = sortField_;
    const bool previousAsc = orderByAsc_;
    orderByAsc_ = !orderByAsc_;
    if (field->FieldName().compare(sortField_, Qt::CaseInsensitive) != 0) {
        sortField_ = field->FieldName();
        orderByAsc_ = true;
    }
    if (!(field->Calculated() && field->Origin().isEmpty()))
        sortDataSet(column, previousField, previousAsc);
    fitTitleHeight();  // the sort mark may take a line of its own
    title_->viewport()->update();
    viewport()->update();
    if (OnTitleClick)
        OnTitleClick(column);
}

void TCmDBGrid::sortDataSet(TCmColumn *column, const QString &previousField, bool previousAsc)
{
    TDataSet *ds = DataSet();
    TField *field = column->Field();
    if (!ds || !field)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ds->DisableControls();
    auto *office = qobject_cast<TCmDataSet *>(ds);
    const QString previousOrder = office ? office->OrderByFields() : QString();
    std::exception_ptr failure;
    try {
        if (auto *memory = qobject_cast<TOrvMemoryData *>(ds)) {
            memory->SortOnFields(field->FieldName(), true, !orderByAsc_);
            memory->First();
            DoAfterOrderBy();
        } else {
            const QString origin = field->Origin();
            const QString order = origin.isEmpty()
                ? QString()
                : origin + (orderByAsc_ ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
            if (office) {
                office->Close();
                office->SetOrderByFields(order);
                office->Open();
                DoAfterOrderBy();
            } else if (GridReopenOrderedHook() && GridReopenOrderedHook()(ds, order)) {
                DoAfterOrderBy();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The rows come back in the order they had, and the title shows that order again.
        sortField_ = previousField;
        orderByAsc_ = previousAsc;
        if (office) {
            try {
                office->SetOrderByFields(previousOrder);
                if (!office->Active())
                    office->Open();
            } catch (...) {
                // The first error is the one the user sees.
            }
        }
    }
    ds->EnableControls();
    QApplication::restoreOverrideCursor();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            reportError(e, "OrderBy");
        }
    }
}

void TCmDBGrid::DoAfterOrderBy()
{
    if (OnAfterOrderBy)
        OnAfterOrderBy(this);
}

// ---- keys ----------------------------------------------------------------------------------

void TCmDBGrid::AdvanceCell(bool reopenEditor)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    int col = SelectedIndex();
    int next = -1;
    for (int i = col + 1; i < columns_.Count(); ++i)
        if (columns_[i]->Visible()) {
            next = i;
            break;
        }
    if (next >= 0) {
        SetSelectedIndex(next);
    } else {
        int first = -1;
        for (int i = 0; i < columns_.Count(); ++i)
            if (columns_[i]->Visible()) {
                first = i;
                break;
            }
        if (first < 0)
            return;
        try {
            ++syncing_;
            auto done = qScopeGuard([this] { --syncing_; });
            ds->CheckBrowseMode();
            ds->Next();
            if (ds->Eof() && options_.testFlag(dgEditing) && !readOnly_ && ds->CanModify())
                ds->Append();
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            reportError(e, "AdvanceCell");
        }
        ++syncing_;
        model_->Reset();
        applyColumnsToView();
        --syncing_;
        const int row = ds->CurrentRow();
        if (row >= 0 && row < model_->rowCount()) {
            ++syncing_;
            setCurrentIndex(model_->index(row, first));
            --syncing_;
        }
    }
    if (reopenEditor && currentIndex().isValid() && canEditColumn(currentIndex().column()))
        edit(currentIndex());
}

void TCmDBGrid::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

void TCmDBGrid::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        if (TCmColumn *c = SelectedColumn(); c && c->HasEditButton())
            EditButtonClick();
        return;
    }
    if (enter || (event->key() == Qt::Key_Tab && options_.testFlag(dgTabs))) {
        AdvanceCell(false);
        return;
    }
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        TDataSet *ds = DataSet();
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            try {
                ds->Cancel();
            } catch (const std::exception &e) {
                reportError(e, "KeyDown");
            }
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TCmDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (OnCellClick && indexAt(event->position().toPoint()).isValid())
        OnCellClick(this);
}

void TCmDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}

void TCmDBGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TCmDBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void TCmDBGrid::showEditButton(const QRect &editorRect, bool show)
{
    if (!show) {
        editButton_->hide();
        editButton_->move(0, -50);
        return;
    }
    switch (editButtonProps_.ButtonKind()) {
    case bkRed: editButton_->SetCmIcon(bcRed); break;
    case bkYellow: editButton_->SetCmIcon(bcYellow); break;
    case bkBlue: editButton_->SetCmIcon(bcBlue); break;
    case bkBlack: editButton_->SetCmIcon(bcBlack); break;
    case bkGreen: editButton_->SetCmIcon(bcGreen); break;
    case bkCustom:
        if (!editButtonProps_.Glyph().isNull())
            editButton_->SetGlyph(editButtonProps_.Glyph());
        break;
    }
    editButton_->SetFlat(editButtonProps_.Flat());
    editButton_->setFixedHeight(editorRect.height());
    editButton_->move(editorRect.right() + 1, editorRect.top());
    editButton_->show();
    editButton_->raise();
}

// ---- pop-up menu ---------------------------------------------------------------------------

void TCmDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (popupMenu_)
        popupMenu_->popup(event->globalPos());
}

void TCmDBGrid::SetPopupMenu(QMenu *menu)
{
    popupMenu_ = menu ? menu : internalMenu_;
    exportItemAppended_ = false;
    if (loaded_ && popupMenu_ != internalMenu_)
        appendExportItem(popupMenu_);
}

void TCmDBGrid::appendExportItem(QMenu *menu)
{
    if (!menu || exportItemAppended_)
        return;
    for (QAction *a : menu->actions())
        if (a->text().contains(QString::fromUtf8(kExportExcelCaption)))
            return;
    menu->addSeparator();
    ConnectTrigger(menu->addAction(QString::fromUtf8(kExportExcelCaption)), this, [this] { ExportWithDialog(); });
    exportItemAppended_ = true;
}

bool TCmDBGrid::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    if (!index.isValid() || index.column() >= columns_.Count())
        return QTableView::viewportEvent(event);
    const TCmColumn *column = columns_[index.column()];
    const QRect cell = visualRect(index);
    const int room = cell.intersected(viewport()->rect()).width();
    QStringList cut;
    // A column's second line (a process's type under its client) is read as well.
    for (const QString &field : {column->FieldName(), column->SecondLine()}) {
        if (field.isEmpty())
            continue;
        const QString text = RowDisplayText(index.row(), field);
        if (!text.trimmed().isEmpty() && CellTextWidth(column->EffectiveFont(), text, viewport()) > room)
            cut << text;
    }
    if (cut.isEmpty())
        return QTableView::viewportEvent(event);
    QToolTip::showText(help->globalPos(), cut.join(QLatin1Char('\n')), viewport(), cell);
    return true;
}

void TCmDBGrid::RebuildInternalMenu()
{
    internalMenu_->setObjectName(QStringLiteral("InternalPopUp") + objectName());
    internalMenu_->clear();
    ConnectTrigger(internalMenu_->addAction(QStringLiteral("Alterar Fonte")), this, [this] {
        TCmColumn *c = SelectedColumn();
        if (!c || !GridDialogs().ChooseFont)
            return;
        QFont f = c->EffectiveFont();
        if (GridDialogs().ChooseFont(this, f)) {
            c->SetFont(f);
            LayoutChanged();
        }
    });
    ConnectTrigger(internalMenu_->addAction(QStringLiteral("Alterar Cor")), this, [this] {
        TCmColumn *c = SelectedColumn();
        if (!c || !GridDialogs().ChooseColor)
            return;
        QColor color = c->Color().isValid() ? c->Color() : Color();
        if (GridDialogs().ChooseColor(this, color))
            c->SetColor(color);
    });
    if (canHideColumns_) {
        internalMenu_->addSeparator();
        for (int i = 0; i < columns_.Count(); ++i) {
            TCmColumn *c = columns_[i];
            if (!c->Field() || !c->Field()->Visible())
                continue;
            QAction *a = internalMenu_->addAction(c->TitleCaption());
            a->setCheckable(true);
            a->setChecked(c->Visible());
            ConnectGuarded(a, &QAction::triggered, this, [this, c](bool checked) {
                if (columns_.IndexOf(c) >= 0)
                    c->SetVisible(checked);
            });
        }
    }
    exportItemAppended_ = popupMenu_ != internalMenu_ && exportItemAppended_;
    internalMenu_->addSeparator();
    ConnectTrigger(internalMenu_->addAction(QString::fromUtf8(kExportExcelCaption)), this,
                   [this] { ExportWithDialog(); });
}

// ---- export --------------------------------------------------------------------------------

bool TCmDBGrid::ExportWithDialog()
{
    return RunExcelExport(this, [this](const QString &name) { return ExportToExcel(name); });
}

bool TCmDBGrid::ExportToExcel(const QString &fileName)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    const TBookmark current = ds->GetBookmark();
    ds->DisableControls();
    TXlsLabelWriter writer(fileName);
    bool ok = false;
    try {
        ok = writer.Begin();
        auto cellText = [](TField *field) {
            if (!field)
                return QString();
            return field->IsBlob() ? field->AsString() : field->DisplayText();
        };
        // Hidden columns keep their place (and stay empty); a multi-line grid gives each
        // visible column a second one for its second line, in the header and in the rows alike.
        int extra = 0;
        for (int i = 0; ok && i < columns_.Count(); ++i) {
            TCmColumn *c = columns_[i];
            if (!c->Visible())
                continue;
            ok = writer.WriteXlsLabel(0, extra + i, c->TitleCaption());
            if (multiLine_) {
                ++extra;
                if (ok && c->SecondLineField())
                    ok = writer.WriteXlsLabel(0, extra + i, c->SecondLineField()->DisplayLabel());
            }
        }
        ds->First();
        int row = 1;
        while (ok && !ds->Eof()) {
            extra = 0;
            for (int i = 0; ok && i < columns_.Count(); ++i) {
                TCmColumn *c = columns_[i];
                if (!c->Visible())
                    continue;
                ok = writer.WriteXlsLabel(row, extra + i, cellText(c->Field()));
                if (multiLine_) {
                    ++extra;
                    if (ok && c->SecondLineField())
                        ok = writer.WriteXlsLabel(row, extra + i, cellText(c->SecondLineField()));
                }
            }
            ds->Next();
            ++row;
        }
        ok = writer.End() && ok;
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        writer.Discard();
    try {
        if (current && ds->BookmarkValid(current))
            ds->GotoBookmark(current);
    } catch (const std::exception &) {
    }
    ds->EnableControls();
    return ok;
}

// ---- layout file ---------------------------------------------------------------------------

QString TCmDBGrid::LayoutFileName() const
{
    const QWidget *form = window();
    return GridLayoutFilePath(GridConfigFolder(), QApplication::applicationDisplayName(),
                              form ? form->objectName() : QString(), objectName());
}

bool TCmDBGrid::LoadColumnLayout()
{
    std::vector<std::unique_ptr<TCmColumn>> columns;
    if (!ReadGridLayout(LayoutFileName(), this, columns))
        return false;
    columns_.Assign(std::move(columns));
    return true;
}

bool TCmDBGrid::StoreColumnLayout()
{
    for (int i = 0; i < columns_.Count(); ++i)
        columns_[i]->titleFontColor_ = columns_[i]->createdTitleColor_;
    return WriteGridLayout(LayoutFileName(), columns_);
}

void TCmDBGrid::Loaded()
{
    loaded_ = true;
    if (popupMenu_ && popupMenu_ != internalMenu_)
        appendExportItem(popupMenu_);
    if (saveColumnSettings_)
        LoadColumnLayout();
    LayoutChanged();
}

void SetGridColumns(TCmDBGrid *grid, const QList<TGridColumnSpec> &columns)
{
    grid->Columns().Clear();
    for (const TGridColumnSpec &spec : columns) {
        TCmColumn *column = grid->Columns().Add();
        column->SetFieldName(spec.Field);
        column->SetTitleCaption(spec.Title);
        if (spec.Width > 0)
            column->SetWidth(spec.Width);
        if (!spec.SecondLine.isEmpty())
            column->SetSecondLine(spec.SecondLine);
    }
}

} // namespace tarvix
