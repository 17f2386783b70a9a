// The main data module's services over a real office database: the attachment limits, the
// worker categories, the HTTP client set-up and the month's taxes shown by origin.

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/data_atual.h"
#include "platform/core/exceptions.h"
#include "platform/data/fields.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/support/registry_modules_fixture.h"
#include "framework/http/http_client.h"

namespace tarvix::test {
namespace {

using DmTarvixTest = RegistryModulesTest;

// ANEXO_LIMITE switches the office's own limits on, and the two other parameters give them in
// kilobytes, with a decimal comma. The result is in bytes: "2,5" gives 2.5 * 1024 = 2560.
TEST_F(DmTarvixTest, AttachmentLimitsFollowTheOfficeParameters)
{
    // With the switch off or a limit empty, the result is 1500 * 1024 = 1536000. That figure is a
    // default and not a ceiling, as 3000 gives 3072000. The switch must be a capital T. Text that
    // is no number raises for its own limit only, so the file limit can still be read.
    struct Case {
        const char *enabled, *tax, *file;
        int taxLimit, fileLimit; // -1: the reading raises
    } cases[] = {
        {"T", "2,5", "100", 2560, 102400},
        {"F", "2,5", "100", 1536000, 1536000},
        {"T", "", "", 1536000, 1536000},
        {"t", "10", "10", 1536000, 1536000},
        {"T", "abc", "3000", -1, 3072000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.enabled) + "/" + c.tax + "/" + c.file);
        // One module object serves all the cases, so a limit must follow the parameters as they
        // stand at the call and not a value kept from an earlier one.
        Store(QStringLiteral("ANEXO_LIMITE"), QLatin1String(c.enabled));
        Store(QStringLiteral("ANEXO_LIM_IMP"), QLatin1String(c.tax));
        Store(QStringLiteral("ANEXO_LIM_ARQ"), QLatin1String(c.file));
        if (c.taxLimit < 0)
            EXPECT_THROW(tarvix_->GetTaxAttachmentLimit(), EConvertError);
        else
            EXPECT_EQ(tarvix_->GetTaxAttachmentLimit(), c.taxLimit);
        EXPECT_EQ(tarvix_->GetFileAttachmentLimit(), c.fileLimit);
    }
}

// The tax limit of 1 means 1024 bytes, and the two files sit on either side of it: 1024 bytes are
// accepted, 1025 refused.
TEST_F(DmTarvixTest, AttachmentsGoThroughTheStoreWithTheOfficeLimitAndExpiry)
{
    Store(QStringLiteral("ANEXO_LIMITE"), QStringLiteral("T"));
    Store(QStringLiteral("ANEXO_LIM_IMP"), QStringLiteral("1"));
    Store(QStringLiteral("ANEXO_EXPIRA"), QStringLiteral("3"));
    // Creates a file of exactly the given size and returns its path. The file object is destroyed
    // on return, which flushes and closes it before the attachment code opens it.
    const auto write = [&](const QString &name, int size) {
        const QString path = dir_.File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    };
    const int user = module_->CmSQLGlobals()->UsuarioID();

    TInfoAnexo info;
    // The call fills in the info record, and the new ID found there is the key for the later query
    // and extraction.
    tarvix_->AddAttachmentWithExpiry(user, write(QStringLiteral("guia.pdf"), 1024), info, module_->trMain());
    module_->trMain()->Commit();
    ASSERT_GT(info.ID, 0);
    EXPECT_EQ(info.EXPIRA, QStringLiteral("0000-00-00"));
    EXPECT_EQ(Scalar(QStringLiteral("select FILESIZE from ANEXO where ID = %1").arg(info.ID)).toInt(), 1024);
    const QString out = dir_.File(QStringLiteral("extraida.pdf"));
    // Extraction writes to a new path, so the bytes compared below come from the store and not
    // from the source file.
    tarvix_->ExtractAttachment(info.ID, out, nullptr, module_->trMain(), module_->dbMain(), true);
    QFile back(out);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray(1024, 'x'));

    // A fresh record, so that an ID of 0 after the exception shows that the refused file was given
    // none.
    TInfoAnexo over;
    EXPECT_THROW(tarvix_->AddAttachmentWithExpiry(user, write(QStringLiteral("grande.pdf"), 1025), over,
                                                  module_->trMain()),
                 Exception);
    EXPECT_EQ(over.ID, 0);
}

// These mappings are static functions on plain text and need neither the fixture nor a database.
TEST(WorkerCategories, CategoryAndGroupMapping)
{
    // Group 1 is also the fallback: empty text, "x" and "12" all land there.
    struct ToGroup {
        const char *category, *group;
    } toGroup[] = {{"05", "1"}, {"x", "1"}, {"", "1"}, {"11", "2"}, {"13", "3"}, {"23", "3"},
                   {"17", "4"}, {"25", "4"}, {"12", "1"}};
    for (const ToGroup &c : toGroup)
        EXPECT_EQ(TdmTarvix::WorkerCategoryToGroup(QLatin1String(c.category)), QLatin1String(c.group)) << c.category;
    // A category that already belongs to group 3 or 4 is kept, as with 14 in 3 and 24 in 4.
    // Otherwise the group's starting category is used: 11, 13 or 17. Group 1 turns 05 into 01, and
    // an unknown group gives 01 too.
    struct ToCategory {
        const char *category, *group, *result;
    } toCategory[] = {{"05", "1", "01"}, {"13", "2", "11"}, {"14", "3", "14"}, {"02", "3", "13"}, {"x", "3", "13"},
                      {"24", "4", "24"}, {"13", "4", "17"}, {"24", "9", "01"}, {"24", "?", "01"}};
    for (const ToCategory &c : toCategory)
        EXPECT_EQ(TdmTarvix::GroupToWorkerCategory(QLatin1String(c.category), QLatin1String(c.group)),
                  QLatin1String(c.result))
            << c.category << "/" << c.group;
    // Movement codes are matched by case, so "s2" finds no text.
    EXPECT_EQ(TdmTarvix::SefipMovementText(QStringLiteral("S2")), QStringLiteral("Falecimento."));
    EXPECT_TRUE(TdmTarvix::SefipMovementText(QStringLiteral("s2")).isEmpty());
    // Chains two mappings: category 24 to its group, then the group to its name.
    EXPECT_EQ(TdmTarvix::WorkerGroupName(TdmTarvix::WorkerCategoryToGroup(QStringLiteral("24"))), QStringLiteral("Cooperado"));
}

TEST_F(DmTarvixTest, HttpClientTakesTheVersionOfConnectionIniAndTheProxyOnlyWhenUsed)
{
    const QString ini = dir_.File(QStringLiteral("connection.ini"));
    // Truncating leaves one setting in the section, so no case sees the line of the one before. A
    // failed ASSERT here leaves only the lambda, not the test.
    const auto writeVersion = [&](const QString &line) {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The temporary stream is destroyed at the end of the statement, which flushes the text
        // into the file before the file closes.
        QTextStream(&file) << "[HTTP]\n" << line << "\n";
    };
    // The value must match exactly, blank and capitals included; a slash, small letters or a
    // missing key all give the default version.
    struct Case {
        const char *line;
        THttpVersion expected;
    } cases[] = {{"VERSION=HTTP 1.1", THttpVersion::Http11}, {"VERSION=HTTP 1.0", THttpVersion::Http10},
                 {"VERSION=HTTP/1.0", THttpVersion::Default}, {"VERSION=http 1.1", THttpVersion::Default},
                 {"OTHER=1", THttpVersion::Default}};
    // Server and password are filled in while USA_PROXY is still off, so the loop can show that
    // they are not copied.
    TOption option;
    option.Proxy.PROXY_SERVER = QStringLiteral("proxy.local");
    option.Proxy.PROXY_PASS = QStringLiteral("pp");
    for (const Case &c : cases) {
        writeVersion(QLatin1String(c.line));
        THttpRequestOptions client;
        tarvix_->ConfigureHttpClient(option, client);
        EXPECT_EQ(client.Version, c.expected) << c.line;
        EXPECT_EQ(client.ConnectTimeoutMs, 20000);
        EXPECT_FALSE(client.Proxy.Use); // USA_PROXY off: the proxy settings are not touched
        EXPECT_TRUE(client.Proxy.Server.isEmpty());
    }
    option.Proxy.USA_PROXY = true;
    option.Proxy.PROXY_AUTH = true;
    option.Proxy.PROXY_PORTA = 3128;
    // Again a new client object, so every proxy value checked below comes from this one call.
    THttpRequestOptions client;
    tarvix_->ConfigureHttpClient(option, client);
    EXPECT_TRUE(client.Proxy.Use);
    EXPECT_TRUE(client.Proxy.BasicAuth);
    EXPECT_EQ(client.Proxy.Server, QStringLiteral("proxy.local"));
    EXPECT_EQ(client.Proxy.Port, 3128);
    EXPECT_EQ(client.Proxy.Password, QStringLiteral("pp"));
}

// Row 1 is typed and row 2 imported, both for March 2024; row 3 is typed but for April. The list
// is narrowed by month and by origin, so each row tests a different condition.
TEST_F(DmTarvixTest, MonthTaxesShowTheChosenOriginsAndAPostedRowIsATypedAuthorisedTax)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (501, '00000501', 'ALFA LTDA', 2)"),
          QStringLiteral("insert into IMPOSTO (ID, TITULO, CODIGO_RECEITA) values (901, 'PIS', '8109')"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (ID, CLIENTEID, IMPOSTOID, COD_REC_NOVO) values (1, 501, 901, ' ')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, ANOREFERENCIA, MESREFERENCIA, ORIGEM, "
                         "AUTORIZADO) values (1, 501, 901, 2024, 3, 'D', '1')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, ANOREFERENCIA, MESREFERENCIA, ORIGEM, "
                         "AUTORIZADO) values (2, 501, 901, 2024, 3, 'I', '0')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, ANOREFERENCIA, MESREFERENCIA, ORIGEM, "
                         "AUTORIZADO) values (3, 501, 901, 2024, 4, 'D', '1')")});
    // The rows hold only year and month, so the day chosen here makes no difference. The date is
    // set before the list opens.
    module_->CmSQLGlobals()->DataAtual().SetData(QDate(2024, 3, 15));
    module_->trMain()->StartTransaction();
    common_->CLIENTE_LKP->Open();
    // The lookup is placed on the client that owns the three rows before the list is opened.
    ASSERT_TRUE(common_->CLIENTE_LKP->LocateByID(501));

    TCmDataSet *taxes = tarvix_->IMPOSTO_DISPONIVEL;
    taxes->Open();
    ASSERT_EQ(taxes->RecordCount(), 1); // {typed} at creation, and only March
    EXPECT_EQ(taxes->FieldByName(QStringLiteral("calcORIGEM"))->AsString(), QStringLiteral("Digitado"));
    // The client's own COD_REC_NOVO is just a blank, which counts as not filled, so the code comes
    // from the IMPOSTO row.
    EXPECT_EQ(taxes->FieldByName(QStringLiteral("calcCOD_REC"))->AsString(), QStringLiteral("8109"));
    taxes->Close();

    // The origins are flags joined with "or". The list is closed during the change and reopened to
    // fetch by the new choice: rows 1 and 2 now appear, and April stays out.
    tarvix_->SetTaxOriginFilter(TTaxOrigin::Digitado | TTaxOrigin::Importado | TTaxOrigin::Capturado);
    taxes->Open();
    EXPECT_EQ(taxes->RecordCount(), 2);
    ASSERT_TRUE(taxes->LocateByID(2));
    EXPECT_EQ(taxes->FieldByName(QStringLiteral("calcORIGEM"))->AsString(), QStringLiteral("Importado"));
    taxes->Edit();
    taxes->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(10.5);
    taxes->Post();
    module_->trMain()->Commit();
    const auto row = Rows(QStringLiteral("select ORIGEM, AUTORIZADO, USUARIOID, VALOR from IMPOSTO_DISPONIVEL where ID = 2"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first().at(0).toString(), QStringLiteral("D"));
    EXPECT_EQ(row.first().at(1).toString(), QStringLiteral("1"));
    EXPECT_EQ(row.first().at(2).toInt(), module_->CmSQLGlobals()->UsuarioID());
    EXPECT_DOUBLE_EQ(row.first().at(3).toDouble(), 10.5);
}

} // namespace
} // namespace tarvix::test
