#pragma once
// The stored parameters that the export dialogs keep (office parameters of module "8", no
// user), so that the next export starts with the last answer.

#include <QString>

#include <functional>

namespace tarvix {

// The stored value; empty when never stored or when it cannot be read.
QString LerParametroExportacao(const QString &nome);
// Stores the value unless it is the stored one; one longer than the column, or a write that
// fails, raises the Portuguese error naming the field by `rotulo` (the parameter's name when
// none is given).
void GravarParametroExportacao(const QString &nome, const QString &valor, const QString &rotulo = QString());
// Stores the value when it changed with its row in the user action log, in one transaction:
// both or neither; raises as GravarParametroExportacao (also when the log row is refused), with
// nothing stored.
void GravarParametroAlterado(const QString &nome, const QString &valor, const QString &rotulo = QString());
// Runs a dialog's saving as it closes: an error is shown to the user, not lost.
void GravarParametrosAvisando(const std::function<void()> &gravar);
// A dialog's "Continuar": stores its answers before it closes. On a refusal the user reads it and
// chooses: "Sim" goes on with the export without keeping the answers (true), "Não" (the default)
// stays in the dialog with what was typed (false).
bool ContinuarGravando(const std::function<void()> &gravar);
// The log text of a change: Parametro: "NOME" alterado de "old" para "new".
QString TextoParametroAlterado(const QString &nome, const QString &anterior, const QString &valor);

} // namespace tarvix
