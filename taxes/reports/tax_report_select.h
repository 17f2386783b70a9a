#pragma once
// What the three tax reports' selection dialogs share: the reference date, picked in its calendar
// and kept in the user's stored parameter DATA_REFERENCIA (a date picked also becomes the program's
// working date unless the dialog says otherwise), the " Opção " "Todos" / "Individual" with the
// client code (the last client kept in APELIDO), and the layout pieces of their report forms.

#include "platform/data/datasource.h"
#include <QDate>

#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tarvix {

class TClientePicker;

class TCmRadioGroup;
class TOrvDateEdit;
class TOrvMemoryData;
class TQRLabel;
class TReportBand;

class TTaxReportSelect : public TClsReportSelect {
    Q_OBJECT
public:
    TTaxReportSelect(QWidget *owner, bool withClient);

    TOrvDateEdit *edtDataRef = nullptr;
    QLabel *lblDataRef = nullptr;
    TCmRadioGroup *rgOpcao = nullptr;      // with a client choice only
    QLineEdit *edtApelido = nullptr;       // the client's code (the picker's edit)
    TClientePicker *pkCliente = nullptr;
    QWidget *pnlIndividual = nullptr;

    QDate DataReferencia() const;
    bool Individual() const;
    // The ID of the client whose code is typed (0 when none).
    int ClienteID() const;
    QString ClienteCodigo() const;

    void rgOpcaoClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    // Where a dialog adds its own choices.
    QVBoxLayout *Choices() const { return choices_; }
    // A dialog whose date only reloads what it shows leaves the working date as it is.
    void SetDateSetsWorkingDate(bool sets) { dateSetsWorkingDate_ = sets; }

private:
    QVBoxLayout *choices_ = nullptr;
    bool dateSetsWorkingDate_ = true;
    bool showingDate_ = false;
};

// The selection dialog that made a report form (its owner).
template <class T>
T *ReportDialogOf(const QObject *report)
{
    for (QObject *o = report ? report->parent() : nullptr; o; o = o->parent())
        if (auto *dialog = qobject_cast<T *>(o))
            return dialog;
    return nullptr;
}

// A label or a field of a band, at `left` and `width` millimetres.
TQRLabel *ReportLabel(TReportBand *band, const QString &text, double left, double width, bool bold = false);
void ReportField(TReportBand *band, TDataSet *data, const QString &field, double left, double width,
                 bool bold = false);

} // namespace tarvix
