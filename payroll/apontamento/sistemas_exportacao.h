#pragma once
// The payroll systems of the "Exportar apontamento" menu, by menu tag: the caption, the name in
// the user log and the name in the final message, and the writer of each system, all in one
// row so that an item cannot reach another system's writer.

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace tarvix {

class TExportacaoApontamento;

struct TSistemaExportacao {
    using TFabrica = std::unique_ptr<TExportacaoApontamento> (*)(int clienteId, const QDate &competencia);
    int Tag;               // -1: the separator
    QString Caption;       // "Contmatic..."
    QString NomeLog;       // "Contmatic"
    QString NomeMensagem;  // "Contmatic"
    TFabrica Fabrica;      // the system's writer; null for the separator
};

// The menu's items in their design order (the separator second).
const std::vector<TSistemaExportacao> &SistemasExportacao();
const TSistemaExportacao *SistemaExportacao(int tag);

// The writer of a tag for one client and month; raises for a tag without one.
std::unique_ptr<TExportacaoApontamento> CriarExportacao(int tag, int clienteId, const QDate &competencia);

} // namespace tarvix
