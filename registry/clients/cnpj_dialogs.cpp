/*
 * Provides the three dialogs around a CNPJ lookup: entering the number, waiting for the answer and
 * choosing a partner. The first and last end through a modal result, after which the caller reads
 * the field or the chosen name. The waiting dialog does no lookup itself; it shows the number and
 * reports through its Cancelado signal that the user gave up or the dialog closed.
 */
#include "registry/clients/cnpj_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_modal.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"

namespace tarvix {

namespace {

// Reuses the layout the area already has, because a Qt widget accepts only one; a second would not
// be installed. A new one attaches itself to the area through its constructor.
QVBoxLayout *AreaLayout(QWidget *area)
{
    if (auto *layout = qobject_cast<QVBoxLayout *>(area->layout()))
        return layout;
    return new QVBoxLayout(area);
}

} // namespace

TfrmConsultaCNPJ::TfrmConsultaCNPJ(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmConsultaCNPJ"));
    SetCaption(QStringLiteral("Consulta CNPJ"));
    QVBoxLayout *layout = AreaLayout(pnArea);
    layout->addWidget(new QLabel(QStringLiteral("Informe o CNPJ da empresa:"), pnArea));
    edtCNPJ = new QLineEdit(pnArea);
    edtCNPJ->setObjectName(QStringLiteral("edtCNPJ"));
    // Room for a CNPJ typed with its punctuation: 14 characters plus two dots, a slash and a
    // hyphen make 18.
    edtCNPJ->setMaxLength(18);
    layout->addWidget(edtCNPJ);
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Only OK is checked, so cancelling works with an incomplete number. The count is made on what
// CNPJCharacters returns, not on the typed text, and a refusal keeps the dialog open for
// correction.
void TfrmConsultaCNPJ::FormCloseQuery(bool &canClose)
{
    if (ModalResult() != mrOk)
        return;
    if (CNPJCharacters(edtCNPJ->text()).size() != 14) {
        ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Informe os 14 caracteres do CNPJ."),
                       BoxIcon::Warning);
        canClose = false;
    }
}

TfrmAguardaConsultaCNPJ::TfrmAguardaConsultaCNPJ(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmAguardaConsultaCNPJ"));
    SetCaption(QStringLiteral("Consulta CNPJ"));
    QVBoxLayout *layout = AreaLayout(pnArea);
    lblAguarde = new QLabel(QStringLiteral("Consultando o CNPJ..."), pnArea);
    lblAguarde->setObjectName(QStringLiteral("lblAguarde"));
    lblAguarde->setWordWrap(true);
    layout->addWidget(lblAguarde);
    prbAguarde = new QProgressBar(pnArea);
    prbAguarde->setObjectName(QStringLiteral("prbAguarde"));
    prbAguarde->setRange(0, 0); // no measure of the rest: it only shows that the wait goes on
    prbAguarde->setTextVisible(false);
    layout->addWidget(prbAguarde);
    btnOK->setVisible(false);
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { emit Cancelado(); });
    resize(440, 140);
}

void TfrmAguardaConsultaCNPJ::SetCNPJ(const QString &cnpj)
{
    lblAguarde->setText(QStringLiteral("Consultando o CNPJ %1. Aguarde a resposta do serviço...").arg(FormatCNPJ(cnpj)));
}

void TfrmAguardaConsultaCNPJ::setVisible(bool visible)
{
    // Modal to the asking window only, which must be set before the window is shown.
    if (visible && !isVisible())
        setWindowModality(Qt::WindowModal);
    TClsCustomDialog::setVisible(visible);
}

// Every close that comes through here emits the signal, whoever started it, so a receiver may get
// it after "Cancelar" already sent one and must cope with the repeat.
void TfrmAguardaConsultaCNPJ::FormClose(TCloseAction &action)
{
    TClsCustomDialog::FormClose(action);
    emit Cancelado();
}

TfrmEscolheSocio::TfrmEscolheSocio(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmEscolheSocio"));
    SetCaption(QStringLiteral("Escolha o Responsável"));
    QVBoxLayout *layout = AreaLayout(pnArea);
    layout->addWidget(new QLabel(QStringLiteral("Escolha o sócio responsável pela empresa:"), pnArea));
    lstSocios = new QListWidget(pnArea);
    lstSocios->setObjectName(QStringLiteral("lstSocios"));
    layout->addWidget(lstSocios);
    resize(420, 280);
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
    ConnectGuarded(lstSocios, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
}

// Shows the name with the qualification in brackets, as in "NOME (Sócio)", but stores the bare
// name under UserRole, which is what Chosen() returns. Giving the list to the item's constructor
// adds it to the list.
void TfrmEscolheSocio::SetPartners(const QList<TReceitaWSPartner> &partners)
{
    lstSocios->clear();
    for (const TReceitaWSPartner &p : partners) {
        auto *item = new QListWidgetItem(p.qual.isEmpty() ? p.nome : p.nome + QStringLiteral(" (") + p.qual +
                                                                         QLatin1Char(')'),
                                         lstSocios);
        item->setData(Qt::UserRole, p.nome);
    }
    // Preselects the first partner so that OK has an answer at once; with an empty list nothing
    // becomes current and Chosen() returns an empty text.
    lstSocios->setCurrentRow(0);
}

QString TfrmEscolheSocio::Chosen() const
{
    QListWidgetItem *item = lstSocios->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

} // namespace tarvix
