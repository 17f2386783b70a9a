#pragma once
// The fixed national holidays, one list for the due-date calendar and the holiday window:
// month, day, name and the first year the holiday is kept.

#include <QDate>
#include <QString>

#include <iterator>

namespace tarvix {

struct TFeriadoNacionalFixo {
    int Mes;
    int Dia;
    const char *Nome; // UTF-8
    int DesdeAno;     // 0: always
};

inline constexpr TFeriadoNacionalFixo kFeriadosNacionaisFixos[] = {
    {1, 1, "Paz", 0},
    {4, 21, "Tiradentes", 0},
    {5, 1, "Trabalho", 0},
    {9, 7, "Independência", 0},
    {10, 12, "Nossa Senhora Aparecida", 0},
    {11, 2, "Finados", 0},
    {11, 15, "Proclamação da República", 0},
    // Lei 14.759/2023
    {11, 20, "Consciência Negra", 2024},
    {12, 25, "Natal", 0},
};

inline bool FeriadoNacionalFixoNoAno(const TFeriadoNacionalFixo &feriado, int ano) { return ano >= feriado.DesdeAno; }

// Whether `data` falls on a fixed national holiday kept in its year.
inline bool FeriadoNacionalFixo(const QDate &data)
{
    for (const TFeriadoNacionalFixo &f : kFeriadosNacionaisFixos)
        if (data.month() == f.Mes && data.day() == f.Dia && FeriadoNacionalFixoNoAno(f, data.year()))
            return true;
    return false;
}

} // namespace tarvix
