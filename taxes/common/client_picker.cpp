#include "taxes/common/client_picker.h"

#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "registry/core/dataset_builder.h"
#include "registry/core/dm_common.h"
#include "controls/edits/tavin_custom.h"

namespace tarvix {

TClientePicker::TClientePicker(QWidget *parent) : TLookUpPicker(parent)
{
    setObjectName(QStringLiteral("edtCliente"));
    Edit->setObjectName(QStringLiteral("edtKeySelector"));
    Edit->setMaxLength(20);
    clientes_ = BuildDataSet(this, {QStringLiteral("CLIENTE_LKP"), QStringLiteral("CLIENTE"),
                                    QStringLiteral("select ID, CODIGO, NOME, CNPJ_CPF, ENDERECO, NUMERO, COMPLEMENTO, "
                                                   "BAIRRO, CIDADE, UF, CEP, UTILIZA_QUOTA, IMPORTAR_DADOS, "
                                                   "INSTITUICAO_FINANCEIRA from CLIENTE where DESATIVACAO_DATA is null "
                                                   "order by NOME, ID"),
                                    {}, {}});
    SetUp(clientes_, QStringLiteral("CODIGO"),
          ClientLookupFields(), QStringLiteral("NOME"),
          QStringLiteral("Pesquisa de Clientes"));
    SetLabels(ClientFieldLabels(true));
    // A client's code of its full eight characters shows whole (its data set opens later).
    SetKeyLength(8);
    // A code typed in full or not at all, as in the data forms' client selector.
    SetUnknownKeyMessage(QStringLiteral("Registro não existente!"));
}

void TClientePicker::Carrega(TOrvIBTransaction *transaction)
{
    const int chosen = ClienteID();
    clientes_->Close();
    clientes_->SetTransaction(transaction);
    clientes_->Open();
    if (chosen > 0)
        SetClienteID(chosen);
}

bool TClientePicker::SetClienteID(int id)
{
    return ChooseBy(QStringLiteral("ID"), id);
}

} // namespace tarvix
