// The employee file readers over small fixture files.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "payroll/employees/import/sefip.h"
#include "support/temp_dir.h"
#include "payroll/employee_files.h"

using namespace tarvix;
using namespace tarvix::test;

namespace {

// Pins the readers' idea of today to 14/12/2026 for the length of a test, so a company whose file
// brings no month of its own has a date the test can name. GoogleTest builds a new fixture object
// for each test, so dir_ starts empty every time and a folder scan meets just the files that test
// wrote.
class EmployeeReaders : public ::testing::Test {
protected:
    void SetUp() override { TSefip::SetHojeParaTestes(QStringLiteral("14/12/2026")); }
    // The date is set through the class, not through a TSefip object, so it would outlive the
    // test; the null string takes the fixed date away again.
    void TearDown() override { TSefip::SetHojeParaTestes(QString()); }
    QString File(const QString &name) { return dir_.File(name); }
    TempDir dir_;
};

} // namespace

TEST_F(EmployeeReaders, SefipReadsCompanyWorkersAddressesAndTheLatestMovements)
{
    // The movements (record 32) find their worker by the PIS, so the order and the dates carry the
    // test. João's Q1 of 05/03/2020 comes after the P1 of 10/03/2020 in the file but is older, and
    // must not replace it. The H line names 99999999999, which no record 30 introduces, and must
    // not create a third worker. João's address follows his record 30, while Maria's precedes
    // hers; both orders have to end in one worker each.
    GravarLinhas(File(QStringLiteral("SEFIP.RE")),
                 {Sefip00(QStringLiteral("2024"), QStringLiteral("03")), Sefip10(kCnpj, QStringLiteral("PADARIA BOA VISTA LTDA")),
                  Sefip30(QStringLiteral("12345678901"), QStringLiteral("JOÃO DA SILVA"), QStringLiteral("00000000123")),
                  Sefip14(QStringLiteral("12345678901"), QStringLiteral("JOÃO DA SILVA"), QStringLiteral("São Paulo")),
                  Sefip32(QStringLiteral("12345678901"), QStringLiteral("P1"), QStringLiteral("10/03/2020")),
                  Sefip32(QStringLiteral("12345678901"), QStringLiteral("Q1"), QStringLiteral("05/03/2020")),
                  Sefip32(QStringLiteral("12345678901"), QStringLiteral("Z1"), QStringLiteral("15/04/2020")),
                  Sefip32(QStringLiteral("99999999999"), QStringLiteral("H"), QStringLiteral("01/01/2021")),
                  // a worker whose address comes first, then dismissed, then an unknown code
                  Sefip14(QStringLiteral("22222222222"), QStringLiteral("MARIA"), QStringLiteral("Campinas")),
                  Sefip30(QStringLiteral("22222222222"), QStringLiteral("MARIA"), QStringLiteral("ABC")),
                  Sefip32(QStringLiteral("22222222222"), QStringLiteral("P1"), QStringLiteral("01/02/2021")),
                  Sefip32(QStringLiteral("22222222222"), QStringLiteral("I1"), QStringLiteral("28/02/2021")),
                  Sefip32(QStringLiteral("22222222222"), QStringLiteral("M"), QStringLiteral("01/03/2021")),
                  Registro(360, {{1, "90"}})});
    TSefip sefip;
    sefip.LerPasta(dir_.Path(), false);
    ASSERT_EQ(sefip.QuantidadeEmpresas(), 1);
    const TSefipEmpresa &e = sefip.GetEmpresa(0);
    EXPECT_EQ(e.TipoInscricao, siCNPJ);
    EXPECT_EQ(e.Inscricao, kCnpj);
    EXPECT_EQ(e.Nome, QStringLiteral("PADARIA BOA VISTA LTDA"));
    // The year and month of record 00 become the first day of that month: "2024" and "03" give
    // 01/03/2024.
    EXPECT_EQ(e.Competencia, QStringLiteral("01/03/2024"));
    ASSERT_EQ(e.QuantidadeFuncionarios(), 2);

    const TSefipFuncionario &joao = e.Funcionarios[0];
    EXPECT_EQ(joao.Nome, QStringLiteral("JOÃO DA SILVA")); // Windows-1252 bytes
    // Leading zeros are dropped from a numeric registration, 00000000123 becoming 123; Maria's
    // "ABC" below is no number and stays as written.
    EXPECT_EQ(joao.Matricula, QStringLiteral("123"));
    EXPECT_EQ(joao.Admissao, QStringLiteral("02/01/2020"));
    EXPECT_EQ(joao.Nascimento, QStringLiteral("15/06/1990"));
    EXPECT_EQ(joao.Remuneracao, QStringLiteral("250000"));
    EXPECT_TRUE(joao.EnderecoImportado);
    EXPECT_EQ(joao.Cidade, QStringLiteral("São Paulo"));
    EXPECT_EQ(joao.CEP, QStringLiteral("01310-100"));
    // P1 of 10/03/2020 wins over Q1 of 05/03/2020 by date, not by place in the file. Z1 of
    // 15/04/2020 fills Retorno and leaves the reason and start of the leave alone, so the three
    // values together describe one finished absence.
    EXPECT_EQ(joao.Motivo, QStringLiteral("P1"));
    EXPECT_EQ(joao.Afastamento, QStringLiteral("10/03/2020"));
    EXPECT_EQ(joao.Retorno, QStringLiteral("15/04/2020"));

    const TSefipFuncionario &maria = e.Funcionarios[1];
    EXPECT_EQ(maria.Matricula, QStringLiteral("ABC"));
    // I1 of 28/02/2021 is a dismissal: it fills Rescisao, and the leave P1 of 01/02/2021 that was
    // read before it no longer shows. The later line with code M has the newest date, 01/03/2021,
    // yet changes none of these fields, since an unknown code is passed over without an error.
    EXPECT_EQ(maria.Rescisao, QStringLiteral("28/02/2021"));
    EXPECT_TRUE(maria.Motivo.isEmpty() && maria.Afastamento.isEmpty() && maria.Retorno.isEmpty());
}

TEST_F(EmployeeReaders, AMalformedLineIsReportedWithItsLineAndNothingOfTheFileIsKept)
{
    TSefip sefip;
    // One good company is read first, so that the count at the end can tell two things apart: what
    // the failed file left behind, and what was there before it.
    GravarLinhas(File(QStringLiteral("boa.FUN")), {AlterdataLinha(QStringLiteral("000007"), QStringLiteral("ANA"), QStringLiteral("33333333333"))});
    sefip.LerArquivoFUN(File(QStringLiteral("boa.FUN")));
    ASSERT_EQ(sefip.QuantidadeEmpresas(), 1);

    // a leave over an earlier one, dated 31/02: the date cannot be compared
    TempDir sub;
    const QString file = sub.File(QStringLiteral("SEFIP.RE"));
    GravarLinhas(file, {Sefip10(kCnpj, QStringLiteral("EMPRESA")), Sefip30(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1")),
                        Sefip32(QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("10/03/2020")),
                        Sefip32(QStringLiteral("1"), QStringLiteral("P2"), QStringLiteral("31/02/2020"))});
    try {
        sefip.LerSefipRE(file);
        // ADD_FAILURE records the failure without leaving the test, so the company count below is
        // still checked when no exception comes.
        ADD_FAILURE() << "the file was read";
    } catch (const ESefipFileError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("linha 4"))) << e.Message().toStdString();
        // The message shows the path with the platform's own separators, so the expected text has
        // to be converted the same way or it would not match on Windows.
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(file))) << e.Message().toStdString();
    }
    EXPECT_EQ(sefip.QuantidadeEmpresas(), 1);
}

// A line longer than its layout (here one of 4 MB without a line break, as a damaged or
// foreign file has) is refused naming the file and the line, and nothing of that file is kept.
// Within the lines that tell a time-clock file's kind it only says the file is not of that kind.
TEST_F(EmployeeReaders, ALineLongerThanItsLayoutIsRefusedNamingTheFileAndLine)
{
    // 4 * 1024 * 1024 is 4,194,304 characters, far beyond the three limits checked below (360, 820
    // and 100).
    const QString longa(4 * 1024 * 1024, QLatin1Char('7'));
    struct Case {
        const char *name;
        QStringList lines;
        const char *line; // the line refused, or nullptr when the file is not of the kind
    };
    const Case cases[] = {
        {"SEFIP.RE", {Sefip10(kCnpj, QStringLiteral("EMPRESA")), longa}, "linha 2"},
        {"SEFIP.RE", {Sefip10(kCnpj, QStringLiteral("EMPRESA")) + QLatin1Char(' ')}, "linha 1"},
        {"0045.FUN", {AlterdataLinha(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1")), longa}, "linha 2"},
        {"PONTO.TXT", DimepGrupo(QStringLiteral("000045"), QStringLiteral("1"), QStringLiteral("A")) + QStringList{longa},
         "linha 4"},
        {"0046.FUN", {longa}, nullptr},
        {"LEIAME.TXT", {QStringLiteral("titulo"), longa}, nullptr},
    };
    // boa.FUN lies in the fixture's folder and not in the case's own sub folder, so the scan of
    // sub does not read it a second time.
    GravarLinhas(File(QStringLiteral("boa.FUN")),
                 {AlterdataLinha(QStringLiteral("000007"), QStringLiteral("ANA"), QStringLiteral("33333333333"))});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir sub;
        const QString file = sub.File(QString::fromLatin1(c.name));
        GravarLinhas(file, c.lines);
        // Companies add up over successive reads into one TSefip, so each case takes a new object
        // and loads the good file into it first.
        TSefip sefip;
        sefip.LerArquivoFUN(File(QStringLiteral("boa.FUN")));
        ASSERT_EQ(sefip.QuantidadeEmpresas(), 1);
        try {
            sefip.LerPasta(sub.Path(), false);
            // Reached when the scan returns without throwing, which is right just for the cases
            // that have no refused line; the catch below holds the opposite check.
            EXPECT_EQ(c.line, nullptr) << "the file was read";
        } catch (const ESefipFileError &e) {
            ASSERT_NE(c.line, nullptr) << e.Message().toStdString();
            // The whole message is compared. The two-argument arg() fills %1 and %2 together and
            // the number then goes to %3: 360 for a name ending in ".RE", 820 for ".FUN" and
            // otherwise 100, the DIMEP limit.
            EXPECT_EQ(e.Message().toStdString(),
                      QStringLiteral("Arquivo \"%1\", %2: a linha tem mais de %3 caracteres, mais do que o leiaute do "
                                     "arquivo permite.")
                          .arg(QDir::toNativeSeparators(file), QLatin1String(c.line))
                          .arg(QString::fromLatin1(c.name).endsWith(QLatin1String(".RE")) ? 360
                               : QString::fromLatin1(c.name).endsWith(QLatin1String(".FUN")) ? 820
                                                                                             : 100)
                          .toStdString());
        }
        // Whether the file was refused or passed over, the object holds what boa.FUN gave it: one
        // company with one employee. A company from the lines before the long one, such as
        // EMPRESA, would make it two.
        EXPECT_EQ(sefip.QuantidadeEmpresas(), 1);
        EXPECT_EQ(sefip.GetEmpresa(0).Funcionarios.size(), 1u);
    }
}

// Lines shorter than their layout are read: the fields past the line's end are empty, and
// the rest of the file is read as well.
TEST_F(EmployeeReaders, ShortLinesAreReadWithTheirMissingFieldsEmpty)
{
    struct Case {
        const char *name;
        QStringList lines;
        const char *lastName; // the short line's employee
        const char *emptied;  // what it lacks, read as empty
    };
    // The cuts fall between fields that are checked. The company line of 60 characters still holds
    // the name, the record 30 of 123 characters ends after the worker's name, and 700 characters
    // of an Alterdata line keep the admission date but not the CTPS or PIS. The short DIMEP line
    // is 6 characters of company code, 15 of registration and then the name, 22 in all; it also
    // opens a second group whose other two lines do not exist.
    const Case cases[] = {
        // record 30 cut after the name: no registration number, CTPS, birth or pay
        {"SEFIP.RE",
         {Sefip10(kCnpj, QStringLiteral("EMPRESA")).left(60), Sefip30(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1")),
          Sefip30(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("2")).left(123)},
         "B", "matricula"},
        // a later Alterdata line cut before the CTPS and PIS
        {"0045.FUN",
         {AlterdataLinha(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1")),
          AlterdataLinha(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("2")).left(700)},
         "B", "pis"},
        // a DIMEP group whose first line stops after the name
        {"PONTO.TXT",
         DimepGrupo(QStringLiteral("000045"), QStringLiteral("1"), QStringLiteral("A")) +
             QStringList{QStringLiteral("000045") + QStringLiteral("2").leftJustified(15) + QStringLiteral("B")},
         "B", "admissao"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir sub;
        const QString file = sub.File(QString::fromLatin1(c.name));
        GravarLinhas(file, c.lines);
        TSefip sefip;
        const QString name = QString::fromLatin1(c.name);
        // The reader is called directly by the file's ending instead of through LerPasta, so a
        // file that is not accepted cannot be passed over by the folder scan.
        if (name.endsWith(QStringLiteral(".FUN")))
            sefip.LerArquivoFUN(file);
        else if (name.endsWith(QStringLiteral(".TXT")))
            sefip.LerArquivoTXT(file);
        else
            sefip.LerSefipRE(file);
        ASSERT_EQ(sefip.QuantidadeEmpresas(), 1);
        const TSefipEmpresa &empresa = sefip.GetEmpresa(0);
        // Two employees show that the short line was read as a record of its own and that the
        // complete one before it was kept.
        ASSERT_EQ(empresa.QuantidadeFuncionarios(), 2);
        EXPECT_EQ(empresa.Funcionarios[0].Nome, QStringLiteral("A"));
        const TSefipFuncionario &curto = empresa.Funcionarios[1];
        EXPECT_EQ(curto.Nome, QLatin1String(c.lastName));
        const QString emptied = QLatin1String(c.emptied);
        // The text in emptied picks the checks that suit the layout: "matricula" for SEFIP.RE,
        // "pis" for Alterdata, and the last branch for DIMEP.
        if (emptied == QLatin1String("matricula")) {
            EXPECT_EQ(empresa.Nome, QStringLiteral("EMPRESA"));
            EXPECT_TRUE(curto.Matricula.isEmpty());
            EXPECT_TRUE(curto.NumeroCTPS.isEmpty());
            EXPECT_TRUE(curto.Remuneracao.isEmpty());
            // A date is put together from day, month and year with slashes between them, so a
            // missing one reads as "//" and not as an empty string. Code that tests such a date
            // with isEmpty() gets false.
            EXPECT_EQ(curto.Nascimento, QStringLiteral("//"));
        } else if (emptied == QLatin1String("pis")) {
            // The admission date lies before the cut at 700 characters, so it must come through
            // whole while the fields behind the cut are empty.
            EXPECT_EQ(curto.Admissao, QStringLiteral("02/01/2020"));
            EXPECT_TRUE(curto.NumeroCTPS.isEmpty());
            EXPECT_TRUE(curto.PIS.isEmpty());
        } else {
            EXPECT_EQ(curto.Matricula, QStringLiteral("2"));
            EXPECT_EQ(curto.Admissao, QStringLiteral("//"));
        }
    }
}

TEST_F(EmployeeReaders, TimeClockFilesByTheirLayouts)
{
    // DIMEP: 7 lines read as groups starting at lines 1, 4 and 7; the last line alone.
    QStringList dimep = DimepGrupo(QStringLiteral("000045"), QStringLiteral("000000000000012"), QStringLiteral("CARLOS"));
    dimep += DimepGrupo(QStringLiteral("000045"), QStringLiteral("13"), QStringLiteral("DANIEL"));
    dimep += DimepGrupo(QStringLiteral("000046"), QStringLiteral("14"), QStringLiteral("EVA")).first();
    GravarLinhas(File(QStringLiteral("ponto.txt")), dimep, true); // UTF-8 is read as well
    // A ".FUN" whose first line is 819 characters long is not an Alterdata file.
    GravarLinhas(File(QStringLiteral("0050.FUN")), {AlterdataLinha(QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("1")).left(819)});
    // SEFIP.RE.TXT is a DIMEP candidate, and these lines do not fit that layout.
    GravarLinhas(File(QStringLiteral("SEFIP.RE.TXT")), {Sefip10(kCnpj, QStringLiteral("EMPRESA"))});
    // The ending is written in lower case and still counts as ".FUN". Both lines are the same
    // employee once 000007 and 7 are reduced to 7, so the second line updates the first instead of
    // adding to it, and the name ends as ANA PAULA.
    GravarLinhas(File(QStringLiteral("0051.fun")),
                 {AlterdataLinha(QStringLiteral("000007"), QStringLiteral("ANA"), QStringLiteral("33333333333")),
                  AlterdataLinha(QStringLiteral("7"), QStringLiteral("ANA PAULA"), QStringLiteral("33333333333"))});

    TSefip sefip;
    sefip.LerPasta(dir_.Path(), false);
    // Three companies: 0051 from the Alterdata file, 000045 and 000046 from ponto.txt. The files
    // 0050.FUN and SEFIP.RE.TXT add none and do not stop the scan.
    ASSERT_EQ(sefip.QuantidadeEmpresas(), 3);
    const TSefipEmpresa &alterdata = sefip.GetEmpresa(0);
    // The company code of an Alterdata file is its file name without the ending. The name falls
    // back to kNomePadrao and the month to today's date, which is the one SetUp fixed.
    EXPECT_EQ(alterdata.Inscricao, QStringLiteral("0051"));
    EXPECT_EQ(alterdata.Origem, soAlterdata);
    EXPECT_EQ(alterdata.Nome, TSefip::kNomePadrao);
    EXPECT_EQ(alterdata.Competencia, QStringLiteral("14/12/2026"));
    ASSERT_EQ(alterdata.QuantidadeFuncionarios(), 1); // 000007 and 7 are one employee
    EXPECT_EQ(alterdata.Funcionarios[0].Nome, QStringLiteral("ANA PAULA"));
    EXPECT_EQ(alterdata.Funcionarios[0].Endereco, QStringLiteral("Rua Sete, 12 ap 3"));
    EXPECT_EQ(alterdata.Funcionarios[0].PIS, QStringLiteral("33333333333"));
    EXPECT_EQ(alterdata.Funcionarios[0].Categoria, QStringLiteral("01"));

    // A company is found by the kind of its number together with the number; a result below zero
    // means it is not there. The leading zeros of 000045 are kept, unlike those of an employee's
    // registration.
    const int d45 = sefip.LocalizarEmpresa(siCodigo, QStringLiteral("000045"));
    ASSERT_GE(d45, 0);
    EXPECT_EQ(sefip.GetEmpresa(d45).Origem, soDimep);
    ASSERT_EQ(sefip.GetEmpresa(d45).QuantidadeFuncionarios(), 2);
    EXPECT_EQ(sefip.GetEmpresa(d45).Funcionarios[0].Matricula, QStringLiteral("12"));
    EXPECT_EQ(sefip.GetEmpresa(d45).Funcionarios[0].Admissao, QStringLiteral("02/01/2020"));
    // No address counts as imported from a DIMEP file, in contrast to the SEFIP worker above, who
    // had a record 14.
    EXPECT_FALSE(sefip.GetEmpresa(d45).Funcionarios[0].EnderecoImportado);
    // Company 000046 stands on the seventh line alone, without the other two lines of its group,
    // and is still taken in.
    EXPECT_GE(sefip.LocalizarEmpresa(siCodigo, QStringLiteral("000046")), 0);
}

namespace {

// A way of ending lines. The last line has its own end so that a file can close with a different
// one from those used between its lines; the name is printed when a case fails.
struct TFimDeLinha {
    const char *name;
    QStringList ends; // taken in turn
    QString last;     // the last line's
};

const TFimDeLinha kFinsDeLinha[] = {{"CR LF", {"\r\n"}, "\r\n"},
                                    {"LF", {"\n"}, "\n"},
                                    {"CR", {"\r"}, "\r"},
                                    {"mixed", {"\r\n", "\n"}, "\r"}};

// Joins the lines, taking fim.ends in turn by i % size and fim.last for the final line. Under
// "mixed", the lines a, b, c, d become a CR LF, b LF, c CR LF, d CR. With two or more lines
// fim.ends must not be empty, or the remainder would divide by zero. An empty list gives an empty
// text.
QString Terminadas(const QStringList &linhas, const TFimDeLinha &fim)
{
    QString texto;
    for (qsizetype i = 0; i < linhas.size(); ++i)
        texto += linhas.at(i) + (i + 1 == linhas.size() ? fim.last : fim.ends.at(i % fim.ends.size()));
    return texto;
}

} // namespace

// Every reader takes CR LF, LF and CR (as older systems write) line ends alike, mixed as well;
// a file whose layout matches none of its lines is named with the reason.
TEST_F(EmployeeReaders, EveryReaderTakesCrLfLfAndCrLineEnds)
{
    for (const auto &e : kFinsDeLinha) {
        SCOPED_TRACE(e.name);
        TempDir pasta;
        // Writes the bytes as they are: the file is opened without QIODevice::Text, which on
        // Windows would turn LF into CR LF and spoil the case. The QFile closes when the lambda
        // returns, so the data is on disk before the folder is read. A failed ASSERT leaves the
        // lambda and not the test.
        const auto gravar = [&](const char *nome, const QStringList &linhas) {
            QFile out(pasta.File(QString::fromLatin1(nome)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(ToWin1252(Terminadas(linhas, e)));
        };
        gravar("SEFIP.RE", {Sefip00(QStringLiteral("2024"), QStringLiteral("03")), Sefip10(kCnpj, QStringLiteral("PADARIA SÃO JOÃO")),
                            Sefip30(QStringLiteral("11111111111"), QStringLiteral("JOÃO"), QStringLiteral("1")),
                            Sefip30(QStringLiteral("22222222222"), QStringLiteral("CONCEIÇÃO"), QStringLiteral("2"))});
        gravar("ponto.txt", DimepGrupo(QStringLiteral("000045"), QStringLiteral("12"), QStringLiteral("CARLOS")) +
                                DimepGrupo(QStringLiteral("000045"), QStringLiteral("13"), QStringLiteral("DANIEL")));
        gravar("0051.FUN", {AlterdataLinha(QStringLiteral("7"), QStringLiteral("ANA"), QStringLiteral("33333333333")),
                            AlterdataLinha(QStringLiteral("8"), QStringLiteral("BIA"), QStringLiteral("44444444444"))});
        // A text file with a plain sentence and an empty line fits no layout; it must be reported
        // and not abort the scan of the other three.
        gravar("leiame.txt", {QStringLiteral("Arquivos do ponto de março"), QStringLiteral("")});

        TSefip sefip;
        sefip.LerPasta(pasta.Path(), false);
        ASSERT_EQ(sefip.QuantidadeEmpresas(), 3);
        const int sefipRe = sefip.LocalizarEmpresa(siCNPJ, kCnpj);
        const int dimep = sefip.LocalizarEmpresa(siCodigo, QStringLiteral("000045"));
        const int alterdata = sefip.LocalizarEmpresa(siCodigo, QStringLiteral("0051"));
        ASSERT_TRUE(sefipRe >= 0 && dimep >= 0 && alterdata >= 0);
        EXPECT_EQ(sefip.GetEmpresa(sefipRe).Nome, QStringLiteral("PADARIA SÃO JOÃO"));
        ASSERT_EQ(sefip.GetEmpresa(sefipRe).QuantidadeFuncionarios(), 2);
        // This worker stands on the last line of SEFIP.RE, the one closed with e.last, and the
        // accents show that the Windows-1252 bytes were decoded.
        EXPECT_EQ(sefip.GetEmpresa(sefipRe).Funcionarios[1].Nome, QStringLiteral("CONCEIÇÃO"));
        EXPECT_EQ(sefip.GetEmpresa(dimep).QuantidadeFuncionarios(), 2);
        ASSERT_EQ(sefip.GetEmpresa(alterdata).QuantidadeFuncionarios(), 2);
        EXPECT_EQ(sefip.GetEmpresa(alterdata).Funcionarios[1].PIS, QStringLiteral("44444444444"));
        ASSERT_EQ(sefip.ForaDoLeiaute().size(), 1);
        // The searched text starts with the end of the file name and its closing quote, so it
        // proves that the reason belongs to leiame.txt.
        EXPECT_TRUE(sefip.ForaDoLeiaute().first().contains(QStringLiteral("leiame.txt\": as três primeiras linhas")))
            << sefip.ForaDoLeiaute().first().toStdString();
    }
}

// A CR alone inside a field of a file of LF or CR LF line ends is a stray character, not a line
// end: no record is split in two (no employee of half a name, no company "y"). The file is
// refused naming its line; within the first lines, which tell a time-clock file's kind, the file
// is listed as out of its layout with the reason and the others are read.
TEST_F(EmployeeReaders, AStrayCrInsideAFieldSplitsNoRecord)
{
    // Taken as a line end, this CR would leave a worker called "JO" and a following line starting
    // with "AO DA SILVA".
    const QString joao = QStringLiteral("JO\rAO DA SILVA");
    const struct {
        const char *name;
        QStringList lines;
        int line; // the line refused, or 0 when the file is listed as out of its layout
    } files[] = {
        {"SEFIP.RE",
         {Sefip10(kCnpj, QStringLiteral("EMPRESA")), Sefip30(QStringLiteral("11111111111"), QStringLiteral("ANA"), QStringLiteral("1")),
          Sefip30(QStringLiteral("22222222222"), joao, QStringLiteral("2"))},
         3},
        {"0045.FUN",
         {AlterdataLinha(QStringLiteral("1"), QStringLiteral("ANA"), QStringLiteral("1")),
          AlterdataLinha(QStringLiteral("2"), joao, QStringLiteral("2"))},
         2},
        {"PONTO.TXT",
         DimepGrupo(QStringLiteral("000045"), QStringLiteral("1"), QStringLiteral("ANA")) +
             DimepGrupo(QStringLiteral("000045"), QStringLiteral("2"), joao),
         4},
        {"0046.FUN",
         {AlterdataLinha(QStringLiteral("2"), joao, QStringLiteral("2")),
          AlterdataLinha(QStringLiteral("3"), QStringLiteral("CAIO"), QStringLiteral("3"))},
         0},
        {"RELOGIO.TXT", DimepGrupo(QStringLiteral("000047"), QStringLiteral("2"), joao), 0},
    };
    for (const auto &e : kFinsDeLinha) {
        // Both conditions are needed: "mixed" also closes its last line with a CR, but has CR LF
        // and LF between the lines, so a CR inside a field is still a stray there and the case
        // must run.
        if (e.last == QStringLiteral("\r") && e.ends == QStringList{e.last})
            continue; // there every CR ends a line
        for (const auto &f : files) {
            SCOPED_TRACE(std::string(e.name) + " " + f.name);
            TempDir sub;
            const QString file = sub.File(QString::fromLatin1(f.name));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(ToWin1252(Terminadas(f.lines, e)));
            // Closed by hand because the QFile lives on to the end of the loop body, and the scan
            // below must find the bytes already written.
            out.close();
            // A good file in the same folder shows that a listed file does not keep the others
            // from being read.
            GravarLinhas(sub.File(QStringLiteral("boa.FUN")),
                         {AlterdataLinha(QStringLiteral("000007"), QStringLiteral("BIA"), QStringLiteral("33333333333"))});
            TSefip sefip;
            try {
                sefip.LerPasta(sub.Path(), false);
                ASSERT_EQ(f.line, 0) << "the file was read";
                ASSERT_EQ(sefip.QuantidadeEmpresas(), 1);
                EXPECT_EQ(sefip.GetEmpresa(0).Inscricao, QStringLiteral("boa"));
                ASSERT_EQ(sefip.ForaDoLeiaute().size(), 1);
                EXPECT_EQ(sefip.ForaDoLeiaute().first().toStdString(),
                          QStringLiteral("Arquivo \"%1\": linha 1: a linha tem um caractere de retorno (CR) sozinho no "
                                         "meio de um campo, que não é fim de linha neste arquivo; corrija o campo e "
                                         "leia o arquivo de novo.")
                              .arg(QDir::toNativeSeparators(file))
                              .toStdString());
            } catch (const ESefipFileError &error) {
                ASSERT_NE(f.line, 0) << error.Message().toStdString();
                EXPECT_EQ(error.Message().toStdString(),
                          QStringLiteral("Arquivo \"%1\", linha %2: a linha tem um caractere de retorno (CR) sozinho "
                                         "no meio de um campo, que não é fim de linha neste arquivo; corrija o campo e "
                                         "leia o arquivo de novo.")
                              .arg(QDir::toNativeSeparators(file))
                              .arg(f.line)
                              .toStdString());
                // The number of companies is not checked here, since boa.FUN may have been read
                // before the refusal or not. What must hold in both cases is that no employee has
                // half a name or none.
                for (int i = 0; i < sefip.QuantidadeEmpresas(); ++i)
                    for (const TSefipFuncionario &func : sefip.GetEmpresa(i).Funcionarios)
                        EXPECT_FALSE(func.Nome.isEmpty() || func.Nome == QStringLiteral("JO"));
            }
        }
    }
}

TEST_F(EmployeeReaders, FolderScanMergesOneCompanyOverSubfoldersByPis)
{
    GravarLinhas(File(QStringLiteral("sefip.re")),
                 {Sefip00(QStringLiteral("2024"), QStringLiteral("02")), Sefip10(kCnpj, QStringLiteral("PRIMEIRO NOME")),
                  Sefip30(QStringLiteral("11111111111"), QStringLiteral("ANA"), QStringLiteral("1"))});
    // The subfolder has to exist before the file is written into it. That second file has no
    // record 00 and therefore brings no month.
    QDir(dir_.Path()).mkdir(QStringLiteral("marco"));
    GravarLinhas(File(QStringLiteral("marco/SEFIP.RE")),
                 {Sefip10(kCnpj, QStringLiteral("OUTRO NOME")),
                  Sefip30(QStringLiteral("11111111111"), QStringLiteral("ANA MARIA"), QStringLiteral("1")),
                  Sefip30(QStringLiteral("22222222222"), QStringLiteral("BIA"), QStringLiteral("2"))});

    // Two separate objects, so that the result without subfolders does not add to the one with
    // them.
    TSefip semSub;
    semSub.LerPasta(dir_.Path(), false);
    ASSERT_EQ(semSub.QuantidadeEmpresas(), 1);
    EXPECT_EQ(semSub.GetEmpresa(0).QuantidadeFuncionarios(), 1);

    TSefip sefip;
    sefip.LerPasta(dir_.Path(), true);
    ASSERT_EQ(sefip.QuantidadeEmpresas(), 1);
    const TSefipEmpresa &e = sefip.GetEmpresa(0);
    // The two files meet in one company by its CNPJ, and the merge is not the same on both levels:
    // the company keeps the name and month it got first, while a worker known by PIS takes the
    // later data, ANA becoming ANA MARIA. BIA is new and is added, which makes two.
    EXPECT_EQ(e.Nome, QStringLiteral("PRIMEIRO NOME"));
    EXPECT_EQ(e.Competencia, QStringLiteral("01/02/2024"));
    ASSERT_EQ(e.QuantidadeFuncionarios(), 2);
    EXPECT_EQ(e.Funcionarios[0].Nome, QStringLiteral("ANA MARIA"));
}

// A plain TEST under its own suite name, because GoogleTest does not allow TEST and TEST_F in the
// same suite. Without the fixture the test has to set and clear today's date itself.
TEST(EmployeeReaderRules, RegistrationNumbersAndDominioRows)
{
    // Zeros and blanks around a number go, while "0" itself and the minus sign stay. 99999999999
    // is larger than a 32-bit integer can hold and must come back unchanged, and a text such as
    // ABC is returned as it is.
    for (const auto &[in, out] : {std::pair{"000123", "123"}, std::pair{"ABC", "ABC"}, std::pair{"0", "0"},
                                  std::pair{" 42 ", "42"}, std::pair{"-5", "-5"}, std::pair{"99999999999", "99999999999"}})
        EXPECT_EQ(TSefip::NormalizarMatricula(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;

    TSefip::SetHojeParaTestes(QStringLiteral("14/12/2026"));
    TSefip sefip;
    const QList<QVariantMap> rows = {
        {{"i_empregados", "0010"}, {"nome", " ANA "}, {"admissao", QDate(2020, 1, 2)}, {"data_nascimento", QDate(1990, 6, 15)},
         {"vinculo", "11"}, {"endereco", "Rua A"}, {"numero_end", "5"}, {"complemento", "B"}, {"bairro", "Centro"},
         {"cidade", "Cidade Com Um Nome Muito Longo"}, {"cep", "01000-000"}, {"estado", "SP"}, {"pis", "123.45678.90-1"},
         {"demissao", QDate(1899, 12, 30)}, {"cart_prof", "12345678"}, {"cpf", "987.654.321-00"}, {"serie_cart_prof", "001"}},
        {{"i_empregados", "11"}, {"nome", "BIA"}, {"vinculo", "abc"}, {"cart_prof", "00123"}, {"demissao", QDate(2021, 5, 3)}},
    };
    // LerDominio does not open a database itself: it hands the callback a text, unused here, and a
    // function to be called once per row. That function in turn receives a getter that returns a
    // column by its name.
    sefip.LerDominio(QStringLiteral("00000012"), [&](const QString &, const std::function<void(const TDominioLinha &)> &linha) {
        for (const QVariantMap &row : rows)
            linha([&](const QString &coluna) { return row.value(coluna); });
    });
    // A query without rows still adds its company, with no employees.
    sefip.LerDominio(QStringLiteral("00000013"), [](const QString &, const auto &) {});
    // Cleared before the first ASSERT, because a failed one returns at once and would leave the
    // fixed date to the tests that follow.
    TSefip::SetHojeParaTestes(QString());
    ASSERT_EQ(sefip.QuantidadeEmpresas(), 2);
    EXPECT_EQ(sefip.GetEmpresa(1).QuantidadeFuncionarios(), 0);
    const TSefipFuncionario &ana = sefip.GetEmpresa(0).Funcionarios[0];
    EXPECT_EQ(ana.Matricula, QStringLiteral("10"));
    EXPECT_EQ(ana.Nome, QStringLiteral("ANA"));
    EXPECT_EQ(ana.Categoria, QStringLiteral("11"));
    // Street, number and complement are joined as "Rua A" + ", " + "5" + "B", with nothing between
    // number and complement.
    EXPECT_EQ(ana.Endereco, QStringLiteral("Rua A, 5B"));
    // The city is cut to 20 characters, blanks included, which ends in the middle of "Muito".
    EXPECT_EQ(ana.Cidade, QStringLiteral("Cidade Com Um Nome M"));
    EXPECT_EQ(ana.PIS, QStringLiteral("12345678901"));
    EXPECT_TRUE(ana.Rescisao.isEmpty());
    // The number is the first seven digits of the CPF, 987.654.321-00 giving 9876543, and not the
    // cart_prof of the same row. BIA has no CPF, so her own 00123 is used, without its zeros.
    EXPECT_EQ(ana.NumeroCTPS, QStringLiteral("9876543"));
    const TSefipFuncionario &bia = sefip.GetEmpresa(0).Funcionarios[1];
    // "abc" is not a category number and falls back to 1, whereas ANA's 11 is kept.
    EXPECT_EQ(bia.Categoria, QStringLiteral("1"));
    EXPECT_EQ(bia.NumeroCTPS, QStringLiteral("123"));
    EXPECT_EQ(bia.Rescisao, QStringLiteral("03/05/2021"));
}
