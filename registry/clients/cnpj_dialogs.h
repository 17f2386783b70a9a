#pragma once
// The dialogs of a CNPJ lookup: the CNPJ to look up when the window gave none, the wait for the
// service, and the partner to take as the client's responsible person.

#include <QList>

#include "forms/base/hint_forms.h"
#include "registry/clients/cnpj_lookup.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace tarvix {

class TfrmConsultaCNPJ : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmConsultaCNPJ(QWidget *owner = nullptr);
    QLineEdit *edtCNPJ = nullptr;

protected:
    void FormCloseQuery(bool &canClose) override;
};

// Shown while the service is asked: the CNPJ and "Cancelar", which ends the wait at once (as
// does closing the dialog). It blocks only the window that asked, so the program's other
// windows stay usable meanwhile.
class TfrmAguardaConsultaCNPJ : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmAguardaConsultaCNPJ(QWidget *owner = nullptr);
    QLabel *lblAguarde = nullptr;
    QProgressBar *prbAguarde = nullptr;
    void SetCNPJ(const QString &cnpj);
    void setVisible(bool visible) override;

signals:
    void Cancelado();

protected:
    void FormClose(TCloseAction &action) override;
};

class TfrmEscolheSocio : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmEscolheSocio(QWidget *owner = nullptr);
    QListWidget *lstSocios = nullptr;
    void SetPartners(const QList<TReceitaWSPartner> &partners);
    // The chosen partner's name; empty when none is selected.
    QString Chosen() const;
};

} // namespace tarvix
