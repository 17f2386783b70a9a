/*
 * Translates a street-type number into its word by its position in a fixed table.
 */
#include "importers/core/family/street_types.h"

namespace tarvix {

namespace {

// The order is the numbering, so code 33 is "Rua": inserting, removing or sorting words would
// shift the codes of others.
const char *const kTiposLogradouroNumerados[] = {
    "Aeroporto", "Alameda",   "Area",     "Avenida",    "Campo",       "Chacara",  "Colônia", "Condominio", "Conjunto",
    "Distrito",  "Esplanada", "Estação",  "Estrada",    "Favela",      "Fazenda",  "Feira",   "Jardim",     "Ladeira",
    "Lago",      "Lagoa",     "Largo",    "Loteamento", "Morro",       "Núcleo",   "Parque",  "Passarela",  "Pátio",
    "Praça",     "Quadra",    "Recanto",  "Residencial", "Rodovia",    "Rua",      "Setor",   "Sitio",      "Travessa",
    "Trecho",    "Trevo",     "Vale",     "Vereda",     "Via",         "Viaduto",  "Viela",   "Vila"};

} // namespace

QString TipoLogradouroNumerado(int code)
{
    // Computed from the table, so the upper limit follows when a word is appended.
    constexpr int count = int(sizeof kTiposLogradouroNumerados / sizeof *kTiposLogradouroNumerados);
    if (code < 1 || code > count)
        return QString();
    return QString::fromUtf8(kTiposLogradouroNumerados[code - 1]);
}

} // namespace tarvix
