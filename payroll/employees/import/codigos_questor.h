#pragma once
// The registration numbers of a Questor office's payroll database: the contract code of the
// employee with that PIS admitted last (FUNCIONARIO.PISFUNC, laid out "999.99999.99.9").

#include <memory>

#include "payroll/employees/import/importa_funcionarios.h"
#include "registry/core/options.h"

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

class TCodigosQuestor : public ICodigosNoSistema {
public:
    // Connects to QUESTOR_SERVER:QUESTOR_PATH; raises a Portuguese message when it cannot.
    explicit TCodigosQuestor(const TImportQuestor &questor);
    ~TCodigosQuestor() override;

    void Carregar(const QString &) override {}
    QString Codigo(const QString &pis) override;
    void Limpar() override {}
    QStringList Motivos() const override;

    // "12345678901" as "123.45678.90.1"; any other text unchanged.
    static QString PisQuestor(const QString &pis);

private:
    std::unique_ptr<TOrvIBDatabase> database_;
    std::unique_ptr<TOrvIBTransaction> transaction_;
};

} // namespace tarvix
