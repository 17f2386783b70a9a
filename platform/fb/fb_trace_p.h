#pragma once
// The statement's side of the trace hook.

#include <QString>
#include <QStringList>

namespace tarvix::fb {

// Cheap check, so that parameter texts are only built when someone listens.
bool TraceHookInstalled();
void CallTraceHook(const QString &sql, const QStringList &paramTexts);

} // namespace tarvix::fb
