#pragma once
// The find window that browses the caller's data set itself: only the listed columns, an input
// row with one cell per shown column, Próximo/Anterior through the data set, the typed text in
// bold in the grid. Behind the master selector, the editing areas and the lookup edits.

#include "forms/search/find_form.h"

class QLabel;

namespace tarvix {

class TFindInputGrid;

class TClsLocateForm : public TClsFindForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TClsLocateForm(QWidget *owner = nullptr);

    TCmBevel *bvlSepTop, *bvlSepButtons;
    QWidget *pnlTop;
    QLabel *Label1;
    TFindInputGrid *grdInput;
    TCmPanel *pnlButtons;
    TCmButton *btLocate, *btClear, *CmButton1;
    QWidget *pnlMessage;
    QLabel *imgFimRegistro, *imgNaoEncontrado, *lblMsg;

    // The field names of the input columns, in column order.
    QStringList InputFields() const;
    void ShowMessage(const QString &text, bool atEnd);
    void HideMessage();

    virtual void btLocateClick();
    virtual void CmButton1Click();
    virtual void btClearClick();

protected:
    void FormCreate() override;
    void DoShow() override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    bool ControlWantsKey(QWidget *control, int key) const override;
    void BuildInputColumns();
    void Search(bool forward);
};

} // namespace tarvix
