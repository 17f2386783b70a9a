/*
 * Asks for the code a client has in the payroll system and remembers it under a key made of a
 * system prefix and the client's code. The base dialog builds the fields, loads the stored value
 * when the client is set, and stores it on "Continuar" or on closing; the SHSoft and Datamace
 * dialogs just supply caption, prefix and object name. The Senior dialog adds a calculation code
 * kept by month and extends the virtual store, so both ways out save both values.
 */
#include "payroll/writers/dlg_parametros_empresa.h"

#include <QGridLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/util/datecurrency.h"
#include "payroll/writers/parametros_exportacao.h"

namespace tarvix {

TfrmParametrosEmpresa::TfrmParametrosEmpresa(QWidget *owner, const QString &caption, const QString &prefixo)
    : TClsCustomDialog(owner), prefixo_(prefixo)
{
    SetCaption(caption);
    resize(460, 190);
    // AdicionarCampo casts the panel's layout to a grid, so the grid has to be in place before the
    // first field is added.
    new QGridLayout(pnArea);
    edtCodigoEmpresa = AdicionarEdit("edtCodigoEmpresa", QStringLiteral("Código"));
    edtRazaoSocial = AdicionarEdit("edtRazaoSocial", QStringLiteral("Razão Social"));
    for (TCmTavinEdit *edit : {edtCodigoEmpresa, edtRazaoSocial}) {
        edit->SetReadOnly(true);
        edit->setEnabled(false);
    }
    edtCodigoExportacao = AdicionarEdit("edtCodigoExportacao", QStringLiteral("Código Exportação"));
    edtCodigoExportacao->setMaxLength(14);
    btnCancel->hide();
    btnOK->setText(QStringLiteral("&Continuar"));
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
}

TCmTavinEdit *TfrmParametrosEmpresa::AdicionarEdit(const char *name, const QString &caption)
{
    auto *edit = new TCmTavinEdit(pnArea);
    AdicionarCampo(name, caption, edit);
    return edit;
}

void TfrmParametrosEmpresa::AdicionarCampo(const char *name, const QString &caption, TCmTavinCustom *edit)
{
    auto *grid = static_cast<QGridLayout *>(pnArea->layout());
    // The row count is read before adding, so a field lands below the existing ones. An empty
    // QGridLayout already reports one row, which puts the first field on row 1.
    const int row = grid->rowCount();
    auto *label = new TCmLabel(pnArea);
    label->SetCaption(caption);
    edit->setObjectName(QLatin1String(name));
    label->SetFocusControl(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
}

void TfrmParametrosEmpresa::SetCodigoEmpresa(const QString &codigo)
{
    // The code must be set before the key is built from it: with the SHSoft prefix, client "0012"
    // reads "ADSH_SIST_0012".
    codigoEmpresa_ = codigo;
    edtCodigoEmpresa->setText(codigo);
    edtCodigoExportacao->setText(LerParametroExportacao(ParametroCodigo()));
}

void TfrmParametrosEmpresa::SetRazaoSocial(const QString &nome)
{
    edtRazaoSocial->setText(nome);
}

// The fallback is applied only to the returned value; GravarParametros stores the field as typed,
// even when it is empty.
QString TfrmParametrosEmpresa::GetCodigoExportacao() const
{
    const QString codigo = edtCodigoExportacao->text();
    return codigo.trimmed().isEmpty() ? codigoEmpresa_ : codigo;
}

void TfrmParametrosEmpresa::GravarParametros()
{
    GravarParametroExportacao(ParametroCodigo(), edtCodigoExportacao->text(), QStringLiteral("Código Exportação"));
}

void TfrmParametrosEmpresa::btnOKClick()
{
    // Stored before closing: on a refusal the user stays with what he typed, or goes on.
    respondido_ = ContinuarGravando([this] { GravarParametros(); });
    if (respondido_)
        Close();
}

void TfrmParametrosEmpresa::FormClose(TCloseAction &action)
{
    TClsCustomDialog::FormClose(action);
    // After "Continuar" the flag is already set when the dialog closes, so the values are not
    // stored a second time.
    if (!respondido_) // the close box: stored as the dialog closes
        GravarParametrosAvisando([this] { GravarParametros(); });
}

TfrmParametrosSHSoft::TfrmParametrosSHSoft(QWidget *owner)
    : TfrmParametrosEmpresa(owner, QStringLiteral("Parametros de exportação para o Advanced (SHSoft)"),
                            QStringLiteral("ADSH_SIST_"))
{
    setObjectName(QStringLiteral("frmParametrosSHSoft"));
}

TfrmParametrosDatamace::TfrmParametrosDatamace(QWidget *owner)
    : TfrmParametrosEmpresa(owner, QStringLiteral("Parametros de exportação para o Datamace"),
                            QStringLiteral("DMACE_SIST_"))
{
    setObjectName(QStringLiteral("frmParametrosDatamace"));
}

TfrmParametrosSenior::TfrmParametrosSenior(QWidget *owner)
    : TfrmParametrosEmpresa(owner, QStringLiteral("Parametros de exportação para o Senior"), QStringLiteral("SR_SIST_"))
{
    setObjectName(QStringLiteral("frmParametrosSenior"));
    resize(460, 240);
    edtCompetencia = new TCmTavinDate(pnArea);
    edtCompetencia->SetDisplayFormat(dfMMAAAA);
    // Added through AdicionarCampo directly, because AdicionarEdit creates plain text edits and
    // this field is a date.
    AdicionarCampo("edtCompetencia", QStringLiteral("Competência"), edtCompetencia);
    edtCompetencia->SetReadOnly(true);
    edtCompetencia->setEnabled(false);
    edtCodigoCalculoExportacao = AdicionarEdit("edtCodigoCalculoExportacao", QStringLiteral("Cód. Cálculo"));
    edtCodigoCalculoExportacao->setMaxLength(14);
}

QString TfrmParametrosSenior::ParametroCalculo() const
{
    // The key takes month and year from the date field and no client code, so clients share one
    // value per month; March gives "03/" followed by the four-digit year.
    return QStringLiteral("SR_SIST_DT_") + edtCompetencia->Date().toString(QStringLiteral("MM/yyyy"));
}

void TfrmParametrosSenior::SetCompetencia(const QDate &date)
{
    competencia_ = date;
    // The field must hold the new month before the next line reads the stored code, since
    // ParametroCalculo takes the month from the field and not from `competencia_`.
    edtCompetencia->SetDate(PrimeiroDiaMes(date));
    edtCodigoCalculoExportacao->setText(LerParametroExportacao(ParametroCalculo()));
}

QString TfrmParametrosSenior::GetCodigoCalculo() const
{
    return edtCodigoCalculoExportacao->text();
}

void TfrmParametrosSenior::FormShow()
{
    TfrmParametrosEmpresa::FormShow();
    edtCodigoExportacao->setFocus();
    edtCompetencia->SetDefaultDay(1);
    // The defaults come from `competencia_`, so SetCompetencia has to be called before the dialog
    // is shown.
    edtCompetencia->SetDefaultMonth(competencia_.month());
    edtCompetencia->SetDefaultYear(competencia_.year());
}

void TfrmParametrosSenior::GravarParametros()
{
    TfrmParametrosEmpresa::GravarParametros();
    GravarParametroExportacao(ParametroCalculo(), edtCodigoCalculoExportacao->text(), QStringLiteral("Cód. Cálculo"));
}

} // namespace tarvix
