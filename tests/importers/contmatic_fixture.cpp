/*
 * Builds small Btrieve files on disk so that tests can feed the importers known records.
 * WriteContmatic takes field positions from the layout, keys from a table in this unit and the
 * file name from the importer's own list, then hands one FixtureFile to the engine's writer.
 * Records are encoded against the same layout that supplied the key positions, so keys and data
 * agree. The only state kept between calls is the static key table, built on first use.
 */
#include "contmatic_fixture.h"

#include <map>

#include <QDir>

#include <gtest/gtest.h>

#include "importers/contmatic/contmatic_files.h"
#include "importers/contmatic/contmatic_layouts.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/core/btrieve/btrieve_record.h"

namespace tarvix::test {

namespace {

using btrieve::KeySegment;

// Segments as (field, Btrieve type); several per key make a segmented key.
using KeySpec = std::vector<std::pair<const char *, std::uint8_t>>;

// The position of a KeySpec in its list becomes the key's position in the file, so the order
// matters: BASEFUN has Func first and year with month second. Repeated specs fill further
// positions, as with the five equal keys of CRONTE.
const std::map<QString, std::vector<KeySpec>> &Keys()
{
    static const KeySpec byFunc{{"Func", btrieve::KeyInteger}};
    static const KeySpec byYearMonth{{"Ano", btrieve::KeyInteger}, {"Mes", btrieve::KeyInteger}};
    static const std::map<QString, std::vector<KeySpec>> keys{
        {"CADGW", {{{"Apelido", btrieve::KeyString}}, {{"cadastroID", btrieve::KeyInteger}}}},
        {"CADGWSLD", {{{"Apelido", btrieve::KeyString}, {"XavecadgwSld", btrieve::KeyString}}}},
        {"EMPFOLHA", {{{"CadastroID", btrieve::KeyInteger}}}},
        {"CIDSPL", {{{"Codigo", btrieve::KeyInteger}}}},
        {"HISTFPAS", {{{"CadastroID", btrieve::KeyInteger}, {"Data", btrieve::KeyDate}}}},
        {"RESIDANO", {{{"Ano", btrieve::KeyInteger}}}},
        {"FISCSLD", {{{"xaveFiscSld", btrieve::KeyString}}}},
        {"LANCREC", {{{"Mes", btrieve::KeyInteger}}}},
        {"ISS", {{{"Mes", btrieve::KeyInteger}}}},
        {"G5GENANO", {{{"Tipo", btrieve::KeyInteger}}, {{"Tipo", btrieve::KeyInteger}, {"Mes", btrieve::KeyInteger}, {"Xave", btrieve::KeyString}}}},
        {"CRONTE", std::vector<KeySpec>(5, KeySpec{{"Origem", btrieve::KeyInteger}})},
        {"CPREV", {{{"Mes", btrieve::KeyInteger}}, {{"Mes", btrieve::KeyInteger}}}},
        {"NOTACOMP", {{{"Reservado0", btrieve::KeyString}}, {{"Reservado0", btrieve::KeyString}}}},
        {"EFDCOMP2", {{{"Mes", btrieve::KeyInteger}}, {{"Mes", btrieve::KeyInteger}}}},
        {"PGGUIAS", {{{"Ano", btrieve::KeyInteger}, {"Mes", btrieve::KeyInteger}, {"Local", btrieve::KeyInteger}}}},
        {"FUNC", {{{"FuncID", btrieve::KeyInteger}}}},
        {"AUTONOMO", {{{"AutoID", btrieve::KeyInteger}}}},
        {"BASEFUN", {byFunc, byYearMonth}},
        {"BASE13P1", {byFunc, byYearMonth}},
        {"BASE13P2", {byFunc, byYearMonth}},
        {"BASEADTO", {byFunc, byYearMonth}},
        {"BASERES", {byFunc, byYearMonth}},
        {"PERAUX", {{{"Func", btrieve::KeyInteger}, {"InicialPerAqs", btrieve::KeyDate}}}},
        {"FERIAFUN", {{{"Func", btrieve::KeyInteger}, {"InicialPerAqs", btrieve::KeyDate}}}},
        {"BASEFER", {{{"Func", btrieve::KeyInteger}, {"AqsId", btrieve::KeyInteger}, {"GozoNumero", btrieve::KeyInteger}}}},
        {"RECEMPTI", {{{"Competencia", btrieve::KeyDate}}, {{"Competencia", btrieve::KeyDate}}}},
    };
    return keys;
}

// Compares the part before the first dot without regard to case, so layout "fiscsld" matches
// "FISCSLD.BTR". A layout outside the list falls back to its lower-case name with ".btr".
QString FileNameOf(const QString &layout)
{
    for (int i = 0; i < TContmaticArquivos::TabelaCount; ++i) {
        const QString name = TContmaticArquivos::NomeArquivo(static_cast<TContmaticArquivos::Id>(i));
        if (name.section(QLatin1Char('.'), 0, 0).compare(layout, Qt::CaseInsensitive) == 0)
            return name;
    }
    return layout.toLower() + QStringLiteral(".btr");
}

} // namespace

void WriteContmatic(const QString &folder, const QString &layout, const QList<QVariantMap> &records)
{
    // The ASSERT macros return from this function only; the calling test carries on with its
    // failure recorded.
    ASSERT_TRUE(QDir().mkpath(folder));
    const TBtrieveLayout &l = ContmaticLayout(layout);
    btrieve::FixtureFile file;
    file.recordLength = std::uint16_t(ContmaticRecordLength(layout));
    // The lookup ignores the case of the layout name, but at() throws for a layout without an
    // entry, so a new layout needs its keys listed first.
    for (const KeySpec &spec : Keys().at(layout.toUpper())) {
        btrieve::FixtureKey key;
        for (const auto &[fieldName, type] : spec) {
            const auto it = std::find_if(l.Fields.begin(), l.Fields.end(),
                                         [&](const TBtrieveField &f) { return f.Name == QLatin1String(fieldName); });
            // Field names are compared with their case, so a key such as "xaveFiscSld" must be
            // spelled as in the layout.
            ASSERT_NE(it, l.Fields.end()) << fieldName;
            KeySegment s;
            // Btrieve counts key positions from 1, while layout offsets start at 0.
            s.position = std::uint16_t(it->Offset + 1);
            s.length = std::uint16_t(it->Size);
            // Duplicates are allowed because test records often share a key value, such as several
            // ISS rows of one month. The extended flag makes the type byte count.
            s.flags = btrieve::KeyFlagDuplicates | btrieve::KeyFlagExtendedType;
            s.type = type;
            key.segments.push_back(s);
        }
        file.keys.push_back(key);
    }
    for (const QVariantMap &record : records)
        file.records.push_back(EncodeBtrieveRecord(l, file.recordLength, record));
    std::string error;
    ASSERT_TRUE(btrieve::WriteFixtureFile(QDir(folder).filePath(FileNameOf(layout)).toStdString(), file, &error)) << error;
}

QVariantMap FiscsldRow(const QString &key, const QVariantMap &fields)
{
    // The key is inserted last, so it replaces any xaveFiscSld already among the fields.
    QVariantMap row = fields;
    row.insert(QStringLiteral("xaveFiscSld"), key);
    return row;
}

} // namespace tarvix::test
