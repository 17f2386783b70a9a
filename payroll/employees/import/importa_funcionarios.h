#pragma once
// The import of the employees read by the employee file reader into FUNCIONARIO: for each
// chosen company whose client may receive data, every employee is updated (SEFIP by PIS, the
// other sources by registration number) or inserted, each with a user-log row. The whole run is
// one unit of work in the caller's transaction: committed (retaining) at the end, rolled back
// (retaining) on any failure, so that the register keeps all of it or none.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "payroll/employees/import/sefip.h"

namespace tarvix {

class TOrvIBTransaction;

struct TLinhaImportacaoSefip {
    int Indice = -1;    // the company's index in the reader
    int ClienteId = -1; // the client's ID
    QString Codigo;     // the client's CODIGO
};

// The registration number the office's own payroll system gives a PIS, for employees read
// without one; empty when it has none.
class ICodigosNoSistema {
public:
    virtual ~ICodigosNoSistema() = default;
    virtual void Carregar(const QString &codigoCliente) = 0;
    virtual QString Codigo(const QString &pis) = 0;
    virtual void Limpar() = 0;
    // Why a PIS of the company last loaded found no number (the log lines under the company
    // when some of its new employees were left without one).
    virtual QStringList Motivos() const = 0;
};

struct TImportacaoSefip {
    TOrvIBTransaction *Transacao = nullptr;
    std::function<void(const QString &)> Log;  // the window's log lines
    // Made once the run starts (a connection to the office's payroll system); none: employees
    // read without a number keep none. What it raises fails the run like any other error.
    std::function<std::unique_ptr<ICodigosNoSistema>()> CriarCodigos;
};

// True when at least one chosen company passed the client checks; false when none did or the
// run failed (the failure goes to the exception log and its message to the log lines).
bool ImportarFuncionariosSefip(const TSefip &sefip, const std::vector<TLinhaImportacaoSefip> &linhas,
                               const TImportacaoSefip &importacao);

// The parts of the run that the tests check on their own.
QString OrigemFuncionario(int origemEmpresa);          // 0 "I", 1 "M", 2 "A", 3 "S", other "I"
double CentavosParaValor(const QString &centavos);        // whole cents / 100; 0 when not a 32-bit number

} // namespace tarvix
