#pragma once
// The grid's inner parts: the table model over the data set, the data link, the cell delegate
// and the title row.

#include <vector>

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

#include "controls/grid/cm_dbgrid.h"
#include "platform/data/datasource.h"

namespace tarvix {

// Rows are the data set's records as far as fetched, read by position: painting never moves
// the cursor. Columns are the grid's columns.
class TDataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetTableModel(TCmDBGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Rows and columns read again from scratch.
    void Reset();
    // Rows fetched since the last count (the cursor moved past them) appear.
    void SyncRowCount();
    void RowChanged(int row);
    QString CellText(int row, int column) const;

private:
    TCmDBGrid *grid_;
    int rows_ = 0;
    int columns_ = 0;
};

class TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TCmDBGrid *grid) : grid_(grid) { SetVisualControl(true); }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;
    void FocusControl(TField *field) override;

private:
    TCmDBGrid *grid_;
};

class TCmGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TCmGridDelegate(TCmDBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    QLineEdit *Editor() const { return editor_; }
    // Writes an open editor's text into the field (the data set asks its links before posting).
    void CommitOpenEditor();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TCmDBGrid *grid_;
    mutable QPointer<QLineEdit> editor_;
    mutable QModelIndex editorIndex_;
    mutable bool committed_ = false;
};

// The title's text keeps this margin inside its section; the sort mark takes this width at
// the section's right.
inline constexpr int kGridTitleMargin = 2;
inline constexpr int kGridSortMarkWidth = 14;

// A title longer than its column wraps at its spaces onto further lines, and the title row
// grows to show them; a single word never breaks, so a column is at least as wide as its
// title's longest word.
class TCmGridTitle : public QHeaderView {
    Q_OBJECT
public:
    explicit TCmGridTitle(TCmDBGrid *grid);

    // The width that shows the column's title whole: its longest word and the margins.
    int TitleMinimumWidth(int logicalIndex) const;
    // The height the visible columns' titles take at their widths.
    int TitlesHeight() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The lines of the column's title at `width`, and the line the sort mark takes (a line
    // past the last one when no line leaves room for it; -1 without a mark).
    QStringList titleLines(int logicalIndex, int width, int *markLine = nullptr) const;
    bool sortColumn(int logicalIndex) const;

    TCmDBGrid *grid_;
    // Each column's longest title word as last measured, with the title and font it was
    // measured in: a layout asks it of every column for every column.
    struct MeasuredTitle {
        QString caption;
        QFont font;
        int width = 0;
    };
    mutable std::vector<MeasuredTitle> measuredTitles_;
};

} // namespace tarvix
