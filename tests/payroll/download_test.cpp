// The month's download from the portal over a real office database and a loopback portal:
// the request, the storing rules, the twenty-minute rule, failures rolled back whole and replies
// read in part.

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "payroll/download/progressos.h"
#include "payroll/download/sincronizar_apontamento.h"
#include "payroll/download/thread_buscar_apontamento.h"
#include "payroll/download/xml_clientes.h"
#include "payroll_fixture.h"
#include "framework/log/orv_log.h"
#include "framework/util/orvutils.h"
#include "registry/attachments/gzip_compressor.h"
#include "support/fake_portal_sync.h"
#include "support/memory_peak.h"

namespace tarvix::test {
namespace {

// Packs a reply body with the project's own compressor. Cases that need a body which is not gzip
// hand their text to SetReply directly.
QByteArray gz(const QByteArray &xml) { return TGzipCompressor().Compress(xml); }

// Builds one client-month for March 2024. Its ID is the digit 5 followed by the client's number,
// so client 12 gives 512 and client 13 gives 513, which later checks rely on. Several tests alter
// the result by replacing exact pieces of this text (ENVIO_DATA, OBSERVACAO, COMPETENCIA), so a
// change of wording here makes those replacements miss.
QByteArray clienteMes(int clienteId, const QByteArray &extra, const QByteArray &valores)
{
    return "<c><ID>5" + QByteArray::number(clienteId) + "</ID><CLIENTEID>" + QByteArray::number(clienteId) +
           "</CLIENTEID><COMPETENCIA>2024-03-01</COMPETENCIA><OBSERVACAO>x</OBSERVACAO><ENVIO_POR_ID>7</ENVIO_POR_ID>"
           "<ENVIO_DATA>2024-04-05</ENVIO_DATA><ENVIO_HORA>14:03:59</ENVIO_HORA><ENVIO_IP>1.2.3.4</ENVIO_IP>" +
           extra + valores + "</c>";
}

// A value of event 4 (hours, "h:mm") unless another event is given.
QByteArray valor(int id, int funcionario, const QByteArray &v, int evento = 4)
{
    // LOCAL is sent with a space on each side so that the stored "0" proves the trimming. Other
    // tests replace this " 0 " to send a place of their own.
    return "<a><ID>" + QByteArray::number(id) + "</ID><LOCAL> 0 </LOCAL><FUNCIONARIOID>" +
           QByteArray::number(funcionario) + "</FUNCIONARIOID><EVENTO_FOLHAID>" + QByteArray::number(evento) +
           "</EVENTO_FOLHAID><TARVIX_USUARIOID>7</TARVIX_USUARIOID><VALOR>" + v + "</VALOR></a>";
}

// Adds to the payroll fixture a one-call run of the month and two reads of what it left. Employees
// 33 and 34 are client 12's, and the tests count on that.
class DownloadTest : public PayrollTest {
protected:
    // Runs the download of March 2024 and turns a thrown Exception into false. True does not mean
    // that a request was sent: a run skipped by the twenty-minute rule returns true as well. Tests
    // that need the module's messages build it themselves.
    bool Run(bool forcar)
    {
        // A new module for each run, so that what one run passes to the next goes through the
        // database and not through the object.
        TdmSincronizarApontamento module(option_, Marco(), forcar);
        try {
            module.Sincronizar();
        } catch (const Exception &) {
            return false;
        }
        return true;
    }
    // Ordered by ID so that tests can compare by position: column 0 is ID, 3 is LOCAL and 4 is
    // VALOR.
    QList<QVariantList> Values()
    {
        return Rows("select ID, CLIENTEID, FUNCIONARIOID, LOCAL, VALOR from MOV_FOL order by ID");
    }
    // Gives the number of sync rows of the month, not the row itself, so 1 means that the month is
    // marked and not marked twice.
    QVariant SincRow() { return Scalar("select count(*) from SINC where TYPE_SINC = 3202403"); }
};

// Follows one unforced run from the fields of the request to the stored header, values and sync
// row.
TEST_F(DownloadTest, StoresTheMonthAndSendsTheRequestedClients)
{
    Exec("insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO) "
         "values (1, 13, '2024-03-01', 9, 'S')");
    // The reply mixes what must be kept with what must not disturb it: an element the reader does
    // not know (NOVO_CAMPO), an employee the office lacks (99) and a value with no text (9003).
    portal_.SetReply(200, gz("<r>" +
                             clienteMes(12, "<REABERTO>N</REABERTO><NOVO_CAMPO>ignorado</NOVO_CAMPO>",
                                        "<apontamentos>" + valor(9001, 33, "1:30") + valor(9002, 99, "5") +
                                            valor(9003, 34, "") + "</apontamentos>") +
                             "</r>"));
    ASSERT_TRUE(Run(false));

    // Client 13 closed its month by a portal user and was downloaded: it is not asked again.
    ASSERT_EQ(portal_.RequestCount(), 1);
    const QByteArray request = portal_.Requests().first();
    EXPECT_TRUE(request.startsWith("POST /tvx_export_apontamento.php"));
    // Finds a whole form part, from its name through the blank line to its value, and gives its
    // offset, or -1 when the name or the value differs.
    const auto field = [&](const QByteArray &name, const QByteArray &value) {
        return request.indexOf("name=\"" + name + "\"\r\n\r\n" + value + "\r\n");
    };
    const qsizetype id = field("cliente_id[]", "12"), count = field("clientes", "1"), mes = field("mes", "3"),
                    ano = field("ano", "2024");
    // The chain checks presence and order together: each offset must exceed the one before it, so
    // a missing part, at -1, fails its comparison. The order required is cliente_id[], clientes,
    // mes, ano.
    EXPECT_GT(id, 0);
    EXPECT_GT(count, id);
    EXPECT_GT(mes, count);
    EXPECT_GT(ano, mes);
    // The captured text begins at the request line, so this word may stand nowhere from there on.
    EXPECT_EQ(request.indexOf("segredo"), -1);

    const auto header = Rows("select ID, ENVIO_POR_ID, ENVIO_DATA, ENVIO_IP, DOWN_CONFIRMADO, OBSERVACAO "
                             "from MOV_FOL_CLIENTE where CLIENTEID = 12");
    ASSERT_EQ(header.size(), 1);
    // 512 is the ID the reply carried: "5" followed by client 12.
    EXPECT_EQ(header[0][0].toInt(), 512);
    EXPECT_EQ(header[0][1].toInt(), 7);
    EXPECT_EQ(header[0][2].toDate(), QDate(2024, 4, 5));
    EXPECT_EQ(header[0][3].toString(), "1.2.3.4");
    EXPECT_EQ(header[0][4].toString(), "S");
    EXPECT_EQ(header[0][5].toString(), "x");
    // The unknown employee's value is dropped; LOCAL is trimmed; an empty VALOR stays empty.
    const auto values = Values();
    // Three values were sent and 9002 is dropped for its employee, which leaves 9001 and 9003.
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0][0].toInt(), 9001);
    EXPECT_EQ(values[0][3].toString(), "0");
    EXPECT_EQ(values[0][4].toString(), "1:30");
    EXPECT_EQ(values[1][0].toInt(), 9003);
    EXPECT_EQ(values[1][4].toString(), "");
    EXPECT_EQ(SincRow().toInt(), 1);
}

// Counts the requests the portal received, because a skipped run and a completed one both return
// true.
TEST_F(DownloadTest, TwentyMinuteRuleSkipsARecentSyncUnlessForced)
{
    // Both clients are closed by a portal user and already downloaded, so neither is asked for and
    // the request carries a count of zero.
    Exec(QStringList{"insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO) "
                     "values (1, 12, '2024-03-01', 9, 'S')",
                     "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO) "
                     "values (2, 13, '2024-03-01', 9, 'S')"});
    portal_.SetReply(200, gz("<r></r>"));
    // The month has no sync time yet, so this unforced run is due. It also writes the time that
    // the next run is measured against.
    ASSERT_TRUE(Run(false));
    EXPECT_EQ(portal_.RequestCount(), 1);
    // No client qualified: the request still went, with clientes = 0.
    EXPECT_GE(portal_.Requests().first().indexOf("name=\"clientes\"\r\n\r\n0\r\n"), 0);

    ASSERT_TRUE(Run(false));
    EXPECT_EQ(portal_.RequestCount(), 1) << "a sync moments ago is not due";
    ASSERT_TRUE(Run(true));
    EXPECT_EQ(portal_.RequestCount(), 2) << "forced";

    // Only the date moves back. The time of day stays, so about 1440 minutes have passed, far
    // beyond twenty.
    Exec("update SINC set LAST_SINC_DATE = current_date - 1 where TYPE_SINC = 3202403");
    ASSERT_TRUE(Run(false));
    EXPECT_EQ(portal_.RequestCount(), 3) << "a day old";
}

// Checks the rule on fixed dates and times, with no database or portal, so the result does not
// depend on when the test runs.
TEST(TwentyMinuteRule, ElapsedTimeAcrossMidnightAndClockChanges)
{
    // Exactly twenty minutes is not yet due, twenty-one is. Across midnight, 23:55 to 0:10 is 15
    // minutes and not due, while 23:55 to 0:16 is 21 and due. In the last case the clock stands a
    // day before the last sync; that counts as due, otherwise a clock set back would block the
    // download until it caught up.
    struct Case {
        QDate lastDate; QTime lastTime; QDate nowDate; QTime nowTime; bool due;
    } cases[] = {
        {{2024, 3, 1}, {10, 0}, {2024, 3, 1}, {10, 5}, false},
        {{2024, 3, 1}, {10, 0}, {2024, 3, 1}, {10, 21}, true},
        {{2024, 3, 1}, {10, 0}, {2024, 3, 1}, {10, 20}, false},
        {{2024, 3, 1}, {23, 55}, {2024, 3, 2}, {0, 10}, false},
        {{2024, 3, 1}, {23, 55}, {2024, 3, 2}, {0, 16}, true},
        {{2024, 3, 1}, {10, 0, 0}, {2024, 3, 1}, {10, 0, 2}, false},
        {{2024, 3, 2}, {10, 0}, {2024, 3, 1}, {10, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastTime.toString().toStdString() + " -> " + c.nowTime.toString().toStdString());
        EXPECT_EQ(SincronizacaoDevida(MinutosDesdeSincronizacao(c.lastDate, c.lastTime, c.nowDate, c.nowTime)), c.due);
    }
    // With no elapsed time to judge, the sync is due.
    EXPECT_TRUE(SincronizacaoDevida(std::nullopt));
}

// Each failing reply is run against the same stored month, which is compared with its state before
// the first one.
TEST_F(DownloadTest, AFailedRunLeavesTheMonthAndItsSyncRowAsTheyWere)
{
    // ENVIO_POR_ID 0 keeps client 12 among those asked for although its month was downloaded. The
    // sync row has a fixed old time, so any rewrite of it would show.
    Exec(QStringList{"insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO) "
                     "values (1, 12, '2024-03-01', 0, 'S')",
                     "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, COMPETENCIA, LOCAL, VALOR) "
                     "values (1, 12, 33, '2024-03-01', '0', '8:00')",
                     "insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values (3202403, '2024-03-01', '08:00:00')"});
    const auto before = Values();
    // The second body is well-formed XML under status 200, so the missing compression is the one
    // thing that can fail it.
    struct Case { const char *name; int status; QByteArray body; } cases[] = {
        {"HTTP 500", 500, "erro"},
        {"not gzip", 200, "<r></r>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal_.SetReply(c.status, c.body);
        EXPECT_FALSE(Run(true));
        EXPECT_EQ(Values(), before);
        // A failed run must not move the sync time, or the twenty-minute rule would hold back the
        // next unforced attempt.
        EXPECT_EQ(Rows("select LAST_SINC_DATE, LAST_SINC_TIME from SINC where TYPE_SINC = 3202403"),
                  (QList<QVariantList>{{QDate(2024, 3, 1), QTime(8, 0)}}));
    }
}

// A reply that expands past the bound (1 GB of zero bytes in about 1 MB of gzip) and a reply
// body past it (300 MB, its length not declared) both stop while they are read: the run fails
// with the reason in the log, the month and its sync row stay as they were, no file is left,
// and the process holds no more than the bound.
TEST_F(DownloadTest, RepliesPastTheirBoundFailTheRunWhileRead)
{
    Exec(QStringList{"insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, COMPETENCIA, LOCAL, VALOR) "
                     "values (1, 12, 33, '2024-03-01', '0', '8:00')",
                     "insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values (3202403, '2024-03-01', '08:00:00')"});
    const auto before = Values();
    // Taken before the runs, so that a temporary file left by either reply shows up as a
    // difference at the end.
    const QStringList files = QDir(GetTempFolder()).entryList(QDir::Files);
    HttpReply bomb;
    // Small on the wire and 1024 MB once expanded, so a bound on the received bytes alone would
    // not stop it.
    bomb.Body = GzipOfZeros(1024LL * 1024 * 1024);
    HttpReply endless;
    // A valid gzip start followed by 300 MB of padding. With no declared length the size cannot be
    // refused from the headers, only by counting while reading.
    endless.Body = gz("<r>");
    endless.Padding = 300LL * 1024 * 1024;
    endless.NoLength = true;
    const struct {
        const char *name;
        HttpReply reply;
        const char *reason;
    } cases[] = {{"gzip bomb", bomb, "O conteúdo descompactado excede o limite de 64 MB"},
                 {"endless body", endless, "A resposta do servidor excede o limite de 64 MB"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        portal_.SetHandler([&c](const HttpRequest &) { return c.reply; });
        QStringList logged;
        // The sink writes into a list local to this pass of the loop, so it is cleared after the
        // run, before that list goes away.
        TOrvLogSingleton::GetInstance()->SetEventSink(
            [&logged](const QString &, TOrvEventType, const QString &text) { logged << text; });
        TdmSincronizarApontamento module(option_, Marco(), true);
        QString failure;
        // The exception is caught inside the measured call, so the measurement finishes and the
        // text of the failure is kept for the check below.
        const qint64 growth = PeakMemoryGrowth([&] {
            try {
                module.Sincronizar();
            } catch (const Exception &error) {
                failure = error.Message() + QLatin1Char(' ') + error.Detail();
            }
        });
        TOrvLogSingleton::GetInstance()->SetEventSink({});
        // The reason may arrive in the exception's message, its detail or the log, so all three
        // are searched as one text.
        EXPECT_TRUE((failure + logged.join(QLatin1Char('\n'))).contains(QString::fromUtf8(c.reason)))
            << qPrintable(failure) << qPrintable(logged.join(QLatin1Char('\n')));
        // The bound, and the growth of the buffer that reaches it. Under AddressSanitizer every
        // buffer the growing reply left behind stays in its quarantine, so the halves add up to
        // about twice the bound more; an unbounded read of the 300 MB body still passes it.
#if defined(__SANITIZE_ADDRESS__)
        constexpr qint64 kSanitizerQuarantine = 2 * TdmSincronizarApontamento::kMaxXml;
#else
        constexpr qint64 kSanitizerQuarantine = 0;
#endif
        // With the 64 MB bound this allows 2 x 64 + 32 = 160 MB. Under AddressSanitizer it is 128
        // MB more, 288 MB, which is still less than the 300 MB body.
        EXPECT_LT(growth, 2 * TdmSincronizarApontamento::kMaxXml + kSanitizerQuarantine + 32 * 1024 * 1024);
        EXPECT_EQ(Values(), before);
        EXPECT_EQ(Rows("select LAST_SINC_DATE, LAST_SINC_TIME from SINC where TYPE_SINC = 3202403"),
                  (QList<QVariantList>{{QDate(2024, 3, 1), QTime(8, 0)}}));
        EXPECT_EQ(QDir(GetTempFolder()).entryList(QDir::Files), files);
    }
}

TEST_F(DownloadTest, AMalformedReplyKeepsTheClientMonthsCompletedBeforeTheError)
{
    // Client 13's month has a one-digit month: the reading ends there, client 12 is kept and
    // client 13's stored rows stay untouched.
    Exec("insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO, OBSERVACAO) "
         "values (1, 13, '2024-03-01', 0, 'S', 'anterior')");
    // The broken month goes after the good one on purpose: reading stops at the error, so in the
    // other order client 12 would not be reached.
    QByteArray bad = clienteMes(13, "", "");
    bad.replace("<ENVIO_DATA>2024-04-05</ENVIO_DATA>", "<ENVIO_DATA>2024-4-5</ENVIO_DATA>");
    portal_.SetReply(200, gz("<r>" + clienteMes(12, "<REABERTO/>", "<apontamentos>" + valor(9001, 33, "2:00") +
                                                                       "</apontamentos>") +
                             bad + "</r>"));
    // Built here and not through Run, because the reading error is asked of the module after the
    // run.
    TdmSincronizarApontamento module(option_, Marco(), true);
    // An error inside the document does not throw, unlike a bad status or a body that is not gzip.
    // It is reported through ErroLeitura and the completed months are stored.
    ASSERT_NO_THROW(module.Sincronizar());
    EXPECT_FALSE(module.ErroLeitura().isEmpty());
    EXPECT_EQ(Values().size(), 1);
    EXPECT_EQ(Scalar("select OBSERVACAO from MOV_FOL_CLIENTE where CLIENTEID = 13").toString(), "anterior");
    EXPECT_EQ(SincRow().toInt(), 1) << "a reply read in part still counts as a sync";

    // A document cut in the middle of a client-month never stores half of it.
    TXMLClientes doc;
    // CarregarXML returns false and still keeps the months completed before the cut. The open
    // month of client 13 is not counted, and asking for an item past the end gives a null pointer.
    EXPECT_FALSE(doc.CarregarXML("<r>" + clienteMes(12, "", "") + "<c><ID>1</ID><CLIENTEID>13"));
    EXPECT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.Item(0)->CLIENTEID, 12);
    EXPECT_EQ(doc.Item(1), nullptr);
}

// The reply's texts are taken as typing takes them: a character nobody can type (TAB, CR, LF, DEL,
// sent raw or as a reference) is left out of what is stored and the run's message names it by its
// code; one the document may not hold (BEL, NUL) ends the reading there, named by its code too.
TEST_F(DownloadTest, ControlCharactersOfTheReplyAreLeftOutAsTypingDoesAndNamed)
{
    // The first three cases store the month without the control characters, the last two store
    // nothing, but in all of them the run ends without an exception and its message gives the
    // character's code.
    struct Case {
        const char *name;
        QByteArray from, to;     // replaced in client 12's month
        QVariantList stored;     // ENVIO_IP, OBSERVACAO, LOCAL of value 9001; empty: the month not stored
        const char *told;        // in the message of the run
    } cases[] = {
        {"a TAB inside the sender's IP", "<ENVIO_IP>1.2.3.4<", "<ENVIO_IP>1.2.\t3.4<",
         {"1.2.3.4", "x", "0"}, "Download concluído. Gravados sem os caracteres da resposta que não se digitam: "
                                "Cliente 12, 03/2024, IP de envio: gravado sem o caractere de controle 9."},
        {"CR and LF by reference in the note", "<OBSERVACAO>x<", "<OBSERVACAO>linha 1&#13;&#10;linha 2<",
         {"1.2.3.4", "linha 1linha 2", "0"}, "observação: gravado sem os caracteres de controle 13 e 10"},
        {"DEL in a value's place", "<LOCAL> 0 <", "<LOCAL>0\x7f<", {"1.2.3.4", "x", "0"},
         "Cliente 12, 03/2024, valor 9001 do funcionário 33, local: gravado sem o caractere de controle 127."},
        {"BEL, which a document may not hold", "<OBSERVACAO>x<", "<OBSERVACAO>x\ax<", {},
         "caractere de controle 7"},
        {"NUL", "<OBSERVACAO>x<", QByteArray("<OBSERVACAO>x\0x<", 17), {}, "caractere de controle 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case stored. The header goes too, because a month already
        // downloaded and closed by a portal user would not be asked for again.
        Exec(QStringList{"delete from MOV_FOL where CLIENTEID = 12", "delete from MOV_FOL_CLIENTE where CLIENTEID = 12"});
        QByteArray month = clienteMes(12, "", "<apontamentos>" + valor(9001, 33, "1:30") + "</apontamentos>");
        // A replacement that finds nothing changes nothing and says nothing, so this makes sure
        // the case really alters the reply.
        ASSERT_TRUE(month.contains(c.from));
        month.replace(c.from, c.to);
        portal_.SetReply(200, gz("<r>" + month + "</r>"));
        TdmSincronizarApontamento module(option_, Marco(), true);
        ASSERT_NO_THROW(module.Sincronizar());
        // The join gives a row only when both the header and its value are stored, so an empty
        // result stands for a month not stored.
        const QList<QVariantList> stored =
            Rows("select C.ENVIO_IP, C.OBSERVACAO, V.LOCAL from MOV_FOL_CLIENTE C join MOV_FOL V on "
                 "V.CLIENTEID = C.CLIENTEID where C.CLIENTEID = 12");
        EXPECT_EQ(stored, c.stored.isEmpty() ? QList<QVariantList>() : QList<QVariantList>{c.stored});
        EXPECT_TRUE(module.Parcial().contains(QString::fromUtf8(c.told))) << qPrintable(module.Parcial());
        // The message gives codes in place of the characters, so no empty pair of quotes may
        // appear where a character was taken out.
        EXPECT_FALSE(module.Parcial().contains(QStringLiteral("''"))) << qPrintable(module.Parcial());
    }
}

TEST_F(DownloadTest, ReopenedMonthsWaitTwoDaysAndTheLastCopyOfAMonthWins)
{
    // The note "local" differs from the "x" of every built reply, so the note alone tells whether
    // the month was overwritten.
    Exec("insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO, OBSERVACAO) "
         "values (1, 12, '2024-03-01', 0, 'S', 'local')");
    // Today comes from the database and not from the test's own clock.
    const QDate today = Scalar("select current_date from RDB$DATABASE").toDate();
    // The stored case must come last: once the note is "x", a later case expecting "local" would
    // fail. Reopened today or yesterday the month is left alone, two days ago it is taken.
    struct Case { int daysAgo; bool stored; } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.daysAgo);
        const QByteArray reopened = "<REABERTO>S</REABERTO><REABERTO_EM>" +
                                    today.addDays(-c.daysAgo).toString(Qt::ISODate).toLatin1() + "</REABERTO_EM>";
        portal_.SetReply(200, gz("<r>" + clienteMes(12, reopened, "") + "</r>"));
        // The run succeeds even when the reopened month is left out, so only the stored note shows
        // the difference.
        ASSERT_TRUE(Run(true));
        EXPECT_EQ(Scalar("select OBSERVACAO from MOV_FOL_CLIENTE where CLIENTEID = 12").toString(),
                  c.stored ? "x" : "local");
    }

    // The month downloaded above was closed by a portal user and is asked no more; reopened by
    // the portal (ENVIO_POR_ID 0) it is asked again.
    Exec("update MOV_FOL_CLIENTE set ENVIO_POR_ID = 0 where CLIENTEID = 12");
    // Both copies have the same client, month and header ID and differ in their values, 1 and 2.
    // Only value 2 may remain: the later copy replaces the earlier one and is not merged with it.
    QByteArray first = clienteMes(12, "", "<apontamentos>" + valor(1, 33, "1:00") + "</apontamentos>");
    QByteArray second = clienteMes(12, "", "<apontamentos>" + valor(2, 34, "2:00") + "</apontamentos>");
    portal_.SetReply(200, gz("<r>" + first + second + "</r>"));
    ASSERT_TRUE(Run(true));
    const auto values = Values();
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][0].toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from MOV_FOL_CLIENTE where CLIENTEID = 12").toInt(), 1);
}

// Replies that bring more, or other, than the office asked for: only the asked clients' month is
// stored, each value of that client's own employee and of an event the office has, in the form
// of its event's kind; whatever else is refused by name in the log, the run says it was partial,
// and a month the office had confirmed (client 13's, not asked) keeps its value.
TEST_F(DownloadTest, RepliesStoreOnlyTheAskedClientMonthsAndValuesOfTheirForm)
{
    // Employee 35 belongs to client 13, which serves two purposes: a confirmed month that must
    // survive every case, and an employee who is wrong for client 12.
    Exec(QStringList{
        "insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME) values (35, 13, '17', 'CARLA')",
        "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO, OBSERVACAO) "
        "values (1, 13, '2024-03-01', 9, 'S', 'confirmado')",
        "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
        "values (1, 13, 35, 1, '2024-03-01', '0', '99,00')"});
    // Returns an event of the given TIPO_PARAMETRO, reusing the lowest ID the office has. The min
    // of no rows is a single null, and then an event is inserted with ID 900 plus the kind, 905
    // for kind 5.
    const auto eventOfKind = [this](int kind) {
        const QVariant id = Scalar(QStringLiteral("select min(ID) from EVENTO_FOLHA where TIPO_PARAMETRO = %1").arg(kind));
        if (!id.isNull())
            return id.toInt();
        Exec(QStringLiteral("insert into EVENTO_FOLHA (ID, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
                            "values (%1, 'FALTAS', 'D', %2)").arg(900 + kind).arg(kind));
        return 900 + kind;
    };
    // The helper's default event must be of the hours kind, or the "1:30" values below would be
    // refused for another reason than the one tested.
    ASSERT_EQ(Scalar("select TIPO_PARAMETRO from EVENTO_FOLHA where ID = 4").toInt(), 2);
    const int amount = eventOfKind(1), dates = eventOfKind(5);
    const QList<QVariantList> client13 =
        Rows("select C.OBSERVACAO, V.VALOR from MOV_FOL_CLIENTE C join MOV_FOL V on V.CLIENTEID = C.CLIENTEID "
             "where C.CLIENTEID = 13");
    ASSERT_EQ(client13, (QList<QVariantList>{{QStringLiteral("confirmado"), QStringLiteral("99,00")}}));

    // A correct value that goes with most cases, to show that refusing one value does not cost the
    // month its others.
    const QByteArray good = valor(500, 33, "5,00", amount);
    // In the amounts, "1.234,56" and "1234.56" are accepted, while "1,2,3", "1.23.456", "1e308"
    // and "99999999999" are refused. Of the dates, 20240230 is refused because February has no day
    // 30, and a list joined by a semicolon passes. A note that cannot be stored refuses the whole
    // month, a place that cannot be stored refuses only its value.
    struct Case {
        const char *name;
        QByteArray reply;          // inside the root
        QList<int> stored;         // value IDs of client 12 stored
        const char *refused;       // what the log names; null: nothing refused
    } cases[] = {
        {"a client-month not asked for",
         clienteMes(12, "", "<apontamentos>" + good + "</apontamentos>") +
             clienteMes(13, "", "<apontamentos>" + valor(501, 35, "1:00") + "</apontamentos>"),
         {500}, "Cliente 13, 03/2024: não gravado, o cliente não foi pedido."},
        {"a client unknown to the office", clienteMes(77, "", ""), {}, "Cliente 77, 03/2024: não gravado"},
        {"another month",
         QByteArray(clienteMes(12, "", "<apontamentos>" + good + "</apontamentos>"))
             .replace("<COMPETENCIA>2024-03-01", "<COMPETENCIA>2024-02-01"),
         {}, "Cliente 12, 02/2024: não gravado, a competência não é a pedida (03/2024)."},
        {"another client's employee",
         clienteMes(12, "", "<apontamentos>" + good + valor(502, 35, "1:00") + "</apontamentos>"), {500},
         "valor 502 do funcionário 35: não gravado, o funcionário 35 não é deste cliente."},
        {"an event the office lacks",
         clienteMes(12, "", "<apontamentos>" + good + valor(503, 33, "1:00", -5) + "</apontamentos>"), {500},
         "o evento -5 não existe."},
        {"amounts that are no numbers",
         clienteMes(12, "", "<apontamentos>" + good + valor(504, 33, "abc", amount) + valor(505, 33, "1e308", amount) +
                                valor(506, 33, "99999999999", amount) + valor(507, 34, "1.234,56", amount) +
                                "</apontamentos>"),
         {500, 507}, "o valor \"1e308\" não é um número."},
        {"amounts of more than one number",
         clienteMes(12, "", "<apontamentos>" + good + valor(516, 33, "1,2,3", amount) + valor(517, 33, "1.23.456", amount) +
                                valor(518, 34, "1234.56", amount) + "</apontamentos>"),
         {500, 518}, "valor 516 do funcionário 33: não gravado, o valor \"1,2,3\" não é um número."},
        {"a client-month sent twice: the later stands, the earlier is named",
         clienteMes(12, "", "<apontamentos>" + valor(519, 33, "1:00") + "</apontamentos>") +
             QByteArray(clienteMes(12, "", "<apontamentos>" + good + "</apontamentos>")).replace("<ID>512<", "<ID>612<"),
         {500},
         "Cliente 12, 03/2024: não gravado, a resposta traz este cliente e mês outra vez (ID 612 depois do ID 512); fica "
         "o que veio por último."},
        {"hours and dates out of form",
         clienteMes(12, "", "<apontamentos>" + valor(508, 33, "5") + valor(509, 33, "1:30") +
                                valor(510, 34, "20240230", dates) + valor(511, 34, "20240301;20240315", dates) +
                                "</apontamentos>"),
         {509, 511}, "o valor \"5\" não é uma quantidade de horas (h:mm)."},
        {"identifiers that are no integers",
         clienteMes(12, "", "<apontamentos>" + good + QByteArray(valor(512, 33, "1:00")).replace("<ID>512", "<ID>x") +
                                "</apontamentos>") +
             QByteArray(clienteMes(13, "", "")).replace("<CLIENTEID>13", "<CLIENTEID>13a"),
         {500}, "ID \"x\" não é um número inteiro."},
        {"over-long texts",
         clienteMes(12, "", "<apontamentos>" + good + QByteArray(valor(513, 33, "1:00")).replace(" 0 ", QByteArray(21, 'L')) +
                                valor(514, 33, QByteArray(513, '1'), amount) + "</apontamentos>"),
         {500}, "o valor tem 513 caracteres, o campo aceita 512."},
        {"an object for a text: read up to it",
         clienteMes(12, "", "<apontamentos>" + good + "</apontamentos>") +
             clienteMes(13, "", "<apontamentos>" + valor(515, 35, "<x>1</x>") + "</apontamentos>"),
         {500}, nullptr},
        {"a note the database cannot store",
         QByteArray(clienteMes(12, "", "<apontamentos>" + good + "</apontamentos>"))
             .replace("<OBSERVACAO>x</OBSERVACAO>", "<OBSERVACAO>obs com emoji \xF0\x9F\x98\x80 aqui</OBSERVACAO>"),
         {}, "Cliente 12, 03/2024: não gravado, a observação traz o caractere \"\xF0\x9F\x98\x80\", que não pode ser "
             "gravado no banco de dados."},
        {"a place the database cannot store",
         clienteMes(12, "", "<apontamentos>" + good +
                                QByteArray(valor(516, 33, "1:00")).replace(" 0 ", "\xE2\x9C\x93") + "</apontamentos>"),
         {500}, "valor 516 do funcionário 33: não gravado, o local traz o caractere \"\xE2\x9C\x93\""},
        {"all in order", clienteMes(12, "", "<apontamentos>" + good + "</apontamentos>"), {500}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only client 12 is cleared. Client 13's rows stay from case to case, so damage done by
        // any reply is still there to be seen.
        Exec(QStringList{"delete from MOV_FOL where CLIENTEID = 12", "delete from MOV_FOL_CLIENTE where CLIENTEID = 12"});
        portal_.SetReply(200, gz("<r>" + c.reply + "</r>"));
        QStringList logged;
        TOrvLogSingleton::GetInstance()->SetEventSink(
            [&logged](const QString &, TOrvEventType, const QString &text) { logged << text; });
        TdmSincronizarApontamento module(option_, Marco(), true);
        ASSERT_NO_THROW(module.Sincronizar());
        TOrvLogSingleton::GetInstance()->SetEventSink({});
        QList<int> stored;
        // Sorted by ID because the expected lists are written in ascending order.
        for (const QVariantList &row : Rows("select ID from MOV_FOL where CLIENTEID = 12 order by ID"))
            stored << row[0].toInt();
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(Rows("select C.OBSERVACAO, V.VALOR from MOV_FOL_CLIENTE C join MOV_FOL V on V.CLIENTEID = "
                       "C.CLIENTEID where C.CLIENTEID = 13"),
                  client13);
        // Catches values stored under a client that was not asked for and is neither of the two
        // known here.
        EXPECT_EQ(Scalar("select count(*) from MOV_FOL where CLIENTEID <> 12 and CLIENTEID <> 13").toInt(), 0);
        // A run is partial when something was refused or when reading stopped early. The object
        // sent for a text has no refusal listed but leaves a reading error, so it counts as
        // partial; the case with all in order has neither.
        const bool partial = c.refused || !module.ErroLeitura().isEmpty();
        EXPECT_EQ(module.Parcial().startsWith(QStringLiteral("Download parcial: ")), partial) << qPrintable(module.Parcial());
        if (c.refused) {
            EXPECT_TRUE(logged.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.refused)))
                << qPrintable(logged.join(QLatin1Char('\n')));
        }
    }
}

TEST_F(DownloadTest, OneWorkerPerMonthAndTheRunIsReportedThroughSignals)
{
    // The run is made to fail so that one start shows all three signals: begun, failed and ended.
    portal_.SetReply(500, "fora do ar");
    TAvisosApontamento &avisos = TAvisosApontamento::Instance();
    // The spies are attached before anything starts, so that no early signal is missed and a
    // refused start would be counted too.
    QSignalSpy started(&avisos, &TAvisosApontamento::Iniciada);
    QSignalSpy ended(&avisos, &TAvisosApontamento::Concluida);
    QSignalSpy failed(&avisos, &TAvisosApontamento::Falhou);

    const QDate month(2031, 7, 1);
    // Reserving the month by hand takes the place of a running worker. Finalizar must release it
    // afterwards, or the real start below would be refused as well.
    ASSERT_TRUE(Progressos().Reservar(2031, 7));
    EXPECT_FALSE(TThreadBuscarApontamento::Iniciar(option_, true, month)) << "the month already runs";
    Progressos().Finalizar(2031, 7);

    ASSERT_TRUE(TThreadBuscarApontamento::Iniciar(option_, true, month));
    // Waits up to 20 seconds while running the event loop, which signals sent from the worker's
    // thread need in order to arrive here.
    ASSERT_TRUE(ended.wait(20000));
    // One start signal for two calls: the refused one announced nothing.
    EXPECT_EQ(started.size(), 1);
    // A failed run sends Falhou in addition to Concluida, with the month as its first argument and
    // the reason as its second.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toDate(), month);
    // The reason the window shows is the Portuguese one, not the transfer library's text.
    const QString reason = failed.first().at(1).toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(QStringLiteral("requested URL")) || reason.contains(QStringLiteral("transfer closed")))
        << qPrintable(reason);
    // The month's entry can still be found after the run, but no longer marked as running, so the
    // month can be started again.
    EXPECT_FALSE(Progressos().Localizar(2031, 7)->Executando);
}

} // namespace
} // namespace tarvix::test
