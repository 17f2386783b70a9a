// The client-only importers: their shared value rules, and each member's import from a real
// source (embedded Firebird files, dBASE and Visual FoxPro tables, SQLite through its ODBC
// driver standing in for the ADO sources) into a real office database.

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "importers/alterdata/dm_importacao_alterdata.h"
#include "importers/clientonly/client_values.h"
#include "importers/clientonly/file_and_odbc_members.h"
#include "importers/clientonly/firebird_members.h"
#include "framework/util/orvutils.h"
#include "importers/core/sources/sql_source.h"
#include "platform/core/exceptions.h"
#include "registry/core/options.h"
#include "support/fb_temp_database.h"
#include "tests/importers/dbf_writer.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Checks the value helpers on their own, without a database, so that a wrong digit rule shows up
// here before it shows up as a wrong CLIENTE column in the import tests below.
TEST(ClientOnlyValues, SharedRules)
{
    // Zeros are added on the left up to 11 digits, or up to 14 when there are more than 11: 9
    // digits become 11, 13 become 14. An empty text becomes eleven zeros, and 15 digits stay as
    // they are.
    struct Width {
        const char *in, *out;
    } widths[] = {{"123456789", "00123456789"}, {"1234567800019", "01234567800019"}, {"", "00000000000"},
                  {"123456789012345", "123456789012345"}};
    for (const Width &w : widths)
        EXPECT_EQ(CompletaCNPJCPF(QLatin1String(w.in)), QLatin1String(w.out)) << w.in;
    // Seven digits get a leading zero, so 1310100 becomes 01310-100, and the nine digits of "
    // 013101001 " are cut to the first eight. Empty and "0" both give 00000-000, while "130" comes
    // back unchanged.
    struct Cep {
        const char *in, *out;
    } ceps[] = {{"01310-100", "01310-100"}, {"1310100", "01310-100"}, {"", "00000-000"},
                {"0", "00000-000"}, {" 013101001 ", "01310-100"}, {"130", "130"}};
    for (const Cep &c : ceps)
        EXPECT_EQ(FormataCEP(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
    // The flag picks the splitter, and the two differ in how many digits they keep for the number.
    // SeparaTelefoneDDD takes the last nine, SeparaTelefone the last eight; what is left in front,
    // less its leading zero, is the area code. For the digits 01133334444 that gives "1" and
    // "133334444" with nine, "11" and "33334444" with eight. A text with no digits left over has
    // an empty area code.
    struct Phone {
        const char *in, *ddd, *number;
        bool eight;
    } phones[] = {
        {"(011) 3333-4444", "1", "133334444", false}, {"3333-4444", "", "33334444", false},
        {"11 98888-7777", "11", "988887777", false},  {"11 3333-4444", "11", "33334444", true},
        {"011 3333-4444", "11", "33334444", true},    {"3333444", "", "3333444", true},
    };
    for (const Phone &p : phones) {
        QString ddd, number;
        if (p.eight)
            SeparaTelefone(QLatin1String(p.in), ddd, number);
        else
            SeparaTelefoneDDD(QLatin1String(p.in), ddd, number);
        EXPECT_EQ(ddd, QLatin1String(p.ddd)) << p.in;
        EXPECT_EQ(number, QLatin1String(p.number)) << p.in;
    }
    // The same two variables go through the calls below, so an expected empty value also proves
    // that the helper clears what the call before it left there.
    QString ddd, number;
    // This helper splits at the parentheses and keeps the hyphen in the number. Without
    // parentheses the whole text is the number and the area code is empty.
    TelefoneMastermaq(QStringLiteral("(11)3333-4444"), ddd, number);
    EXPECT_EQ(QStringList({ddd, number}), QStringList({QStringLiteral("11"), QStringLiteral("3333-4444")}));
    TelefoneMastermaq(QStringLiteral("33334444"), ddd, number);
    EXPECT_EQ(QStringList({ddd, number}), QStringList({QString(), QStringLiteral("33334444")}));
    // Here the blank separates area code and number. The area part is brought to two digits, so
    // "1" gives "01", and "(11)", which is not a plain number, gives "00". A text without a blank
    // leaves both results empty.
    TelefoneAthenas(QStringLiteral("11 3333-4444"), ddd, number);
    EXPECT_EQ(QStringList({ddd, number}), QStringList({QStringLiteral("11"), QStringLiteral("3333-4444")}));
    TelefoneAthenas(QStringLiteral("1 3333-4444"), ddd, number);
    EXPECT_EQ(ddd, QStringLiteral("01"));
    TelefoneAthenas(QStringLiteral("(11) 3333-4444"), ddd, number);
    EXPECT_EQ(ddd, QStringLiteral("00"));
    TelefoneAthenas(QStringLiteral("33334444"), ddd, number);
    EXPECT_EQ(QStringList({ddd, number}), QStringList({QString(), QString()}));
    // The source writes the month first. 31/12/2020 would need a month 31 and gives an invalid
    // date, as does an empty text; callers have to test isValid() before they store the result.
    EXPECT_EQ(DataEncerramentoAthenas(QStringLiteral("12/31/2020")), QDate(2020, 12, 31));
    EXPECT_FALSE(DataEncerramentoAthenas(QStringLiteral("31/12/2020")).isValid());
    EXPECT_FALSE(DataEncerramentoAthenas(QString()).isValid());
}

// The import tests share one pattern: build a source, store the options that lead to it, call Run
// for the module, then compare CLIENTE columns through Client. Nothing but the stored options
// tells a module where its source is, so they must be in place before Run.
class ClientOnlyImport : public test::RegistryModulesTest {
protected:
    // Runs the member's client import and gives the written rows' columns, by CODIGO.
    template <class T>
    void Run()
    {
        // Data modules are made by Create and released by Free(), not by delete. The guard frees
        // the module even when ImportaClientes throws, so a failed import does not leave it behind
        // for the tests that follow.
        T *module = TClsDataModule::Create<T>(nullptr);
        struct Free {
            T *m;
            ~Free() { m->Free(); }
        } free{module};
        module->ImportaClientes();
        EXPECT_TRUE(module->Importou);
    }
    // Gives the columns of the first row with this code, in the order asked for. With no such row
    // the list is empty: isEmpty() then tells that a client was not written, but taking an element
    // by index is not allowed. The two-argument arg() fills both places in one pass, so a percent
    // sign in the columns is not taken for a place mark.
    QVariantList Client(const QString &code, const QString &columns)
    {
        return Rows(QStringLiteral("select %1 from CLIENTE where CODIGO = '%2'").arg(columns, code)).value(0);
    }
    // Reads the literal as UTF-8, which the accented names need, and wraps it so that texts and
    // numbers can stand in one QVariantList.
    static QVariant S(const char *text) { return QString::fromUtf8(text); }
    // The expected lists match these columns by position. Changing the order here means changing
    // each list that is compared with kMain; further columns are added at the end.
    const QString kMain = QStringLiteral("NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO, CEP, TEL_DDD, TEL");
};

// Two Firebird sources go into the same office database one after the other. Their client codes
// differ (PAD and ANA, then C1 and C2), so the second import does not touch the rows checked for
// the first.
TEST_F(ClientOnlyImport, SuperSoftAndControllerPlusFromFirebird)
{
    test::TempDatabase super(QStringLiteral("SUPER.FDB"));
    // PARAMLF holds two periods for 'pad' and none for 'ana'. The first shows which period's
    // values are taken, the second that a company without parameters is still imported.
    super.Execute({QStringLiteral("create table EMPRESAS (ABREV varchar(8), NUMERO varchar(20), IE varchar(20), "
                                  "RAZAO varchar(50), ENDER varchar(40), NUMLOCAL varchar(10), COMPLEMENTO varchar(30), "
                                  "BAIRRO varchar(40), CIDADE varchar(40), EST varchar(2), CEP varchar(9), FONE "
                                  "varchar(20), EMAIL varchar(50), HOMEPAGE varchar(50))"),
                   QStringLiteral("create table PARAMLF (ABREV varchar(8), ANOPARAM varchar(4), MESPARAM varchar(2), "
                                  "NOMERESP varchar(35), CAE varchar(20), CCM varchar(20))"),
                   QStringLiteral("insert into EMPRESAS values ('pad', '11.222.333/0001-81', 'ie1', 'Padaria Ação', "
                                  "'Rua X', '1', '', 'Centro', 'São Paulo', 'sp', '1310100', '(011) 3333-4444', "
                                  "'a@b.com', 'www.b.com')"),
                   QStringLiteral("insert into EMPRESAS values ('ana', '123456789', '', 'Ana', '', '', '', '', '', '', "
                                  "'', '3333-4444', '', '')"),
                   QStringLiteral("insert into PARAMLF values ('pad', '2023', '12', 'Velho', 'C1', 'M1')"),
                   QStringLiteral("insert into PARAMLF values ('pad', '2024', '01', 'Novo', 'C2', 'M2')")});
    Store(QStringLiteral("SUPER_PATH"), super.Path());
    Store(QStringLiteral("SUPER_USER"), QStringLiteral("SYSDBA"));
    Store(QStringLiteral("SUPER_PASS"), QStringLiteral("masterkey"));
    Run<TdmImportacaoSuperSoft>();
    // The values of January 2024 win over those of December 2023, so the year is compared before
    // the month. Texts arrive in capitals, the document number loses its punctuation, and the
    // phone is split by the nine-digit rule, which gives "1" and "133334444".
    EXPECT_EQ(Client(QStringLiteral("PAD"), kMain + QStringLiteral(", CCM, CAE, RESP, EMAIL, UF")),
              (QVariantList{S("PADARIA AÇÃO"), 2, S("11222333000181"), S("RUA X"), S("01310-100"), S("1"),
                            S("133334444"), S("M2"), S("C2"), S("NOVO"), S("A@B.COM"), S("SP")}));
    // Nine digits are filled up to an 11-digit number and the client counts as type 1. The missing
    // PARAMLF row gives an empty CCM.
    EXPECT_EQ(Client(QStringLiteral("ANA"), kMain + QStringLiteral(", CCM")),
              (QVariantList{S("ANA"), 1, S("00123456789"), S(""), S("00000-000"), S(""), S("33334444"), S("")}));
    // SuperSoft's user-log rows carry its own form name
    EXPECT_EQ(LogTexts(QStringLiteral("frmLancamentoFatura")), QStringList(2, QStringLiteral("Registro Inserido.(importação).")));

    test::TempDatabase control(QStringLiteral("CONTROL.FDB"));
    // The two rows differ in EM_DDD, blank in one and '21' in the other, while both phone texts
    // start with 11.
    control.Execute({QStringLiteral("create table EMPRESAS (CECODEMP varchar(8), EM_INSCESTADUAL varchar(20), "
                                    "EM_CNPJ varchar(20), EM_FANTASIA varchar(50), EM_CCM varchar(20), EM_RAZAO "
                                    "varchar(50), EM_ENDERECO varchar(40), EM_NUMERO varchar(10), EM_COMPLEMENTO "
                                    "varchar(30), EM_BAIRRO varchar(40), EM_CIDADE varchar(40), EM_ESTADO varchar(2), "
                                    "EM_CEP varchar(9), EM_TELEFONE varchar(20), EM_DDD varchar(3), EM_CODIGOCNAE "
                                    "varchar(20), EM_EMAIL varchar(50), EM_SITE varchar(50), EM_RESPONSAVEL varchar(35))"),
                     QStringLiteral("insert into EMPRESAS values ('C1', '', '11222333000181', 'F', '', 'Um', '', '', "
                                    "'', '', '', '', '', '11 3333-4444', '  ', '', '', '', '')"),
                     QStringLiteral("insert into EMPRESAS values ('C2', '', '', 'F', '', 'Dois', '', '', '', '', '', "
                                    "'', '', '11 3333-4444', '21', '', '', '', '')")});
    Store(QStringLiteral("CONTROL_PATH"), control.Path());
    Store(QStringLiteral("CONTROL_USER"), QStringLiteral("SYSDBA"));
    Store(QStringLiteral("CONTROL_PASS"), QStringLiteral("masterkey"));
    Run<TdmImportacaoControllerPlus>();
    // A blank EM_DDD lets the area code come from the phone text, here 11.
    EXPECT_EQ(Client(QStringLiteral("C1"), QStringLiteral("TEL_DDD, TEL, TIPOPESSOA")), (QVariantList{S("11"), S("33334444"), 2}));
    // A filled EM_DDD goes before the code in the phone text, so 21 is kept and the 11 is dropped.
    // With no document number the client is of type 1 and gets eleven zeros.
    EXPECT_EQ(Client(QStringLiteral("C2"), QStringLiteral("TEL_DDD, TEL, TIPOPESSOA, CNPJ_CPF")),
              (QVariantList{S("21"), S("33334444"), 1, S("00000000000")}));
}

TEST_F(ClientOnlyImport, QuestorAndAthenasFromFirebird)
{
    // The street type and the city are stored as codes, so TIPOLOGRADOURO and MUNICIPIO must hold
    // the rows that ESTAB points to for the address to come out in full.
    test::TempDatabase questor(QStringLiteral("QUESTOR.FDB"));
    questor.Execute(
        {QStringLiteral("create table TIPOLOGRADOURO (CODIGOTIPOLOGRAD integer, SIGLA varchar(5))"),
         QStringLiteral("create table MUNICIPIO (SIGLAESTADO varchar(2), CODIGOMUNIC integer, NOMEMUNIC varchar(40))"),
         QStringLiteral("create table ESTAB (CODIGOEMPRESA integer, CODIGOESTAB integer, NOMEESTABCOMPLETO varchar(50), "
                        "NOMEFANTASIA varchar(50), TIPOINSCR integer, INSCRFEDERAL varchar(20), INSCRESTAD varchar(20), "
                        "INSCRMUNIC varchar(20), CODIGOTIPOLOGRAD integer, ENDERECOESTAB varchar(30), NUMENDERESTAB "
                        "varchar(10), COMPLENDERESTAB varchar(30), BAIRROENDERESTAB varchar(40), SIGLAESTADO varchar(2), "
                        "CODIGOMUNIC integer, CEPENDERESTAB varchar(9), DDDFONE varchar(3), NUMEROFONE varchar(12), "
                        "DDDFAX varchar(3), NUMEROFAX varchar(12), EMAIL varchar(50), PAGINAINTERNET varchar(50))"),
         QStringLiteral("insert into TIPOLOGRADOURO values (1, 'R')"),
         QStringLiteral("insert into MUNICIPIO values ('SP', 100, 'Santos')"),
         QStringLiteral("insert into ESTAB values (12, 1, 'João Pessoa', '', 1, '123.456.789-09', '', '', 1, 'das Flores', "
                        "'5', '', '', 'SP', 100, '11000000', '13', '32221111', '', '', '', '')"),
         QStringLiteral("insert into ESTAB values (13, 2, 'Loja', '', 3, '', '', '', 1, '', '', '', '', 'SP', 100, '', "
                        "'', '', '', '', '', '')")});
    Store(QStringLiteral("QUESTOR_PATH"), questor.Path());
    Store(QStringLiteral("QUESTOR_USER"), QStringLiteral("SYSDBA"));
    Store(QStringLiteral("QUESTOR_PASS"), QStringLiteral("masterkey"));
    Run<TdmImportacaoQuestor>();
    // The client code is the company followed by the establishment in four digits: 12 and 1 give
    // 120001. Street type 'R' and 'das Flores' are joined, and the city is looked up by state and
    // code. For this client of type 1 the name is also stored as the person responsible.
    EXPECT_EQ(Client(QStringLiteral("120001"), kMain + QStringLiteral(", CIDADE, RESP")),
              (QVariantList{S("JOÃO PESSOA"), 1, S("12345678909"), S("R DAS FLORES"), S("11000-000"), S("13"),
                            S("32221111"), S("SANTOS"), S("JOÃO PESSOA")}));
    EXPECT_TRUE(Client(QStringLiteral("130002"), QStringLiteral("ID")).isEmpty()); // only kinds 1 and 2

    // An establishment 0 stops the run; nothing of it stays.
    questor.Execute(QStringLiteral("insert into ESTAB values (14, 0, 'Zero', '', 2, '', '', '', 1, '', '', '', '', "
                                   "'SP', 100, '', '', '', '', '', '', '')"));
    // The first run wrote this client, so it has to go before the failing run. If it is there
    // again afterwards, the failed import has kept part of its work.
    Exec(QStringLiteral("delete from CLIENTE where CODIGO = '120001'"));
    // Run is not used because this import is expected to throw. The exception is caught here so
    // that Free() is still reached, and the message stays empty if nothing is thrown, which makes
    // the comparison below fail.
    TdmImportacaoQuestor *module = TClsDataModule::Create<TdmImportacaoQuestor>(nullptr);
    QString message;
    try {
        module->ImportaClientes();
    } catch (const Exception &e) {
        message = e.Message();
    }
    module->Free();
    EXPECT_EQ(message, QStringLiteral("Código do estabelecimento da empresa: 14 não é válido."));
    EXPECT_TRUE(Client(QStringLiteral("120001"), QStringLiteral("ID")).isEmpty());

    // Both rows belong to company 7 and differ in their end date: one is written month first, the
    // other day first and so cannot be read.
    test::TempDatabase athenas(QStringLiteral("ATHENAS.FDB"));
    athenas.Execute(
        {QStringLiteral("create table TABFILIAL (CODIGO varchar(4), CODIGOEMPRESA varchar(4), CNPJ varchar(20), "
                        "INSCRICAOESTADUAL varchar(20), INSCRICAOMUNICIPAL varchar(20), NOME varchar(50), FANTASIA "
                        "varchar(50), ENDERECO varchar(40), NUMERO varchar(10), COMPLEMENTO varchar(30), BAIRRO "
                        "varchar(40), CIDADE varchar(40), UF varchar(2), CEP varchar(9), TELEFONE varchar(20), "
                        "CODIGOCNAEF varchar(20), EMAIL varchar(50), SITE varchar(50), CONTATO varchar(35), "
                        "DATAENCERRAMENTOATIVIDADES varchar(10))"),
         QStringLiteral("insert into TABFILIAL values ('5', '7', '11222333000181', '', '', 'Sete', '', '', '', '', '', "
                        "'', '', '', '11 3333-4444', '4711', '', '', 'Rita', '12/31/2020')"),
         QStringLiteral("insert into TABFILIAL values ('6', '7', '', '', '', 'Seis', '', '', '', '', '', '', '', '', "
                        "'', '', '', '', '', '31/12/2020')")});
    // This client is there before the import, under the code the second row will get, with a
    // deactivation date that an unreadable end date must not clear.
    Exec(QStringLiteral("insert into CLIENTE (CODIGO, NOME, DESATIVACAO_DATA) values ('7006', 'SEIS', '2019-05-01')"));
    Store(QStringLiteral("ATHENAS_PATH_IB"), athenas.Path());
    Store(QStringLiteral("ATHENAS_USER_IB"), QStringLiteral("SYSDBA"));
    Store(QStringLiteral("ATHENAS_PASS_IB"), QStringLiteral("masterkey"));
    Run<TdmImportacaoAthenas>();
    // The code is the company followed by the branch in three digits: 7 and 5 give 7005. The
    // number keeps its hyphen, as it comes from the helper that splits at the blank.
    const QVariantList sete = Client(QStringLiteral("7005"), QStringLiteral("TEL_DDD, TEL, CAE, RESP, DESATIVACAO_DATA"));
    EXPECT_EQ(sete.mid(0, 4), (QVariantList{S("11"), S("3333-4444"), S("4711"), S("RITA")}));
    // The date column is compared apart from the others, through toDate(), so that the type the
    // database driver returns for it does not matter.
    EXPECT_EQ(sete[4].toDate(), QDate(2020, 12, 31));
    // no valid end date: an earlier deactivation stays
    EXPECT_EQ(Client(QStringLiteral("7006"), QStringLiteral("DESATIVACAO_DATA"))[0].toDate(), QDate(2019, 5, 1));
}

// Two table-based sources, each found through an option that holds the folder, not the file. The
// file names CLIENTES.DBF and EMPRESAS.SQL are therefore fixed by the importers and must be
// written exactly so.
TEST_F(ClientOnlyImport, MastermaqAndFolhamaticFromTables)
{
    using test::DbfField;
    using test::DbfRow;
    QTemporaryDir dir;
    // The values in a row have no names: they follow this list by position, 23 to a record. A
    // field added or moved here must be added or moved in both rows below.
    const QList<DbfField> mm{{"APELIDO", 'C', 10}, {"CLIENTE", 'C', 8},  {"CGC_CEI", 'C', 2},   {"CGC", 'C', 18},
                             {"RESP_CPF", 'C', 14}, {"INSCR_EST", 'C', 15}, {"INSCR_MUN", 'C', 15}, {"NOME", 'C', 40},
                             {"FANTASIA", 'C', 40}, {"TIPOLOGR", 'C', 5}, {"LOGR", 'C', 30},      {"NO_LOGR", 'C', 6},
                             {"COMPLLOGR", 'C', 10}, {"BAIRRO", 'C', 20}, {"CIDADE", 'C', 20},    {"ESTADO", 'C', 2},
                             {"CEP", 'C', 8},        {"TELEFONE", 'C', 16}, {"FAX", 'C', 16},     {"CNAE", 'C', 10},
                             {"RESP_NOME", 'C', 30}, {"RESP_CI", 'C', 10}, {"RESP_EMAIL", 'C', 40}};
    const auto row = [](QList<QByteArray> v) { return DbfRow{v}; };
    ASSERT_TRUE(test::WriteBytes(
        dir.filePath(QStringLiteral("CLIENTES.DBF")),
        test::BuildDbf(0x03, 0x03, mm,
                       {row({" ab ", "000100", "1", "11.222.333/0001-81", "", "ie", "im", "Padaria", "Pad", "R",
                             "Sete", "9", "", "Centro", "Santos", "SP", "01310100", "(11)3333-4444", "33334444",
                             "4711", "Jose", "rg1", "j@x.com"}),
                        row({"", "000123", "2", "", "123.456.789-09", "", "", "Ana", "", "", "", "", "", "", "", "",
                             "", "", "", "", "", "", ""})})));
    Store(QStringLiteral("MASTERMAQ_CLIENTES"), dir.path());
    Run<TdmImportacaoMastermaq>();
    // The code comes from APELIDO, trimmed and in capitals, so " ab " becomes AB. CGC_CEI "1"
    // gives a client of type 2 with the number from CGC. The fax has no parentheses, so its area
    // code stays empty.
    EXPECT_EQ(Client(QStringLiteral("AB"), kMain + QStringLiteral(", FAX_DDD, FAX, RG_RESP, EMAIL")),
              (QVariantList{S("PADARIA"), 2, S("11222333000181"), S("R SETE"), S("01310-100"), S("11"), S("3333-4444"),
                            S(""), S("33334444"), S("RG1"), S("J@X.COM")}));
    // An empty APELIDO lets the code come from CLIENTE. CGC_CEI "2" gives type 1 with the number
    // from RESP_CPF, and an empty CEP comes out as "-", unlike the 00000-000 that FormataCEP
    // gives.
    EXPECT_EQ(Client(QStringLiteral("000123"), QStringLiteral("TIPOPESSOA, CNPJ_CPF, CEP")),
              (QVariantList{1, S("12345678909"), S("-")}));

    const QList<DbfField> fm{{"CODIGO", 'C', 6},   {"CGC", 'C', 18},     {"CPF", 'C', 14},    {"INSCR", 'C', 15},
                             {"IEM", 'C', 15},     {"RAZAOSOC", 'C', 40}, {"FANTASIA", 'C', 40}, {"ENDERECO", 'C', 40},
                             {"NUMEND", 'C', 6},   {"COMPLEM", 'C', 10}, {"BAIRRO", 'C', 20},  {"CIDADE", 'C', 20},
                             {"UF", 'C', 2},       {"CEP", 'C', 9},      {"FONE", 'C', 16},    {"FAX", 'C', 16},
                             {"CNAEF20", 'C', 10}, {"EMAIL", 'C', 40},   {"SITE", 'C', 40}};
    // Despite its extension the file holds a DBF table. The name literal is split after \xe1
    // because the "b" that follows is a hex digit and would be read as part of the escape. That
    // single byte is "á" in the Windows Latin code page, so a correct import has to convert it.
    ASSERT_TRUE(test::WriteBytes(
        dir.filePath(QStringLiteral("EMPRESAS.SQL")),
        test::BuildDbf(0x30, 0x03, fm,
                       {row({"F1", "11222333000181", "", "", "", "  F\xe1" "brica  ", "", "", "", "", "", "", "SP",
                             "01310-100", "011 3333-4444", "", "", "", ""}),
                        row({"F2", "", "1234567", "", "", "Pessoa", "", "", "", "", "", "", "", "", "", "", "", "", ""})})));
    Store(QStringLiteral("FOLHAMATIC_CLIENTES"), dir.path());
    Run<TdmImportacaoFolhaMatic>();
    // The blanks around the name are removed and "á" becomes "Á" in capitals. The phone 011
    // 3333-4444 follows the eight-digit rule and gives 11 and 33334444.
    EXPECT_EQ(Client(QStringLiteral("F1"), kMain),
              (QVariantList{S("FÁBRICA"), 2, S("11222333000181"), S(""), S("01310-100"), S("11"), S("33334444")}));
    // With an empty CGC the number comes from CPF, filled from 7 to 11 digits, and the client is
    // of type 1.
    EXPECT_EQ(Client(QStringLiteral("F2"), QStringLiteral("TIPOPESSOA, CNPJ_CPF")), (QVariantList{1, S("00001234567")}));
}

// What a dBASE client import writes, run twice over the same table: the clients, their log rows
// in order and the clients the dialog is told of (a deleted record is no client; a code that
// comes twice is written and then changed; a client left as it was is logged, not reported).
TEST_F(ClientOnlyImport, ADbaseImportWritesTheSameClientsLogRowsAndReports)
{
    // Notes the reported clients as "code=name" in the order they arrive. Cancelado must answer
    // false, so that the import is not asked to stop before the last record.
    struct Monitor : TImportacaoMonitor {
        QStringList reported;
        void Progresso(int, int, const QString &) override {}
        bool Cancelado() override { return false; }
        void ClienteImportado(const QString &codigo, const QString &nome) override { reported << codigo + "=" + nome; }
    } monitor;
    // The importer is handed a pointer to a local object. The guard is declared after the monitor
    // and so is destroyed before it, which withdraws the pointer in time even if an ASSERT leaves
    // the test early.
    SetImportacaoMonitor(&monitor);
    struct Unset {
        ~Unset() { SetImportacaoMonitor(nullptr); }
    } unset;
    QTemporaryDir dir;
    QList<test::DbfField> fields;
    for (const char *name : {"APELIDO", "CLIENTE", "CGC_CEI", "CGC", "RESP_CPF", "INSCR_EST", "INSCR_MUN", "NOME",
                             "FANTASIA", "TIPOLOGR", "LOGR", "NO_LOGR", "COMPLLOGR", "BAIRRO", "CIDADE", "ESTADO", "CEP",
                             "TELEFONE", "FAX", "CNAE", "RESP_NOME", "RESP_CI", "RESP_EMAIL"})
        fields.append({name, 'C', 20});
    // Only nickname, code, type, name and the deleted mark vary. The CGC is the same in all rows,
    // so it reaches the clients of type 1 below only if the import picks the wrong field for them.
    const auto row = [](const char *apelido, const char *codigo, const char *tipo, const char *nome, bool deleted = false) {
        return test::DbfRow{{apelido, codigo, tipo, "11.222.333/0001-81", "", "", "", nome, "", "R", "Um", "1", "", "",
                             "Santos", "SP", "01310100", "(11)3333-4444", "", "", "", "", ""},
                            deleted};
    };
    // The order of the records matters: 000003 comes twice, and the last one decides the name that
    // stays. The last record has both a nickname and a code, to show that the nickname wins.
    ASSERT_TRUE(test::WriteBytes(dir.filePath(QStringLiteral("CLIENTES.DBF")),
                                 test::BuildDbf(0x03, 0x03, fields,
                                                {row("", "000001", "1", "Alfa"), row("", "000002", "1", "Apagado", true),
                                                 row("", "000003", "2", "Beta"), row("", "000003", "2", "Beta Ltda"),
                                                 row("gama", "000005", "2", "Gama")})));
    Store(QStringLiteral("MASTERMAQ_CLIENTES"), dir.path());
    // Gives the clients in the order they were inserted, one line each, with "-" for null so that
    // it can be told from an empty text. The query also asks for 000002 and 000005, which must not
    // appear.
    const auto clients = [&] {
        QStringList out;
        for (const QVariantList &r : Rows(QStringLiteral(
                 "select CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO, CEP, TEL_DDD, TEL, FAX_DDD, FAX, COMPLEMENTO, "
                 "IMPORTAR_DADOS from CLIENTE where CODIGO in ('000001', '000002', '000003', '000005', 'GAMA') "
                 "order by ID"))) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };

    Run<TdmImportacaoMastermaq>();
    const QStringList written = clients();
    // Five records leave three clients: the deleted one is skipped, and the two for 000003 end up
    // in one row. Both clients of type 1 have an empty document number, as RESP_CPF is empty.
    EXPECT_EQ(written, (QStringList{"000001|ALFA|2|11222333000181|R UM|01310-100|11|3333-4444||||-",
                                    "000003|BETA LTDA|1||R UM|01310-100|11|3333-4444||||-",
                                    "GAMA|GAMA|1||R UM|01310-100|11|3333-4444||||-"}));
    // Four live records give four log rows. The second record for 000003 is logged as a change
    // that names the old and the new value.
    EXPECT_EQ(LogTexts(QStringLiteral("frmLancamentoFatura")),
              (QStringList{"Registro Inserido.(importação).", "Registro Inserido.(importação).",
                           "Modificado:(importação)|NOME:BETA>>BETA LTDA.", "Registro Inserido.(importação)."}));
    EXPECT_EQ(monitor.reported, (QStringList{"000001=ALFA", "000003=BETA", "000003=BETA LTDA", "GAMA=GAMA"}));

    // Changes one client behind the importer's back, so that the second run finds a real
    // difference in 000001 and none in GAMA.
    Exec(QStringLiteral("update CLIENTE set NOME = 'VELHO' where CODIGO = '000001'"));
    monitor.reported.clear();
    Run<TdmImportacaoMastermaq>();
    EXPECT_EQ(clients(), written);
    // The first four rows belong to the first run and are skipped. The first record for 000003
    // turns BETA LTDA back into BETA and the second changes it again, so a repeated run logs two
    // changes although the client ends as it began. The last row is that of the unchanged GAMA.
    EXPECT_EQ(LogTexts(QStringLiteral("frmLancamentoFatura")).mid(4),
              (QStringList{"Modificado:(importação)|NOME:VELHO>>ALFA.", "Modificado:(importação)|NOME:BETA LTDA>>BETA.",
                           "Modificado:(importação)|NOME:BETA>>BETA LTDA.", "(Mensagem não especificada)"}));
    // Three reports for four log rows: GAMA was left as it was, while 000003 is reported for each
    // of its two changes.
    EXPECT_EQ(monitor.reported, (QStringList{"000001=ALFA", "000003=BETA", "000003=BETA LTDA"}));
}

TEST_F(ClientOnlyImport, FortesAndCordilheiraThroughOdbc)
{
    QTemporaryDir dir;
    // Points the ODBC driver manager at the temporary folder, so that the settings of the machine
    // play no part. The variables are set before the first connection and stay set for the rest of
    // the process.
    qputenv("ODBCSYSINI", dir.path().toUtf8());
    qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
    // The connection names the driver by its full path, so no data source has to be registered.
    // The path is that of a 64-bit Debian or Ubuntu system; without the driver there, opening the
    // fixture database fails and ends the test.
    const QString driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    const QString file = dir.filePath(QStringLiteral("fonte.db"));
    {
        // The inner block makes the handle and the query go out of scope before removeDatabase is
        // called; Qt requires that no copy of the connection is still in use then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("client-only-fixture"));
        db.setDatabaseName(OdbcConnectionString({{QStringLiteral("Driver"), driver}, {QStringLiteral("Database"), file}}));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // The tables of both sources go into one SQLite file, as their names do not clash.
        // Statements are run one at a time, and a failing one is printed with the driver's
        // message.
        for (const char *sql :
             {"create table EMP (Codigo text, Nome text, RazaoSocial text, NmFantasia text, CNPJBase text, CPF text, "
              "Desativada text)",
              "create table EST (Codigo text, EMP_Codigo text, SeqCNPJ text, EndLogradouro text, EndNumero text, "
              "EndComplemento text, Bairro text, CEP text, MUN_UFD_Sigla text, MUN_Codigo text, DDD text, Fone text, "
              "Fax text, Email text, IE text, IM text, PessoaContato text)",
              "create table MUN (Codigo text, UFD_Sigla text, Nome text)",
              "insert into EMP values ('10', 'x', 'Fortes Ltda', 'F', '12345678', '', '0')",
              "insert into EMP values ('11', 'x', 'Pessoa', '', '', '123.456.789-09', '0')",
              "insert into EMP values ('12', 'x', 'Desativada', '', '', '', '1')",
              "insert into EST values ('1', '10', '0001', 'Rua A', '1', '', 'B', '01310100', 'SP', '5', '11', "
              "'33334444', '33335555', 'e@f.com', 'ie', 'im', 'Rui')",
              "insert into EST values ('2', '11', '', '', '', '', '', '01310-100', 'SP', '5', '', '', '', '', '', '', '')",
              "insert into EST values ('3', '12', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '')",
              "insert into MUN values ('5', 'SP', 'Santos')",
              "create table crdestabelecimento (cd_empresa text, cnpj_cpf text, inscricao_est text, rg_titular text, "
              "inscricao_mun text, razao text, fantasia text, email text, site text, endereco text, numero text, "
              "complemento text, bairro text, cidade text, uf text, cep text, ddd_telefone text, telefone text, "
              "ddd_fax text, fax text, nome_titular text, cpf_titular text, cnae text, codigo_cei text)",
              "insert into crdestabelecimento values ('C1', '123.456.789-09', 'ie', 'rg9', '', 'Titular', '', '', '', "
              "'', '', '', '', '', '', '01310-100', '11', '3333', '', '', 'Tito', '', '4711', 'cei1')"})
            ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("client-only-fixture"));
    // The same connection line serves both imports. It is what the office would have stored in its
    // options, so the importers open the file on their own and not through the fixture's
    // connection.
    const QString line =
        OdbcConnectionString({{QStringLiteral("Driver"), driver}, {QStringLiteral("Database"), file}});
    // the line is kept over two options
    for (const auto &[name, value] : StoredOptionValues(QStringLiteral("FORTES_LINHA"), line))
        Store(name, value);
    Run<TdmImportacaoFortes>(); // the source has no CEI column: read without it
    // The source keeps the base 12345678 and the sequence 0001 without check digits. The expected
    // number is what IsValidCNPJ writes to cnpj for these 12 digits; its return value is not
    // looked at.
    QString cnpj;
    IsValidCNPJ(QStringLiteral("123456780001"), cnpj);
    // The client code joins company and establishment without filling: 10 and 1 give 101. One DDD
    // column serves both phone and fax, and the city is found through the MUN table.
    EXPECT_EQ(Client(QStringLiteral("101"), kMain + QStringLiteral(", FAX_DDD, FAX, CIDADE, RESP")),
              (QVariantList{S("FORTES LTDA"), 2, cnpj, S("RUA A"), S("01310-100"), S("11"), S("33334444"), S("11"),
                            S("33335555"), S("SANTOS"), S("RUI")}));
    // Without a CNPJ base the client is of type 1. Its number keeps the punctuation of the source
    // here, and a CEP that already has its hyphen is not changed.
    EXPECT_EQ(Client(QStringLiteral("112"), QStringLiteral("TIPOPESSOA, CNPJ_CPF, CEP")),
              (QVariantList{1, S("123.456.789-09"), S("01310-100")}));
    // Company 12 is marked as deactivated and is left out, which also explains the two log rows
    // expected next for three establishments.
    EXPECT_TRUE(Client(QStringLiteral("123"), QStringLiteral("ID")).isEmpty());
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")).size(), 2); // Fortes logs as the client register

    for (const auto &[name, value] : StoredOptionValues(QStringLiteral("CORDILHEIRA_LINHA"), line))
        Store(name, value);
    Run<TdmImportacaoCordilheira>();
    // For this client of type 1 the RG goes into IE_RG, although inscricao_est is filled, and into
    // RG_RESP as well. The punctuation is removed from the document number, and the value of
    // codigo_cei lands in CI.
    EXPECT_EQ(Client(QStringLiteral("C1"), QStringLiteral("TIPOPESSOA, CNPJ_CPF, IE_RG, CEP, RESP, RG_RESP, CAE, CI")),
              (QVariantList{1, S("12345678909"), S("RG9"), S("01310-100"), S("TITO"), S("RG9"), S("4711"), S("CEI1")}));
}

} // namespace
} // namespace tarvix
