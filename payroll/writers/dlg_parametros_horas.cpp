/*
 * Asks whether hour events are exported as decimal hours or as hours and minutes, and remembers
 * the choice as the index of the selected option. The base dialog loads it on show and stores it
 * on "Continuar" or on closing, through virtual load and store methods. The Contmatic and Sage
 * dialogs supply caption, parameter name and object name; the Dominio one also overrides both
 * methods to carry a text field along with the choice.
 */
#include "payroll/writers/dlg_parametros_horas.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/app/guarded_slots.h"
#include "payroll/writers/parametros_exportacao.h"

namespace tarvix {

namespace {

const QString kDescricaoRPA = QStringLiteral("DES_ATI_RPA_DOMINIO");

// A widget holds one layout, so an existing one is reused. The Dominio constructor thus gets the
// layout the base constructor filled, and its box goes below the radio group.
QVBoxLayout *areaLayout(QWidget *area)
{
    auto *layout = qobject_cast<QVBoxLayout *>(area->layout());
    return layout ? layout : new QVBoxLayout(area);
}

} // namespace

TfrmParametrosHoras::TfrmParametrosHoras(QWidget *owner, const QString &caption, const QString &parametro)
    : TClsCustomDialog(owner), parametro_(parametro)
{
    SetCaption(caption);
    resize(440, 170);
    rgbExportar = new TCmRadioGroup(pnArea);
    rgbExportar->setObjectName(QStringLiteral("rgbExportar"));
    rgbExportar->SetCaption(QStringLiteral("Como você deseja exportar os eventos de horas?"));
    // The position of these options is what gets stored and what Centesimal tests, so reordering
    // them would change the meaning of values already saved.
    rgbExportar->SetItems({QStringLiteral("Converter para centesimal. ( Exemplo: 1h:30m = 1,5 )"),
                           QStringLiteral("Permanecer em sexagesimal. ( Exemplo: 1h:30m = 1,3 )")});
    rgbExportar->SetItemIndex(0);
    areaLayout(pnArea)->addWidget(rgbExportar);
    btnCancel->hide();
    btnOK->setText(QStringLiteral("&Continuar"));
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
}

// Before the dialog is shown this gives true, as the constructor selects option 0; the stored
// choice arrives with FormShow.
bool TfrmParametrosHoras::Centesimal() const
{
    return rgbExportar->ItemIndex() == 0;
}

void TfrmParametrosHoras::FormShow()
{
    TClsCustomDialog::FormShow();
    // The call is virtual, so the Dominio dialog loads its description here as well.
    CarregarParametros();
}

void TfrmParametrosHoras::FormClose(TCloseAction &action)
{
    TClsCustomDialog::FormClose(action);
    // btnOKClick leaves the flag set when it closes the dialog, so this store is for the other
    // ways of closing.
    if (!respondido_) // the close box: stored as the dialog closes
        GravarParametrosAvisando([this] { GravarParametros(); });
}

void TfrmParametrosHoras::CarregarParametros()
{
    bool ok = false;
    const int item = LerParametroExportacao(parametro_).trimmed().toInt(&ok);
    // With two options, a stored "1" selects the second; an empty text, "abc", "-1" or "2" falls
    // back to the first.
    rgbExportar->SetItemIndex(ok && item >= 0 && item < rgbExportar->Items().size() ? item : 0);
}

void TfrmParametrosHoras::GravarParametros()
{
    // A refusal names the choice as the dialog shows it.
    GravarParametroAlterado(parametro_, QString::number(rgbExportar->ItemIndex()), rgbExportar->Caption());
}

void TfrmParametrosHoras::btnOKClick()
{
    // Stored before closing: on a refusal the user stays with what he typed, or goes on.
    respondido_ = ContinuarGravando([this] { GravarParametros(); });
    // When the answer is to stay, the flag remains false and the dialog open, so a later close
    // still stores the values.
    if (respondido_)
        Close();
}

TfrmParametrosContmatic::TfrmParametrosContmatic(QWidget *owner)
    : TfrmParametrosHoras(owner, QStringLiteral("Parametro de exportação para Contmatic"),
                          QStringLiteral("EXP_AP_CONTMATIC"))
{
    setObjectName(QStringLiteral("frmParametrosContmatic"));
}

TfrmParametrosSage::TfrmParametrosSage(QWidget *owner)
    : TfrmParametrosHoras(owner, QStringLiteral("Parametro de exportação para Sage"), QStringLiteral("EXP_AP_SAGE"))
{
    setObjectName(QStringLiteral("frmParametrosSage"));
}

TfrmParametrosDominio::TfrmParametrosDominio(QWidget *owner)
    : TfrmParametrosHoras(owner, QStringLiteral("Parametro de exportação para Dominio"),
                          QStringLiteral("EXP_AP_DOMINIO"))
{
    setObjectName(QStringLiteral("frmParametrosDominio"));
    resize(440, 250);
    gbRPA = new QGroupBox(QStringLiteral("RPA ( autônomo )"), pnArea);
    gbRPA->setObjectName(QStringLiteral("gbRPA"));
    auto *layout = new QVBoxLayout(gbRPA);
    lblDescricaoAtividadeRPA = new TCmLabel(gbRPA);
    lblDescricaoAtividadeRPA->setObjectName(QStringLiteral("lblDescricaoAtividadeRPA"));
    lblDescricaoAtividadeRPA->SetCaption(QStringLiteral("Descrição Atividade RPA"));
    edDescricaoAtividadeRPA = new TCmTavinEdit(gbRPA);
    edDescricaoAtividadeRPA->setObjectName(QStringLiteral("edDescricaoAtividadeRPA"));
    edDescricaoAtividadeRPA->setMaxLength(100);
    lblDescricaoAtividadeRPA->SetFocusControl(edDescricaoAtividadeRPA);
    layout->addWidget(lblDescricaoAtividadeRPA);
    layout->addWidget(edDescricaoAtividadeRPA);
    areaLayout(pnArea)->addWidget(gbRPA);
}

QString TfrmParametrosDominio::DescricaoAtividadeRPA() const
{
    // The cut matches the field's limit of 100 characters, so the caller gets no more than that.
    return edDescricaoAtividadeRPA->text().left(100);
}

void TfrmParametrosDominio::CarregarParametros()
{
    TfrmParametrosHoras::CarregarParametros();
    edDescricaoAtividadeRPA->setText(LerParametroExportacao(kDescricaoRPA));
}

void TfrmParametrosDominio::GravarParametros()
{
    // The base stores the hours choice first; without this call the Dominio dialog would save just
    // its description.
    TfrmParametrosHoras::GravarParametros();
    GravarParametroAlterado(kDescricaoRPA, edDescricaoAtividadeRPA->text(), QStringLiteral("Descrição Atividade RPA"));
}

} // namespace tarvix
