// The export text file: value forms, the register export read back as the portal reads it,
// the MD5 rule of unchanged tables, and the write-backs that wait for an accepted upload.

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <QCryptographicHash>

#include <QCryptographicHash>
#include <QDate>
#include <QFile>

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/crypto/orvcrypt.h"
#include "framework/data/cm_ibsql.h"
#include "framework/util/orvexception.h"
#include "platform/fb/fb_grouped_rows.h"
#include "platform/core/win1252.h"
#include "portal/export/export_file.h"
#include "portal/export/portal_connection.h"
#include "portal/export/register_export.h"
#include "portal_fixture.h"

namespace tarvix::test {
namespace {

// Two decimals with no thousands separator, halves away from zero as the decimal number reads:
// 2.675 is stored as a double slightly below that value, yet must give 2.68, and -3.005 must give
// -3,01. Plain rounding of the binary value would give 2.67.
TEST(ExportValues, DecimalsAndCleanTexts)
{
    struct Case {
        double value;
        QChar decimal;
        const char *text;
    };
    const Case cases[] = {
        {1234.5, QLatin1Char(','), "1234,50"}, {1500.5, QLatin1Char('.'), "1500.50"}, {2.675, QLatin1Char('.'), "2.68"},
        {0.125, QLatin1Char(','), "0,13"},     {-3.005, QLatin1Char(','), "-3,01"},   {0.0, QLatin1Char('.'), "0.00"},
        {1e9 + 0.1, QLatin1Char(','), "1000000000,10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportDecimalText(c.value, c.decimal), QString::fromLatin1(c.text)) << c.value;

    // CR and LF become one blank apiece, so CR LF gives two. The two characters that open a marker
    // become a single blank, while the closing pair stays: with the opening gone, the rest of the
    // value does not read as a marker.
    EXPECT_EQ(CleanExportValue(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a  b c d"));
    EXPECT_EQ(CleanExportValue(QStringLiteral("x<%%>y<%TAG%>")), QStringLiteral("x %>y TAG%>"));
    EXPECT_EQ(CleanExportValue(QStringLiteral("Ação 100%")), QStringLiteral("Ação 100%"));
}

class RegisterExportTest : public PortalTest {
protected:
    // The connection ends with this call, so what is returned must hold its bytes, counts and
    // digests by itself. With onlyChanged the tables are compared with the digests stored in the
    // database.
    TRegisterExport Build(bool onlyChanged)
    {
        TRegisterExport exporter;
        exporter.SomenteAlterados = onlyChanged;
        TPortalConnection connection;
        exporter.Build(connection.Transaction());
        return exporter;
    }
    // Packs the export in memory and parses it with the reader of the fake portal, so no upload is
    // needed to check the text.
    FakeExport ReadBack(const TRegisterExport &exporter)
    {
        return ReadFakeExport(GzipBytes(exporter.Bytes(), QStringLiteral("tvx1.tmp"), QString(),
                                        TExportGzipStrategy::HuffmanOnly));
    }
    // The name is joined straight into the SQL; callers pass the Tag of a registered table, which
    // is also the name of the table in the database.
    int TableRows(const QString &table) { return Scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
};

TEST_F(RegisterExportTest, ReadsBackWithEveryTableDocumentsAndCleanValues)
{
    // One client for each way of writing the document, chosen by TIPOPESSOA: 1 formats eleven
    // digits, 2 formats fourteen, 3 passes the text as it is, and a null gives an empty field.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (1, 'A', 'Ana "
                         "Ação', 1, '12345678901')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO) values (2, 'B', "
                         "'Bar', 2, '12345678000195', 'Rua 1' || ascii_char(13) || ascii_char(10) || 'fundos <%x')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (3, 'C', 'Exterior', 3, "
                         "'AB-123')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (4, 'D', 'Sem documento', 2)")});
    const TRegisterExport exporter = Build(false);
    const FakeExport file = ReadBack(exporter);

    ASSERT_TRUE(file.Grammar);
    EXPECT_EQ(file.FirstLine, QStringLiteral("Arquivo gerado em: ") + QDate::currentDate().toString("dd/MM/yyyy"));
    const QList<TRegisterTable> &tables = RegisterTables();
    // Expected counts come from the database rather than from the inserts above, as the fixture
    // may have put rows there already. Reader and exporter have to agree with it separately.
    for (int i = 0; i < tables.size(); ++i) {
        const int rows = TableRows(tables.at(i).Tag);
        EXPECT_EQ(file.Count(tables.at(i).Tag), rows) << tables.at(i).Tag.toStdString();
        EXPECT_EQ(exporter.Count(i), rows) << tables.at(i).Tag.toStdString();
    }
    const QStringList header = file.Headers.value(QStringLiteral("CLIENTE"));
    // TIPOPESSOA is used to format the document and then left out of the file; CNPJ_CPF goes out
    // under the name CNPJ.
    EXPECT_FALSE(header.contains(QStringLiteral("TIPOPESSOA")));
    const qsizetype cnpj = header.indexOf(QStringLiteral("CNPJ"));
    const qsizetype endereco = header.indexOf(QStringLiteral("ENDERECO"));
    const QList<QStringList> clients = file.Records.value(QStringLiteral("CLIENTE"));
    ASSERT_EQ(clients.size(), 4);
    EXPECT_EQ(clients.at(0).at(cnpj), QStringLiteral("123.456.789-01"));
    EXPECT_EQ(clients.at(1).at(cnpj), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(clients.at(2).at(cnpj), QStringLiteral("AB-123"));
    EXPECT_EQ(clients.at(3).at(cnpj), QString());
    // The address holds CR LF after "Rua 1", which gives two blanks, and a blank followed by a
    // marker opening after "fundos", which gives two more.
    EXPECT_EQ(clients.at(1).at(endereco), QStringLiteral("Rua 1  fundos  x"));
    // Windows-1252 bytes, no UTF-8.
    EXPECT_TRUE(exporter.Bytes().contains(ToWin1252(QStringLiteral("Ana Ação"))));
    EXPECT_FALSE(exporter.Bytes().contains(QStringLiteral("Ação").toUtf8()));
}

TEST_F(RegisterExportTest, PortalPasswordsLeaveDeciphered)
{
    // The stored form is the prefix RC5: followed by the ciphertext, and the exported record has
    // to carry the plain text behind it.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (1, 'A', 'Ana')"),
          QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, FORCAR_SENHA) values (30, 1, "
                         "'joao', '%1', '1')")
              .arg(QStringLiteral("RC5:") + EncryptText(QStringLiteral("s3nh@")))});
    const FakeExport file = ReadBack(Build(false));
    const QStringList header = file.Headers.value(QStringLiteral("TARVIX_USUARIO"));
    ASSERT_EQ(file.Count(QStringLiteral("TARVIX_USUARIO")), 1);
    EXPECT_EQ(file.Records.value(QStringLiteral("TARVIX_USUARIO")).at(0).at(header.indexOf(QStringLiteral("SENHA"))),
              QStringLiteral("s3nh@"));

    // A stored password that cannot be deciphered stops the export (its records are made on
    // the stream's thread) with the reason, and the next export goes on once it is mended.
    Exec(QStringLiteral("update TARVIX_USUARIO set SENHA = 'RC5:@@@@' where ID = 30"));
    try {
        Build(false);
        ADD_FAILURE() << "the export went on";
    } catch (const EOrvException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("não pôde ser decifrada"))) << e.Message().toStdString();
    }
    Exec(QStringLiteral("update TARVIX_USUARIO set SENHA = 'aberta' where ID = 30"));
    EXPECT_EQ(ReadBack(Build(false)).Count(QStringLiteral("TARVIX_USUARIO")), 1);
}

// Second and third uploads with only-changed on: the first accepted one stores the nine
// digests; nothing changed sends the first line only; one changed client sends CLIENTE alone.
TEST_F(RegisterExportTest, UnchangedTablesAreLeftOutAfterAnAcceptedUpload)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (1, 'A', 'Ana')"));
    // A new TUpload for each sending, so the comparison with earlier ones has to rest on what was
    // stored.
    TUpload first(TUploadKind::Cadastro);
    first.SomenteAlterados = true;
    ASSERT_TRUE(Send(first).Enviado);
    // A table without rows stores a digest as well, the MD5 of no text, so all nine parameters
    // hold 32 hexadecimal characters.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Raw(TRegisterExport::DigestParam(i)).size(), 32);
    // Tables without rows have no section, so the expected number is the count of those with rows,
    // worked out here because the fixture may seed some.
    EXPECT_EQ(portal_.Requests().last().Export.Tags.size(),
              [&] {
                  int present = 0;
                  for (const TRegisterTable &table : RegisterTables())
                      present += TableRows(table.Tag) > 0 ? 1 : 0;
                  return present;
              }());

    TUpload second(TUploadKind::Cadastro);
    second.SomenteAlterados = true;
    ASSERT_TRUE(Send(second).Enviado);
    EXPECT_TRUE(portal_.Requests().last().Export.Grammar);
    EXPECT_TRUE(portal_.Requests().last().Export.Tags.isEmpty());

    Exec(QStringLiteral("update CLIENTE set NOME = 'Ana Maria' where ID = 1"));
    TUpload third(TUploadKind::Cadastro);
    third.SomenteAlterados = true;
    ASSERT_TRUE(Send(third).Enviado);
    EXPECT_EQ(portal_.Requests().last().Export.Tags, QStringList{QStringLiteral("CLIENTE")});

    // Without only-changed everything goes again.
    TUpload all(TUploadKind::Cadastro);
    ASSERT_TRUE(Send(all).Enviado);
    EXPECT_EQ(portal_.Requests().last().Export.Tags, portal_.Requests().first().Export.Tags);
}

// A refused upload stores no digest and keeps the forced password change, so the next upload
// carries both again; the accepted one clears the flag.
TEST_F(RegisterExportTest, RefusedUploadKeepsDigestsAndForcedPasswords)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (1, 'A', 'Ana')"),
          QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, FORCAR_SENHA) values (30, 1, "
                         "'joao', 'x', '1')")});
    // The portal answers as usual but reports 0 clients where 1 was sent, and that mismatch alone
    // makes the upload count as refused. The text replaced must match the usual reply exactly, or
    // the reply stays an accepting one.
    portal_.SetScript([this](const FakeRequest &request) {
        HttpReply reply = portal_.HappyReply(request);
        reply.Body.replace("+ Cadastro Clientes [ 1 ]", "+ Cadastro Clientes [ 0 ]");
        return reply;
    });
    TUpload refused(TUploadKind::Cadastro);
    refused.SomenteAlterados = true;
    const TSendOutcome outcome = Send(refused);
    EXPECT_FALSE(outcome.Enviado);
    EXPECT_EQ(outcome.Mensagem, QStringLiteral("Erro:o portal não recebeu todos os registros"));
    EXPECT_TRUE(Raw(TRegisterExport::DigestParam(0)).isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("select FORCAR_SENHA from TARVIX_USUARIO where ID = 30")).toString(),
              QStringLiteral("1"));

    portal_.SetScript({});
    TUpload accepted(TUploadKind::Cadastro);
    accepted.SomenteAlterados = true;
    ASSERT_TRUE(Send(accepted).Enviado);
    // The user row has not changed since the refusal; it goes again because no digest was stored
    // for its table.
    EXPECT_EQ(portal_.Requests().last().Export.Count(QStringLiteral("TARVIX_USUARIO")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select FORCAR_SENHA from TARVIX_USUARIO where ID = 30")).toString(),
              QStringLiteral("0"));
}

TEST_F(RegisterExportTest, DigestIsOverTheCarriageReturnSectionText)
{
    Exec(QStringLiteral("delete from FERIADO"));
    Exec(QStringLiteral("insert into FERIADO (ID, DATA, TIPO, UF, CIDADE) values (7, '2024-04-21', 3, null, null)"));
    const TRegisterExport exporter = Build(false);
    // The section opens with its marker on a line; then come the column names and the record, each
    // value followed by the separator and both lines closed by the marker. The null UF and CIDADE
    // show as empty values, hence three separators in a row after the 3.
    const QByteArray section = "<%FERIADO%>\rID<%%>DATA<%%>TIPO<%%>UF<%%>CIDADE<%%><%FERIADO%>\r"
                               "7<%%>2024-04-21<%%>3<%%><%%><%%><%FERIADO%>\r";
    EXPECT_EQ(exporter.Digests().at(8),
              QString::fromLatin1(QCryptographicHash::hash(section, QCryptographicHash::Md5).toHex()));
    // FERIADO is the ninth and last table, so its section ends the file, where lines end in CR LF
    // while the digest is taken over CR alone. The copy is needed because replace works in place.
    EXPECT_TRUE(exporter.Bytes().endsWith(QByteArray(section).replace("\r", "\r\n")));
    Exec(QStringLiteral("delete from FERIADO"));
    // With no rows there is no section text, so this is the MD5 of zero bytes.
    EXPECT_EQ(Build(false).Digests().at(8), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

// The file's bytes over a seeded office (every kind of value of the nine tables: texts with
// line breaks and tags, fixed-width flags, nulls, negative numbers, dates, the documents by
// kind, a ciphered password) stay exactly what they were: each table's digest and the digest
// of the whole file after its dated first line.
TEST_F(RegisterExportTest, SeededOfficeGivesTheSameBytes)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IE_RG, CAE, ENDERECO, NUMERO, "
                         "COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, TEL_DDD, TEL, IMPORTAR_DADOS, CCM, CI, UTILIZA_QUOTA, "
                         "EMAIL, APONTAMENTO_UTILIZA, APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE, "
                         "APONTAMENTO_DIA_NOTIFICACAO) values (1, 'A1', 'Ana Ação Ltda', 1, '12345678901', "
                         "'123.456.789', 'CAE-1', 'Rua São João', '10', 'apto 3', 'Sé', 'São Paulo', 'SP', "
                         "'01000-000', '11', '5555-1234', '1', '9.876', 'CI-7', 'S', 'ana@empresa.com.br', 'S', "
                         "'2024-02-29', 5, 3)"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO, BAIRRO, "
                         "APONTAMENTO_DIA_LIMITE) values (2, 'B2', 'Bar <%Tag%> e Cia', 2, '12345678000195', "
                         "'Av. 1' || ascii_char(13) || ascii_char(10) || 'fundos', 'Centro  ', -1)"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (3, 'C3', 'Exterior', "
                         "3, 'AB-123')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO) values (4, 'D4')"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (ID, CLIENTEID, IMPOSTOID, COD_REC_NOVO) values (1, 1, 1, '1234')"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (ID, CLIENTEID, IMPOSTOID) values (2, 2, 5)"),
          QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, FORCAR_SENHA, TUDO, "
                         "DESATIVADO, SMS_COD_PAIS_1, SMS_DDD_1, SMS_TEL_1) values (30, 1, 'joão', '%1', "
                         "'joao@empresa.com.br', '1', 'S', 'F', '+55', '11', '999990000')")
              .arg(QStringLiteral("RC5:") + EncryptText(QStringLiteral("s3nh@"))),
          QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO) values (31, 2, 'maria')"),
          QStringLiteral("insert into USUARIO (ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME, EMAIL) values (50, "
                         "'OPERADOR', 'x', 'Zé', 'Operação', 'op@escritorio.com.br')"),
          QStringLiteral("insert into TARVIX_USUARIO_ROTINA (ID, TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values "
                         "(60, 30, 1, 1)"),
          QStringLiteral("insert into TARVIX_USUARIO_ROTINA (ID, TARVIX_USUARIOID, TARVIX_ROTINAID) values (61, 30, 2)"),
          QStringLiteral("insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, "
                         "TIPO_PARAMETRO, PRIORIDADE) values (900, 'E9', 'E9', 'Hora extra 50%', 'P', 2, -4)"),
          QStringLiteral("insert into FERIADO (ID, DATA, DESCRICAO, TIPO, UF, CIDADE) values (800, '2024-11-20', "
                         "'Consciência Negra', 2, 'SP', 'São Paulo')"),
          QStringLiteral("insert into FERIADO (ID, TIPO) values (801, 1)")});
    const TRegisterExport exporter = Build(false);
    // In the order of RegisterTables. A digest that differs points to the table whose text
    // changed, and a difference in the whole-file digest alone points to something outside the
    // section texts, such as line endings or the order of the tables. Changing the rows above or
    // the fixture's own means new digests.
    const QStringList digests = {
        QStringLiteral("9733d30db5e61941919f2dd3d30b403d"), QStringLiteral("97f59a7b5a83ea1769f97414778de60b"),
        QStringLiteral("29358c82efd4fdac63119e192ab2ad47"), QStringLiteral("ae333ed43ea215444beef24d9d4c240d"),
        QStringLiteral("d4d2b55c901dfca3e7253a8eceee2279"), QStringLiteral("414f53cdb7a471dc814fc2b6712a22d6"),
        QStringLiteral("b40d5d338f59a0f3e92937666f530976"), QStringLiteral("7ef0e9b73c7e41b30322072fa5495386"),
        QStringLiteral("3a42fc1037f6fd37f4f03f7e5a72c245"),
    };
    for (int i = 0; i < digests.size(); ++i)
        EXPECT_EQ(exporter.Digests().at(i).toStdString(), digests.at(i).toStdString())
            << RegisterTables().at(i).Tag.toStdString();
    const QByteArray bytes = exporter.Bytes();
    const qsizetype body = bytes.indexOf("\r\n") + 2;
    ASSERT_GT(body, 2);
    EXPECT_EQ(QCryptographicHash::hash(bytes.mid(body), QCryptographicHash::Md5).toHex().toStdString(),
              "30d687d188a557b2a5a073376fc5367d");
    // User 30 has FORCAR_SENHA set to 1; user 31 leaves it out and must not be listed.
    EXPECT_EQ(exporter.ForcedPasswordUsers(), QList<int>{30});
}

// An office whose clients fill many batches: the gzip copy made while reading holds exactly the
// file, each digest is over the whole section, and with only-changed on the unchanged tables
// (the large one among them) leave both the file and its gzip copy.
TEST_F(RegisterExportTest, LargeTablesStreamIntoTheGzipCopyAndLeaveItWhenUnchanged)
{
    constexpr int kClients = 1500;
    {
        // A block of its own, so the rows are committed and this connection is gone before the
        // export opens its own transaction.
        TPortalConnection connection;
        TCmIBSQL sql;
        sql.SetDatabase(connection.Database());
        sql.SetTransaction(connection.Transaction());
        sql.SetSQL(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO) values (:ID, "
                                  ":CODIGO, :NOME, 2, :DOC, 'Rua da Consolação')"));
        for (int i = 1; i <= kClients; ++i) {
            sql.ParamByName(QStringLiteral("ID")).SetAsInteger(i);
            sql.ParamByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("C%1").arg(i));
            sql.ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Empresa %1 Comércio de Peças Ltda").arg(i));
            // Fourteen digits with leading zeros, distinct for each client: 1 gives 00000000007919
            // and 1500 gives 00000011878500.
            sql.ParamByName(QStringLiteral("DOC")).SetAsString(QStringLiteral("%1").arg(i * 7919, 14, 10, QLatin1Char('0')));
            sql.ExecQuery();
        }
        connection.Commit();
    }
    const auto buildAndSave = [this](bool onlyChanged) {
        TRegisterExport exporter;
        exporter.SomenteAlterados = onlyChanged;
        // Set before Build, which then packs the text while it reads the tables; SaveGzip is given
        // the same name.
        exporter.GzipName = QStringLiteral("tvx7.tmp");
        TPortalConnection connection;
        exporter.Build(connection.Transaction());
        exporter.SaveGzip(dir_.File(QStringLiteral("tvx7.gz")), QStringLiteral("tvx7.tmp"));
        QFile file(dir_.File(QStringLiteral("tvx7.gz")));
        // EXPECT and not ASSERT: the latter returns with no value, which does not compile in a
        // lambda that returns a pair.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return std::make_pair(std::move(exporter), ReadFakeExport(file.readAll()));
    };

    auto [all, packed] = buildAndSave(false);
    ASSERT_TRUE(packed.Gzip);
    EXPECT_EQ(packed.GzipName, "tvx7.tmp");
    EXPECT_EQ(packed.Bytes, all.Bytes());
    EXPECT_TRUE(packed.Grammar);
    EXPECT_EQ(packed.Count(QStringLiteral("CLIENTE")), kClients);
    EXPECT_EQ(all.Count(0), kClients);
    const QByteArray bytes = all.Bytes();
    // Searching from the start finds the marker that opens a section, not the ones that close its
    // lines. IMPOSTO is the table after CLIENTE, so the text between the two is the whole client
    // section; the marker's opening characters keep IMPOSTO from matching inside CLIENTE_IMPOSTO.
    const qsizetype from = bytes.indexOf("<%CLIENTE%>\r\n");
    const qsizetype to = bytes.indexOf("<%IMPOSTO%>\r\n");
    ASSERT_GT(from, 0);
    // 196608 bytes; a missing IMPOSTO marker would make the difference negative and stop here as
    // well.
    ASSERT_GT(to - from, 3 * 64 * 1024); // several batches
    const QByteArray clients = bytes.mid(from, to - from).replace("\r\n", "\r");
    EXPECT_EQ(all.Digests().at(0), QString::fromLatin1(QCryptographicHash::hash(clients, QCryptographicHash::Md5).toHex()));

    {
        // Stores the digests as an accepted upload would, without sending. The commit is what
        // makes them visible to the next export, which reads through another connection.
        TPortalConnection connection;
        all.StoreAccepted(connection.Transaction());
        connection.Commit();
    }
    Exec(QStringLiteral("insert into FERIADO (ID, DATA, TIPO) values (990, '2024-07-09', 2)"));
    auto [changed, changedPacked] = buildAndSave(true);
    ASSERT_TRUE(changedPacked.Gzip);
    EXPECT_EQ(changedPacked.Bytes, changed.Bytes());
    EXPECT_EQ(changedPacked.Tags, QStringList{QStringLiteral("FERIADO")});
    // A table left out counts 0 records although its 1500 rows were read to take the digest, which
    // must come out the same as before.
    EXPECT_EQ(changed.Count(0), 0);
    EXPECT_EQ(changed.Digests().at(0), all.Digests().at(0));
    EXPECT_NE(changed.Digests().at(8), all.Digests().at(8));
    EXPECT_TRUE(changed.Bytes().contains("990<%%>2024-07-09<%%>2<%%>"));
}

// The client taxes are fetched several rows at a time, in the table's own order, and written in
// ID order: the section is the same as read one row per fetch ordered by ID, for counts around
// the group's size, rows stored in ID order or against it, one stored last with the lowest ID
// after many batches were written, with nulls and texts to clean; out of order, whether the
// table is read again in ID order or sorted in memory. Unchanged, the section is still left
// out after an accepted upload.
TEST_F(RegisterExportTest, ClientTaxesReadInGroupsAndTheirOwnOrderGiveTheSameSection)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (1, 'A', 'Ana', 1, "
                        "'12345678901')"));
    // Gives an SQL literal, not a value, since it is pasted into the insert: null, a number such
    // as '1001' for n = 1, a text with a marker opening and a line break to clean, or an empty
    // text.
    const auto code = [](int n) {
        return n % 4 == 0   ? QStringLiteral("null")
               : n % 4 == 1 ? QStringLiteral("'%1'").arg(1000 + n)
               : n % 4 == 2 ? QStringLiteral("'a<%b' || ascii_char(13) || 'ç'")
                            : QStringLiteral("''");
    };
    struct Case {
        int count;
        bool againstIdOrder;
        bool lowestLast;
    };
    const Case cases[] = {{0, false, false}, {1, false, false}, {8, false, false},  {9, true, false},
                          {17, false, false}, {17, true, false}, {3000, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.count).arg(c.againstIdOrder).arg(c.lowestLast).toStdString());
        Exec(QStringLiteral("delete from CLIENTE_IMPOSTO"));
        {
            TPortalConnection connection;
            TCmIBSQL sql;
            sql.SetDatabase(connection.Database());
            sql.SetTransaction(connection.Transaction());
            for (int k = 0; k < c.count; ++k) {
                // Turns position k in the table into rank n in ID order. With 17 rows against the
                // order, k = 0 gives 17 and k = 16 gives 1; with 3000 and the lowest last, k = 0
                // gives 2, k = 2998 gives 3000 and k = 2999 gives 1.
                const int n = c.againstIdOrder ? c.count - k : c.lowestLast ? (k + 1) % c.count + 1 : k + 1;
                sql.SetSQL(QStringLiteral("insert into CLIENTE_IMPOSTO (ID, CLIENTEID, IMPOSTOID, COD_REC_NOVO) "
                                          "values (%1, 1, %2, %3)")
                               .arg(n * 3 - 10)
                               .arg(n % 5 + 1)
                               .arg(code(n)));
                sql.ExecQuery();
            }
            connection.Commit();
        }

        // The limit decides how rows found out of ID order are put right: the cases use 8000,
        // which allows a second read, and 0, which leaves sorting in memory.
        const auto build = [](bool onlyChanged, qint64 rereadBelow) {
            TRegisterExport exporter;
            exporter.SomenteAlterados = onlyChanged;
            exporter.RereadOutOfOrderBelow = rereadBelow;
            TPortalConnection connection;
            exporter.Build(connection.Transaction());
            return exporter;
        };
        // The section to compare with, made the plain way: one row per fetch, ordered by the
        // database. Its rules have to be those the export applies to this table, or the texts
        // would differ for a reason that has nothing to do with order.
        TExportFile plain;
        {
            TPortalConnection connection;
            TCmIBSQL sql;
            sql.SetDatabase(connection.Database());
            sql.SetTransaction(connection.Transaction());
            sql.SetSQL(RegisterTables().at(2).Sql);
            sql.Prepare();
            // Makes sure the export's statement really can be read in groups; otherwise both sides
            // would be read alike and the comparison would prove nothing.
            const FbGroupedRows grouped = GroupedRows(sql.Statement(), RegisterTables().at(2).RowsPerFetch);
            ASSERT_FALSE(grouped.Sql.isEmpty()) << "the export reads these in groups";
            ASSERT_GT(grouped.Rows, 1);
            sql.SetSQL(RegisterTables().at(2).Sql + QStringLiteral(" order by ID"));
            sql.ExecQuery();
            TExportColumnRules rules;
            rules.DecimalSeparator = QLatin1Char(',');
            rules.ClientDocument = true;
            ASSERT_EQ(plain.AddSection(RegisterTables().at(2).Tag, sql, rules), c.count);
        }
        // The same section in its two forms: CR LF as in the file, CR alone as the digest takes
        // it.
        const QByteArray section = plain.Sections().first().Text("\r\n");
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(plain.Sections().first().Text("\r"), QCryptographicHash::Md5).toHex());
        for (const qint64 rereadBelow : {qint64(8000), qint64(0)}) {
            SCOPED_TRACE(rereadBelow);
            const TRegisterExport exporter = build(false, rereadBelow);
            EXPECT_EQ(exporter.Count(2), c.count);
            if (c.count == 0) {
                EXPECT_FALSE(exporter.Bytes().contains("<%CLIENTE_IMPOSTO%>"));
                continue;
            }
            EXPECT_TRUE(exporter.Bytes().contains(section)) << section.left(300).toStdString();
            EXPECT_EQ(exporter.Digests().at(2), digest);
            // The accepted upload is tried just for the 3000-row case, where many batches are out
            // before the lowest ID turns up. The digests it stores do not touch the next round,
            // whose first build runs with only-changed off.
            if (!c.lowestLast)
                continue;
            {
                TPortalConnection connection;
                exporter.StoreAccepted(connection.Transaction());
                connection.Commit();
            }
            const TRegisterExport unchanged = build(true, rereadBelow);
            EXPECT_EQ(unchanged.Count(2), 0);
            EXPECT_FALSE(unchanged.Bytes().contains("<%CLIENTE_IMPOSTO%>"));
            EXPECT_EQ(unchanged.Digests().at(2), digest);
        }
    }
}

// Client taxes stored in any order are put in ID order as they arrive: the whole file is the one
// the same rows stored in ID order give, with IDs from a generator that left gaps (a deleted
// stretch, every seventh of a run, a lone hole: runs of IDs left incomplete among full ones),
// IDs below zero, several batches of rows, and the memory kept from the export before. IDs too
// sparse for that come out the same, read again early on or sorted in memory.
TEST_F(RegisterExportTest, ClientTaxesStoredInAnyOrderGiveTheFileOfTheOrderedOffice)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (1, 'A', 'Ana', 1, "
                        "'12345678901')"));
    // 8063 IDs: 8241 from -40 to 8200, less 120 of the deleted stretch, 57 multiples of seven
    // between 3000 and 3399, and 6000.
    std::vector<int> generated;
    for (int id = -40; id <= 8200; ++id)
        if (!(id >= 1500 && id < 1620) && !(id >= 3000 && id < 3400 && id % 7 == 0) && id != 6000)
            generated.push_back(id);
    std::vector<int> sparse;
    for (int n = 0; n < 4000; ++n)
        sparse.push_back(n * 5000 - 7);

    // Replaces the table's rows in the order given; the delete and the inserts go in one
    // transaction, so the next export sees the full new set.
    const auto store = [](const std::vector<int> &ids) {
        TPortalConnection connection;
        TCmIBSQL sql;
        sql.SetDatabase(connection.Database());
        sql.SetTransaction(connection.Transaction());
        sql.SetSQL(QStringLiteral("delete from CLIENTE_IMPOSTO"));
        sql.ExecQuery();
        sql.SetSQL(QStringLiteral("insert into CLIENTE_IMPOSTO (ID, CLIENTEID, IMPOSTOID, COD_REC_NOVO) "
                                  "values (:ID, 1, :IMPOSTO, :CODIGO)"));
        for (const int id : ids) {
            sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
            // The column values depend on the ID alone, so a row is the same wherever it is
            // stored. The mask keeps the remainder from going negative: -1 becomes 65535, giving
            // tax 1 and the default code, where plain -1 % 5 + 1 would give 0.
            sql.ParamByName(QStringLiteral("IMPOSTO")).SetAsInteger((id & 0xffff) % 5 + 1);
            TParam &code = sql.ParamByName(QStringLiteral("CODIGO"));
            switch ((id & 0xffff) % 4) {
            case 0: code.Clear(); break;
            case 1: code.SetAsString(QStringLiteral("ÇÃÉÍÓÚçãõé")); break; // the column's whole width
            case 2: code.SetAsString(QStringLiteral("a<%b\rç")); break;
            default: code.SetAsString(QString()); break;
            }
            sql.ExecQuery();
        }
        connection.Commit();
    };
    const auto build = [](qint64 rereadBelow) {
        TRegisterExport exporter;
        exporter.RereadOutOfOrderBelow = rereadBelow;
        TPortalConnection connection;
        exporter.Build(connection.Transaction());
        return exporter;
    };
    // Takes the place of a dump of two large files: a window of up to 120 bytes that starts 60
    // before the first difference. When one text begins with the other, the position is the
    // shorter one's length, and the sizes tell them apart.
    const auto firstDifference = [](const QByteArray &a, const QByteArray &b) {
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
            ++at;
        return QStringLiteral("sizes %1 and %2, first difference at %3: %4")
            .arg(a.size())
            .arg(b.size())
            .arg(at)
            .arg(QString::fromLatin1(a.mid(std::max<qsizetype>(0, at - 60), 120)))
            .toStdString();
    };

    enum class Order { Descending, UpperHalfFirst, BlocksBothWays, HighestFirst };
    const auto arranged = [](std::vector<int> ids, Order order) {
        switch (order) {
        case Order::Descending:
            std::reverse(ids.begin(), ids.end());
            break;
        case Order::UpperHalfFirst:
            // Ranks 1 2 3 4 5 6 become 4 5 6 1 2 3: two rising runs with the lower one last.
            std::rotate(ids.begin(), ids.begin() + qsizetype(ids.size() / 2), ids.end());
            break;
        case Order::BlocksBothWays: {
            // Blocks of 300 taken from the last, every other one turned round.
            std::vector<int> out;
            // With 8063 IDs, 26 blocks are full and the last one, holding the lowest IDs, has 263.
            // Block 0 rises, block 1 falls, and so on, which mixes both directions in one table.
            for (qsizetype end = qsizetype(ids.size()), block = 0; end > 0; end -= 300, ++block) {
                std::vector<int> part(ids.begin() + std::max<qsizetype>(0, end - 300), ids.begin() + end);
                if (block % 2)
                    std::reverse(part.begin(), part.end());
                out.insert(out.end(), part.begin(), part.end());
            }
            ids = out;
            break;
        }
        case Order::HighestFirst:
            std::rotate(ids.begin(), ids.end() - 1, ids.end());
            break;
        }
        return ids;
    };

    for (const std::vector<int> *ids : {&generated, &sparse}) {
        SCOPED_TRACE(ids == &sparse ? "sparse IDs" : "generated IDs");
        store(*ids);
        // The reference: rows stored in ID order, from which the arrangements below must not
        // differ by a byte.
        const TRegisterExport ordered = build(8000);
        ASSERT_EQ(ordered.Count(2), int(ids->size()));
        ASSERT_GT(ordered.Bytes().size(), 4 * 32 * 1024); // several batches of rows
        for (const Order order : {Order::Descending, Order::UpperHalfFirst, Order::BlocksBothWays, Order::HighestFirst}) {
            SCOPED_TRACE(int(order));
            store(arranged(*ids, order));
            for (const qint64 rereadBelow : {qint64(8000), qint64(0)}) {
                SCOPED_TRACE(rereadBelow);
                const TRegisterExport exporter = build(rereadBelow);
                EXPECT_EQ(exporter.Count(2), int(ids->size()));
                // Compared as a bool so that a failure prints the short text of firstDifference
                // instead of both files; that text is put together just on failure.
                EXPECT_TRUE(exporter.Bytes() == ordered.Bytes()) << firstDifference(exporter.Bytes(), ordered.Bytes());
                EXPECT_EQ(exporter.Digests(), ordered.Digests());
            }
        }
    }
}

} // namespace
} // namespace tarvix::test
