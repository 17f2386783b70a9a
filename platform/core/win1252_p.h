#pragma once
// Decoding Windows-1252 into a buffer the caller owns (the readers that lay several texts out
// in one block).

#include <QtGlobal>

namespace tarvix {

// Writes the `size` characters of `data` to out[0..size).
void FromWin1252(const char *data, qsizetype size, char16_t *out);

} // namespace tarvix
