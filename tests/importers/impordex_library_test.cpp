// libImpordex.so as the host loads it (by absolute path, through its C exports) over a copy of
// the office database and Asplan tables written by the tests.

#include <dlfcn.h>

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
using test::asplan::WriteTable;

using Fields = std::map<std::string, std::string>;

struct Captured {
    std::vector<std::string> log;
    std::vector<Fields> rows;
    int clears = 0;
};

extern "C" void CaptureClear(void *context) { static_cast<Captured *>(context)->clears++; }
extern "C" void CaptureLine(void *context, const char *line) { static_cast<Captured *>(context)->log.push_back(line); }
extern "C" void CaptureRow(void *context, const char *const *names, const char *const *values, int32_t count)
{
    Fields row;
    for (int i = 0; i < count; ++i)
        row[names[i]] = values[i];
    static_cast<Captured *>(context)->rows.push_back(row);
}

class ImpordexLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = test::OfficeDatabase::CopyTo(dir_.Path());
        cadastro_ = dir_.File(QStringLiteral("cadastro"));
        movimento_ = dir_.File(QStringLiteral("movimento"));
        SetParam("DIR_ASPLAN", cadastro_);
        SetParam("DIR_ASPLAN_MOV", movimento_);
        handle_ = dlopen(TARVIX_IMPORDEX_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        for (const QString &p : test::OfficeDatabase::Params()) {
            if (p.startsWith(QStringLiteral("user_name=")))
                user_ = p.mid(10).toStdString();
            if (p.startsWith(QStringLiteral("password=")))
                password_ = p.mid(9).toStdString();
        }
        options_ = {{"OFFICE_DATABASE", db_.toStdString()}, {"OFFICE_USER", user_}, {"OFFICE_PASSWORD", password_}};
    }
    void TearDown() override
    {
        if (handle_)
            dlclose(handle_);
    }

    void SetParam(const char *name, const QString &value)
    {
        test::ExecuteOn(db_, {QStringLiteral("execute procedure SETPARAMS(null, '', '8', '%1', 0, 0, '%2')")
                                  .arg(QLatin1String(name), value)});
    }

    // Calls an export; the error text lands in error_.
    int Call(const char *exportName, TarvixImportInfo info = {}, bool wantRows = true)
    {
        auto entry = reinterpret_cast<TarvixImportMovementFunction>(dlsym(handle_, exportName));
        EXPECT_NE(entry, nullptr) << exportName;
        if (!entry)
            return -1;
        std::vector<TarvixImportOption> options;
        for (const auto &[name, value] : options_)
            options.push_back({name.c_str(), value.c_str()});
        if (!info.Codigo)
            info.Codigo = "";
        info.UF = info.Cidade = "";
        char error[512] = {0};
        TarvixImportCall call{};
        call.StructSize = sizeof call;
        call.UsuarioID = 1;
        call.ModuloID = 8;
        call.Info = info;
        call.Options = options.data();
        call.OptionCount = int32_t(options.size());
        call.Context = &out_;
        call.LogClear = &CaptureClear;
        call.LogLine = &CaptureLine;
        call.ResultRow = wantRows ? &CaptureRow : nullptr;
        call.ErrorText = error;
        call.ErrorTextSize = sizeof error;
        const int result = entry(&call);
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
    options_ = {{"OFFICE_DATABASE", dir_.File(QStringLiteral("nenhum.fdb")).toStdString()},
                {"OFFICE_USER", user_},
                {"OFFICE_PASSWORD", password_}};
    EXPECT_EQ(Call("ImportaAsplan_Movimento"), 1);
    EXPECT_NE(error_.find("Não foi possível conectar ao banco de dados do escritório"), std::string::npos) << error_;
    EXPECT_EQ(out_.log.size(), 0u);
}

TEST_F(ImpordexLibraryTest, ACallOfAnotherLayoutIsRefusedWithoutTouchingIt)
{
    auto entry = reinterpret_cast<TarvixImportMovementFunction>(dlsym(handle_, "ImportarCliente"));
    TarvixImportCall call{};
    call.StructSize = 12;
    EXPECT_EQ(entry(&call), 2);
    EXPECT_EQ(entry(nullptr), 2);
}

TEST_F(ImpordexLibraryTest, TheHostNamesTheLibraryAndTheExportItLacks)
{
    const QFileInfo built(QStringLiteral(TARVIX_IMPORDEX_PATH));
    TOrvLibrary library(built.absolutePath(), built.fileName());
    library.Load();
    EXPECT_NE(library.FindProc<TarvixImportMovementFunction>(QStringLiteral("ImportaAsplan_Movimento"), true), nullptr);
    try {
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
    return {{"CL_REDUZ", codigo}, {"CL_NOME", nome}, {"CL_CGC", cgc}, {"CL_CEP", cep},  {"CL_FONE", fone},
            {"CL_EST", "sp"},     {"CL_CID", "Sao Paulo"}, {"CL_CEPE", "1310100"}, {"CD_CNAE", "6920601"}};
}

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
    ASSERT_EQ(clientes.size(), 3);
    const auto texts = [](const QVariantList &row) {
        QStringList out;
        for (const QVariant &v : row)
            out << v.toString();
        return out.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(texts(clientes[0]), std::string("000101|PADARIA ALFA|12345678000195|2|01310-100|11|33334444|SP|SAO "
                                                 "PAULO|01310-100|6920601"));
    EXPECT_EQ(texts(clientes[1]),
              std::string("000102|JOSE SILVA|12345678909|1|01310-100||33334444|SP|SAO PAULO|01310-100|6920601"));
    // 13 digits padded to 14; an empty postcode becomes zeros; the number is the last 8 digits
    // and the area code whatever comes before them
    EXPECT_EQ(texts(clientes[2]),
              std::string("000103|BETA ME|01234567000195|2|00000-000|219|99998888|SP|SAO PAULO|01310-100|6920601"));
    ASSERT_EQ(out_.rows.size(), 3u);
    EXPECT_EQ(out_.rows[1].at("CODIGO"), "000102");
    EXPECT_EQ(out_.rows[1].at("NOME"), "JOSE SILVA");

    const auto logs = Rows(QStringLiteral("select L.TELA, L.FORMNAME, L.LOG, L.USUARIOID, L.MODULOID from USUARIO_LOG L "
                                          "join CLIENTE C on C.ID = L.TABLEID where C.CODIGO = '000101'"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0][0].toString(), QStringLiteral("Cadastro de Clientes"));
    EXPECT_EQ(logs[0][1].toString(), QStringLiteral("frmCadCliente"));
    EXPECT_EQ(logs[0][2].toString(), QStringLiteral("Registro Inserido(importação):."));
    EXPECT_EQ(logs[0][3].toInt(), 1);
    EXPECT_EQ(logs[0][4].toInt(), 8);

    // Second run: one name changed, one row unchanged, and the code repeated in the table.
    out_ = {};
    WriteTable(cadastro_, "CadCli",
               {Cliente("000101", "Padaria Alfa Ltda", "12.345.678/0001-95", "01310100", "(011) 3333-4444"),
                Cliente("000102", "jose silva", "12345678909", "1310100", "33334444"),
                Cliente("000101", "Padaria Alfa S/A", "12.345.678/0001-95", "01310100", "(011) 3333-4444")});
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO = '000101'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000101'")).toString(),
              QStringLiteral("PADARIA ALFA S/A"));
    const auto changes = Rows(QStringLiteral("select L.LOG from USUARIO_LOG L join CLIENTE C on C.ID = L.TABLEID "
                                             "where C.CODIGO = '000101' order by L.ID"));
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[1][0].toString().toStdString(), std::string("Modificado(importação):|NOME:PADARIA ALFA>>PADARIA ALFA LTDA."));
    EXPECT_EQ(changes[2][0].toString().toStdString(),
              std::string("Modificado(importação):|NOME:PADARIA ALFA LTDA>>PADARIA ALFA S/A."));
    // the unchanged client: no log row, not in the host's list
    ASSERT_EQ(out_.rows.size(), 2u);
    EXPECT_EQ(out_.rows[0].at("CODIGO"), "000101");
    EXPECT_EQ(out_.rows[1].at("CODIGO"), "000101");
}

TEST_F(ImpordexLibraryTest, AClientImportThatFailsPartWayLeavesNoClientNorLogRow)
{
    const int before = Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt();
    // an area code of 4 digits is wider than CLIENTE.TEL_DDD
    const Row longa = Cliente("000202", "Gama", "12345678909", "01310100", "5511 3333-4444");
    WriteTable(cadastro_, "CadCli", {Cliente("000201", "Alfa", "12345678909", "01310100", ""), longa});
    EXPECT_EQ(Call("ImportarCliente"), 1);
    EXPECT_FALSE(error_.empty());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO starting with '0002'")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG")).toInt(), before);

    // a missing table and an empty one are failures too
    QFile::remove(cadastro_ + QStringLiteral("/CadCli.DBF"));
    EXPECT_EQ(Call("ImportarCliente"), 1);
    EXPECT_NE(error_.find("CadCli.DBF"), std::string::npos) << error_;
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
    SetParam("ASPLAN_PAGINA_CODIGO", QStringLiteral("1252"));
    WriteTable(cadastro_, "CadCli", {Cliente("000301", "A\xC7\xC3O", "12345678909", "01310100", "")});
    ASSERT_EQ(Call("ImportarCliente"), 0) << error_;
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000301'")).toString(),
              QString::fromUtf8("AÇÃO"));
}

} // namespace
} // namespace tarvix
