// The Contmatic layouts and files: the layout resource format, the shared and per-company
// opening, the policy files and the advice written when the register cannot be opened.

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "contmatic_fixture.h"
#include "importers/contmatic/contmatic_files.h"
#include "importers/contmatic/contmatic_layouts.h"
#include "controls/simple/run_log.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "platform/core/exceptions.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

// Turns a thrown Exception into its message and a normal return into an empty string, so callers
// read "not empty" as "refused". Exceptions of other types are not caught and fail the test.
QString LayoutFailure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

TEST(ContmaticLayouts, EveryLayoutTilesItsRecordAndDecodesTheFieldsRead)
{
    // Record length in bytes for each layout. A layout that is added or removed also needs a
    // change here, because the number of entries is compared with the number of known names.
    const std::map<QString, int> lengths{
        {"AUTONOMO", 850}, {"BASE13P1", 782}, {"BASE13P2", 790}, {"BASEADTO", 778}, {"BASEFER", 652},
        {"BASEFUN", 778},  {"BASERES", 962},  {"CADGW", 849},    {"CADGWSLD", 316}, {"CIDSPL", 313},
        {"CPREV", 324},    {"CRONTE", 2259},  {"EFDCOMP2", 706}, {"EMPFOLHA", 190}, {"FERIAFUN", 58},
        {"FISCRTD", 250},  {"FISCSLD", 412},  {"FUNC", 10733},   {"G5GENANO", 444}, {"HISTFPAS", 272},
        {"ISS", 280},      {"LANCREC", 382},  {"NOTACOMP", 801}, {"PCRECSLD", 270}, {"PERAUX", 252},
        {"PGGUIAS", 93},   {"RECEMPTI", 416}, {"RESIDANO", 146}, {"RTD", 1288},     {"VENCTO", 113}};
    EXPECT_EQ(ContmaticLayoutNames().size(), qsizetype(lengths.size()));
    for (const auto &[name, length] : lengths) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray resource = ContmaticLayoutResource(name);
        // The length 5 is given explicitly because the end mark includes a zero byte, which a
        // plain string conversion would drop.
        EXPECT_TRUE(resource.endsWith(QByteArray("ABCD\0", 5)));
        const TBtrieveLayout layout = DecodificaLayout(resource);
        EXPECT_EQ(layout.TableName, name);
        // Has to stop the test here, as back() on an empty list is undefined.
        ASSERT_FALSE(layout.Fields.empty());
        // The last field must end exactly at the record length, so for FISCSLD its offset plus its
        // size gives 412.
        EXPECT_EQ(layout.Fields.back().Offset + layout.Fields.back().Size, length);
    }
    // The lower-case name shows that the lookup ignores case.
    const TBtrieveLayout &fiscsld = ContmaticLayout(QStringLiteral("fiscsld"));
    // The name must exist in the layout with exactly this spelling, because the search result is
    // dereferenced without comparing it with end().
    const auto field = [&](const char *name) {
        return *std::find_if(fiscsld.Fields.begin(), fiscsld.Fields.end(),
                             [&](const TBtrieveField &f) { return f.Name == QLatin1String(name); });
    };
    EXPECT_EQ(field("VL8").Offset, 56);
    EXPECT_EQ(field("VL8").Kind, TBtrieveFieldKind::Float);
    EXPECT_EQ(field("I3").Kind, TBtrieveFieldKind::Int16);
    // Offset 394 plus size 14 ends at 408, still inside the 412-byte record.
    EXPECT_EQ(field("xaveFiscSld").Offset, 394);
    EXPECT_EQ(field("xaveFiscSld").Size, 14);
}

// Builds the smallest resource the decoder accepts: a length byte and the table name, the
// five-byte version, a 1 for the single field, the field name behind its own length byte, eight
// numbers and the end mark. Each number is one byte followed by a zero byte, so the values here
// must stay small.
QByteArray Resource(const QByteArray &version, const QByteArray &fieldName)
{
    QByteArray r;
    r.append(char(4)).append("TEST").append(version);
    r.append(char(1)).append(char(0));
    r.append(char(fieldName.size())).append(fieldName);
    for (int v : {1, 0, 4, 0, 0, 4, 0, 4})
        r.append(char(v)).append(char(0));
    return r.append("ABCD\0", 5);
}

// Version 0002 is the one accepted. A 40-letter field name is cut to 31, version 0001 gets its own
// message naming the table, and 0003 is refused as well.
TEST(ContmaticLayouts, TheDecoderRefusesOldAndUnknownVersionsAndCutsLongNames)
{
    const TBtrieveLayout layout = DecodificaLayout(Resource(QByteArray("0002\0", 5), QByteArray(40, 'N')));
    ASSERT_EQ(layout.Fields.size(), 1u);
    EXPECT_EQ(layout.Fields[0].Name, QString(31, QLatin1Char('N')));
    EXPECT_EQ(LayoutFailure([] { DecodificaLayout(Resource(QByteArray("0001\0", 5), "A")); }),
              QStringLiteral("Error - Resource [TEST]  in old format. Re-compile with RESMAIN.EXE"));
    EXPECT_FALSE(LayoutFailure([] { DecodificaLayout(Resource(QByteArray("0003\0", 5), "A")); }).isEmpty());
    // Removing the last five bytes takes away exactly the end mark, so a resource that is
    // otherwise complete is still refused.
    EXPECT_FALSE(LayoutFailure([] { DecodificaLayout(Resource(QByteArray("0002\0", 5), "A").chopped(5)); }).isEmpty());
}

class ContmaticFiles : public ::testing::Test {
protected:
    void SetUp() override { InstallBtrieveRequester(&engine_); }
    // Tables are closed before the engine they work through is removed. Some tests have closed
    // them already, so closing must also work when nothing is open.
    void TearDown() override
    {
        files_.FechaArquivosEmpresa();
        files_.FechaArquivosGerais();
        InstallBtrieveRequester(nullptr);
    }
    QString Base() const { return dir_.Path() + QStringLiteral("/Phoenix"); }
    QStringList Advice(const QString &base)
    {
        QPlainTextEdit log;
        files_.SetBase(base);
        {
            // The inner block ends the life of the log writer before the text of the widget is
            // read.
            TRunLog lines(&log);
            EXPECT_FALSE(LayoutFailure([&] { files_.AbreArquivosGerais(&lines); }).isEmpty());
        }
        return log.toPlainText().split(QLatin1Char('\n'));
    }
    // Opening for writing truncates the file, so each call replaces the earlier policy text. The
    // "geral" folder must exist beforehand.
    void WritePolicy(const char *name, const QByteArray &text)
    {
        QFile f(Base() + QStringLiteral("/geral/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    test::TempDir dir_;
    btrieve::FixtureEngine engine_;
    TContmaticArquivos files_;
};

// Goes through four causes, each step adding what the previous one lacked: no folder configured, a
// folder that does not exist, a folder without the file, and a file the engine will not open. The
// order matters, since later steps build on the files created before.
TEST_F(ContmaticFiles, TheAdviceSaysWhyTheRegisterCouldNotBeOpened)
{
    const QString configure = QStringLiteral(
        "        no botão \"Configurações\" informe a pasta do Contmatic Phoenix, exemplo: F:\\Phoenix e tente novamente.");
    // A base made only of blanks is treated as not configured.
    EXPECT_EQ(Advice(QStringLiteral("  ")),
              (QStringList{QStringLiteral("     < Falha ao abrir: CADGW.BTR>"), QStringLiteral("     Soluções Prováveis:"),
                           QStringLiteral("     a) ATENÇÃO! Informe a pasta onde o Contmatic Phoenix está instalado. Para tanto "),
                           QStringLiteral("        entre no menu \"Ferramentas\"->\"Opções\" na aba \"Importação Cadastro/Movimento, "
                                          "escolha o Contmatic Phoenix e "),
                           configure, QStringLiteral("     b) Em último caso, reinicie sua máquina e tente novamente.")}));

    const QStringList missingBase = Advice(Base());
    EXPECT_EQ(missingBase.value(2), QStringLiteral("     a) ATENÇÃO! A pasta informada\"") + Base() +
                                        QStringLiteral("/geral\" não possui o banco de dados do Contmatic Phoenix."));
    EXPECT_EQ(missingBase.size(), 6);

    QDir().mkpath(Base() + QStringLiteral("/geral"));
    const QStringList missingFile = Advice(Base());
    EXPECT_EQ(missingFile.value(2), QStringLiteral("     a) Arquivo não existe: ") + Base() + QStringLiteral("/geral/CADGW.BTR."));
    EXPECT_EQ(missingFile.value(3),
              QStringLiteral("        Certifique-se de que a pasta configurada para acessar os dados do Contamtic no "));
    EXPECT_EQ(missingFile.value(7), QStringLiteral("     b) "));
    EXPECT_EQ(missingFile.size(), 9);

    // the file is there but the engine refuses it
    test::WriteContmatic(Base() + QStringLiteral("/geral"), QStringLiteral("CADGW"), {});
    // The file now exists, so the failure comes from the status set here and leads to different
    // advice from that for a missing file.
    engine_.SetOpenStatus((Base() + QStringLiteral("/geral/cadgw.btr")).toStdString(), btrieve::StatusPermissionError);
    const QStringList refused = Advice(Base());
    EXPECT_EQ(refused.value(2), QStringLiteral("     a) Tenha certeza de que o Contmatic esteja instalado em sua máquina. Se não "
                                               "estiver, instale"));
    EXPECT_EQ(refused.size(), 5);
}

// The three flags compare differently. For Pol5458 the first line must be exactly "58": "58\r\n60"
// turns it on, "58 " does not. For POLSPLEF it must be "MAJORE" in capitals. PolCsll9 ignores
// blanks around the 9, so "9 " and " 9" both count.
TEST_F(ContmaticFiles, PolicyFlagsReadOnlyTheExactFirstLine)
{
    test::WriteContmatic(Base() + QStringLiteral("/geral"), QStringLiteral("CADGW"), {});
    struct Case {
        QByteArray pol5458, splef, csll9;
        bool u5458, uSplef, uCsll9;
    } cases[] = {
        {"58\r\n60", "MAJORE", "9 ", true, true, true},
        {"58 ", "majore", "9", false, false, true},
        {"", "", "", false, false, false}, // empty files count as off
        {"5", "MAJORE\nX", " 9\n", false, true, true},
    };
    // The same object is opened again for every case, so the flags must be read anew each time:
    // the empty files in the third case have to switch off the PolCsll9 flag left on by the
    // second.
    for (const Case &c : cases) {
        WritePolicy("Pol5458.btr", c.pol5458);
        WritePolicy("POLSPLEF.BTR", c.splef);
        WritePolicy("PolCsll9.btr", c.csll9);
        files_.SetBase(Base());
        // A null log is accepted here, where the opening succeeds.
        files_.AbreArquivosGerais(nullptr);
        EXPECT_EQ(files_.UsaPol5458, c.u5458) << c.pol5458.toStdString();
        EXPECT_EQ(files_.UsaPolSPLEF, c.uSplef) << c.splef.toStdString();
        EXPECT_EQ(files_.UsaPolCsll9, c.uCsll9) << c.csll9.toStdString();
        files_.FechaArquivosGerais();
    }
}

// A company has a folder per year and one named "0", and a table opens only if its file is found
// there. ALFA has just the year folder and BETA has both.
TEST_F(ContmaticFiles, CompanyFilesOpenWhereTheyExistAndCodesStayInsideTheFolder)
{
    // The trailing backslash must not reach the paths: the folder reported for FISCSLD below is
    // compared with one built without it.
    files_.SetBase(Base() + QStringLiteral("\\")); // as an older installation stored it
    const QString dated = Base() + QStringLiteral("/Empresas/ALFA/2013");
    test::WriteContmatic(dated, QStringLiteral("FISCSLD"), {});
    // The folder is written as "Beta" but opened with the code "BETA", so the company folder has
    // to be found regardless of case.
    test::WriteContmatic(Base() + QStringLiteral("/Empresas/Beta/0"), QStringLiteral("RESIDANO"), {});
    test::WriteContmatic(Base() + QStringLiteral("/Empresas/Beta/2013"), QStringLiteral("ISS"), {});

    files_.AbreArquivosEmpresa(QStringLiteral("ALFA"), 2013); // no "0" folder
    EXPECT_TRUE(files_.Tabela(TContmaticArquivos::FISCSLD).Active());
    // A missing file or folder is no error for company tables; the table simply stays closed.
    EXPECT_FALSE(files_.Tabela(TContmaticArquivos::RESIDANO).Active());
    EXPECT_EQ(files_.Tabela(TContmaticArquivos::FISCSLD).DatabaseName(), dated);
    files_.FechaArquivosEmpresa();

    files_.AbreArquivosEmpresa(QStringLiteral("BETA"), 2013);
    EXPECT_FALSE(files_.Tabela(TContmaticArquivos::FISCSLD).Active()); // the previous company had it
    EXPECT_TRUE(files_.Tabela(TContmaticArquivos::RESIDANO).Active());
    EXPECT_TRUE(files_.Tabela(TContmaticArquivos::ISS).Active());

    // The code becomes part of a path, so a parent reference, either kind of separator and an
    // empty code must each raise an exception instead of opening another folder.
    for (const char *code : {"..", "A/B", "A\\B", ""})
        EXPECT_FALSE(LayoutFailure([&] { files_.AbreArquivosEmpresa(QLatin1String(code), 2013); }).isEmpty()) << code;
}

} // namespace
} // namespace tarvix
