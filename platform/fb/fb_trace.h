#pragma once
// The process-wide hook that sees every statement executed through FbStatement (the SQL
// monitor and the trace log install it). Values of parameters whose names speak of secrets
// (SENHA, PASSWORD, SECRET, CHAVE) reach it as "*****", and so do PASSWORD literals in the text.

#include <QString>
#include <QStringList>
#include <functional>

namespace tarvix {

using FbTraceHook = std::function<void(const QString &sql, const QStringList &paramTexts)>;

// An empty function removes the hook. The hook may be called from any thread.
void SetFbTraceHook(FbTraceHook hook);

// Whether a parameter with this name must never be shown.
bool IsSecretParamName(const QString &name);
// The text with PASSWORD '...' literals masked.
QString MaskSecretsInSql(const QString &sql);

} // namespace tarvix
