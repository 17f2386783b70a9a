#pragma once
// The stored parameters that the export dialogs keep (office parameters of module "8", no
// user), so that the next export starts with the last answer.

#include <QString>

namespace tarvix {

// The stored value; empty when never stored or when it cannot be read.
QString LerParametroExportacao(const QString &nome);
// Stores the value; a parameter that cannot be written is lost without a message.
void GravarParametroExportacao(const QString &nome, const QString &valor);
// Stores the value when it changed and logs the change in the user action log.
void GravarParametroAlterado(const QString &nome, const QString &valor);
// The log text of a change: Parametro: "NOME" alterado de "old" para "new".
QString TextoParametroAlterado(const QString &nome, const QString &anterior, const QString &valor);

} // namespace tarvix
