/*
 * Holds a fixed table of international calling codes and turns its rows into lines of text, either
 * as the full list or for one typed code. Both ways go through the same formatter, so a line found
 * by code reads exactly like its line in the list. The look-up walks the table from the top and
 * stops at the first match, which makes the row order part of the behaviour for codes that several
 * countries share. The test for a known code rests on the look-up and on a found line not being
 * empty. The table is constant and is the only data kept here.
 */
#include "registry/clientcfg/country_codes.h"

#include <iterator>

namespace tarvix {

namespace {

// One row of the table. Both pointers refer to string literals, so a row owns nothing and there is
// nothing to free.
struct TCountry {
    int Code;
    const char *Name;
    const char *Continent;
};

// The continent texts are held once, so the rows of one continent cannot differ in spelling. They
// must be UTF-8 bytes, as Line decodes them that way; another source encoding would garble
// "África" or "Ásia".
constexpr const char *AS = "América do Sul";
constexpr const char *AN = "América do Norte";
constexpr const char *AC = "América Central";
constexpr const char *EU = "Europa";
constexpr const char *AF = "África";
constexpr const char *ASI = "Ásia";
constexpr const char *OC = "Oceania";

// Order matters in two ways: CountryList shows the rows as they stand, and CountryText answers a
// shared code with its first row. So 1 gives "Estados Unidos" and not "Canadá", 7 gives "Rússia"
// and not "Cazaquistão", and 39 gives "Itália" and not "Vaticano". A new row with a shared code
// belongs below the country that is to stand for the code.
const TCountry kCountries[] = {
    {55, "Brasil", AS}, {54, "Argentina", AS}, {591, "Bolívia", AS}, {56, "Chile", AS}, {57, "Colômbia", AS},
    {593, "Equador", AS}, {594, "Guiana Francesa", AS}, {592, "Guiana", AS}, {595, "Paraguai", AS}, {51, "Peru", AS},
    {597, "Suriname", AS}, {598, "Uruguai", AS}, {58, "Venezuela", AS}, {500, "Ilhas Malvinas", AS},
    {1, "Estados Unidos", AN}, {1, "Canadá", AN}, {52, "México", AN}, {299, "Groenlândia", AN},
    {508, "Saint-Pierre e Miquelon", AN}, {1, "Bahamas", AC}, {1, "Barbados", AC}, {1, "Jamaica", AC},
    {1, "Porto Rico", AC}, {1, "República Dominicana", AC}, {1, "Trinidad e Tobago", AC}, {1, "Antígua e Barbuda", AC},
    {1, "Dominica", AC}, {1, "Granada", AC}, {1, "Santa Lúcia", AC}, {1, "São Vicente e Granadinas", AC},
    {1, "São Cristóvão e Névis", AC}, {1, "Ilhas Cayman", AC}, {1, "Bermudas", AN}, {1, "Ilhas Virgens Americanas", AC},
    {1, "Ilhas Virgens Britânicas", AC}, {1, "Anguila", AC}, {1, "Montserrat", AC}, {1, "Ilhas Turcas e Caicos", AC},
    {1, "Guam", OC}, {1, "Samoa Americana", OC}, {1, "Ilhas Marianas do Norte", OC}, {501, "Belize", AC},
    {502, "Guatemala", AC}, {503, "El Salvador", AC}, {504, "Honduras", AC}, {505, "Nicarágua", AC},
    {506, "Costa Rica", AC}, {507, "Panamá", AC}, {509, "Haiti", AC}, {53, "Cuba", AC}, {590, "Guadalupe", AC},
    {590, "São Bartolomeu", AC}, {590, "São Martinho", AC}, {596, "Martinica", AC}, {297, "Aruba", AC},
    {599, "Curaçao", AC}, {599, "Bonaire", AC}, {599, "São Martinho (Países Baixos)", AC},
    {351, "Portugal", EU}, {34, "Espanha", EU}, {33, "França", EU}, {39, "Itália", EU}, {49, "Alemanha", EU},
    {44, "Reino Unido", EU}, {44, "Guernsey", EU}, {44, "Jersey", EU}, {44, "Ilha de Man", EU}, {353, "Irlanda", EU},
    {31, "Países Baixos", EU}, {32, "Bélgica", EU}, {352, "Luxemburgo", EU}, {41, "Suíça", EU}, {43, "Áustria", EU},
    {423, "Liechtenstein", EU}, {377, "Mônaco", EU}, {376, "Andorra", EU}, {378, "San Marino", EU},
    {39, "Vaticano", EU}, {356, "Malta", EU}, {350, "Gibraltar", EU}, {30, "Grécia", EU}, {357, "Chipre", EU},
    {45, "Dinamarca", EU}, {298, "Ilhas Faroé", EU}, {46, "Suécia", EU}, {47, "Noruega", EU}, {358, "Finlândia", EU},
    {354, "Islândia", EU}, {48, "Polônia", EU}, {420, "República Tcheca", EU}, {421, "Eslováquia", EU},
    {36, "Hungria", EU}, {40, "Romênia", EU}, {359, "Bulgária", EU}, {386, "Eslovênia", EU}, {385, "Croácia", EU},
    {387, "Bósnia e Herzegovina", EU}, {381, "Sérvia", EU}, {382, "Montenegro", EU}, {383, "Kosovo", EU},
    {389, "Macedônia do Norte", EU}, {355, "Albânia", EU}, {370, "Lituânia", EU}, {371, "Letônia", EU},
    {372, "Estônia", EU}, {375, "Bielorrússia", EU}, {380, "Ucrânia", EU}, {373, "Moldávia", EU}, {7, "Rússia", EU},
    {374, "Armênia", ASI}, {995, "Geórgia", ASI}, {994, "Azerbaijão", ASI}, {90, "Turquia", EU},
    {7, "Cazaquistão", ASI}, {998, "Uzbequistão", ASI}, {993, "Turcomenistão", ASI}, {996, "Quirguistão", ASI},
    {992, "Tajiquistão", ASI}, {86, "China", ASI}, {852, "Hong Kong", ASI}, {853, "Macau", ASI}, {886, "Taiwan", ASI},
    {81, "Japão", ASI}, {82, "Coreia do Sul", ASI}, {850, "Coreia do Norte", ASI}, {976, "Mongólia", ASI},
    {91, "Índia", ASI}, {92, "Paquistão", ASI}, {880, "Bangladesh", ASI}, {94, "Sri Lanka", ASI}, {977, "Nepal", ASI},
    {975, "Butão", ASI}, {960, "Maldivas", ASI}, {93, "Afeganistão", ASI}, {98, "Irã", ASI}, {964, "Iraque", ASI},
    {963, "Síria", ASI}, {961, "Líbano", ASI}, {962, "Jordânia", ASI}, {972, "Israel", ASI}, {970, "Palestina", ASI},
    {966, "Arábia Saudita", ASI}, {967, "Iêmen", ASI}, {968, "Omã", ASI}, {971, "Emirados Árabes Unidos", ASI},
    {974, "Catar", ASI}, {973, "Bahrein", ASI}, {965, "Kuwait", ASI}, {95, "Mianmar", ASI}, {66, "Tailândia", ASI},
    {856, "Laos", ASI}, {855, "Camboja", ASI}, {84, "Vietnã", ASI}, {60, "Malásia", ASI}, {65, "Singapura", ASI},
    {62, "Indonésia", ASI}, {63, "Filipinas", ASI}, {673, "Brunei", ASI}, {670, "Timor-Leste", ASI},
    {61, "Austrália", OC}, {61, "Ilha Christmas", OC}, {61, "Ilhas Cocos", OC}, {64, "Nova Zelândia", OC},
    {675, "Papua-Nova Guiné", OC}, {677, "Ilhas Salomão", OC}, {678, "Vanuatu", OC}, {679, "Fiji", OC},
    {676, "Tonga", OC}, {685, "Samoa", OC}, {686, "Kiribati", OC}, {688, "Tuvalu", OC}, {674, "Nauru", OC},
    {680, "Palau", OC}, {691, "Micronésia", OC}, {692, "Ilhas Marshall", OC}, {682, "Ilhas Cook", OC},
    {683, "Niue", OC}, {690, "Tokelau", OC}, {681, "Wallis e Futuna", OC}, {687, "Nova Caledônia", OC},
    {689, "Polinésia Francesa", OC}, {672, "Ilha Norfolk", OC}, {20, "Egito", AF}, {212, "Marrocos", AF},
    {212, "Saara Ocidental", AF}, {213, "Argélia", AF}, {216, "Tunísia", AF}, {218, "Líbia", AF}, {249, "Sudão", AF},
    {211, "Sudão do Sul", AF}, {220, "Gâmbia", AF}, {221, "Senegal", AF}, {222, "Mauritânia", AF}, {223, "Mali", AF},
    {224, "Guiné", AF}, {225, "Costa do Marfim", AF}, {226, "Burkina Faso", AF}, {227, "Níger", AF},
    {228, "Togo", AF}, {229, "Benin", AF}, {230, "Maurício", AF}, {231, "Libéria", AF}, {232, "Serra Leoa", AF},
    {233, "Gana", AF}, {234, "Nigéria", AF}, {235, "Chade", AF}, {236, "República Centro-Africana", AF},
    {237, "Camarões", AF}, {238, "Cabo Verde", AF}, {239, "São Tomé e Príncipe", AF}, {240, "Guiné Equatorial", AF},
    {241, "Gabão", AF}, {242, "República do Congo", AF}, {243, "República Democrática do Congo", AF},
    {244, "Angola", AF}, {245, "Guiné-Bissau", AF}, {246, "Território Britânico do Oceano Índico", ASI},
    {248, "Seicheles", AF}, {250, "Ruanda", AF}, {251, "Etiópia", AF}, {252, "Somália", AF}, {253, "Djibuti", AF},
    {254, "Quênia", AF}, {255, "Tanzânia", AF}, {256, "Uganda", AF}, {257, "Burundi", AF}, {258, "Moçambique", AF},
    {260, "Zâmbia", AF}, {261, "Madagascar", AF}, {262, "Reunião", AF}, {262, "Mayotte", AF}, {263, "Zimbábue", AF},
    {264, "Namíbia", AF}, {265, "Malawi", AF}, {266, "Lesoto", AF}, {267, "Botsuana", AF}, {268, "Essuatíni", AF},
    {269, "Comores", AF}, {27, "África do Sul", AF}, {290, "Santa Helena", AF}, {291, "Eritreia", AF},
};

// The code is written without a plus sign or padding: {351, "Portugal", EU} becomes "351 -
// Portugal | Europa". The fixed separators keep the result from being empty, which
// CountryCodeKnown relies on.
QString Line(const TCountry &c)
{
    return QString::number(c.Code) + QStringLiteral(" - ") + QString::fromUtf8(c.Name) + QStringLiteral(" | ") +
           QString::fromUtf8(c.Continent);
}

} // namespace

QStringList CountryList()
{
    // Built anew on each call. A code shared by several countries appears in as many lines, so the
    // code alone does not identify a line.
    QStringList lines;
    for (const TCountry &c : kCountries)
        lines << Line(c);
    return lines;
}

QString CountryText(const QString &code)
{
    bool ok = false;
    // Blanks around the text are dropped and the rest has to be a whole decimal number: " 55 " and
    // "055" both give 55. An empty text, "55a" or a number too large for an int leaves ok false.
    const int number = code.trimmed().toInt(&ok);
    // A failed conversion returns 0, so without this test a text that is no number would be
    // searched for as code 0.
    if (!ok)
        return {};
    // The search does not stop early on a larger code, because the rows are grouped by region and
    // not sorted by number.
    for (const TCountry &c : kCountries)
        if (c.Code == number)
            return Line(c);
    // A number without a row, such as 999, gives the same empty text as one that could not be
    // read; callers cannot tell the two apart.
    return {};
}

bool CountryCodeKnown(const QString &code)
{
    // Asking through the text keeps both answers in step: the same trimming and parsing apply, and
    // a code is known exactly when CountryText has a line for it.
    return !CountryText(code).isEmpty();
}

} // namespace tarvix
