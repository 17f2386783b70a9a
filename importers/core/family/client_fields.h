#pragma once
// The postcode and the CNPJ/CPF as CLIENTE keeps them, whatever the source system stores.

#include <QString>

namespace tarvix {

// The digits filled on the left with "0" to 8 and written "99999-999" (further digits dropped);
// a postcode that already has its hyphen comes out the same.
QString FormataCEP(const QString &texto);
// Digits longer than 11 filled on the left with "0" to 14, others to 11; 14 or more unchanged.
QString CompletaCNPJCPF(const QString &digitos);

} // namespace tarvix
