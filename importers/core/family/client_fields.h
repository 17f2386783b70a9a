#pragma once
// The postcode and the CNPJ/CPF as CLIENTE keeps them, whatever the source system stores.

#include <QString>

namespace tarvix {

// The CEP an import writes into CLIENTE: FormatCEP of the source's text. A source without one
// (blank, or only zeros) gives "00000-000", as the source systems write an empty CEP; a text
// whose digits make no CEP is kept as the source holds it (trimmed), so nothing is lost: the
// client writer cuts it to the column and names the cut in the client's audit text.
QString FormataCEP(const QString &texto);
// Digits longer than 11 filled on the left with "0" to 14, others to 11; 14 or more unchanged.
QString CompletaCNPJCPF(const QString &digitos);

} // namespace tarvix
