#pragma once
// "Condições de Procura": criteria per field (equal to, different from, range, contains) that
// narrow the select of the SQL search window. One window for the whole program; it keeps its
// criteria while it is given the same data set.

#include <QList>
#include <QPointer>

#include "forms/base/cls_form.h"
#include "forms/search/sql_filter.h"
#include "framework/data/cm_dataset.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

namespace tarvix {

class TCmButton;

class TClsSqlSearchFiltersForm : public TClsForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TClsSqlSearchFiltersForm(QWidget *owner = nullptr);

    // The program's one filter window, made on first use.
    static TClsSqlSearchFiltersForm *Global();

    void SetDataSet(TCmDataSet *dataSet);
    TCmDataSet *DataSet() const { return dataSet_.data(); }
    void Reset();
    int ShowModal() override;
    const QList<TFieldFilter> &Filters() const { return filters_; }
    QString ConditionText() const { return conditionText_; }

    QListWidget *lbFields, *lbFilters;
    QRadioButton *rbEqual, *rbNotEqual, *rbLike, *rbRange;
    QLineEdit *edtMin, *edtMax;
    QLabel *le, *lMenorQue;
    QPlainTextEdit *mmEqualVals, *mmDescr;
    TCmButton *CmButton1, *CmButton2; // Adicionar, Remover
    TCmButton *bbtOk, *bbtCancel;

    void lbFieldsClick();
    void lbFiltersClick();
    void CmButton1Click();
    void CmButton2Click();
    void ChangeControls(QObject *sender);
    // Builds the criteria into the data set's select and reopens it; false (with the message
    // shown and the data set as it was) when a value or the new select is refused.
    bool ApplyFilters();
    void bbtOkClick();

protected:
    void StoreControls();
    void LoadControls();
    void RebuildCriteria();
    int SelectedField() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Guarded: a later data set made where a freed one was is a new data set.
    QPointer<TCmDataSet> dataSet_;
    QList<TFieldFilter> filters_;
    QStringList displayNames_;
    bool updating_ = false;
    QString conditionText_;
};

} // namespace tarvix
