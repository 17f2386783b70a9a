#pragma once
// Asplan's dBASE tables for the importer tests: the columns the importers read, rows given by
// column name (numbers as plain decimal text, right-aligned here as dBASE keeps them).

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMap>
#include <QString>

#include "dbf_writer.h"

namespace tarvix::test::asplan {

using Row = QMap<QByteArray, QByteArray>;

// A client's telephone as Asplan keeps it, and the area code and number both importers give.
struct Telefone {
    const char *codigo, *fone, *ddd, *numero;
};
inline const QList<Telefone> &Telefones()
{
    static const QList<Telefone> cases{
        {"000901", "3333-4444", "", "33334444"},
        {"000902", "99988-7766", "", "999887766"},          // a mobile without its area code
        {"000903", "(41) 3333-4444", "41", "33334444"},
        {"000904", "(41) 99988-7766", "41", "999887766"},   // eleven digits: a mobile
        {"000905", "(041) 3333-4444", "41", "33334444"},    // the long-distance 0 before the area code
        {"000906", "(08) 3333-4444", "8", "33334444"},
    };
    return cases;
}

inline QList<DbfField> Fields(const char *table)
{
    const QByteArray t(table);
    const auto money = [](const char *name) { return DbfField{name, 'N', 14, 2}; };
    if (t == "CadCli") {
        QList<DbfField> f;
        for (const auto &[name, length] :
             {std::pair{"CL_REDUZ", 8}, {"CL_CGC", 18}, {"CL_IEST", 20}, {"CL_IMUN", 20}, {"CL_NOME", 50},
              {"CL_END", 40}, {"CL_NREND", 10}, {"CL_COMPL", 30}, {"CL_BAI", 40}, {"CL_CID", 40}, {"CL_EST", 2},
              {"CL_CEP", 9}, {"CL_FONE", 15}, {"CD_CNAE", 10}, {"CL_FANTAS", 50}, {"CL_EMAIL", 50}, {"CL_WEB", 50},
              {"CL_CONTATP", 35}, {"CL_ENDE", 40}, {"CL_NRENDE", 10}, {"CL_COMPLE", 30}, {"CL_BAIE", 40},
              {"CL_CIDE", 40}, {"CL_ESTE", 2}, {"CL_CEPE", 9}})
            f.append({name, 'C', length});
        return f;
    }
    if (t == "PARCLI")
        return {{"CL_EMP", 'N', 6}, {"CL_CODMUN", 'N', 7}};
    if (t == "TABSER")
        return {{"SV_MUN", 'N', 7}, {"SV_COD", 'C', 6}, {"SV_PORC", 'N', 6, 2}};
    if (t == "CADAPUSV")
        return {{"SV_EMP", 'N', 6}, {"SV_ANO", 'N', 4}, {"SV_MES", 'N', 2}, {"SV_CODSER", 'N', 6},
                money("SV_VRISS"), money("SV_BCISS")};
    if (t == "CADAPU")
        return {{"CA_EMP", 'N', 6}, {"CA_ANO", 'N', 4}, {"CA_MES", 'N', 2}, {"CA_DEZ", 'N', 1}, {"CA_IMP", 'N', 1},
                money("CA_SDFIN"), money("CA_VRINFA")};
    if (t == "CADPRE")
        return {{"CLP_EMP", 'N', 6}, {"CLP_ANO", 'N', 4}, {"CLP_MES", 'N', 2}, {"CLP_TRI", 'N', 1},
                money("CLP_LUCRO"), money("CLP_IRREC"), money("CLP_IRF"), money("CLP_IRINFA"),
                money("CLP_BCSOC"), money("CLP_CSREC"), money("CLP_CSRET"), money("CLP_CSINFA")};
    if (t == "CADPIS")
        return {{"PIS_EMP", 'N', 6}, {"PIS_ANO", 'N', 4}, {"PIS_MES", 'N', 2}, {"PIS_IMP", 'N', 1},
                money("PIS_VRINFA"), money("PIS_VRRET"), money("PIS_RECOL"), money("PIS_RSIMPE"),
                money("PIS_RSIMAC"), {"PIS_ALSIMP", 'N', 6, 2}};
    return {};
}

// Writes "<folder>/<table>.DBF" (dBASE III, code-page byte 0) with the rows; missing columns
// are blank.
inline void WriteTable(const QString &folder, const char *table, const QList<Row> &rows)
{
    const QList<DbfField> fields = Fields(table);
    QList<DbfRow> out;
    for (const Row &row : rows) {
        DbfRow r;
        for (const DbfField &f : fields) {
            const QByteArray value = row.value(f.name);
            r.values.append(f.type == 'N' ? value.rightJustified(f.length, ' ') : value);
        }
        out.append(r);
    }
    QDir().mkpath(folder);
    WriteBytes(folder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".DBF"), BuildDbf(0x03, 0, fields, out));
}

// Every movement table present and empty, so that a test writes only the ones it fills.
inline void WriteEmptyMovementTables(const QString &cadastro, const QString &movimento)
{
    WriteTable(cadastro, "PARCLI", {});
    for (const char *t : {"TABSER", "CADAPUSV", "CADAPU", "CADPRE", "CADPIS"})
        WriteTable(movimento, t, {});
}

} // namespace tarvix::test::asplan
