// Each sender against the fake portal: what it posts (fields, files, the export file read back)
// and how it judges every reply the portal can give.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "framework/log/orv_log.h"
#include "framework/util/orvutils.h"

#include "portal/senders/multipart_body.h"
#include "portal/senders/portal_reply.h"
#include "portal_fixture.h"
#include "startup/update/file_version.h"
#include "support/memory_peak.h"

namespace tarvix::test {
namespace {

// Adds to PortalTest the rows and the item that several senders need. Each test calls
// AddFileFixture itself when it sends files, because the register and protocol tests run without
// those rows. The ids set here (client 10, user 30, file 70, attachments 80 and 81, company file
// 5) appear again as literals in the tests, so a change here must be made there too.
class SendersTest : public PortalTest {
protected:
    // Attachment 81 is stored without CONTENT and points through PAI_ANEXOID to 80, which holds
    // the bytes, so a sender has to follow the parent to find them. Category 2 lies under category
    // 1, which gives an export two category records for a file placed in 2.
    void AddFileFixture()
    {
        // Client 10 and user 30 are written with "update or insert", so this fixture can run after
        // AddProtocolFixture, as the failure test does, even where those rows are already there.
        Exec({QStringLiteral("update or insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria') matching (ID)"),
              QStringLiteral("insert into CATEGORIA (ID, TITULO, NIVEL) values (1, 'Contratos', 0)"),
              QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (2, 'Sociais', 1, 1)"),
              QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, CONTENT) values (80, "
                             "'md5pai', 'contrato', 'pdf', 10, 'conteudo-pai')"),
              QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, PAI_ANEXOID) values (81, "
                             "'md5filho', 'contrato', 'pdf', 10, 80)"),
              QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (70, "
                             "2, 81, 10, 'Contrato social', '2024-03-01')"),
              QStringLiteral("update or insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO) values (30, 10, 'joao') "
                             "matching (ID)"),
              QStringLiteral("insert into ARQUIVO_USUARIO (ID, ARQUIVOID, TARVIX_USUARIOID) values (1, 70, 30)"),
              QStringLiteral("insert into ARQUIVO_EMP (ID, CATEGORIAID, ANEXOID, DATAREF, DESCRICAO) values (5, 1, 80, "
                             "'2024-03-01', 'Circular')")});
    }
    // Builds a protocol item for client C10 and protocol 500, owned by the caller. The reference
    // has no leading zeros and is read day first: 1/3/2024 must arrive as mes_ref 3 and ano_ref
    // 2024.
    std::unique_ptr<TUpload> Protocol()
    {
        auto item = std::make_unique<TUpload>(TUploadKind::Protocolo);
        item->Referencia = QStringLiteral("1/3/2024");
        item->Protocolo = TUploadProtocolo{QStringLiteral("C10"), 10, 500, QStringLiteral("Padaria"), item->Referencia};
        return item;
    }
};

// Checks what the uploads share: the leading fields, the boundary and the export file. It returns
// void because the ASSERT macros need that, and a failed ASSERT leaves only this helper, so the
// calling test goes on with its own checks.
void ExpectHead(const FakeRequest &request, const QString &importa)
{
    const QStringList names = request.FieldNames();
    ASSERT_GE(names.size(), 4);
    // The order counts as well as the presence: these four must come first, ahead of the fields a
    // single sender adds.
    EXPECT_EQ(names.mid(0, 4), (QStringList{QStringLiteral("MAX_FILE_SIZE"), QStringLiteral("versao"),
                                            QStringLiteral("pass"), QStringLiteral("importa")}));
    EXPECT_EQ(request.Field("importa"), importa);
    // A lower limit instead of an exact value, so raising the program version does not break the
    // tests.
    EXPECT_FALSE(IsVersionOlder(request.Field("versao"), QStringLiteral("1.0.0.77"))) << request.Field("versao").toStdString();
    EXPECT_TRUE(request.ContentType.startsWith("multipart/form-data; boundary=---------------------------"));
    // 27 dashes and 15 digits of date and time make 42; the MultipartBody test at the end shows
    // how the digits are formed.
    EXPECT_EQ(request.Boundary.size(), 42);
    const QList<FakePart> userfile = request.Files("userfile");
    ASSERT_EQ(userfile.size(), 1);
    // Only the bare file name may be posted, not the path of the temporary export file.
    EXPECT_FALSE(userfile.first().FileName.contains('/'));
    EXPECT_TRUE(userfile.first().FileName.endsWith(".gz"));
    EXPECT_EQ(userfile.first().ContentType, "multipart/form-data");
    EXPECT_TRUE(request.Export.Gzip);
    EXPECT_TRUE(request.Export.Grammar);
}

TEST_F(SendersTest, RegisterIsAcceptedWithItsCounts)
{
    TUpload item(TUploadKind::Cadastro);
    const TSendOutcome outcome = Send(item);
    EXPECT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
    EXPECT_EQ(outcome.Historico, QStringLiteral("Exportação Cadastro: Cadastro enviado com sucesso"));
    // Fatal on purpose: first() on an empty list is not allowed, so the test must stop here if
    // nothing arrived.
    ASSERT_EQ(portal_.RequestCount(), 1);
    const FakeRequest request = portal_.Requests().first();
    EXPECT_EQ(request.Path, "/portal/tvx_import_txt.php");
    ExpectHead(request, QStringLiteral("cadastro"));
    EXPECT_EQ(request.Field("pass"), portal_.Password);
    // For a register the item's maximum is the size of the compressed export file, while for a
    // protocol it is the size of the whole request body.
    EXPECT_EQ(item.Maximo(), request.Files("userfile").first().Data.size());
}

TEST_F(SendersTest, ProtocolCarriesItsTaxesAndAttachments)
{
    AddProtocolFixture();
    const auto protocol = Protocol();
    TUpload &item = *protocol;
    const TSendOutcome outcome = Send(item);
    EXPECT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
    EXPECT_EQ(outcome.Historico, QStringLiteral("Exportação Protocolo para Web| Protocolo:500|Empresa:C10=> Enviado com sucesso."));
    const FakeRequest request = portal_.Requests().first();
    EXPECT_EQ(request.Path, "/portal/tvx_import_protocolo.php");
    ExpectHead(request, QStringLiteral("movimento"));
    // The month goes out as a plain number, "3" and not "03".
    EXPECT_EQ(request.Field("mes_ref"), QStringLiteral("3"));
    EXPECT_EQ(request.Field("ano_ref"), QStringLiteral("2024"));
    EXPECT_EQ(request.Field("protocolo_id"), QStringLiteral("500"));
    EXPECT_EQ(request.Export.Count(QStringLiteral("IMPOSTO_DISPONIVEL")), 2);
    EXPECT_EQ(request.Export.Count(QStringLiteral("PROTOCOLO")), 1);
    EXPECT_EQ(request.Export.Count(QStringLiteral("PROTOCOLO_USUARIO")), 1);
    const QList<FakePart> anexos = request.Files("anexo[]");
    ASSERT_EQ(anexos.size(), 2);
    EXPECT_EQ(anexos.at(0).Data, "conteudo-um");
    // The attachment fields are repeated once per file and belong together by position: the first
    // file goes with md5um and 0000-00-00, the second with md5dois and 2024-04-30. Dropping an
    // empty date would shift the later ones onto the wrong file.
    EXPECT_EQ(request.Fields("anexo_idmd5[]"), (QStringList{QStringLiteral("md5um"), QStringLiteral("md5dois")}));
    EXPECT_EQ(request.Fields("anexo_expiracao[]"), (QStringList{QStringLiteral("0000-00-00"), QStringLiteral("2024-04-30")}));
    // Decimal point in the builders; the multi-line remark stays on its record.
    const QStringList header = request.Export.Headers.value(QStringLiteral("IMPOSTO_DISPONIVEL"));
    // Columns are found by their name in the exported header, so a new column in the export does
    // not upset the value checks below.
    const QList<QStringList> taxes = request.Export.Records.value(QStringLiteral("IMPOSTO_DISPONIVEL"));
    EXPECT_EQ(taxes.at(0).at(header.indexOf(QStringLiteral("VALOR"))), QStringLiteral("1234.50"));
    EXPECT_EQ(taxes.at(1).at(header.indexOf(QStringLiteral("VALOR"))), QStringLiteral("2.68"));
    EXPECT_EQ(taxes.at(0).at(header.indexOf(QStringLiteral("OBS"))), QStringLiteral("linha 1  linha 2  x%>"));
    EXPECT_EQ(item.Maximo(), request.Body.size());
}

TEST_F(SendersTest, ProtocolWithAnInvalidReferenceTakesTheCurrentMonth)
{
    const auto protocol = Protocol();
    TUpload &item = *protocol;
    // Replaces only the item's own reference; the one inside Protocolo keeps 1/3/2024. The result
    // therefore also shows that the sender takes the month from the item, as the other would give
    // 3. February has no 31st, so the text cannot be read as a date.
    item.Referencia = QStringLiteral("31/02/2024");
    // The outcome is left unchecked, since only the posted month matters here.
    Send(item);
    EXPECT_EQ(portal_.Requests().first().Field("mes_ref"), QString::number(QDate::currentDate().month()));
}

TEST_F(SendersTest, EmployeesAndFilesAreAccepted)
{
    AddFileFixture();
    // The first employee has a salary and a postal code, the second leaves both null, so the two
    // rows show how a value and a missing value are exported.
    Exec({QStringLiteral("insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME, SALARIO, CEP) values (1, 10, '7', "
                         "'Maria', 1500.5, '01000-000')"),
          QStringLiteral("insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME) values (2, 10, '8', 'José')"),
          QStringLiteral("insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values (1, 10, '1', 'Matriz')")});
    TUpload employees(TUploadKind::Funcionarios);
    employees.Funcionario = TUploadFuncionario{QStringLiteral("C10"), 10, QStringLiteral("Padaria")};
    TSendOutcome outcome = Send(employees);
    EXPECT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
    EXPECT_EQ(outcome.Historico,
              QStringLiteral("Exportação Funcionário para Web Empresa:C10-Padaria=>Movimento enviado com sucesso"));
    // The fake portal keeps the requests of the whole test, so after each of the three sends the
    // newest one is last().
    FakeRequest request = portal_.Requests().last();
    ExpectHead(request, QStringLiteral("funcionario"));
    const QStringList header = request.Export.Headers.value(QStringLiteral("FUNCIONARIO"));
    // CEP must stand directly after ATUALIZACAO_COMP. The check also fails when CEP is missing:
    // indexOf then gives -1, and the right side cannot be lower than 0.
    EXPECT_EQ(header.indexOf(QStringLiteral("CEP")), header.indexOf(QStringLiteral("ATUALIZACAO_COMP")) + 1);
    const QList<QStringList> rows = request.Export.Records.value(QStringLiteral("FUNCIONARIO"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(header.indexOf(QStringLiteral("SALARIO"))), QStringLiteral("1500.50"));
    // Null values are not exported as empty text: a null number becomes 0.00 and a null date
    // 1899-12-30. The file upload below does the same with its due date.
    EXPECT_EQ(rows.at(1).at(header.indexOf(QStringLiteral("SALARIO"))), QStringLiteral("0.00"));
    EXPECT_EQ(rows.at(1).at(header.indexOf(QStringLiteral("NASCIMENTO"))), QStringLiteral("1899-12-30"));

    TUpload file(TUploadKind::Arquivo);
    // File 70 with attachment 81; the third value is the batch id, and 0 means the file belongs to
    // no batch. The invoice test passes 7 there.
    file.Arquivo = TUploadArquivo{70, 81, 0, QStringLiteral("C10"), QStringLiteral("Contrato social")};
    outcome = Send(file);
    EXPECT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
    request = portal_.Requests().last();
    ExpectHead(request, QStringLiteral("arquivo"));
    EXPECT_EQ(request.Field("ANEXO_ID"), QStringLiteral("81"));
    EXPECT_EQ(request.Field("ARQUIVO_DATAREF"), QStringLiteral("2024-03-01"));
    EXPECT_EQ(request.Field("ARQUIVO_FAT_VENCIMENTO"), QStringLiteral("1899-12-30"));
    ASSERT_EQ(request.Files("anexo").size(), 1);
    EXPECT_EQ(request.Files("anexo").first().Data, "conteudo-pai");  // the parent's stored content
    // The file's own category 2 and its parent 1 are both exported.
    EXPECT_EQ(request.Export.Count(QStringLiteral("CATEGORIA")), 2);
    EXPECT_EQ(request.Export.Count(QStringLiteral("ARQUIVO_USUARIO")), 1);
    EXPECT_FALSE(outcome.Resposta.isEmpty());

    TUpload many(TUploadKind::Arquivos);
    // Company file 5 with attachment 80. Its single recipient is found through attachment 81, a
    // child of 80, which file 70 of client 10 uses.
    many.Arquivos = TUploadArquivos{5, 80, QStringLiteral("Circular"), QStringLiteral("C10")};
    outcome = Send(many);
    EXPECT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
    request = portal_.Requests().last();
    EXPECT_EQ(request.Path, "/portal/tvx_import_arquivos.php");
    // Compared as text, so the order of the keys and the lack of spaces are part of what is
    // checked.
    EXPECT_EQ(request.Field("JSON_ARQUIVOS"), QStringLiteral("[{\"ARQUIVOID\":70,\"CLIENTEID\":10,\"ANEXOID\":81,\"IDMD5\":\"md5filho\"}]"));
    EXPECT_EQ(request.Field("JSON_TOTAL"), QStringLiteral("1"));
}

// An invoice file of a batch, in an office whose database carries the invoicing tables: the
// invoice's fine, interest, payments and paid flag go with it, and an accepted upload marks the
// batch as sent; without the schema (or refused) neither happens.
TEST_F(SendersTest, InvoiceFileCarriesItsInvoiceAndMarksItsBatchSent)
{
    AddFileFixture();
    // The tables are created in one Exec and filled in the next, because Firebird needs a new
    // table committed before rows can go into it. The procedure returns the fixed values 2 and
    // 0.033 for whatever title is asked, which are the fine and interest expected further down.
    Exec({QStringLiteral("create table LOTE_TARVIX (ID integer not null primary key, ANEXOID integer, ARQUIVOID "
                         "integer, FATURAID integer, NUMERO_FATURA integer, ENVIADO char(1), QUITADO char(1), "
                         "CRIADOPORID integer, CRIADODATA date, CRIADOHORA time)"),
          QStringLiteral("create table FATURA (ID integer not null primary key, NUMERO_FATURA integer, EMISSAO date, "
                         "VENCIMENTO date)"),
          QStringLiteral("create table TITULO (ID integer not null primary key, FATURAID integer, QUITADO char(1))"),
          QStringLiteral("create table TITULO_PAGAMENTO (ID integer not null primary key, TITULOID integer, "
                         "VALOR_PAGAMENTO numeric(15, 2))"),
          QStringLiteral("create procedure SP_CALCULA_MULTA_JUROS (TITULOID integer, DATA date) returns (ID integer, "
                         "POR_MULTA numeric(15, 4), POR_JUROS numeric(15, 4)) as begin ID = TITULOID; POR_MULTA = 2; "
                         "POR_JUROS = 0.033; suspend; end")});
    // Title 5 of invoice 1 is unpaid and has two payments, 10.5 and 20, so the total sent must be
    // 30.5 and the paid flag N.
    Exec({QStringLiteral("insert into FATURA (ID, NUMERO_FATURA) values (1, 44)"),
          QStringLiteral("insert into TITULO (ID, FATURAID, QUITADO) values (5, 1, 'N')"),
          QStringLiteral("insert into TITULO_PAGAMENTO (ID, TITULOID, VALOR_PAGAMENTO) values (1, 5, 10.5)"),
          QStringLiteral("insert into TITULO_PAGAMENTO (ID, TITULOID, VALOR_PAGAMENTO) values (2, 5, 20)"),
          QStringLiteral("update ARQUIVO set FAT_FATURAID = 1, FAT_NUMERO_FATURA = 44 where ID = 70"),
          QStringLiteral("insert into LOTE_TARVIX (ID, ANEXOID, ARQUIVOID, FATURAID) values (7, 81, 70, 1)")});
    bool refuse = false;
    // The script is set once and reads refuse by reference, so each case only flips the flag. A
    // refusal changes the status alone and keeps the body of an accepted reply, so it is the
    // status 500 that must stop the batch from being marked.
    portal_.SetScript([&](const FakeRequest &request) {
        HttpReply reply = portal_.HappyReply(request);
        if (refuse)
            reply.Status = 500;
        return reply;
    });
    struct Case {
        const char *versao; // VERSAO row 2; null: no row
        bool modulo;        // MODULO row 1
        bool refused;
        // fields: the request carries the invoice fields. marked: the batch row ends with ENVIADO
        // at T.
        bool fields, marked;
    };
    // The version decides about the fields: no row or 1.04 sends none, 1.05 already sends them.
    // Marking the batch needs more: with 1.62 but no module the fields go out and the batch stays
    // unmarked, and so it does when the module is there but the portal refuses.
    const Case cases[] = {
        {nullptr, true, false, false, false},
        {"1.04", true, false, false, false},
        {"1.62", false, false, true, false},
        {"1.62", true, true, true, false},
        {"1.05", true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.versao ? c.versao : "-") << c.modulo << c.refused);
        // The cases share one database, so the version, the module and the sent mark are reset
        // first. Without this a T left by an earlier case could pass for the result of a later
        // one.
        Exec({QStringLiteral("delete from VERSAO where ID = 2"), QStringLiteral("delete from MODULO where ID = 1"),
              QStringLiteral("update LOTE_TARVIX set ENVIADO = null")});
        if (c.versao)
            Exec(QStringLiteral("insert into VERSAO (ID, SCRIPT, NUMERO) values (2, 'FATURA.SQL', '%1')")
                     .arg(QLatin1String(c.versao)));
        if (c.modulo)
            Exec(QStringLiteral("insert into MODULO (ID, MODULO) values (1, 'FATURAMENTO')"));
        refuse = c.refused;
        TUpload file(TUploadKind::Arquivo);
        file.Arquivo = TUploadArquivo{70, 81, 7, QStringLiteral("C10"), QStringLiteral("Fatura 44")};
        const TSendOutcome outcome = Send(file);
        EXPECT_EQ(outcome.Enviado, !c.refused) << outcome.Mensagem.toStdString();
        const FakeRequest request = portal_.Requests().last();
        const QStringList names = request.FieldNames();
        if (c.fields) {
            // The five fields must follow ARQUIVO_FAT_BANCO directly and in this order. If that
            // field is missing, indexOf gives -1 and mid(0, 5) takes the first names of the
            // request, which do not match, so the check fails as it should.
            const qsizetype banco = names.indexOf(QStringLiteral("ARQUIVO_FAT_BANCO"));
            EXPECT_EQ(names.mid(banco + 1, 5),
                      (QStringList{QStringLiteral("ARQUIVO_FAT_MULTA"), QStringLiteral("ARQUIVO_FAT_JUROS"),
                                   QStringLiteral("ARQUIVO_FAT_VALOR_PAGAMENTO_TOTAL"), QStringLiteral("ARQUIVO_FAT_QUITADO"),
                                   QStringLiteral("ARQUIVO_FAT_PIX_COPIA_COLA")}));
            EXPECT_EQ(request.Field("ARQUIVO_FAT_MULTA"), QStringLiteral("2"));
            EXPECT_EQ(request.Field("ARQUIVO_FAT_JUROS"), QStringLiteral("0.033"));
            EXPECT_EQ(request.Field("ARQUIVO_FAT_VALOR_PAGAMENTO_TOTAL"), QStringLiteral("30.5"));
            EXPECT_EQ(request.Field("ARQUIVO_FAT_QUITADO"), QStringLiteral("N"));
        } else {
            // Without the schema the fields are left out altogether, not sent empty.
            EXPECT_FALSE(names.contains(QStringLiteral("ARQUIVO_FAT_MULTA")));
            EXPECT_FALSE(names.contains(QStringLiteral("ARQUIVO_FAT_QUITADO")));
        }
        // A null ENVIADO reads as an empty string, which equals the QString() expected for an
        // unmarked batch.
        EXPECT_EQ(Scalar(QStringLiteral("select ENVIADO from LOTE_TARVIX where ID = 7")).toString(),
                  c.marked ? QStringLiteral("T") : QString());
    }
}

// Every reply variant of the portal, per kind: the item fails with a text that says what
// happened. "Erro:conexão" is only for no reply at all; a reply the program cannot read (an HTML
// page, broken JSON, an empty or cut reply, a needed section missing) says so, and so do an
// error status and counts the portal reports otherwise than sent.
TEST_F(SendersTest, FailureVariantsGiveTheirTexts)
{
    // Both fixtures and an employee are needed because the variants are run for all five kinds,
    // and an item without its rows would fail in the export before any reply is judged.
    AddProtocolFixture();
    AddFileFixture();
    Exec(QStringLiteral("insert into FUNCIONARIO (ID, CLIENTEID, NOME) values (1, 10, 'Maria')"));
    // The name appears only in failure messages. The reply function gets the accepted reply for
    // the very request, so a variant can spoil one detail of it and leave the rest right.
    struct Variant {
        const char *name;
        std::function<HttpReply(const FakeRequest &, const HttpReply &happy)> reply;
    };
    // The text is built when the request comes in, not when the table is made, so it follows the
    // portal_.Utf8 setting of the pass that is running.
    const auto text = [this](const QString &t) {
        HttpReply r;
        r.Body = portal_.Text(t);
        return r;
    };
    const auto status = [this](int code, const QString &t) {
        HttpReply r;
        r.Status = code;
        r.Body = portal_.Text(t);
        return r;
    };
    const Variant variants[] = {
        {"contagem errada", [](const FakeRequest &, const HttpReply &happy) {
             HttpReply r = happy;
             // Raises the first count by one: "[ 12 ]" becomes "[ 13 ]". open points behind "[ "
             // and close at " ]", so only the number is replaced and the reply stays readable.
             const qsizetype open = r.Body.indexOf("[ ") + 2;
             const qsizetype close = r.Body.indexOf(" ]", open);
             r.Body.replace(open, close - open, QByteArray::number(r.Body.mid(open, close - open).toInt() + 1));
             return r;
         }},
        {"secao ausente", [](const FakeRequest &, const HttpReply &happy) {
             HttpReply r = happy;
             // The search starts at 2 to step over the "+ " that opens the first section, and so
             // finds the second one; everything before it is cut. A reply with a single section
             // becomes empty, which must be judged unreadable too.
             const qsizetype cut = r.Body.indexOf("+ ", 2);
             r.Body = cut > 0 ? r.Body.mid(cut) : QByteArray();
             return r;
         }},
        {"senha", [&](const FakeRequest &, const HttpReply &) { return text(QStringLiteral("Erro: Senha inválida")); }},
        {"versao", [&](const FakeRequest &, const HttpReply &) { return text(QStringLiteral("Atualize o software")); }},
        {"404", [&](const FakeRequest &, const HttpReply &) { return status(404, QStringLiteral("não encontrado")); }},
        {"500 versao", [&](const FakeRequest &, const HttpReply &) { return status(500, QStringLiteral("Atualize o software")); }},
        {"anexos erro", [](const FakeRequest &, const HttpReply &happy) {
             HttpReply r = happy;
             r.Body.replace("<ANEXOS>OK</ANEXOS>", "<ANEXOS>ERRO</ANEXOS>");
             // For a reply that has no attachment tag to replace, the error tag is appended, so
             // the variant always contains it.
             if (!r.Body.contains("<ANEXOS>"))
                 r.Body += "<ANEXOS>ERRO</ANEXOS>";
             return r;
         }},
        {"sem anexos", [](const FakeRequest &, const HttpReply &happy) {
             HttpReply r = happy;
             r.Body.replace("<ANEXOS>OK</ANEXOS>", "");
             return r;
         }},
        {"exception", [&](const FakeRequest &, const HttpReply &) { return text(QStringLiteral("Exception: disco cheio")); }},
        {"sem resposta", [](const FakeRequest &, const HttpReply &) {
             HttpReply r;
             r.Close = true;
             return r;
         }},
        {"pagina html", [](const FakeRequest &, const HttpReply &) {
             HttpReply r;
             // The status is left at its default, so the page can only be recognised by its
             // content; "500 html" below sends a page with an error status.
             r.Body = "<html><head><title>Erro</title></head><body><b>Fatal error</b>: Allowed memory size "
                      "exhausted in <b>/var/www/tvx_import_txt.php</b></body></html>";
             return r;
         }},
        {"json quebrado", [](const FakeRequest &, const HttpReply &) {
             HttpReply r;
             r.ContentType = "application/json";
             r.Body = "{\"status\": \"ok\", \"Cadastro";
             return r;
         }},
        {"vazia", [](const FakeRequest &, const HttpReply &) { return HttpReply{}; }},
        {"cortada", [](const FakeRequest &, const HttpReply &happy) {
             // Half the body is sent with Missing set to 200. This is the variant that must be
             // reported as "(incompleta)" and not just as unreadable.
             HttpReply r = happy;
             r.Body = r.Body.left(r.Body.size() / 2);
             r.Missing = 200;
             return r;
         }},
        {"500 html", [](const FakeRequest &, const HttpReply &) {
             HttpReply r;
             // Compare "500 versao" above: when the body holds a message the program knows, that
             // message wins over the status. Here the body says nothing usable, so the status
             // itself is reported.
             r.Status = 500;
             r.Body = "<html><body><h1>Internal Server Error</h1></body></html>";
             return r;
         }},
    };
    // Expected text per kind (register, protocol, employees, file, many files) and variant.
    const char *const mismatch = "Erro:o portal não recebeu todos os registros";
    const char *const unreadable = "Erro:resposta ilegível do portal";
    const char *const cut = "Erro:resposta ilegível do portal (incompleta)";
    const char *const http500 = "Erro:o portal respondeu com erro HTTP 500";
    // The rows pair with variants by index and the columns with kinds in the loop below, so a new
    // variant needs its row at the same place. nullptr skips a combination: 9 of the 75 are
    // skipped, which leaves 66 sends per pass. A 404 gives the text for a wrong export key, and an
    // "Exception:" reply is passed on word for word only for a single file.
    const char *expected[][5] = {
        {mismatch, mismatch, mismatch, mismatch, mismatch},
        {unreadable, unreadable, unreadable, unreadable, unreadable},
        {"Erro:senha inválida", "Erro:senha inválida", "Erro:senha inválida", "Erro:senha inválida", "Erro:senha inválida"},
        {"Erro:versão tarvix", "Erro:versão tarvix", "Erro:versão tarvix", "Erro:versão tarvix", "Erro:versão tarvix"},
        {"Erro:chave exportação", "Erro:chave exportação", "Erro:chave exportação", "Erro:chave exportação", "Erro:chave exportação"},
        {"Erro:versão tarvix", "Erro:versão tarvix", "Erro:versão tarvix", "Erro:versão tarvix", "Erro:versão tarvix"},
        {nullptr, "Erro:anexos não correspondentes", nullptr, nullptr, nullptr},
        {nullptr, unreadable, nullptr, nullptr, nullptr},
        {unreadable, unreadable, unreadable, "Exception: disco cheio", unreadable},
        {"Erro:conexão", "Erro:conexão", "Erro:conexão", nullptr, "Erro:conexão"},
        {unreadable, unreadable, unreadable, unreadable, unreadable},
        {unreadable, unreadable, unreadable, unreadable, unreadable},
        {unreadable, unreadable, unreadable, unreadable, unreadable},
        {cut, cut, cut, cut, cut},
        {http500, http500, http500, http500, http500},
    };
    // The portal may answer in either encoding, and the accented messages must be recognised in
    // both.
    for (const bool utf8 : {false, true}) {
        portal_.Utf8 = utf8;
        for (size_t v = 0; v < std::size(variants); ++v) {
            // v is captured by value, so the installed script keeps its own variant index; the
            // rest is taken by reference and outlives the sends.
            portal_.SetScript([&, v](const FakeRequest &request) {
                return variants[v].reply(request, portal_.HappyReply(request));
            });
            for (int kind = 0; kind < 5; ++kind) {
                if (!expected[v][kind])
                    continue;
                // Must keep the column order of expected.
                const TUploadKind kinds[] = {TUploadKind::Cadastro, TUploadKind::Protocolo, TUploadKind::Funcionarios,
                                             TUploadKind::Arquivo, TUploadKind::Arquivos};
                // The details of all five kinds are filled in each time, which saves a separate
                // set-up per kind.
                TUpload item(kinds[kind]);
                item.Referencia = QStringLiteral("01/03/2024");
                item.Protocolo = TUploadProtocolo{QStringLiteral("C10"), 10, 500, QStringLiteral("Padaria"), item.Referencia};
                item.Funcionario = TUploadFuncionario{QStringLiteral("C10"), 10, QStringLiteral("Padaria")};
                item.Arquivo = TUploadArquivo{70, 81, 0, QStringLiteral("C10"), QStringLiteral("Contrato")};
                item.Arquivos = TUploadArquivos{5, 80, QStringLiteral("Circular"), QStringLiteral("C10")};
                const TSendOutcome outcome = Send(item);
                EXPECT_FALSE(outcome.Enviado) << variants[v].name << " kind " << kind << " utf8 " << utf8;
                EXPECT_EQ(outcome.Mensagem, QString::fromUtf8(expected[v][kind]))
                    << variants[v].name << " kind " << kind << " utf8 " << utf8;
            }
        }
    }
}

// A reply of 300 MB to an upload, with its length declared or not, is cut off at the bound while
// it is read: the send fails as an unreadable reply with the reason in the log, nothing of the
// accepted register is stored, no export file is left and the process never holds the reply.
TEST_F(SendersTest, AnOverlongReplyFailsTheUploadWithoutBeingHeld)
{
    // Counts the stored hash parameters, which an accepted register changes; the last check of
    // this test proves that it does.
    const QString stored = QStringLiteral("select count(*) from PARAMETROS where PARAMETRO starting with 'TVX_HASH'");
    const QVariant storedBefore = Scalar(stored);
    // Taken before the sends, so that files already in the temporary folder do not count as left
    // behind.
    const QStringList files = QDir(GetTempFolder()).entryList(QDir::Files);
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared);
        portal_.SetScript([this, declared](const FakeRequest &request) {
            HttpReply reply = portal_.HappyReply(request); // the right counts, then the rest
            reply.Padding = 300LL * 1024 * 1024;
            reply.NoLength = !declared;
            return reply;
        });
        QStringList logged;
        // The sink writes into logged, which lives for one round only. It must be removed again
        // before the round ends, or a later log line would write into a destroyed list.
        TOrvLogSingleton::GetInstance()->SetEventSink(
            [&logged](const QString &, TOrvEventType, const QString &text) { logged << text; });
        TUpload item(TUploadKind::Cadastro);
        TSendOutcome outcome;
        const qint64 growth = PeakMemoryGrowth([&] { outcome = Send(item); });
        TOrvLogSingleton::GetInstance()->SetEventSink({});
        EXPECT_FALSE(outcome.Enviado);
        EXPECT_EQ(outcome.Mensagem, QStringLiteral("Erro:resposta ilegível do portal (grande demais)"));
        // The reply is 300 MB and growth must stay under 40 MB, which leaves room for the ordinary
        // work of a send but not for holding the reply.
        EXPECT_LT(growth, 40 * 1024 * 1024);
        EXPECT_TRUE(logged.join(QLatin1Char('\n')).contains(QStringLiteral("excede o limite de 4 MB")))
            << qPrintable(logged.join(QLatin1Char('\n')));
        EXPECT_EQ(Scalar(stored), storedBefore);
        EXPECT_EQ(QDir(GetTempFolder()).entryList(QDir::Files), files);
    }

    // A reply of exactly the bound is read and judged as any other.
    portal_.SetScript([this](const FakeRequest &request) {
        HttpReply reply = portal_.HappyReply(request);
        // The padding fills the body up to the limit exactly, so one byte more would be too many.
        // With no length declared, the reader has to count the bytes itself.
        reply.Padding = kHttpMaxReplyBytes - reply.Body.size();
        reply.NoLength = true;
        return reply;
    });
    TUpload item(TUploadKind::Cadastro);
    const TSendOutcome outcome = Send(item);
    EXPECT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
    EXPECT_NE(Scalar(stored), storedBefore);
}

TEST_F(SendersTest, RefusedConnectionAndWrongAddressFailTheItem)
{
    TPortalSettings settings = Settings();
    {
        // The server exists only inside this block. Its address is taken while it runs, and once
        // it is destroyed nothing listens on that port, so the connection is refused.
        LocalHttpServer closed;
        settings.Option.Exportacao.CHAVE_EXP = QString::fromLatin1(closed.BaseUrl());
    }
    TUpload item(TUploadKind::Cadastro);
    TSendOutcome outcome = Send(item, settings);
    EXPECT_FALSE(outcome.Enviado);
    EXPECT_EQ(outcome.Mensagem, QStringLiteral("Erro:conexão"));

    settings = Settings();
    settings.Option.Exportacao.CHAVE_EXP = portal_.BaseUrl() + QStringLiteral("/");
    outcome = Send(item, settings);
    EXPECT_TRUE(outcome.Enviado) << "a trailing / of the address is dropped";
    EXPECT_EQ(portal_.Requests().last().Path, "/portal/tvx_import_txt.php");

    // The server is running but does not know this path, and the result is the same text as for
    // the 404 variant.
    settings.Option.Exportacao.CHAVE_EXP = QString::fromLatin1(portal_.Server().BaseUrl()) + QStringLiteral("/outro");
    outcome = Send(item, settings);
    EXPECT_EQ(outcome.Mensagem, QStringLiteral("Erro:chave exportação"));
}

TEST_F(SendersTest, AFailedExportSendsNothing)
{
    TUpload file(TUploadKind::Arquivo);
    // No file rows were added, so file 999 does not exist and the export fails. The request count
    // of 0 shows that the export is built before the portal is contacted.
    file.Arquivo = TUploadArquivo{999, 998, 0, QStringLiteral("C10"), QStringLiteral("Sumiu")};
    const TSendOutcome outcome = Send(file);
    EXPECT_FALSE(outcome.Enviado);
    EXPECT_TRUE(outcome.Mensagem.startsWith(QStringLiteral("Exception:"))) << outcome.Mensagem.toStdString();
    EXPECT_EQ(portal_.RequestCount(), 0);
}

TEST(PortalReply, CountsAreReadAsThePortalWritesThem)
{
    struct Case {
        const char *reply;
        const char *section;
        int count;
    };
    // Extra spaces around the number are accepted. Reversed brackets, a text that is no number and
    // a missing section all give 0. In the last case the section name includes the bracket:
    // without it the name would also match the start of the "Usuários Tarvix" line and give 3
    // instead of 2.
    const Case cases[] = {
        {"+ Cadastro Clientes [ 12 ]", "+ Cadastro Clientes", 12},
        {"+ Cadastro Clientes [  12  ]", "+ Cadastro Clientes", 12},
        {"+ Protocolos ] 1 [", "+ Protocolos", 0},
        {"+ Protocolos [ x ]", "+ Protocolos", 0},
        {"nada", "+ Protocolos", 0},
        {"+ Cadastro de Usuários Tarvix [ 3 ]\n+ Cadastro de Usuários [ 2 ]", "+ Cadastro de Usuários [", 2},
    };
    for (const Case &c : cases) {
        const QString section = QString::fromUtf8(c.section);
        // Each reply is read once as UTF-8 and once as Windows-1252. The á of Usuários takes two
        // bytes in the first and one in the second, so a search for the bytes of one encoding
        // alone would miss the section.
        EXPECT_EQ(ReplyCount(QByteArray(c.reply), section), c.count) << c.reply;
        EXPECT_EQ(ReplyCount(ToWin1252(QString::fromUtf8(c.reply)), section), c.count) << c.reply;
    }
    // The tag is matched exactly: text before it does no harm, but spaces inside it make it fail.
    EXPECT_TRUE(ReplyAttachmentsOk("x<ANEXOS>OK</ANEXOS>"));
    EXPECT_FALSE(ReplyAttachmentsOk("<ANEXOS> OK </ANEXOS>"));
}

TEST(MultipartBody, LayoutIsByteExact)
{
    // The time is passed in, which makes the boundary predictable. 5 March 2024, 14:30:05.123
    // gives month, day and two-digit year 030524, then 143005 and the milliseconds 123.
    TMultipartBody body(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 5, 123)));
    body.AddField(QStringLiteral("importa"), QStringLiteral("cadastro"));
    body.AddFile(QStringLiteral("userfile"), QStringLiteral("/tmp/x/tvx1.tmp.gz"), "GZ");
    const QByteArray b = "---------------------------030524143005123";
    EXPECT_EQ(body.Boundary(), b);
    // Compared byte for byte: CRLF line ends, an empty line before each content, the file path cut
    // down to its name, and two extra dashes after the last boundary, which mark the end of a
    // multipart body.
    EXPECT_EQ(body.Body(), "--" + b + "\r\nContent-Disposition: form-data; name=\"importa\"\r\n\r\ncadastro\r\n--" + b +
                               "\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"tvx1.tmp.gz\"\r\n"
                               "Content-Type: multipart/form-data\r\n\r\nGZ\r\n--" + b + "--\r\n");
}

} // namespace
} // namespace tarvix::test
