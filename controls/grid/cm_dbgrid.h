#pragma once
// The data grid of every browse list, find window and detail grid: a table over a data source
// that follows the data set's cursor both ways without moving it while painting, sorts by a
// click on a title, highlights the whole current row, alternates row colours, can show a second
// line per row, moves through the cells with Enter (appending at the end), offers its own
// pop-up menu (font, colour, columns, export) and keeps each window's column layout per user.

#include <QColor>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>

#include "controls/common/common_properties.h"
#include "controls/grid/cm_column.h"
#include "controls/labels/cm_loadable.h"
#include "platform/data/datasource.h"

namespace tarvix {

class TCmSpeedButton;
class TDataSetTableModel;
class TGridDataLink;
class TCmGridDelegate;
class TCmGridTitle;

enum TDBGridOption {
    dgEditing = 0x1,
    dgAlwaysShowEditor = 0x2,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

// State of a drawn cell, as the forms' own drawing sees it.
enum TGridDrawStateFlag { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
using TGridDrawState = int;

// Reopens a data set of another back end ordered by `orderBy` ("ORIGIN ASC"); false when it
// cannot. The office database's data sets and the in-memory tables are sorted without it.
using TGridReopenOrdered = std::function<bool(TDataSet *dataSet, const QString &orderBy)>;
TGridReopenOrdered &GridReopenOrderedHook();

// The folder of the grids' layout files; empty: "Config" under the user's configuration folder.
QString &GridConfigFolder();

class TCmDBGrid : public QTableView, public ICmControl, public ICmLoadable {
    Q_OBJECT
public:
    explicit TCmDBGrid(QWidget *parent = nullptr);
    ~TCmDBGrid() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    // ---- binding
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    TCmDBGridColumns &Columns() { return columns_; }
    const TCmDBGridColumns &Columns() const { return columns_; }
    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    QColor Color() const;
    void SetColor(const QColor &color);

    // ---- the grid's own properties
    bool ActiveOrderBy() const { return activeOrderBy_; }
    void SetActiveOrderBy(bool value);
    bool OrderByAsc() const { return orderByAsc_; }
    void SetOrderByAsc(bool value) { orderByAsc_ = value; }
    QString CurrentSortField() const { return sortField_; }
    TGridEditButton &EditButtonProps() { return editButtonProps_; }
    TCmSpeedButton *EditButton() const { return editButton_; }
    bool SaveColumnSettings() const { return saveColumnSettings_; }
    void SetSaveColumnSettings(bool value) { saveColumnSettings_ = value; }
    QColor FocusTitleColor() const { return focusTitleColor_; }
    void SetFocusTitleColor(const QColor &c) { focusTitleColor_ = c; }
    QStringList &SelCols() { return selCols_; }
    bool CanHideColumns() const { return canHideColumns_; }
    void SetCanHideColumns(bool value) { canHideColumns_ = value; }
    bool CanMoveColumns() const { return canMoveColumns_; }
    void SetCanMoveColumns(bool value);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool value);
    // The columns share the grid's width, so every column stays in view: the columns whose texts
    // need least show them whole, from the smallest need up, while the others keep at least their
    // titles' longest words (a column of texts wider than a column may be, a login of 128
    // characters, a description of 255, is one of those others); those others share what is left,
    // and a text that does not fit shows elided, whole in the cell's tooltip.
    bool ColumnsShareWidth() const { return shareWidth_; }
    void SetColumnsShareWidth(bool value);
    bool EditingSelectRow() const { return editingSelectRow_; }
    void SetEditingSelectRow(bool value) { editingSelectRow_ = value; viewport()->update(); }
    int MyRowHeight() const { return myRowHeight_; }
    void SetMyRowHeight(int value);
    bool RowAlternate() const { return rowAlternate_; }
    void SetRowAlternate(bool value) { rowAlternate_ = value; viewport()->update(); }
    QColor RowAlternateColor() const { return rowAlternateColor_; }
    void SetRowAlternateColor(const QColor &c) { rowAlternateColor_ = c; viewport()->update(); }

    // ---- events
    std::function<void(QObject *)> OnAfterOrderBy;
    std::function<void(TCmColumn *)> OnTitleClick;
    std::function<void(QObject *)> OnEditButtonClick;
    std::function<void(QObject *)> OnCellClick;
    std::function<void(QObject *)> OnDblClick;
    // After the grid's own drawing of a data cell; `row` reads values through RowValue.
    std::function<void(QPainter &, const QRect &, int row, TCmColumn *, TGridDrawState)> OnDrawColumnCell;
    // The background of a whole row that is not selected (an invalid colour: the usual one).
    std::function<QColor(int row)> OnRowColor;

    // ---- the current cell
    int SelectedIndex() const;            // the current column's index, -1 when none
    bool EditorMode() const { return state() == QAbstractItemView::EditingState; }
    // The in-place editor while a cell is edited, else null.
    QLineEdit *InplaceEditor() const;
    void SetSelectedIndex(int column);
    TCmColumn *SelectedColumn() const;
    TField *SelectedField() const;
    // Bookmarks of the selected records (multi-select grids).
    QList<TBookmark> SelectedRows() const;

    // ---- reading rows without moving the cursor (owner drawing)
    QVariant RowValue(int row, const QString &fieldName) const;
    QString RowDisplayText(int row, const QString &fieldName) const;
    // The background a data cell takes before the form's own drawing.
    QColor CellColor(int row, int column) const;

    // ---- operations
    virtual void TitleClick(int column);
    virtual void DoAfterOrderBy();
    // Moves to the next cell as Tab does; from the last column to the next record's first,
    // appending a record at the end when the grid can edit.
    void AdvanceCell(bool reopenEditor);
    void EditButtonClick();
    bool ExportToExcel(const QString &fileName);
    // The pop-up menu's export item.
    bool ExportWithDialog();

    // ---- pop-up menu
    QMenu *PopupMenu() const { return popupMenu_; }
    // A form's own menu: the export item is appended once the form has loaded.
    void SetPopupMenu(QMenu *menu);
    QMenu *InternalPopupMenu() const { return internalMenu_; }
    // Rebuilds the internal menu as it is before showing.
    void RebuildInternalMenu();

    // ---- column layout file
    QString LayoutFileName() const;
    bool LoadColumnLayout();
    bool StoreColumnLayout();

    void Loaded() override;

    // Re-reads the columns' fields, widths and row heights (after a column or data set change).
    void LayoutChanged();
    void ColumnChanged(TCmColumn *column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // A cell whose column cuts its text (a description wider than the list) offers the whole
    // text as its tooltip; elsewhere the grid's own hint shows.
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TGridDataLink;
    friend class TCmGridDelegate;
    friend class TCmGridTitle;
    friend class TDataSetTableModel;

    void buildDefaultColumns();
    void applyColumnsToView();
    // The section width of a column: its own width, widened to its title's longest word and to
    // the texts its rows show (no wider than the screen allows; with shared width, no wider than
    // its share of the room the grid leaves). A column of texts wider than the screen allows takes
    // the room the other columns leave; every text a column cannot hold shows with "…".
    int shownWidth(int column) const;
    // The columns' sections at their shown widths.
    void resizeSectionsToShown();
    // The width each column's texts need over the rows the grid has read.
    void measureTexts();
    // The title row as high as the titles' lines.
    void fitTitleHeight();
    void measureRowHeight();
    void syncToDataSet();
    void dataSetChanged();
    void recordChanged(TField *field);
    void updateEditTriggers();
    bool canEditColumn(int column) const;
    bool writeCellText(const QModelIndex &index, const QString &text);
    void moveToRow(int row);
    // Re-sorts by the column; on failure the earlier order comes back and the error is shown.
    void sortDataSet(TCmColumn *column, const QString &previousField, bool previousAsc);
    bool fieldSortable(const TField *field) const;
    void columnEntered(int previous, int current);
    void appendExportItem(QMenu *menu);
    void showEditButton(const QRect &editorRect, bool show);
    void titleClickedAt(int logicalIndex);
    void sectionResizedAt(int logicalIndex, int oldSize, int newSize);
    void sectionMovedAt(int logicalIndex, int oldVisual, int newVisual);
    // Logs the error (the exception log, or the trace log without a connection module) and shows it.
    void reportError(const std::exception &e, const char *origin);

    TCommonProperties *commonProperties_;
    std::unique_ptr<TGridDataLink> link_;
    TCmDBGridColumns columns_;
    TDataSetTableModel *model_;
    TCmGridDelegate *delegate_;
    TCmGridTitle *title_;
    TCmSpeedButton *editButton_;
    TGridEditButton editButtonProps_;
    QMenu *internalMenu_;
    QPointer<QMenu> popupMenu_;
    TDBGridOptions options_;
    bool readOnly_ = false;
    bool activeOrderBy_ = false;
    bool orderByAsc_ = false;
    QString sortField_;
    bool saveColumnSettings_ = false;
    QColor focusTitleColor_ = Qt::red;
    QStringList selCols_;
    bool canHideColumns_ = true;
    bool canMoveColumns_ = true;
    bool multiLine_ = false;
    bool shareWidth_ = false;
    bool editingSelectRow_ = true;
    int myRowHeight_ = 0;
    bool rowAlternate_ = false;
    QColor rowAlternateColor_ = QColor(234, 234, 234);
    bool constructing_ = true;
    bool loaded_ = false;
    bool exportItemAppended_ = false;
    int syncing_ = 0;
    bool inLayout_ = false;
    bool resetPending_ = false;
    std::vector<int> textWidths_;
    // Whether a column shows a text wider than any column may be.
    std::vector<bool> overwide_;
};

// One column of a grid as a window lays it out: the field, its title and its width (0: the
// field's own width), with an optional second line shown under it.
struct TGridColumnSpec {
    QString Field;
    QString Title;
    int Width = 0;
    QString SecondLine = {};
};
// Replaces the grid's columns by these, in this order.
void SetGridColumns(TCmDBGrid *grid, const QList<TGridColumnSpec> &columns);

class TOrvDBGrid : public TCmDBGrid {
    Q_OBJECT
public:
    using TCmDBGrid::TCmDBGrid;
};

} // namespace tarvix
