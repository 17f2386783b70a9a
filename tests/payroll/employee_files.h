/*
 * Builds the input files that the import tests feed to the readers. The record helpers pass their
 * fields to Registro, which places them on a blank line of the layout's width, and GravarLinhas
 * writes the finished lines to disk. A test chooses the order of the lines, and records about one
 * employee are tied together by repeating the same inscription and PIS.
 */
#pragma once
// Small employee files for the reader and import tests: fixed-width lines built field by field.

#include <QFile>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

#include "platform/core/win1252.h"

namespace tarvix::test {

// A line of `tamanho` blanks with each text laid at its 1-based position.
inline QString Registro(int tamanho, std::initializer_list<std::pair<int, QString>> campos)
{
    // The line keeps its width only while the fields fit inside it: an equal-length replace swaps
    // blanks for text, but text running past the end would lengthen the line. Where fields
    // overlap, the later one wins.
    QString linha(tamanho, QLatin1Char(' '));
    for (const auto &[posicao, texto] : campos)
        linha.replace(posicao - 1, texto.size(), texto);
    return linha;
}

// Default inscription of the records; the import tests give client 12 the same digits.
inline const QString kCnpj = QStringLiteral("12345678000195");

inline QString Sefip00(const QString &ano, const QString &mes) { return Registro(360, {{1, "00"}, {292, ano}, {296, mes}}); }
inline QString Sefip10(const QString &inscricao, const QString &nome, const QString &tipo = QStringLiteral("1"))
{
    return Registro(360, {{1, "10"}, {3, tipo}, {4, inscricao}, {54, nome}});
}
// The default pay of 250000 has two implied decimals: the import test reads it back as 2500.00.
inline QString Sefip30(const QString &pis, const QString &nome, const QString &matricula,
                       const QString &categoria = QStringLiteral("01"), const QString &remuneracao = QStringLiteral("250000"),
                       const QString &inscricao = kCnpj)
{
    return Registro(360, {{1, "30"}, {3, "1"}, {4, inscricao}, {33, pis}, {44, "02"}, {46, "01"}, {48, "2020"},
                          {52, categoria}, {54, nome}, {124, matricula}, {135, "1234567"}, {142, "00012"},
                          {155, "15"}, {157, "06"}, {159, "1990"}, {168, remuneracao}});
}
inline QString Sefip14(const QString &pis, const QString &nome, const QString &cidade, const QString &inscricao = kCnpj)
{
    return Registro(360, {{1, "14"}, {3, "1"}, {4, inscricao}, {54, pis}, {65, "02"}, {67, "01"}, {69, "2020"},
                          {73, "01"}, {75, nome}, {145, "1234567"}, {152, "00012"}, {157, "Rua das Flores 10"},
                          {207, "Centro"}, {227, "01310"}, {232, "100"}, {235, cidade}, {255, "SP"}});
}
inline QString Sefip32(const QString &pis, const QString &codigo, const QString &data, const QString &inscricao = kCnpj)
{
    // The date comes as dd/mm/yyyy and loses its slashes: 10/03/2020 is laid as 10, 03 and 2020 at
    // 126, 128 and 130.
    return Registro(360, {{1, "32"}, {3, "1"}, {4, inscricao}, {33, pis}, {124, codigo}, {126, data.mid(0, 2)},
                          {128, data.mid(3, 2)}, {130, data.mid(6, 4)}});
}

// The first line of a DIMEP group (100 characters) and its two companions (93 and 85).
inline QStringList DimepGrupo(const QString &empresa, const QString &matricula, const QString &nome)
{
    return {Registro(100, {{1, empresa}, {7, matricula}, {22, nome}, {62, "15"}, {64, "06"}, {66, "1990"},
                           {90, "02"}, {92, "01"}, {94, "2020"}}),
            Registro(93, {{1, "x"}}), Registro(85, {{1, "y"}})};
}

inline QString AlterdataLinha(const QString &matricula, const QString &nome, const QString &pis)
{
    return Registro(820, {{1, matricula}, {7, nome}, {87, "Rua Sete"}, {137, "12"}, {142, "ap 3"}, {157, "Centro"},
                          {177, "Campinas"}, {197, "SP"}, {199, "13010-000"}, {365, "15"}, {367, "06"},
                          {369, "1990"}, {426, "02"}, {428, "01"}, {430, "2020"}, {775, "7654321"}, {782, "0001"},
                          {799, pis}});
}

// Writes the lines with CR LF in Windows-1252 (or as UTF-8 when asked).
inline void GravarLinhas(const QString &arquivo, const QStringList &linhas, bool utf8 = false)
{
    QFile out(arquivo);
    if (!out.open(QIODevice::WriteOnly))
        return;
    // The last line is terminated too. Windows-1252 keeps one byte per character, so byte
    // positions equal character positions; in UTF-8 an accented letter shifts what follows it.
    const QString texto = linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    out.write(utf8 ? texto.toUtf8() : ToWin1252(texto));
}

} // namespace tarvix::test
