#pragma once
// The client of the tax windows that are not data forms: the office's active clients, chosen
// by code or with the locate window over the selector's fields, with what the windows need of
// the client kept from the moment it was chosen.

#include "forms/locate/lookup_picker.h"

namespace tarvix {

class TCmDataSet;
class TOrvIBTransaction;

class TClientePicker : public TLookUpPicker {
    Q_OBJECT
public:
    explicit TClientePicker(QWidget *parent = nullptr);

    // (Re)reads the clients through the transaction; the chosen client stays chosen while it
    // is still listed.
    void Carrega(TOrvIBTransaction *transaction);
    // Chooses the client by ID; false (no client chosen) when it is not listed.
    bool SetClienteID(int id);

    int ClienteID() const { return Integer(QStringLiteral("ID")); }
    QString Codigo() const { return Text(QStringLiteral("CODIGO")); }
    QString Nome() const { return Text(QStringLiteral("NOME")); }
    QString UF() const { return Text(QStringLiteral("UF")); }
    QString Cidade() const { return Text(QStringLiteral("CIDADE")); }
    bool UsaQuota() const { return Text(QStringLiteral("UTILIZA_QUOTA")) == QLatin1String("1"); }
    bool ImportarDados() const { return Text(QStringLiteral("IMPORTAR_DADOS")) == QLatin1String("1"); }
    bool InstituicaoFinanceira() const { return Text(QStringLiteral("INSTITUICAO_FINANCEIRA")) == QLatin1String("S"); }

    TCmDataSet *Clientes() const { return clientes_; }

private:
    TCmDataSet *clientes_ = nullptr;
};

} // namespace tarvix
