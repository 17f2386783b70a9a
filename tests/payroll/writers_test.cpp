// Every payroll system's event file for one client's month, compared byte for byte with a file
// laid out by hand from its layout; then the writers' own refusals and skips.

#include <QDir>

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_radio_group.h"
#include "payroll/writers/dlg_parametros_cuca_fresca.h"
#include "payroll/writers/dlg_parametros_empresa.h"
#include "payroll/writers/dlg_parametros_horas.h"
#include "payroll/writers/escritores_separados.h"
#include "platform/core/exceptions.h"
#include "registry/options/options_store.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"
#include "writers_fixture.h"

namespace tarvix::test {
namespace {

// Fills the blank stretches of expected lines by count: a nine-letter name plus Spaces(91) makes a
// column 100 wide.
QString Spaces(int n) { return QString(n, QLatin1Char(' ')); }
// The zero counterpart of Spaces, for numeric columns a layout leaves unfilled.
QString Zeros(int n) { return QString(n, QLatin1Char('0')); }

// The answers a writer's dialog gets, by the dialog's class.
using Answers = std::function<void(ScriptedModals &, const QString &root)>;

// Turns a function that fills one dialog into an Answers. Nothing happens when it is called here:
// the returned function queues the expectation on the ScriptedModals it is given, and the filling
// runs later, when the writer shows a T during Export. It suits dialogs that accept their input at
// the first OK; a dialog that must refuse needs an answer written out by hand.
template <class T>
Answers Answer(std::function<void(T *, const QString &root)> fill)
{
    // Captured by value, since this function runs after Answer has returned and its parameter is
    // gone.
    return [fill](ScriptedModals &modals, const QString &root) {
        modals.Expect<T>([fill, root](T *dialog) {
            fill(dialog, root);
            // Goes through the button rather than setting a result, so the dialog's own checks on
            // its fields run as they do for a user.
            dialog->btnOK->click();
        });
    };
}

// One system's export: what to prepare, how to answer its dialog and which files must come out.
// The paths are relative to the test's folder, and their order matters, because they are compared
// by position with the list the writer returns.
struct WriterCase {
    // Used just to name the case in failure messages; the writer is chosen by the tag.
    const char *system;
    int tag;
    // The files under the root folder and their lines.
    std::vector<std::pair<QString, QStringList>> files;
    // Left empty for a writer that shows no dialog; the loop tests it before calling, as calling
    // an empty std::function throws.
    Answers answers;
    // SQL run before the export, after the client's code is put back to 00000012, so it can
    // replace that code for its own case.
    const char *setup = nullptr;
};

// The end of the path many systems share: client code, year, then month and year in the file name.
// It starts with a slash because it is appended straight to the system's folder, as in
// ApontamentoFolha/Asplan/00000012/2024/ApontamentosFolha_032024.txt.
const QString kStd = QStringLiteral("/00000012/2024/ApontamentosFolha_032024.txt");

// The same six rows as each layout writes them. The hours show the main difference: 1:30 is 1,50
// for Asplan, in decimal hours, but 130 for Totvs, in hours and minutes. Event codes come from the
// export code when it is a number, so 103 goes out as 7 or 007, while the "N" of 101 is passed
// over and its own code is written. Asplan also converts the quantity: 3 becomes 21,99, where
// other layouts keep 3.
std::vector<WriterCase> Cases()
{
    // The folder shared by the writers that save under the root on their own; the Contmatic and
    // Cuca Fresca cases spell out their paths, which come from an option and from a dialog.
    const QString folha = QStringLiteral("ApontamentoFolha/");
    // Two things look like typing errors and are not. The four-digit code 1040 is not cut to three
    // digits, so several layouts give that row one character more: 28 instead of 27 in Prosoft.
    // EBS writes 000 and puts 01040 in an extra last field. The dates row has no amount and mostly
    // goes out with zeros, but SCIUnico and NetSpeed write one line for each of its two dates, and
    // Contmatic leaves it out.
    return {
        {"Asplan", 2, {{folha + "Asplan" + kStd, {
            "    12   15101           1,50",
            "    12   15102        1234,56",
            "    12   16  7          21,99",
            "    12   161040          12,50",
            "    12   16105           0,00",
            "    12   17102         500,00"}}}},
        {"Prosoft", 4, {{folha + "Prosoft" + kStd, {
            "001200015101000000000150000",
            "001200015102000000123456000",
            "001200016007000000000300000",
            "0012000161040000000001250000",
            "001200016105000000000000000",
            "001200017102000000050000000"}}}},
        {"IntSys", 6, {{folha + "IntSys" + kStd, {
            "00120000150000          1010015000000000000000",
            "00120000150000          1020000000000000123456",
            "00120000160000          0070030000000000000000",
            "00120000160000          10400125000000000000000",
            "00120000160000          1050000000000000000000",
            "00120000170000          1020000000000000050000"}}}},
        {"AlterData", 8, {{folha + "AlterData" + kStd, {
            "000001000120103243103240000000000000010100000000009000000015F000000000000000000000000000000000000000000000000000000000000000    ",
            "000002000120103243103240000000000000010200000000123456000015F000000000000000000000000000000000000000000000000000000000000000    ",
            "000003000120103243103240000000000000000700000000000300000016F000000000000000000000000000000000000000000000000000000000000000    ",
            "0000040001201032431032400000000000000104000000000001250000016F000000000000000000000000000000000000000000000000000000000000000    ",
            "000005000120103243103240000000000000010500000000000000000016F000000000000000000000000000000000000000000000000000000000000000    ",
            "000006000120103243103240000000000000010200000000050000000017F000000000000000000000000000000000000000000000000000000000000000    "}}}},
        {"Athenas3000", 9, {{folha + "Athenas3000" + kStd, {
            "00000000150103202400010110000013000000000000000000000000",
            "00000000150103202400010210000000000000000123456000000000",
            "00000000160103202400000710000030000000000000000000000000",
            "00000000160103202400104010000000000000000001250000000000",
            "00000000160103202400010510000000000000000000000000000000",
            "00000000170103202400010210000000000000000050000000000000"}}}},
        {"Mastermaq", 11, {{folha + "Mastermaq" + kStd, {
            "000015001010001.500000000000.00",
            "000015001020000.000000001234.56",
            "000016000070003.000000000000.00",
            "0000160010400012.500000000000.00",
            "000016001050000.000000000000.00",
            "000017001020000.000000000500.00"}}}},
        {"ControllerPlus", 12, {{folha + "ControllerPlus" + kStd, {
            "000000000151010015000000000000032024",
            "000000000151020000000000123456032024",
            "000000000160070030000000000000032024",
            "0000000001610400125000000000000032024",
            "000000000161050000000000000000032024",
            "000000000171020000000000050000032024"}}}},
        {"SCI", 13, {{folha + "SCI" + kStd, {
            "0012000015010100001,30",
            "0012000015010201234,56",
            "0012000016000700003,00",
            "0012000016104000012,50",
            "0012000016010500000,00",
            "0012000017010200500,00"}}}},
        {"SCIUnico", 24, {{folha + "SCIUnico" + kStd, {
            "001200001501010000013000000000000000310324",
            "001200001501020012345600000000000000310324",
            "001200001600070000030000000000000000310324",
            "001200001610400000125000000000000000310324",
            "001200001601050000000000000000050324310324",
            "001200001601050000000000000000120324310324",
            "001200001701020005000000000000000000310324"}}}},
        {"DpComp", 15, {{folha + "DpComp/0012/2024/032024.txt", {
            "00120000151010015000000000000",
            "00120000151020000000000123456",
            "00120000160070030000000000000",
            "001200001610400000000000001250",
            "00120000161050000000000000000",
            "00120000171020000000000050000"}}},
         {}, "update CLIENTE set CODIGO = '0012' where ID = 12"},
        {"Nasajon", 17, {{folha + "Nasajon" + kStd, {
            "    15 10100001,30",
            "    15 10201234,56",
            "    16   700000300",
            "    16104000012,50",
            "    16 10500000000",
            "    17 10200500,00"}}}},
        {"PhSoft", 20, {{folha + "PhSoft/00000012/2024/032024.txt", {
            "00000000150000000101000000015000000000000000000000",
            "00000000150000000102000000000000000000000000123456",
            "00000000160000000007000000000000000003000000000000",
            "00000000160000001040000000000000000000000000001250",
            "00000000160000000105000000000000000000000000000000",
            "00000000170000000102000000000000000000000000050000"}}}},
        {"Totvs", 21, {{folha + "Totvs" + kStd, {
            "00000015101000130         ",
            "00000015102      000123456",
            "00000016007      000000300",
            "000000161040      000001250",
            "00000016105      000000000",
            "00000017102      000050000"}}}},
        {"Contmatic", 0, {{"contmatic/SCAN/Cliente/00000012/2024/03/Folha/IMPORTACAOLANCAMENTOSEVENTOS/00000012.origem_1.202403.txt", {
            "000000001500000001010000000000001500100/00/0000                                                  00",
            "000000001500000001020000000001234560100/00/0000                                                  00",
            "000000001600000000070000000000003000300/00/0000                                                  00",
            "000000001600000010400000000000012500300/00/0000                                                  00",
            "000000001700000001020000000000500000431/03/2024                                                  00"}}},
         Answer<TfrmParametrosContmatic>([](TfrmParametrosContmatic *d, const QString &) { d->rgbExportar->SetItemIndex(0); })},
        {"DominioSistemas", 3, {{folha + "DominioSistemas" + kStd, {
            "1000000000152024030101110000001300000000012",
            "1000000000152024030102110001234560000000012",
            "1000000000162024030007110000003000000000012",
            "1000000000162024031040110000012500000000012",
            "1000000000162024030105110000000000000000012"}},
          {folha + "DominioSistemas/00000012/2024/ApontamentosRPA_032024.txt", {
            "0000012" "0000000017" "202403" "MOTORISTA" + Spaces(91) + "2403000017" "00000050000" + Zeros(92) +
                "20240331" + Zeros(22)}}},
         Answer<TfrmParametrosDominio>([](TfrmParametrosDominio *d, const QString &) {
             // With this choice 1:30 is written as 130 rather than 150. The self-employed employee
             // 17 is absent from the first file and goes to the second, so this case lists two
             // files.
             d->rgbExportar->SetItemIndex(1);
             // Fills the 100-character description of the RPA line: the nine letters of MOTORISTA
             // and 91 spaces.
             d->edDescricaoAtividadeRPA->setText("MOTORISTA");
         })},
        {"Folhamatic", 5, {{folha + "Folhamatic" + kStd, {
            "000015010100000001500000  00000000000000",
            "000015010200000000000000  00000000123456",
            "000016000700000003000000  00000000000000",
            "000016104000000012500000  00000000000000",
            "000016010500000000000000  00000000000000",
            "000017010200000000000000  00000000050000"}}},
         Answer<TfrmParametrosSage>([](TfrmParametrosSage *, const QString &) {})},
        {"Advanced", 14, {{folha + "Advanced/123/2024/Infor.123", {
            "123000151010000000130",
            "123000151020000123456",
            "123000160070000000300",
            "1230001610400000001250",
            "123000161050000000000",
            "123000171020000050000"}}},
         Answer<TfrmParametrosSHSoft>([](TfrmParametrosSHSoft *d, const QString &) { d->edtCodigoExportacao->setText("123"); })},
        {"Datamace", 23, {{folha + "Datamace" + kStd, {
            " 450000151010013000000000000",
            " 450000151020000000000123456",
            " 450000160070030000000000000",
            " 4500001610400000000000001250",
            " 45000016105",
            " 450000171020000000000050000"}}},
         Answer<TfrmParametrosDatamace>([](TfrmParametrosDatamace *d, const QString &) { d->edtCodigoExportacao->setText(" 45 "); })},
        {"CucaFresca", 18, {{"cuca/000000120324.pnt", {
            "000015010131/03/202400000130",
            "000015010231/03/202400123456",
            "000016000700/00/000000000003",
            "000016104031/03/202400001250",
            "000016010531/03/202400000000",
            "000017010231/03/202400050000"}}},
         Answer<TfrmExportacaoApontamentoCucaFresca>([](TfrmExportacaoApontamentoCucaFresca *d, const QString &root) {
             // This writer saves in the folder typed here, not under ApontamentoFolha. The folder
             // must exist beforehand, or the dialog refuses it and stays open.
             d->edtPastaCuca->setText(root + "/cuca");
         })},
        {"Senior", 10, {{folha + "Senior" + kStd, {
            "00;FP-EVENTOS;;;;;;;",
            "01;00000012;C1;000000015;0101;0000;00000000130;00000000000;",
            "01;00000012;C1;000000015;0102;0000;00000000000;00000123456;",
            "01;00000012;C1;000000016;0007;0000;00000000000;00000000300;",
            "01;00000012;C1;000000016;1040;0000;00000000000;00000001250;",
            "01;00000012;C1;000000016;0105;0000;00000000000;00000000000;",
            "01;00000012;C1;000000017;0102;0000;00000000000;00000050000;"}}},
         Answer<TfrmParametrosSenior>([](TfrmParametrosSenior *d, const QString &) {
             // A blank code makes the writer fall back on the client's own, which is why the
             // second field of the expected lines is 00000012.
             d->edtCodigoExportacao->setText("  ");
             // Reaches the file unchanged as the third field of each event line.
             d->edtCodigoCalculoExportacao->setText("C1");
         })},
        {"SuperSoft", 16, {{folha + "SuperSoft" + kStd, {
            "00000012|  15|NUL|e101|03|0|M   |1,50|0,00| 0|S|M   |",
            "00000012|  15|NUL|e102|03|0|M   |0,00|1234,56| 0|S|M   |",
            "00000012|  16|NUL|e007|03|0|M   |3,00|0,00| 0|S|M   |",
            "00000012|  16|NUL|e1040|03|0|M   |0,00|12,50| 0|S|M   |",
            "00000012|  16|NUL|e105|03|0|M   |0,00|0,00| 0|S|M   |",
            "00000012|  17|NUL|e102|03|0|M   |0,00|500,00| 0|S|M   |"}}}},
        {"Questor", 19, {{folha + "Questor" + kStd, {
            "0;0000;000;000000015;0101;0000;00000000130;00000000000;",
            "0;0000;000;000000015;0102;0000;00000000000;00000123456;",
            "0;0000;000;000000016;0007;0000;00000000000;00000000003;",
            "0;0000;000;000000016;1040;0000;00000000000;00000001250;",
            "0;0000;000;000000016;0105;0000;00000000000;00000000000;",
            "0;0000;000;000000017;0102;0000;00000000000;00000050000;"}}}},
        {"EBS", 22, {{folha + "EBS" + kStd, {
            "00015|101|00130|00000000000|                    |",
            "00015|102|00000|00000123456|                    |",
            "00016|007|00000|00000000003|                    |",
            "00016|000|00000|00000001250|                    |01040|",
            "00016|105|00000||                    |",
            "00017|102|00000|00000050000|                    |"}}}},
        {"NetSpeed", 25, {{folha + "NetSpeed" + kStd, {
            "01/03/2024|31/03/2024|12345678000195",
            "123456789011000050000000000001500000000000",
            "12345678901",
            "           9000000000000000003000000000000",
            "           ",
            "           20000000000000000000005/03/2024",
            "           20000000000000000000012/03/2024",
            "98765432100"}}}},
    };
}

// Runs the whole table against one database and one folder. A case may therefore change the client
// only in ways the start of the next round undoes.
TEST_F(WritersTest, EverySystemWritesItsLayout)
{
    // Needed by the Cuca Fresca case, whose dialog does not accept a folder that is missing.
    QDir(dir_.Path()).mkpath("cuca");
    // Contmatic builds its path from this option and refuses to export when it is not a full path,
    // so the test points it into the temporary folder.
    TOptionsStore(module_).WriteLogged("DIR_EXEC", dir_.Path() + "/contmatic");
    for (const WriterCase &c : Cases()) {
        SCOPED_TRACE(c.system);
        // Undoes the setup of an earlier case: DpComp shortens the code to 0012, and without this
        // the systems after it would write that code and folder.
        Exec("update CLIENTE set CODIGO = '00000012' where ID = 12");
        if (c.setup)
            Exec(QString::fromLatin1(c.setup));
        // Declared outside the block so that the paths outlive the scripted dialogs.
        QStringList written;
        {
            // One script per system, so an answer meant for one dialog cannot be taken by the next
            // writer.
            ScriptedModals modals;
            if (c.answers)
                c.answers(modals, dir_.Path());
            // A failed ASSERT leaves the test, so the systems after a writer that throws are not
            // run, whereas a wrong line, checked by EXPECT, lets the loop go on.
            ASSERT_NO_THROW(written = Export(c.tag));
        }
        // Guards the indexing below: a writer that returned fewer files would be read past its
        // end.
        ASSERT_EQ(written.size(), int(c.files.size()));
        for (size_t i = 0; i < c.files.size(); ++i) {
            // The position counts here: for Domínio the payroll file comes first and the RPA file
            // second.
            EXPECT_EQ(written[int(i)].toStdString(), (dir_.Path() + "/" + c.files[i].first).toStdString());
            // Lines ends each line with CR LF, the last one too, so a missing final line break
            // fails. A file that cannot be opened reads as empty and fails as well, since each
            // case expects at least one line.
            EXPECT_EQ(Read(written[int(i)]).toStdString(), Lines(c.files[i].second).toStdString());
        }
    }
}

// The writers that date a row with the month's last day, on a February: 29 in a leap year,
// 28 otherwise, never a fixed 31.
TEST_F(WritersTest, AFebruaryEndsOnItsOwnLastDay)
{
    Exec("update CLIENTE set CODIGO = '00000012' where ID = 12");
    struct Case {
        int year;
        int tag;
        // AlterData (tag 8) writes both days, so 010224290224 is 01/02/24 followed by 29/02/24;
        // SCIUnico (tag 24) ends its lines with the last day alone, 290224.
        const char *period; // the month's first and last day as the layout writes them
    };
    // 2024 and 2023 are a leap year and a common one, and each writer goes through both.
    const Case cases[] = {{2024, 8, "010224290224"}, {2024, 24, "290224"}, {2023, 8, "010223280223"}, {2023, 24, "280223"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << " " << c.tag);
        // Moves all the rows to the month being exported. The fixture puts them in March 2024,
        // where a February export would not find them.
        Exec(QStringLiteral("update MOV_FOL set COMPETENCIA = '%1-02-01'").arg(c.year));
        QStringList written;
        // The 10th is as good as any other day: the rows are dated the 1st, and the writer works
        // on the whole month.
        ASSERT_NO_THROW(written = Export(c.tag, QDate(c.year, 2, 10)));
        ASSERT_EQ(written.size(), 1);
        // Splitting at the line feed leaves a CR on each line and an empty piece after the last;
        // the trimmed test below skips that piece.
        const QList<QByteArray> lines = Read(written[0]).split('\n');
        // Keeps the loop from passing on nothing: an empty file splits into one empty piece, which
        // would be skipped without a single check.
        EXPECT_GE(lines.size(), 6);
        for (const QByteArray &line : lines)
            if (!line.trimmed().isEmpty()) {
                // Looks for the dates anywhere in the line, as the two layouts place them
                // differently; the exact columns are checked by the March table.
                EXPECT_TRUE(line.contains(c.period)) << line.toStdString();
            }
    }
}

// GlanData: 800-character records numbered from 1, a header with the server's date and time
// and a company record by the client's kind of inscription.
TEST_F(WritersTest, GlanDataRecords)
{
    // Joins the fields with single spaces and adds a six-digit number and the letters CR, which
    // are text in the record and not the line break. The blank filler in each call brings the
    // total to 800: for an event, 2+1+1+1+11+1+4+1+14+1+753 is 790, and " 000003 CR" adds 10.
    const auto record = [](QStringList fields, int number) {
        return fields.join(' ') + QStringLiteral(" %1 CR").arg(number, 6, 10, QLatin1Char('0'));
    };
    // Numbered from 3 because the header is record 1 and the company record 2. The hours are
    // decimal here, 1:30 giving 1.50.
    const QStringList events{
        record({"20", "4", "00000000015", "0101", "00000000001.50", Spaces(753)}, 3),
        record({"20", "4", "00000000015", "0102", "00000001234.56", Spaces(753)}, 4),
        record({"20", "4", "00000000016", "0007", "00000000003.00", Spaces(753)}, 5),
        record({"20", "4", "00000000016", "1040", "00000000012.50", Spaces(753)}, 6),
        record({"20", "4", "00000000016", "0105", "00000000000.00", Spaces(753)}, 7),
        record({"20", "4", "00000000017", "0102", "00000000500.00", Spaces(753)}, 8),
    };
    // The updates add up, so the order of the cases matters. A company gives kind 1 with its CNPJ;
    // a person with a CI gives kind 3, the 12 digits of 12.345.67890/12 padded to 14; with the CI
    // blank the CPF is used as kind 2, its 11 digits padded to 14. The last case keeps that person
    // and removes the rows, which still leaves a file with header and company.
    struct Case { const char *update; const char *company; int records; } cases[] = {
        {nullptr, "1 12345678000195", 8},
        {"update CLIENTE set TIPOPESSOA = 1, CI = '12.345.67890/12' where ID = 12", "3 00123456789012", 8},
        {"update CLIENTE set TIPOPESSOA = 1, CI = ' ', CNPJ_CPF = '12345678909' where ID = 12", "2 00012345678909", 8},
        {"delete from MOV_FOL", "2 00012345678909", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.company);
        if (c.update)
            Exec(QString::fromLatin1(c.update));
        // Taken from the database server, whose clock dates the header, and not from the machine
        // running the test.
        const QDateTime before = Scalar("select current_timestamp from RDB$DATABASE").toDateTime();
        const QStringList lines = QString::fromLatin1(Read(Export(1).value(0))).split("\r\n");
        // The break after the last record yields one empty piece more, so 8 records split into 9.
        // It must be an ASSERT, as the loop and the checks below index the list.
        ASSERT_EQ(lines.size(), c.records + 1);
        EXPECT_EQ(lines.last(), "") << "every record ends with CR LF";
        for (int i = 0; i < c.records; ++i)
            EXPECT_EQ(lines[i].size(), 800) << i;
        // Compares the day alone, because the time may have moved on since it was read.
        EXPECT_TRUE(lines[0].startsWith("00 0010 " + before.toString("ddMMyyyy") + " ")) << lines[0].left(30).toStdString();
        // Position 23 is where the time ends: 8 characters of "00 0010 ", 8 of date, a space and 6
        // of time. What follows is fixed, and 8+759+10 completes the 800.
        EXPECT_EQ(lines[0].mid(23), " 032024 " + Spaces(759) + " 000001 CR");
        EXPECT_EQ(lines[1], record({"10", c.company, Spaces(770)}, 2));
        // The case without rows has two records and no events to compare; otherwise the events
        // start after the header and the company.
        if (c.records == 8) {
            EXPECT_EQ(lines.mid(2, 6), events);
        }
    }
}

TEST_F(WritersTest, NetSpeedClassifiesHoursByTheDescription)
{
    // The percentage is taken from the text and written in hundredths over eight digits: 50% gives
    // 00005000 and 100% gives 00010000. ATRASOS is recognized without one and gets zeros, while a
    // description that matches nothing leaves both fields empty.
    struct Case { const char *descricao, *tipo, *percentual; } cases[] = {
        {"HORA EXTRA 50%", "1", "00005000"},
        {"HE 100% NOTURNA", "1", "00010000"},
        {"ATRASOS", "3", "00000000"},
        {"ADICIONAL NOTURNO 25%", "1", "00002500"}, // the first expression already takes it
        {"DIU", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.descricao);
        // Called on the class itself, so the texts are tried without a client, rows or a file.
        const TNetSpeedData d = TExportaNetSpeed::ClassificarHoras(QString::fromLatin1(c.descricao));
        EXPECT_EQ(d.Tipo, c.tipo);
        EXPECT_EQ(d.Percentual, c.percentual);
    }
    // Event 901 is the hours row of employee 15, so the same unknown text now goes through a whole
    // export.
    Exec("update EVENTO_FOLHA set DESCRICAO = 'DIU' where ID = 901");
    EXPECT_EQ(Read(Export(25).value(0)).split('\n').value(1), "12345678901" + Zeros(10).toLatin1() + "\r")
        << "an hours event of no known kind: the employee and ten zeros";
}

// The errors that stop a client: nothing is written for it.
TEST_F(WritersTest, RefusalsWriteNothing)
{
    QDir(dir_.Path()).mkpath("cuca");
    // The setups add up and are not undone, so the cases depend on their order: the first needs
    // the 8-character code, and the rows are deleted near the end because the earlier cases need
    // them. The last Questor case still has the code 0012, which was refused while there were
    // rows; it now expects the message about missing rows, so that check comes first.
    struct Case { const char *name; int tag; const char *setup; const char *message; Answers answers; } cases[] = {
        {"DP Comp, code of 8", 15, nullptr, "O Software DpComp só aceita código de empresa com 4 caracteres."},
        {"DP Comp, not a number", 15, "update CLIENTE set CODIGO = 'AB12' where ID = 12",
         "O Software DpComp só aceita código de cliente numérico."},
        {"Questor, code of 4", 19, "update CLIENTE set CODIGO = '0012' where ID = 12",
         "O código da empresa no Questor tem mais de quatro digitos."},
        {"Advanced, code of 4", 14, nullptr, "O Software Advanced só aceita código de empresa com 3 caracteres.",
         Answer<TfrmParametrosSHSoft>([](TfrmParametrosSHSoft *d, const QString &) { d->edtCodigoExportacao->setText("1234"); })},
        {"Cuca Fresca, closed without a folder", 18, nullptr, "Pasta inexistente. Arquivo não foi exportado.",
         [](ScriptedModals &modals, const QString &root) {
             // Written by hand because the OK must fail here, and Answer would leave the dialog
             // open with nobody to close it.
             modals.Expect<TfrmExportacaoApontamentoCucaFresca>([root](TfrmExportacaoApontamentoCucaFresca *d) {
                 d->edtPastaCuca->setText(root + "/nao-existe");
                 {
                     // Answers the message box that the click raises; the block ends the script
                     // before the dialog is closed.
                     ScriptedMessages boxes;
                     boxes.Expect(QString::fromUtf8("Pasta informada não existe"), 1);
                     d->btnOK->click();
                 }
                 EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
                 // Closing without a valid folder is what makes the writer stop with the error
                 // expected for this case.
                 d->Close();
             });
         }},
        {"Contmatic, no folder of its own", 0, nullptr,
         "A pasta do Contmatic nas opções não é um caminho completo: o arquivo não foi exportado.",
         Answer<TfrmParametrosContmatic>([](TfrmParametrosContmatic *, const QString &) {})},
        {"Super Soft, no rows", 16, "delete from MOV_FOL", "Não há movimento a ser exportado."},
        {"Questor, no rows", 19, "delete from MOV_FOL", "Não há movimento a ser exportado."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup)
            Exec(QString::fromLatin1(c.setup));
        // Declared inside the loop so that each refusal has its own script; it must exist before
        // Export, which blocks on the dialog otherwise unanswered.
        ScriptedModals modals;
        if (c.answers)
            c.answers(modals, dir_.Path());
        // A try block instead of EXPECT_THROW, because the message has to be compared and not just
        // the type.
        try {
            Export(c.tag);
            // Reached when Export returns normally, which would mean that the refusal is gone.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    // Checked once after all the cases: not even the folder may be there, so the writers must
    // refuse before creating it.
    EXPECT_FALSE(QDir(dir_.Path() + "/ApontamentoFolha").exists());
    EXPECT_TRUE(QDir(dir_.Path() + "/cuca").isEmpty());
}

// A client with work places: rows of places it does not have are skipped by Prosoft, Athenas3000
// and Contmatic, written with a blank place by IntSys and Mastermaq.
TEST_F(WritersTest, PlacesTheClientDoesNotHave)
{
    // Place 2 becomes the client's one registered place, row 1 uses it and row 2 names a 9 that
    // does not exist. The other four rows keep place 0 and, now that the client has places, appear
    // in none of the files expected below.
    Exec(QStringList{
        "insert into LOCAL (CLIENTEID, CODIGO, LOCAL) values (12, '2', 'FILIAL')",
        "update MOV_FOL set LOCAL = '2' where ID = 1",
        "update MOV_FOL set LOCAL = '9' where ID = 2",
    });
    // Contmatic is among the writers tried here and needs a full path in this option.
    TOptionsStore(module_).WriteLogged("DIR_EXEC", dir_.Path() + "/contmatic");
    // Prosoft adds the place at the end of the line as nine digits, a field absent when the client
    // has no places.
    EXPECT_EQ(Read(Export(4).value(0)), Lines({"001200015101000000000150000000000002"}));
    // Athenas3000 keeps its line length: the place fills the last digits, which are zeros
    // otherwise.
    EXPECT_EQ(Read(Export(9).value(0)), Lines({"00000000150103202400010110000013000000000000000000000002"}));
    // The place is the four digits after the employee, 0002 for row 1. For the unknown place those
    // four become spaces, and the row keeps its amount.
    EXPECT_EQ(Read(Export(6).value(0)), Lines({"00120000150002          1010015000000000000000",
                                               "0012000015              1020000000000000123456"}));
    // Mastermaq has two digits after the employee: 02 for the known place, and 00 for the unknown
    // one, which is how it writes a blank.
    EXPECT_EQ(Read(Export(11).value(0)), Lines({"000015021010001.500000000000.00", "000015001020000.000000001234.56"}));
    {
        ScriptedModals modals;
        // Choice 1 is the other form of the hours: choice 0, used in the table of layouts, gives
        // 150 for the same row.
        Answer<TfrmParametrosContmatic>([](TfrmParametrosContmatic *d, const QString &) { d->rgbExportar->SetItemIndex(1); })(modals, dir_.Path());
        EXPECT_EQ(Read(Export(0).value(0)),
                  Lines({"000000001500002001010000000000001300100/00/0000" + Spaces(50) + "00"}))
            << "sexagesimal hours: 1:30 gives 130";
    }
    // Now both rows with a place name an unknown one, so Prosoft has no line left to write.
    Exec("update MOV_FOL set LOCAL = '9' where ID = 1");
    EXPECT_THROW(Export(4), Exception) << "every row skipped: nothing to export";
}

// Domínio: the self-employed rows go to the RPA file, which is written even when they are all
// the client has.
TEST_F(WritersTest, DominioWithOnlySelfEmployedRows)
{
    // Leaves just the amount row of employee 17, whose category 13 marks him as self-employed.
    Exec("delete from MOV_FOL where FUNCIONARIOID <> 35");
    ScriptedModals modals;
    Answer<TfrmParametrosDominio>([](TfrmParametrosDominio *, const QString &) {})(modals, dir_.Path());
    const QStringList written = Export(3);
    // The ordinary payroll file must not be listed: with no row for it, the RPA file is the single
    // result.
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].endsWith("/DominioSistemas/00000012/2024/ApontamentosRPA_032024.txt"));
    // One line of 266 characters and its CR LF: 7+10+6+100+10+11+92+8+22. The length holds
    // although the dialog's description was not filled in, since that column is padded to 100.
    EXPECT_EQ(Read(written[0]).size(), 268);
}

TEST_F(WritersTest, AnotherExportOfTheMonthKeepsTheFirstFile)
{
    ScriptedModals modals;
    // Both answers are queued before the first export, as each of the two runs shows its own
    // dialog and takes one.
    for (int i = 0; i < 2; ++i)
        Answer<TfrmParametrosSHSoft>([](TfrmParametrosSHSoft *d, const QString &) { d->edtCodigoExportacao->setText("123"); })(modals, dir_.Path());
    const QString first = Export(14).value(0);
    const QString second = Export(14).value(0);
    EXPECT_TRUE(first.endsWith("/Advanced/123/2024/Infor.123"));
    // The version goes before the extension, because here the extension is the export code 123 and
    // must stay as it is.
    EXPECT_TRUE(second.endsWith("/Advanced/123/2024/Infor_v002.123"));
    // Read after both exports, so a second run that had overwritten or extended the first file
    // would show up here.
    EXPECT_EQ(Read(first), Read(second));
}

// The menu's items and their writers are one table: every item but the separator has a tag of
// its own and makes a writer; a tag without an item has none.
TEST(ExportMenuTable, EveryItemHasItsOwnTagAndAWriter)
{
    // Collects the tags seen so far; insert reports false in its second member when a tag repeats.
    std::set<int> tags;
    for (const TSistemaExportacao &s : SistemasExportacao()) {
        SCOPED_TRACE(s.Caption.toStdString());
        if (s.Caption == QStringLiteral("-")) {
            EXPECT_EQ(s.Fabrica, nullptr);
            // Skips the tag checks, as a separator makes no writer and its tag is not counted in
            // the total below.
            continue;
        }
        EXPECT_TRUE(tags.insert(s.Tag).second);
        // Creating a writer is enough here; it is not run, so this test does without the database
        // of the fixture.
        EXPECT_NE(CriarExportacao(s.Tag, 12, QDate(2024, 3, 1)), nullptr);
    }
    // Changes with the table: a system added to the menu raises this number, and the refused tag
    // 26 below must then be looked at too.
    EXPECT_EQ(tags.size(), 26u);
    // Tag 0 belongs to Contmatic, so -1 is the nearest value below the ones in use.
    EXPECT_THROW(CriarExportacao(-1, 12, QDate(2024, 3, 1)), Exception);
    EXPECT_THROW(CriarExportacao(26, 12, QDate(2024, 3, 1)), Exception);
}

} // namespace
} // namespace tarvix::test
