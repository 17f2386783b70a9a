#pragma once
// The registration numbers of a Contmatic office's payroll files for one company, by the digits
// of the PIS: the active employees of func.btr (no dismissal date; FuncID) and the self-employed
// workers of autonomo.btr (AutoID), both in the company's undated folder
// <DIR_EXEC>/empresas/<code>/0. A file that is missing or cannot be read is passed over: its
// workers find no number, and Motivos says why.

#include <utility>
#include <vector>

#include "importers/contmatic/contmatic_files.h"
#include "payroll/employees/import/importa_funcionarios.h"

namespace tarvix {

class TCodigosContmatic : public ICodigosNoSistema {
public:
    explicit TCodigosContmatic(const QString &dirExec);

    void Carregar(const QString &codigoCliente) override;
    // The employee's number when func.btr has the PIS, else the self-employed worker's.
    QString Codigo(const QString &pis) override;
    void Limpar() override;
    QStringList Motivos() const override { return motivos_; }

private:
    using Codigos = std::vector<std::pair<QString, int>>; // PIS digits, number
    // Reads one file into `codigos`; false (with the reason noted) when it was not read.
    bool Ler(TContmaticArquivos::Id t, const QString &codigo, Codigos &codigos);

    TContmaticArquivos arquivos_;
    Codigos funcionarios_;
    Codigos autonomos_;
    QStringList motivos_;
};

} // namespace tarvix
