#pragma once
// The find window of the data forms' search: browses a copy ("Query") of the caller's select,
// with the caller's parameters, and can narrow it with the criteria of the filter window.

#include "forms/search/find_form.h"

class QLabel;

namespace tarvix {

class TCmDataSet;
class TFindInputGrid;

class TClsSqlSearchForm : public TClsFindForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TClsSqlSearchForm(QWidget *owner = nullptr);

    TCmButton *CmButton1; // Filtrar
    QWidget *pnlInput;
    QLabel *Label1;
    TFindInputGrid *grdInput;
    TCmPanel *CmPanel2;
    TCmButton *btLocate, *btClear, *CmButton2;
    QWidget *pnlMessage;
    QLabel *imgFimRegistro, *imgNaoEncontrado, *lblMsg;

    TCmDataSet *Query() const { return query_; }
    bool InputShown() const { return inputShown_; }
    void SetInputShown(bool shown);
    // The field names of the grid's visible columns, in column order.
    QStringList VisibleColumns() const { return visibleColumns_; }

    void btOkClick() override;
    void btCadClick() override;
    virtual void CmButton1Click();
    virtual void btLocateClick();
    virtual void CmButton2Click();
    virtual void btClearClick();
    void ShowMessage(const QString &text, bool atEnd);
    void HideMessage();
    // Copies the caller's field settings to Query and applies the field list.
    void ApplyFieldSettings();

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void DoShow() override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    bool ControlWantsKey(QWidget *control, int key) const override;
    void QueryBeforeOpen(TDataSet *dataSet);
    void BuildInputColumns();
    void Search(bool forward);
    TCmDataSet *Caller() const;

    TCmDataSet *query_ = nullptr;
    bool inputShown_ = true;
    QStringList visibleColumns_;
};

} // namespace tarvix
