// libImpordex.so as the host loads it (by absolute path, through its C exports) over a copy of
// the office database and Asplan tables written by the tests.

#include <dlfcn.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asplan_fixture.h"
#include "framework/library/orv_library.h"
#include "platform/core/exception_message.h"
#include "plugins/include/tarvix_import_plugin.h"
#include "support/db_query.h"
#include "support/office_database.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

using test::asplan::Row;
using test::asplan::Telefone;
using test::asplan::Telefones;
using test::asplan::WriteTable;

using CapturedFields = std::map<std::string, std::string>;

// Holds what the library reports during a call. Its address travels as the call's Context, and the
// three callbacks below cast it back. Nothing here resets itself between calls, so a test that
// runs an import twice assigns a fresh value in between, or its assertions would see both runs.
struct Captured {
    std::vector<std::string> log;
    std::vector<CapturedFields> rows;
    int clears = 0;
};

// C linkage matches the function pointers of the C call structure. The callbacks are stateless and
// reach the test's data through context, which must therefore point at a live Captured.
extern "C" void CaptureClear(void *context) { static_cast<Captured *>(context)->clears++; }
// The text is copied into a std::string here, so the library's pointer has to be valid just for
// the duration of the callback.
extern "C" void CaptureLine(void *context, const char *line) { static_cast<Captured *>(context)->log.push_back(line); }
// names and values are parallel arrays of count entries. Entries go into a map, so column order is
// lost and a repeated name would keep its last value. Each pointer has to be a real C string,
// because std::string is built from it.
extern "C" void CaptureRow(void *context, const char *const *names, const char *const *values, int32_t count)
{
    CapturedFields row;
    for (int i = 0; i < count; ++i)
        row[names[i]] = values[i];
    static_cast<Captured *>(context)->rows.push_back(row);
}

// Each test gets its own database copy, table folders and library handle, so what one test writes
// through the library or through SQL is not there for the next.
class ImpordexLibraryTest : public ::testing::Test {
protected:
    // The order matters: SetParam writes into the database copy, so db_ has to exist first, and
    // the folder parameters are stored before a test makes its first call into the library.
    void SetUp() override
    {
        db_ = test::OfficeDatabase::CopyTo(dir_.Path());
        cadastro_ = dir_.File(QStringLiteral("cadastro"));
        movimento_ = dir_.File(QStringLiteral("movimento"));
        SetParam("DIR_ASPLAN", cadastro_);
        SetParam("DIR_ASPLAN_MOV", movimento_);
        // RTLD_NOW resolves undefined functions at load time, so a missing dependency fails here
        // with a dlerror text instead of in the middle of an import. RTLD_LOCAL keeps the
        // library's symbols from resolving references in libraries loaded later.
        handle_ = dlopen(TARVIX_IMPORDEX_PATH, RTLD_NOW | RTLD_LOCAL);
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which is why TearDown checks handle_ for null.
        ASSERT_NE(handle_, nullptr) << dlerror();
        // The login comes from the "key=value" parameters of the database helper. mid(10) and
        // mid(9) skip "user_name=" and "password=", so the numbers must follow the length of those
        // prefixes.
        for (const QString &p : test::OfficeDatabase::Params()) {
            if (p.startsWith(QStringLiteral("user_name=")))
                user_ = p.mid(10).toStdString();
            if (p.startsWith(QStringLiteral("password=")))
                password_ = p.mid(9).toStdString();
        }
        // Call passes these pairs to the library as its connection options. A test can replace the
        // list before a call to see how an import behaves with no connection or a wrong one.
        options_ = {{"OFFICE_DATABASE", db_.toStdString()}, {"OFFICE_USER", user_}, {"OFFICE_PASSWORD", password_}};
    }
    void TearDown() override
    {
        if (handle_)
            dlclose(handle_);
    }

    // Stores one parameter in the office copy through its stored procedure. The two-argument arg
    // fills both markers in one pass, so a percent sign and digit inside value are not expanded
    // again. The value lands between SQL quotes and so must not contain an apostrophe.
    void SetParam(const char *name, const QString &value)
    {
        test::ExecuteOn(db_, {QStringLiteral("execute procedure SETPARAMS(null, '', '8', '%1', 0, 0, '%2')")
                                  .arg(QLatin1String(name), value)});
    }

    // Calls an export; the error text lands in error_.
    int Call(const char *exportName, TarvixImportInfo info = {}, bool wantRows = true)
    {
        auto entry = reinterpret_cast<TarvixImportMovementFunction>(dlsym(handle_, exportName));
        // A fatal assertion cannot be used in a function that returns int, so a missing export is
        // recorded as a failure and -1 is returned, a value different from the 0, 1 and 2 that the
        // tests expect from the library.
        EXPECT_NE(entry, nullptr) << exportName;
        if (!entry)
            return -1;
        // The array borrows the character data of options_, so options_ must not change until
        // entry returns.
        std::vector<TarvixImportOption> options;
        for (const auto &[name, value] : options_)
            options.push_back({name.c_str(), value.c_str()});
        // A null Codigo is turned into an empty string so that the library receives a C string
        // here in every call, including those of the client import, which pass no info.
        if (!info.Codigo)
            info.Codigo = "";
        info.UF = info.Cidade = "";
        // The buffer starts zeroed, so error_ ends up empty when the library writes no text. Its
        // size goes along in ErrorTextSize.
        char error[512] = {0};
        // Value initialisation zeroes each field that is not set below.
        TarvixImportCall call{};
        // The library compares this size with the layout it knows and returns 2 on a mismatch, as
        // the test with a StructSize of 12 shows.
        call.StructSize = sizeof call;
        call.UsuarioID = 1;
        call.ModuloID = 8;
        call.Info = info;
        call.Options = options.data();
        call.OptionCount = int32_t(options.size());
        // The callbacks append to out_, and Call does not clear it first. Run does so for
        // movements, while tests that call an export directly reset it themselves.
        call.Context = &out_;
        call.LogClear = &CaptureClear;
        call.LogLine = &CaptureLine;
        call.ResultRow = wantRows ? &CaptureRow : nullptr;
        call.ErrorText = error;
        call.ErrorTextSize = sizeof error;
        const int result = entry(&call);
        // Replaced on each call, so the text has to be checked before the next Call.
        error_ = error;
        return result;
    }

    QList<QVariantList> Rows(const QString &sql) const { return test::QueryRows(db_, sql); }
    QVariant Scalar(const QString &sql) const { return test::QueryScalar(db_, sql); }

    test::TempDir dir_;
    QString db_, cadastro_, movimento_;
    void *handle_ = nullptr;
    std::string user_, password_;
    std::vector<std::pair<std::string, std::string>> options_;
    Captured out_;
    std::string error_;
};

// ---------------------------------------------------------------- connection and exports

TEST_F(ImpordexLibraryTest, ExportsRefuseWithoutTheOfficeConnectionAndLeaveNothingBehind)
{
    options_ = {};
    EXPECT_EQ(Call("ImportarCliente"), 1);
    EXPECT_NE(error_.find("DATABASENAME"), std::string::npos) << error_;
    // User and password stay correct here, so the missing database file is what makes the
    // connection fail.
    options_ = {{"OFFICE_DATABASE", dir_.File(QStringLiteral("nenhum.fdb")).toStdString()},
                {"OFFICE_USER", user_},
                {"OFFICE_PASSWORD", password_}};
    EXPECT_EQ(Call("ImportaAsplan_Movimento"), 1);
    EXPECT_NE(error_.find("Não foi possível conectar ao banco de dados do escritório"), std::string::npos) << error_;
    // out_ was not reset between the two calls, so this one check covers both refusals.
    EXPECT_EQ(out_.log.size(), 0u);
}

// Return code 2 means that the call structure itself was refused, as distinct from 1 for an import
// that failed.
TEST_F(ImpordexLibraryTest, ACallOfAnotherLayoutIsRefusedWithoutTouchingIt)
{
    auto entry = reinterpret_cast<TarvixImportMovementFunction>(dlsym(handle_, "ImportarCliente"));
    // Callbacks, options and error buffer are all null here, so the refusal can be reported
    // through the return value alone.
    TarvixImportCall call{};
    call.StructSize = 12;
    EXPECT_EQ(entry(&call), 2);
    // The pointer has to be tested before StructSize is read, or this call would crash.
    EXPECT_EQ(entry(nullptr), 2);
}

TEST_F(ImpordexLibraryTest, TheHostNamesTheLibraryAndTheExportItLacks)
{
    // TOrvLibrary takes the folder and the file name separately, so the built path is split in
    // two.
    const QFileInfo built(QStringLiteral(TARVIX_IMPORDEX_PATH));
    TOrvLibrary library(built.absolutePath(), built.fileName());
    library.Load();
    EXPECT_NE(library.FindProc<TarvixImportMovementFunction>(QStringLiteral("ImportaAsplan_Movimento"), true), nullptr);
    try {
        // With true as second argument a missing export raises an Exception. Returning normally
        // counts as a failure through ADD_FAILURE, and the message must name both the export and
        // the library file.
        library.FindProc<TarvixImportMovementFunction>(QStringLiteral("ImportaAlterData_Movimento"), true);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"ImportaAlterData_Movimento\""))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"libImpordex.so\""))) << e.Message().toStdString();
    }
    library.Unload();
}

// ---------------------------------------------------------------- client import

Row Cliente(const char *codigo, const char *nome, const char *cgc, const char *cep, const char *fone)
{
    // Builds a client row whose last four fields are the same for every client. They are given
    // unnormalised on purpose of the checks: "sp" has to be stored as SP, and the seven-digit
    // "1310100" as 01310-100.
    return {{"CL_REDUZ", codigo}, {"CL_NOME", nome}, {"CL_CGC", cgc}, {"CL_CEP", cep},  {"CL_FONE", fone},
            {"CL_EST", "sp"},     {"CL_CID", "Sao Paulo"}, {"CL_CEPE", "1310100"}, {"CD_CNAE", "6920601"}};
}

// The first run checks inserting and normalising, and the second checks what counts as a change.
// The second relies on the rows and log entries left by the first.
TEST_F(ImpordexLibraryTest, ClientImportWritesEachRowByCodeWithItsAuditAndReportsTheChangedOnes)
{
    WriteTable(cadastro_, "CadCli",
               {Cliente("000101", "Padaria Alfa", "12.345.678/0001-95", "01310100", "(011) 3333-4444"),
                Cliente("000102", "jose silva", "12345678909", "1310100", "33334444"),
                Cliente("000103", "Beta ME", "1234567000195", "", "(21) 99999-8888")});
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    const auto clientes =
        Rows(QStringLiteral("select CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, CEP, TEL_DDD, TEL, UF, CIDADE, PST_CEP, CAE "
                            "from CLIENTE where CODIGO starting with '0001' order by CODIGO"));
    // The lines below index the list, so a wrong row count has to stop the test here.
    ASSERT_EQ(clientes.size(), 3);
    // Joins the columns with bars so that one comparison covers the row. An empty or null column
    // shows as two bars in a row, as the area code of client 000102 does.
    const auto texts = [](const QVariantList &row) {
        QStringList out;
        for (const QVariant &v : row)
            out << v.toString();
        return out.join(QLatin1Char('|')).toStdString();
    };
    // "(011) 3333-4444" loses the leading zero of the area code and becomes 11 and 33334444. The
    // tax number keeps just its digits, and its 14 digits go with person type 2, while the 11
    // digits of the next client go with type 1.
    EXPECT_EQ(texts(clientes[0]), std::string("000101|PADARIA ALFA|12345678000195|2|01310-100|11|33334444|SP|SAO "
                                                 "PAULO|01310-100|6920601"));
    EXPECT_EQ(texts(clientes[1]),
              std::string("000102|JOSE SILVA|12345678909|1|01310-100||33334444|SP|SAO PAULO|01310-100|6920601"));
    // 13 digits padded to 14; an empty postcode becomes zeros; eleven digits are a mobile
    EXPECT_EQ(texts(clientes[2]),
              std::string("000103|BETA ME|01234567000195|2|00000-000|21|999998888|SP|SAO PAULO|01310-100|6920601"));
    // All three clients are new, so all three are reported, in table order.
    ASSERT_EQ(out_.rows.size(), 3u);
    EXPECT_EQ(out_.rows[1].at("CODIGO"), "000102");
    EXPECT_EQ(out_.rows[1].at("NOME"), "JOSE SILVA");

    const auto logs = Rows(QStringLiteral("select L.TELA, L.FORMNAME, L.LOG, L.USUARIOID, L.MODULOID from USUARIO_LOG L "
                                          "join CLIENTE C on C.ID = L.TABLEID where C.CODIGO = '000101'"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0][0].toString(), QStringLiteral("Cadastro de Clientes"));
    EXPECT_EQ(logs[0][1].toString(), QStringLiteral("frmCadCliente"));
    EXPECT_EQ(logs[0][2].toString(), QStringLiteral("Registro Inserido(importação):."));
    // These are the UsuarioID and ModuloID that Call puts in the structure, so the log row is
    // attributed to the caller's user and module.
    EXPECT_EQ(logs[0][3].toInt(), 1);
    EXPECT_EQ(logs[0][4].toInt(), 8);

    // Second run: one name changed, one row unchanged, and the code repeated in the table.
    out_ = {};
    WriteTable(cadastro_, "CadCli",
               {Cliente("000101", "Padaria Alfa Ltda", "12.345.678/0001-95", "01310100", "(011) 3333-4444"),
                Cliente("000102", "jose silva", "12345678909", "1310100", "33334444"),
                Cliente("000101", "Padaria Alfa S/A", "12.345.678/0001-95", "01310100", "(011) 3333-4444")});
    // The code 000101 occurs twice in the table. Rows are applied in order to the same client, so
    // the count stays at one and the last name, PADARIA ALFA S/A, wins.
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO = '000101'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000101'")).toString(),
              QStringLiteral("PADARIA ALFA S/A"));
    const auto changes = Rows(QStringLiteral("select L.LOG from USUARIO_LOG L join CLIENTE C on C.ID = L.TABLEID "
                                             "where C.CODIGO = '000101' order by L.ID"));
    // One row from the insert of the first run and two from this run. Each change is compared with
    // what the row before it had stored, so the second goes from LTDA to S/A and not from the
    // original name.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[1][0].toString().toStdString(), std::string("Modificado(importação):|NOME:PADARIA ALFA>>PADARIA ALFA LTDA."));
    EXPECT_EQ(changes[2][0].toString().toStdString(),
              std::string("Modificado(importação):|NOME:PADARIA ALFA LTDA>>PADARIA ALFA S/A."));
    // the unchanged client: no log row, not in the host's list
    ASSERT_EQ(out_.rows.size(), 2u);
    // The list has an entry per table row that changed something, not per client, so 000101
    // appears twice.
    EXPECT_EQ(out_.rows[0].at("CODIGO"), "000101");
    EXPECT_EQ(out_.rows[1].at("CODIGO"), "000101");
}

TEST_F(ImpordexLibraryTest, PhonesOfEightToElevenDigitsSplitAsTheProgramSplitsThem)
{
    QList<Row> rows;
    std::vector<std::string> expected;
    // Table rows and expected texts are built in one pass from the same samples. The query below
    // sorts by CODIGO and filters on 0009, so the samples must be in ascending code order and
    // carry that prefix.
    for (const Telefone &t : Telefones()) {
        rows << Cliente(t.codigo, "Cliente", "12345678909", "01310100", t.fone);
        expected.push_back(std::string(t.codigo) + '|' + t.ddd + '|' + t.numero);
    }
    WriteTable(cadastro_, "CadCli", rows);
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    std::vector<std::string> got;
    for (const QVariantList &row : Rows(QStringLiteral("select CODIGO, TEL_DDD, TEL from CLIENTE where CODIGO "
                                                       "starting with '0009' order by CODIGO")))
        got.push_back((row[0].toString() + QLatin1Char('|') + row[1].toString() + QLatin1Char('|') + row[2].toString())
                          .toStdString());
    EXPECT_EQ(got, expected);
}

// A name in code page 850 with characters the office database cannot store: stored with "?",
// the audit text names the column and the characters, and importing it again changes nothing.
TEST_F(ImpordexLibraryTest, CharactersTheOfficeCannotStoreAreNamedInTheAudit)
{
    // The space before CAIXA also ends the last escape. Without it the compiler would read the C
    // and A as further hex digits of \xCE.
    WriteTable(cadastro_, "CadCli", {Cliente("000701", "EMPRESA \xCE\xCE\xCE CAIXA", "12345678909", "01310100", "")});
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    out_ = {};
    // The second import compares the name as stored, question marks included, so the client does
    // not count as changed even though the table still holds the original bytes.
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    EXPECT_TRUE(out_.rows.empty()) << "listed as changed";
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000701'")).toString(),
              QStringLiteral("EMPRESA ??? CAIXA"));
    const QString note =
        QStringLiteral("Caracteres que o banco de dados não guarda trocados por \"?\"|NOME:\"EMPRESA ??? CAIXA\" (U+256C).");
    std::vector<std::string> logs;
    for (const QVariantList &row : Rows(QStringLiteral("select L.LOG from USUARIO_LOG L join CLIENTE C on C.ID = "
                                                       "L.TABLEID where C.CODIGO = '000701' order by L.ID")))
        logs.push_back(row[0].toString().toStdString());
    // The insert writes its usual text followed by the note. The repeated import still logs the
    // note, this time alone. Three identical characters are named once, as a single U+256C.
    EXPECT_EQ(logs, (std::vector<std::string>{(QStringLiteral("Registro Inserido(importação):. ") + note).toStdString(),
                                              note.toStdString()}));
}

TEST_F(ImpordexLibraryTest, AClientImportThatFailsPartWayLeavesNoClientNorLogRow)
{
    // The count is taken before the import, to prove afterwards that no log row survived it.
    const int before = Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt();
    // the second client is refused by a rule of the office's database: the message names it
    test::ExecuteOn(db_, {QStringLiteral("create exception E_TESTE_GAMA 'recusado'")});
    // The trigger rejects only 000202, which comes second in the table, so 000201 has already been
    // handled when the import fails.
    test::ExecuteOn(db_, {QStringLiteral("create trigger TG_TESTE_GAMA for CLIENTE before insert as begin "
                                         "if (new.CODIGO = '000202') then exception E_TESTE_GAMA; end")});
    WriteTable(cadastro_, "CadCli", {Cliente("000201", "Alfa", "12345678909", "01310100", ""),
                                     Cliente("000202", "Gama", "12345678909", "01310100", "")});
    EXPECT_EQ(Call("ImportarCliente"), 1);
    EXPECT_NE(error_.find("Não foi possível gravar o cliente 000202."), std::string::npos) << error_;
    // The user sees which client failed, not the name of the database exception behind it.
    EXPECT_EQ(error_.find("E_TESTE_GAMA"), std::string::npos) << error_;
    // The prefix covers both clients: 000201 must be gone too, which shows that the import is
    // undone as a whole.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO starting with '0002'")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt(), before);
    // The next import uses 000202 again, and the trigger would reject it.
    test::ExecuteOn(db_, {QStringLiteral("drop trigger TG_TESTE_GAMA")});

    // an area code of 4 digits is wider than CLIENTE.TEL_DDD: cut, said in the client's log row
    WriteTable(cadastro_, "CadCli", {Cliente("000202", "Gama", "12345678909", "01310100", "5511 3333-4444")});
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    const int ddd = Scalar(QStringLiteral("select char_length(TEL_DDD) from CLIENTE where CODIGO = '000202'")).toInt();
    // Only a non-empty remainder is required, so the check does not depend on the exact column
    // width. The log text keeps the full value, 5511, from before the cut.
    EXPECT_GT(ddd, 0);
    EXPECT_TRUE(Scalar(QStringLiteral("select L.LOG from USUARIO_LOG L join CLIENTE C on C.ID = L.TABLEID where "
                                      "C.CODIGO = '000202'"))
                    .toString()
                    .contains(QStringLiteral("Cortado ao tamanho da coluna|TEL_DDD:\"5511\"")));

    // a missing table and an empty one are failures too
    QFile::remove(cadastro_ + QStringLiteral("/CadCli.DBF"));
    EXPECT_EQ(Call("ImportarCliente"), 1);
    EXPECT_NE(error_.find("CadCli.DBF"), std::string::npos) << error_;
    // A table with its structure but no rows also returns 1, so an empty export is not taken for a
    // successful import of nothing.
    WriteTable(cadastro_, "CadCli", {});
    EXPECT_EQ(Call("ImportarCliente"), 1);
}

TEST_F(ImpordexLibraryTest, TablesWithoutACodePageAreReadInTheConfiguredOne)
{
    // "Ç" and "Ã" in code page 850 are 0x80 and 0xC7
    WriteTable(cadastro_, "CadCli", {Cliente("000301", "A\x80\xC7O", "12345678909", "01310100", "")});
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000301'")).toString(),
              QString::fromUtf8("AÇÃO"));
    // The parameter takes effect on the next call, without loading the library again.
    SetParam("ASPLAN_PAGINA_CODIGO", QStringLiteral("1252"));
    // Byte 0xC7 is Ã in code page 850 but Ç in 1252, so reading this table in the wrong page would
    // give a different name. The check therefore fails if the parameter is ignored.
    WriteTable(cadastro_, "CadCli", {Cliente("000301", "A\xC7\xC3O", "12345678909", "01310100", "")});
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000301'")).toString(),
              QString::fromUtf8("AÇÃO"));
}

// ---------------------------------------------------------------- movement import

class ImpordexMovementTest : public ImpordexLibraryTest {
protected:
    // Adds to the base setup the tables and the one client that the movement tests share. The
    // groups set day 10 and day 15 with a month offset of 1, so for May the ICMS falls due on
    // 10/06/2024 and the ISS on 15/06/2024.
    void SetUp() override
    {
        // Has to come first, because it sets db_ and both folders used below.
        ImpordexLibraryTest::SetUp();
        // Gives each reader an existing table without rows, so a test writes just the tables it is
        // about.
        test::asplan::WriteEmptyMovementTables(cadastro_, movimento_);
        QStringList months;
        // Fills MES1 to MES12 on every tax row, so the month of the run makes no difference to
        // which taxes a test can use.
        for (int m = 1; m <= 12; ++m)
            months << QStringLiteral("MES%1 = '1'").arg(m);
        // The client's code is 000123 while the Asplan rows say 123, so the tests also depend on
        // the two being matched despite the leading zeros.
        test::ExecuteOn(db_, {QStringLiteral("update IMPOSTO set ") + months.join(QStringLiteral(", ")),
                              QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, "
                                             "MES_VENCIMENTO) values (1, 'ICMS', 10, 1)"),
                              QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS, DESCRICAO, DIA_VENCIMENTO, "
                                             "MES_VENCIMENTO) values (1, 'ISS', 15, 1)"),
                              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, UF, CIDADE, "
                                             "IMPORTAR_DADOS, CODIGO_GRUPO_CAE, CODIGO_GRUPO_ISS, UTILIZA_QUOTA, "
                                             "CONSOLIDAR_MAT_FIL) values (801, '000123', 'ALFA LTDA', "
                                             "'11222333000181', 2, 'SP', 'SAO PAULO', '1', 1, 1, '1', 'N')")});
    }
    // Replaces the taxes of client 801 instead of adding to them, so a case does not inherit those
    // of the case before.
    void Taxes(std::initializer_list<int> ids)
    {
        QStringList statements{QStringLiteral("delete from CLIENTE_IMPOSTO where CLIENTEID = 801")};
        for (const int id : ids)
            statements << QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (801, %1)").arg(id);
        test::ExecuteOn(db_, statements);
    }
    // May 2024 for every client, unless told otherwise.
    int Run(int escolha = 3, const char *codigo = nullptr)
    {
        // Clears log, rows and counter, so each run's assertions see that run alone.
        out_ = {};
        TarvixImportInfo info{};
        info.Mes = 5;
        info.Ano = 2024;
        info.Escolha = escolha;
        // Passing a code switches the run to a single client. Without one, Codigo is empty and
        // Individual is false.
        info.Individual = codigo != nullptr;
        info.Codigo = codigo ? codigo : "";
        return Call("ImportaAsplan_Movimento", info);
    }
    // The result rows as "tax|due|value|residue|quota|interest|base|rate|service|period|withheld".
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (const CapturedFields &r : out_.rows) {
            std::string text;
            // at throws when the library leaves out a column, so a missing field cannot pass as an
            // empty one. The bar is added once text is non-empty, which works because IMPOSTO_ID
            // comes first and is filled.
            for (const char *f : {"IMPOSTO_ID", "VENCIMENTO", "VALOR", "RESIDUO", "QUOTA", "JUROS", "BASE", "ALIQ",
                                  "CODSERV", "PERIODO_APURACAO", "RETIDO_FONTE"})
                text += (text.empty() ? "" : "|") + r.at(f);
            items.push_back(text);
        }
        return items;
    }
    // Results per tax are indented by eight spaces, which are cut off here. The heading, the
    // company lines and the run's problem line, indented by five, are left out.
    std::vector<std::string> TaxLines() const
    {
        std::vector<std::string> lines;
        for (const std::string &l : out_.log)
            if (l.rfind("        ", 0) == 0)
                lines.push_back(l.substr(8));
        return lines;
    }
};

// Table-driven: each case writes its own tables, runs the import for a set of taxes and compares
// both the items and the log lines.
TEST_F(ImpordexMovementTest, EachReaderBuildsItsItemsFromItsTable)
{
    using test::asplan::WriteTable;
    const Row apu{{"CA_EMP", "123"}, {"CA_ANO", "2024"}, {"CA_MES", "5"}};
    // Copies the common key fields and then sets the extra ones, so a case can also override a
    // key.
    const auto withApu = [&](std::initializer_list<std::pair<const char *, const char *>> extra) {
        Row r = apu;
        for (const auto &[k, v] : extra)
            r[k] = v;
        return r;
    };
    // total and residue feed the IRPJ fields. The CSLL fields are fixed, so the CSLL is 720
    // whatever the arguments are.
    const auto pre = [](const char *total, const char *residue) {
        return Row{{"CLP_EMP", "123"},     {"CLP_ANO", "2024"},    {"CLP_MES", "5"},      {"CLP_TRI", "1"},
                   {"CLP_LUCRO", "9000.00"}, {"CLP_IRREC", total}, {"CLP_IRF", "7.00"},   {"CLP_IRINFA", residue},
                   {"CLP_BCSOC", "8000.00"}, {"CLP_CSREC", "720.00"}, {"CLP_CSRET", "0"}, {"CLP_CSINFA", "0"}};
    };
    // kind picks the tax that the row belongs to. The amounts are the same for each kind: 300 less
    // the residue of 20 gives the 280 seen in the items.
    const auto pis = [](const char *kind) {
        return Row{{"PIS_EMP", "123"},       {"PIS_ANO", "2024"},     {"PIS_MES", "5"},
                   {"PIS_IMP", kind},        {"PIS_VRINFA", "20.00"}, {"PIS_VRRET", "5.00"},
                   {"PIS_RECOL", "300.00"},  {"PIS_RSIMPE", "45000.00"}, {"PIS_RSIMAC", "390000.00"},
                   {"PIS_ALSIMP", "6.54"}};
    };
    struct Case {
        const char *name;
        std::initializer_list<int> taxes;
        int escolha;
        // Stored as a function so that the tables are written when the case runs, after the
        // previous case's rows have been wiped.
        std::function<void()> tables;
        std::vector<std::string> items;
        std::vector<std::string> lines;
    };
    // The IRPJ cases pin the split: 1999.99 stays one item, 2400 gives two quotas and 3000 gives
    // three. The second quota of 2400 is 1200 with 12 of interest, 1% of it. Month-end dates move
    // back to a weekday: 30 June 2024 is a Sunday and 31 August a Saturday, hence 28/06 and 30/08.
    // The ISS date of 15/06, also a Saturday, stays as the group gives it.
    const Case cases[] = {
        {"ICMS: only the second ten days exist; a positive balance is a negative value, no period",
         {11}, 3, [&] { WriteTable(movimento_, "CADAPU", {withApu({{"CA_DEZ", "2"}, {"CA_IMP", "1"}, {"CA_SDFIN", "500.00"}})}); },
         {"11|10/06/2024|-500|0||0|0|0|||0"}, {"ICMS=>[OK]"}},
        {"ICMS: the three periods sum to zero",
         {11}, 3, [&] { WriteTable(movimento_, "CADAPU", {withApu({{"CA_DEZ", "1"}, {"CA_IMP", "1"}, {"CA_SDFIN", "0"}})}); },
         {}, {"[ERRO]ICMS=>Não existe valores do imposto nessa data."}},
        {"IPI of the month: both periods summed, the residue subtracted too",
         {12}, 3,
         [&] {
             // Periods 1 and 3 add up to 150. The sign is turned to -150 and the residue of 10 is
             // taken off as well, which gives -160.
             WriteTable(movimento_, "CADAPU",
                        {withApu({{"CA_DEZ", "1"}, {"CA_IMP", "2"}, {"CA_SDFIN", "100.00"}, {"CA_VRINFA", "10.00"}}),
                         withApu({{"CA_DEZ", "3"}, {"CA_IMP", "2"}, {"CA_SDFIN", "50.00"}})});
         },
         {"12|25/06/2024|-160|10||0|0|0||31/05/2024|0"}, {"IPI Mensal=>[OK]"}},
        {"IPI by ten days: the first period, item tax 1; the fortnight too",
         {1, 15}, 1,
         [&] { WriteTable(movimento_, "CADAPU", {withApu({{"CA_DEZ", "1"}, {"CA_IMP", "2"}, {"CA_SDFIN", "-40.00"}})}); },
         {"1|25/06/2024|40|0||0|0|0||31/05/2024|0", "1|25/06/2024|40|0||0|0|0||31/05/2024|0"},
         {"IPI Mensal=>[OK]", "IPI Mensal=>[OK]"}},
        {"second ten days: tax 1 reads period 2, the fortnight and the monthly taxes nothing",
         {1, 15, 4, 12}, 2,
         [&] { WriteTable(movimento_, "CADAPU", {withApu({{"CA_DEZ", "2"}, {"CA_IMP", "2"}, {"CA_SDFIN", "-8.00"}})}); },
         {"2|25/06/2024|8|0||0|0|0||31/05/2024|0"}, {"IPI Mensal=>[OK]"}},
        {"IRPJ in two quotas: the residue only off the first, 1% interest on the second",
         {6}, 3, [&] { WriteTable(movimento_, "CADPRE", {pre("2400.00", "100.00")}); },
         {"6|28/06/2024|1150|100|1|0|9000|0||31/05/2024|7", "6|31/07/2024|1200|100|2|12|9000|0||31/05/2024|7"},
         {"IRPJ Trimestral=>[OK]"}},
        {"IRPJ in three quotas, due at the ends of the next three months",
         {6}, 3, [&] { WriteTable(movimento_, "CADPRE", {pre("3000.00", "0")}); },
         {"6|28/06/2024|1000|0|1|0|9000|0||31/05/2024|7", "6|31/07/2024|1000|0|2|10|9000|0||31/05/2024|7",
          "6|30/08/2024|1000|0|3|10|9000|0||31/05/2024|7"},
         {"IRPJ Trimestral=>[OK]"}},
        {"IRPJ just under the threshold, and the CSLL of the same row: single items",
         {6, 7}, 3, [&] { WriteTable(movimento_, "CADPRE", {pre("1999.99", "0.99")}); },
         {"6|28/06/2024|1999|0,99||0|9000|0||31/05/2024|7", "7|28/06/2024|720|0||0|8000|0||31/05/2024|0"},
         {"IRPJ Trimestral=>[OK]", "ContrSoc Trimestral=>[OK]"}},
        {"PIS, COFINS and the non-cumulative kinds; only COFINS non-cumulative carries the base",
         {4, 5, 17, 18}, 3, [&] { WriteTable(movimento_, "CADPIS", {pis("5"), pis("4")}); },
         {"4|25/06/2024|280|20||0|0|0||31/05/2024|5", "5|25/06/2024|280|20||0|0|0||31/05/2024|5",
          "17|25/06/2024|280|20||0|0|0||31/05/2024|5", "18|25/06/2024|280|20||0|45000|0||31/05/2024|5"},
         {"PIS=>[OK]", "COFINS=>[OK]", "PIS Não-Cumulativo=>[OK]", "COFINS Não-Cumulativo=>[OK]"}},
        {"Simples", {10}, 3, [&] { WriteTable(movimento_, "CADPIS", {pis("7")}); },
         {"10|20/06/2024|280|20||0|45000|6,54||31/05/2024|0"}, {"Simples=>[OK]"}},
        {"PIS without its row", {4}, 3, [] {}, {}, {"[ERRO]PIS=>Não existe valores do imposto nessa data."}},
        {"ISS grouped by service code and rate; a code without a rate row has rate 0",
         {13}, 3,
         [&] {
             // Links the company to a municipality. The rate is then looked up in TABSER by that
             // municipality and the service code.
             WriteTable(cadastro_, "PARCLI", {{{"CL_EMP", "123"}, {"CL_CODMUN", "3550308"}}});
             WriteTable(movimento_, "TABSER", {{{"SV_MUN", "3550308"}, {"SV_COD", "1401"}, {"SV_PORC", "2.00"}}});
             const auto sv = [](const char *code, const char *iss, const char *base, const char *emp = "123") {
                 return Row{{"SV_EMP", emp},     {"SV_ANO", "2024"},   {"SV_MES", "5"},
                            {"SV_CODSER", code}, {"SV_VRISS", iss},    {"SV_BCISS", base}};
             };
             // For 1401 the tax is 20 + 4 = 24 and the base 1000 + 200 = 1200: the row with zero
             // tax adds nothing to the base, and the row of company 124 is not counted. 1402 has
             // no entry in TABSER and so gets rate 0.
             WriteTable(movimento_, "CADAPUSV",
                        {sv("1401", "20.00", "1000.00"), sv("1402", "15.00", "300.00"), sv("1401", "4.00", "200.00"),
                         sv("1401", "0", "50.00"), sv("1401", "99.00", "99.00", "124")});
         },
         {"13|15/06/2024|24|0||0|1200|2|1401|31/05/2024|0", "13|15/06/2024|15|0||0|300|0|1402|31/05/2024|0"},
         {"ISS=>[OK]"}},
        {"ISS without rows of the month: one empty item with the group's date",
         {13}, 3, [] {}, {"13|15/06/2024|0|0||0|0|0||31/05/2024|0"}, {"ISS=>[OK]"}},
        {"anticipated IRPJ of May: the quarter's end, its text and the late-payment limit",
         {21}, 3, [&] { WriteTable(movimento_, "CADPRE", {pre("500.00", "50.00")}); },
         {"21|31/07/2024|450|50||0|9000|0||30/06/2024|7"}, {"IRPJ Antecipado=>[OK]"}},
    };
    for (const Case &c : cases) {
        // Puts the case's name into each failure message, since all cases share the same assertion
        // lines.
        SCOPED_TRACE(c.name);
        // Must come before c.tables(), or rows of the previous case would still be read.
        test::asplan::WriteEmptyMovementTables(cadastro_, movimento_);
        c.tables();
        Taxes(c.taxes);
        // A tax without values is reported in the log and does not fail the run, so the cases with
        // [ERRO] lines also expect 0.
        ASSERT_EQ(Run(c.escolha), 0) << error_;
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(TaxLines(), c.lines);
        // Several cases use the same tax, client and month, and the import saves its items.
        // Removing them lets each case start without saved items.
        test::ExecuteOn(db_, {QStringLiteral("delete from IMPOSTO_DISPONIVEL")});
    }
    // the anticipated item's text and limit
    test::asplan::WriteEmptyMovementTables(cadastro_, movimento_);
    WriteTable(movimento_, "CADPRE", {pre("500.00", "50.00")});
    // Tax 22 takes its value from the fixed CSLL fields, hence 720 and not a figure derived from
    // the 500 and 50 above.
    Taxes({22});
    ASSERT_EQ(Run(), 0) << error_;
    ASSERT_EQ(out_.rows.size(), 1u);
    EXPECT_EQ(out_.rows[0].at("OBS"), "[Maio]-Antecipação do imposto do 2o Trimestre de 2024");
    EXPECT_EQ(out_.rows[0].at("CALCULO_ATE"), "2024/06/28");
    EXPECT_EQ(out_.rows[0].at("VALOR"), "720");
}

TEST_F(ImpordexMovementTest, TheRunSavesTheItemsAndItsHistoryOrNothing)
{
    test::asplan::WriteTable(movimento_, "CADPIS",
                             {{{"PIS_EMP", "123"}, {"PIS_ANO", "2024"}, {"PIS_MES", "5"}, {"PIS_IMP", "5"},
                               {"PIS_RECOL", "300.00"}}});
    // Tax 4 has a row and tax 11 has none, so the run shows that one tax without values does not
    // keep the other from being saved.
    Taxes({4, 11});
    ASSERT_EQ(Run(), 0) << error_;
    // The log is cleared once per run, not once per client or tax.
    EXPECT_EQ(out_.clears, 1);
    EXPECT_EQ(out_.log, (std::vector<std::string>{"ANO[2024] MES[5]", "Importando empresa 000123...",
                                                  "        PIS=>[OK]",
                                                  "        [ERRO]ICMS=>Não existe valores do imposto nessa data."}));
    EXPECT_EQ(Scalar(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL where ORIGEM = 'I' and CLIENTEID = 801 and "
                                    "IMPOSTOID = 4 and MESREFERENCIA = 5 and ANOREFERENCIA = 2024"))
                  .toDouble(),
              300.0);
    // The company is blank because the run was for every client, which leaves two spaces before
    // the bar. Month and year are written without padding.
    EXPECT_EQ(Scalar(QStringLiteral("select LOG from USUARIO_LOG where FORMNAME = 'frmImportarMovimento'")).toString(),
              QStringLiteral("Importa Movimentos Empresa:  | Ref.: 5/2024"));

    // Authorised now: the reader refuses to change it.
    test::ExecuteOn(db_, {QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1'")});
    // The refusal concerns one tax, so the run itself still returns 0 and the reason is found in
    // the log.
    ASSERT_EQ(Run(3, "000123"), 0) << error_;
    EXPECT_EQ(TaxLines().front(), "[ERRO]PIS=>Este imposto já está autorizado.");

    // A client not released for import is not read; the movement folder missing ends the run
    // with nothing saved.
    test::ExecuteOn(db_, {QStringLiteral("update CLIENTE set IMPORTAR_DADOS = '0' where ID = 801")});
    ASSERT_EQ(Run(), 0) << error_;
    // The heading is written before clients are chosen, so it is there even when none qualifies.
    EXPECT_EQ(out_.log, std::vector<std::string>{"ANO[2024] MES[5]"});
    // Counted after the previous run, so that whatever it logged is not charged to the run with
    // the missing folder.
    const int histories = Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt();
    SetParam("DIR_ASPLAN_MOV", dir_.File(QStringLiteral("nenhuma")));
    // A missing movement folder is reported through the log, not through the return code: the call
    // returns 0, with the heading and the problem line as its whole log.
    ASSERT_EQ(Run(), 0) << error_;
    ASSERT_EQ(out_.log.size(), 2u);
    EXPECT_EQ(out_.log[1].rfind("     Problema na Importação=>", 0), 0u) << out_.log[1];
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt(), histories);
    EXPECT_TRUE(out_.rows.empty());
}

TEST_F(ImpordexMovementTest, OneClientBringsTheOtherClientsOfItsRootWhenItConsolidates)
{
    // Clients 801 and 802 share the first eight digits of the tax number, 11222333, and so belong
    // together. Client 803 starts with 99888777 and must stay out although it is released for
    // import. Group 7, used by 802, has a month value of 3, for which no due date is found.
    test::ExecuteOn(db_, {QStringLiteral("update CLIENTE set CONSOLIDAR_MAT_FIL = 'S' where ID = 801"),
                          // a group whose rule gives no date
                          QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS, DESCRICAO, DIA_VENCIMENTO, "
                                         "MES_VENCIMENTO) values (7, 'TRIMESTRAL', 10, 3)"),
                          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, IMPORTAR_DADOS, "
                                         "CODIGO_GRUPO_CAE, CODIGO_GRUPO_ISS) values (802, '000124', 'ALFA FILIAL', "
                                         "'11222333000262', 2, '1', 1, 7)"),
                          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, IMPORTAR_DADOS) "
                                         "values (803, '000125', 'OUTRA', '99888777000100', 2, '1')"),
                          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (802, 13)")});
    // Only 000123 is asked for. 000124 comes along through the shared root, and its missing due
    // date becomes a log line while the run still returns 0.
    ASSERT_EQ(Run(3, "000123"), 0) << error_;
    EXPECT_EQ(out_.log, (std::vector<std::string>{
                            "ANO[2024] MES[5]", "Importando empresa 000123...", "Importando empresa 000124...",
                            "        [ERRO]ISS=>Desculpe mas o vencimento de ISS do código 7 não está cadastrado. "
                            "Empresa: ALFA FILIAL."}));
}

} // namespace
} // namespace tarvix
