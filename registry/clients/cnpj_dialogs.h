#pragma once
// The two questions of a CNPJ lookup: the CNPJ to look up when the window gave none, and the
// partner to take as the client's responsible person.

#include <QList>

#include "forms/base/hint_forms.h"
#include "registry/clients/cnpj_lookup.h"

class QLineEdit;
class QListWidget;

namespace tarvix {

class TfrmConsultaCNPJ : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmConsultaCNPJ(QWidget *owner = nullptr);
    QLineEdit *edtCNPJ = nullptr;

protected:
    void FormCloseQuery(bool &canClose) override;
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
