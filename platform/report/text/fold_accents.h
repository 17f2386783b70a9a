#pragma once
// Dot-matrix printers print the plain ASCII letters reliably whatever their character
// table, so text reports fold the accented letters of Portuguese before spooling.

#include <QString>

namespace tarvix {

// Each character of the accent table becomes its plain letter ("ª" and "º" a blank);
// every other character stays as it is.
QString FoldAccents(const QString &line);

} // namespace tarvix
