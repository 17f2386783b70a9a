#pragma once
// Printf-like formatting with the classic rules the framework's messages are written in:
// %[index:][-][width][.precision]type with d, u, x, e, f, g, n, m and s; "%%" is a percent.
// Numbers use the process-wide decimal and thousands separators.

#include <QString>
#include <QVariantList>

namespace tarvix {

// Raises EConvertError when the format and the arguments do not fit together.
QString OrvFormat(const QString &format, const QVariantList &args);

} // namespace tarvix
