#pragma once
// The event-file writer of each payroll system, by the tag of its item in the export menu.

#include <QDate>

#include <memory>

namespace tarvix {

class TExportacaoApontamento;

// Null for a tag without a writer.
std::unique_ptr<TExportacaoApontamento> CriarEscritor(int tag, int clienteId, const QDate &competencia);

} // namespace tarvix
