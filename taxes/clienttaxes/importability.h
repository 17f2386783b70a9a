#pragma once
// Which taxes the office's source system (the stored parameter DIR_SISTEMA) can import.

#include <QString>

namespace tarvix {

// The source system's bit (0 for an empty or unknown code).
int BitSistemaOrigem(const QString &dirSistema);
// Whether a tax id is importable from the system of that bit.
bool ImpostoImportavel(int impostoId, int bitSistema);

} // namespace tarvix
