#pragma once
// The office's holidays (state and city holidays that move tax due dates), one working year
// at a time, beside the national holidays the due-date calendar knows by itself.

#include <QDate>
#include <QList>
#include <QString>

#include "forms/nav/area_forms.h"
#include "platform/data/datasource.h"
#include "forms/validation/cm_evaluate.h"

class QLabel;

namespace tarvix {

class TCmButton;
class TCmDBGrid;
class TCmTavinDate;
class TCmTavinEdit;
class TOrvMemoryData;
class TDataSource;

struct TFeriadoFixo {
    QDate Data;
    QString Desc;
};

// The national holidays of a year: the movable ones (Carnival Monday and Tuesday, Good Friday,
// Corpus Christi) and the eight fixed dates, sorted by date.
QList<TFeriadoFixo> FeriadosFixos(int year);

class TEvalCadFeriado : public TEvalObj {
public:
    TEvalCadFeriado();
};

class TfrmCadFeriado : public TClsAreaDBGridForm {
    Q_OBJECT
public:
    explicit TfrmCadFeriado(QWidget *owner = nullptr);
    // The base window's destructor ends the transaction, which clears the edits: the type
    // edit's handler must not reach this window's part, already gone by then.
    ~TfrmCadFeriado() override;

    TCmTavinDate *edtData = nullptr;
    TCmTavinEdit *edtDescricao = nullptr;
    TCmTavinEdit *edtTipo = nullptr;
    TCmTavinEdit *edtUF = nullptr;
    TCmTavinEdit *edtCidade = nullptr;
    QLabel *lblUF = nullptr;
    QLabel *lblCidade = nullptr;
    QLabel *lblAno = nullptr;
    TCmButton *CmButton1 = nullptr; // previous year
    TCmButton *CmButton2 = nullptr; // next year
    TOrvMemoryData *FIXO = nullptr;
    TDataSource *dsFIXO = nullptr;
    TCmDBGrid *gridFixos = nullptr;

    void RecordChanged() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void edtTipoChange();
    void CmButton1Click() { ChangeYear(-1); }
    void CmButton2Click() { ChangeYear(1); }
    int Year() const;

protected:
    void FormCreate() override;
    void DataSetBeforePost(TDataSet *dataSet) override;

private:
    void ShowByType(int type);
    void BuildYear();
    void ChangeYear(int delta);
};

} // namespace tarvix
