// The event-file writer base over a real office database: the value readings, the event code,
// the location rule, the clients of a run, the never-overwrite naming and the empty month.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "payroll/writers/exportacao_apontamento.h"
#include "payroll/writers/leituras_valor.h"
#include "payroll_fixture.h"

namespace tarvix::test {
namespace {

// Checks the value parsing and field padding helpers against fixed readings, then drives a small
// concrete writer over a seeded office database. Run builds that writer for one client or for
// every client, points it at the test's own directory and returns the paths it recorded, so the
// tests can judge file names as well as bytes. The rows inserted in SetUp are the common base,
// which a test may alter before it calls Run. Files of successive runs in one test stay in the
// same directory, and the naming check depends on that.
TEST(ValueReadings, Table)
{
    // "1:30" reads as digits 130, as 1.5 hours (30/60), as 1.3 with the minutes put after the
    // point, and as 90 minutes. Without a colon the three hour readings are zero. ValorD drops
    // separators without scaling, so "1234,5" gives 12345, and a number too large for an int gives
    // 0.
    struct Case { const char *valor; int d; double hc, hs; int min; } cases[] = {
        {"1:30", 130, 1.5, 1.3, 90},
        {"1.234,56", 123456, 0, 0, 0},
        {"1234,5", 12345, 0, 0, 0},
        {"8", 8, 0, 0, 0},
        {"0:20", 20, 0.33, 0.2, 20},
        {"99999999999", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.valor);
        const QString v = QString::fromLatin1(c.valor);
        EXPECT_EQ(ValorD(v), c.d);
        EXPECT_DOUBLE_EQ(HorasCentesimais(v).ToDouble(), c.hc);
        EXPECT_DOUBLE_EQ(HorasSexagesimais(v).ToDouble(), c.hs);
        EXPECT_EQ(MinutosTotais(v), c.min);
    }
    EXPECT_DOUBLE_EQ(ValorMonetario("1.234,56").ToDouble(), 1234.56);
    EXPECT_EQ(FormataMascara("#,##0.00", Currency::FromDouble(1234.5)), "1.234,50");
    // Eleven zeros before the mask's point pad 1234 to eleven digits; the point in the mask comes
    // out as a comma.
    EXPECT_EQ(FormataMascara("00000000000.00", Currency::FromDouble(1234.5)), "00000001234,50");
    // The same kind of mask with the separator dropped: 1,50 becomes 150.
    EXPECT_EQ(DigitosMascara("##0.00", Currency::FromDouble(1.5)), "150");

    // "S", "N" or blanks as the second argument keep the event's own code, trimmed; another value,
    // such as " 7 ", replaces it and is trimmed too.
    EXPECT_EQ(CodigoEventoDe(" 101 ", "S"), "101");
    EXPECT_EQ(CodigoEventoDe("101", "N"), "101");
    EXPECT_EQ(CodigoEventoDe("101", "  "), "101");
    EXPECT_EQ(CodigoEventoDe("101", " 7 "), "7");
    EXPECT_EQ(CampoNumero("15", 5), "00015");
    EXPECT_EQ(CampoDigitos("1.234-5", 6), "012345");
    // CampoZeroEsquerda only pads, so a text wider than the field stays whole, while
    // CampoZeroAjuste cuts it to its first characters.
    EXPECT_EQ(CampoZeroEsquerda("1234", 3), "1234");
    EXPECT_EQ(CampoZeroAjuste("1234", 3), "123");
    EXPECT_EQ(CampoEspacoEsquerda("ab", 4), "  ab");
    EXPECT_EQ(CampoEspacoDireita("ab", 4), "ab  ");
}

// A writer whose record is the event code, the place, whether the place is valid and the
// centesimal hours.
class TestWriter : public TExportacaoApontamento {
public:
    using TExportacaoApontamento::TExportacaoApontamento;
    // The paths GravarArquivo gave back, in the order written.
    QStringList Written;

protected:
    void ExportarCliente() override
    {
        QStringList lines;
        for (const TLinhaApontamento &l : Apontamentos())
            lines << l.CodigoEvento() + ";" + l.LOCAL + ";" + (LocalValido(l.LOCAL) ? "1" : "0") + ";" +
                         FormataMascara("0.00", HorasCentesimais(l.VALOR)) + ";ç";
        // The default name is used only when no name was set beforehand.
        if (NomeArquivo.isEmpty())
            NomeArquivo = NomePadrao();
        Written << GravarArquivo(PastaPadrao("Teste"), NomeArquivo, lines);
    }
};

class WriterBaseTest : public PayrollTest {
protected:
    // Event 901 exports under its own code and 903 under H7. Event 902 has another TIPO_PARAMETRO,
    // and its movement must stay out of the files.
    void SetUp() override
    {
        // The inserts refer to client 12 and employees 33 and 34, which are not created here, so
        // the base fixture goes first.
        PayrollTest::SetUp();
        Exec(QStringList{
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (901, '101', 'N', 'HORAS', 'P', 2)",
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (902, '102', 'S', 'FORA', 'P', 1)",
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (903, '103', 'H7', 'OUTRO', 'P', 2)",
            "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO) "
            "values (1, 12, '2024-03-01', 0, 'S')",
            "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
            "values (1, 12, 33, 901, '2024-03-01', '0', '1:30')",
            "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
            "values (2, 12, 33, 902, '2024-03-01', '0', '100')",
            "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
            "values (3, 12, 34, 903, '2024-03-01', '0', '0:20')",
        });
    }
    // A clienteId of 0 runs every client. The date is the 20th while the rows hold the 1st: only
    // the month counts.
    QStringList Run(int clienteId)
    {
        TestWriter writer(clienteId, QDate(2024, 3, 20));
        writer.PastaRaiz = dir_.Path();
        writer.Executar();
        return writer.Written;
    }
    // A file that cannot be opened reads as empty, so the comparison fails on its contents.
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(WriterBaseTest, CommonRulesAndNeverOverwriting)
{
    const QStringList first = Run(12);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].endsWith("/ApontamentoFolha/Teste/00000012/2024/ApontamentosFolha_032024.txt"));
    // The closing ç must be the single byte E7, which shows that the file is not written as UTF-8;
    // lines end in CR LF. "0:20" becomes 0,33.
    EXPECT_EQ(Read(first[0]), "101;0;1;1,50;\xE7\r\nH7;0;1;0,33;\xE7\r\n");
    EXPECT_TRUE(Run(12)[0].endsWith("ApontamentosFolha_032024_v002.txt"));
    EXPECT_TRUE(Run(12)[0].endsWith("ApontamentosFolha_032024_v003.txt"));
    // A name not yet taken comes back unchanged, even with a dot inside it and a folder that does
    // not exist.
    EXPECT_EQ(TExportacaoApontamento::NomeArquivoLivre(dir_.Path() + "/nao/existe.1.txt"),
              dir_.Path() + "/nao/existe.1.txt");
}

TEST_F(WriterBaseTest, AClientWithPlacesExportsItsNumberedPlacesOnly)
{
    // Once the client has places registered, a movement at place "0" is left out: row 4 with
    // "2:00" must not appear. A place coded with a letter is exported like one coded with a
    // number.
    Exec(QStringList{
        "insert into LOCAL (CLIENTEID, CODIGO, LOCAL) values (12, '2', 'FILIAL')",
        "insert into LOCAL (CLIENTEID, CODIGO, LOCAL) values (12, 'A', 'DEPOSITO')",
        "update MOV_FOL set LOCAL = '2' where ID = 1",
        "update MOV_FOL set LOCAL = 'A' where ID = 3",
        "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
        "values (4, 12, 34, 901, '2024-03-01', '0', '2:00')",
    });
    const QStringList written = Run(12);
    EXPECT_EQ(Read(written[0]), "101;2;1;1,50;\xE7\r\nH7;A;1;0,33;\xE7\r\n");
}

TEST_F(WriterBaseTest, AnEmptyMonthRaisesAndWritesNothing)
{
    // Row 2 remains, but its event is not exported, so the month still counts as empty.
    Exec("delete from MOV_FOL where ID <> 2");
    try {
        Run(12);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Não há movimento a ser exportado."));
    }
    // A folder that was never created also lists as empty, so this holds either way.
    EXPECT_TRUE(QDir(dir_.Path() + "/ApontamentoFolha/Teste/00000012/2024").entryList(QDir::Files).isEmpty());
}

TEST_F(WriterBaseTest, EveryClientRunTakesOnlyDownloadedMonthsWithValues)
{
    // Client 13 gets a confirmed month but no movement. In a run of every client it is passed over
    // instead of raising the empty month error.
    Exec(QStringList{
        "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO) "
        "values (2, 13, '2024-03-01', 0, 'S')",
    });
    const QStringList written = Run(0);
    ASSERT_EQ(written.size(), 1) << "client 13 has no values";
    EXPECT_TRUE(written[0].contains("/00000012/"));
}

} // namespace
} // namespace tarvix::test
