#pragma once
// What a CNPJ lookup may write into a row, one rule for every window that asks (the client
// register, the office's company data): the CNPJ column gets the CNPJ asked for (the lookup
// took the reply only when it named that one), and each other column only a value of its form
// that fits it: a text the reply sent as a text, no longer than the column and with no character
// the database cannot store (one that cannot be typed is left out, and said); a UF of the 27; a CEP of 8 digits. A value that does not fit leaves its column as it was and is listed to the
// user in one warning.

#include <QString>
#include <QStringList>

#include <span>

#include "registry/clients/cnpj_lookup.h"

namespace tarvix {

class TDataSet;

enum class TFormaCampoCNPJ { Texto, UF, CEP };

// One column a lookup fills: the row's column, the label the user knows it by, the record's
// field, and that field's name in the reply (null when it is none of the reply's, as the
// chosen partner).
struct TCampoConsultaCNPJ {
    const char *coluna;
    const char *rotulo;
    QString TOrvConsultaCPNJStruct::*valor;
    const char *campoResposta;
    TFormaCampoCNPJ forma = TFormaCampoCNPJ::Texto;
};

// One of the 27 federal units.
bool IsUF(const QString &text);

// Fills `row` (being edited or inserted) from a successful lookup: `colunaCNPJ` with the CNPJ
// asked for, each of `campos` by the rule above, a text as typing takes it (characters that cannot
// be typed left out). Returns the lines of the fields left out, "Rótulo: motivo", and of the fields
// filled without such characters, in the order of `campos`.
struct TPreenchimentoCNPJ {
    QStringList Deixados;
    QStringList Alterados;
};
TPreenchimentoCNPJ PreencherComConsultaCNPJ(TDataSet *row, const TOrvConsultaCPNJStruct &rec, const char *colunaCNPJ,
                                            std::span<const TCampoConsultaCNPJ> campos);

// PreencherComConsultaCNPJ, then the warning that lists the fields left out and those filled
// without a character of the reply (none: no box).
void AplicarConsultaCNPJ(TDataSet *row, const TOrvConsultaCPNJStruct &rec, const char *colunaCNPJ,
                         std::span<const TCampoConsultaCNPJ> campos);

} // namespace tarvix
