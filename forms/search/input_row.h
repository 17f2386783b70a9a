#pragma once
// The input row of the find windows: one titled cell per searched column, the search through
// it (Próximo/Anterior with wrap-around messages) and the bold drawing of the typed text in the
// browse grid. Shared by the locate and the SQL search windows.

#include <functional>

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

class QLabel;

namespace tarvix {

class TCmDBGrid;
class TCmColumn;
class TDataSet;
class TField;

class TFindInputGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TFindInputGrid(QWidget *parent = nullptr);

    // One cell per field, titled and sized, taking no more characters than its field holds
    // (`lengths`; 0 or missing: none of its own); texts typed for fields that stay are kept.
    void SetColumns(const QStringList &fields, const QStringList &titles, const QList<int> &widths,
                    const QList<int> &lengths = {});
    QStringList Fields() const { return fields_; }
    QLineEdit *Cell(int column) const;
    QString CellText(const QString &field) const;
    void SetCellText(int column, const QString &text);
    void ClearCells();
    // Trims every cell (written back) and gives the non-empty ones in column order.
    void TakeSearch(QStringList &fields, QStringList &values);
    bool HasFocusInside() const;
    // Keeps each cell over its field's column of `browse`, however the list scrolls (wheel,
    // keys, scroll bar, the current cell) or its columns change width.
    void FollowColumnsOf(TCmDBGrid *browse);

    std::function<void(int column)> OnSelectCell;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // As high as the titles' row and one row of cells.
    void FitHeight();
    // The cells' widths and the row's scroll as the followed list's columns stand now.
    void AlignWithBrowse();

    QStringList fields_;
    QPointer<TCmDBGrid> browse_;
    bool aligning_ = false;
};

// The most characters a value typed to find `field` can have: a text's declared length, the
// longest a number, date or time is written; 0 for a field of no length (a memo).
int SearchedTextLength(const TField *field);

enum class TFindOutcome { NothingTyped, Found, FoundWrapped, NotFound, Failed };

// The search of the input row over `dataSet` from its current record.
TFindOutcome RunInputSearch(TDataSet *dataSet, TFindInputGrid *input, bool forward);
// The message for an outcome ("Texto não encontrado", the wrap-around texts); empty for none.
QString FindOutcomeMessage(TFindOutcome outcome, bool forward);

// Draws the cell again with the typed text of its column in bold.
void DrawHighlightedCell(QPainter &painter, const QRect &rect, TCmDBGrid *grid, int row, TCmColumn *column,
                         int drawState, const TFindInputGrid *input);

} // namespace tarvix
