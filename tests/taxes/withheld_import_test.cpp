// The withheld-tax import: reading a city's service-invoice file (skipped and refused lines,
// amounts), the sums per CNPJ root, kind and period, their due dates, the tick guard, and the
// writing of the ticked sums with every invoice recorded against a second import.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "framework/data/cm_sql_globals.h"
#include "support/office_fixture.h"
#include "taxes/calendar/due_dates.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "taxes/withheld/dm_contrato106.h"
#include "taxes/withheld/frm_contrato106.h"
#include <QLabel>
#include "taxes/withheld/nfse_file.h"

namespace tarvix {
namespace {

// One invoice line in the terms of the tests, filled by position. campo23 and fields come last so
// that most cases can leave them out, which gives an empty field 23 and a full line of 80 fields.
// The amounts are text because the tests also pass unreadable ones.
struct Invoice {
    QString numero, cnpj, emissao, venc, irrf, pis, cofins, csll;
    QString campo23;
    int fields = 80;
};

// Builds the semicolon-separated line from an Invoice. The indexes count from zero while the
// reader's messages count from one, so pis at index 55 is the "campo 56" of an expected message.
// The due date has no field of its own: it sits inside the free text of index 72, after the word
// VENC.
QString line(const Invoice &n)
{
    QStringList f(n.fields);
    // Leaves out values beyond the line's end, so a small fields value gives a truly short line.
    // With 34 fields the last index is 33 and the CNPJ at 34 is lost; with 60 the amounts are
    // there but the text with the due date is not.
    auto set = [&f](int i, const QString &v) { if (i < f.size()) f[i] = v; };
    set(1, n.numero);
    set(7, n.emissao);
    set(23, n.campo23);
    set(34, n.cnpj);
    set(37, QStringLiteral("Tomador ") + n.cnpj.left(10));
    set(55, n.pis);
    set(56, n.cofins);
    set(58, n.irrf);
    set(59, n.csll);
    set(72, n.venc.isEmpty() ? QString() : QStringLiteral("Retenções VENC ") + n.venc + QStringLiteral(" conforme"));
    return f.join(QLatin1Char(';'));
}

QStringList file(const QList<Invoice> &invoices)
{
    QStringList lines{QStringLiteral("CABECALHO;Prefeitura")};
    for (const Invoice &n : invoices)
        lines << line(n);
    lines << QStringLiteral("RODAPE;%1").arg(invoices.size());
    return lines;
}

// Two establishments of one company: they share the eight-digit root 12345678 by which sums are
// grouped, and 0001 against 0002 after the slash tells the head office from the branch.
const QString kHead = QStringLiteral("12.345.678/0001-90");
const QString kBranch = QStringLiteral("12.345.678/0002-71");

TEST(NFSeFile, AmountsAsTheCityWritesThem)
{
    struct Case { const char *text; qint64 cents; bool ok; };
    // The dot groups thousands and the comma starts the decimals, so "1.234,5" is 1234.50, or
    // 123450 cents. Blank text counts as zero and "12," as 12.00, but a comma alone, a third
    // decimal, a second comma or a minus sign is refused.
    const Case cases[] = {{"1.234,5", 123450, true}, {"80", 8000, true}, {"", 0, true}, {" 0,01 ", 1, true},
                          {"1.000.000,00", 100000000, true}, {"12,", 1200, true}, {"abc", 0, false},
                          {"12,345", 0, false}, {"-5,00", 0, false}, {"1,2,3", 0, false}, {",", 0, false}};
    for (const Case &c : cases) {
        bool ok = false;
        const Currency v = LeValorNFSe(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The value is compared only for texts that should be accepted; for a refused text the
        // flag alone is checked.
        if (c.ok) {
            EXPECT_EQ(v, Currency::FromScaled(c.cents, 2)) << c.text;
        }
    }
}

TEST(NFSeFile, CountedAndSkippedLines)
{
    QStringList lines = file({
        {"101", kHead, "05/04/2024", "20/05/2024", "15,00", "6,50", "30,00", "10,00"},
        {"102", QStringLiteral("123.456.789-09"), "05/04/2024", "", "", "", "", ""},   // a CPF: skipped
        {"103", kBranch, "06/04/2024", "", "", "", "", "", QStringLiteral("X")},          // field 23 set: skipped
    });
    // Only invoice 101 remains of the three. Linha keeps the position in the file, header
    // included, hence 2, and Documento holds the CNPJ with its punctuation removed.
    const QList<TNFSeData> notes = LeNotasNFSe(lines);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].Linha, 2);
    EXPECT_EQ(notes[0].NumeroNFSe, QStringLiteral("101"));
    EXPECT_EQ(notes[0].Documento, QStringLiteral("12345678000190"));
    EXPECT_TRUE(notes[0].Matriz());
    EXPECT_EQ(notes[0].Emissao, QDate(2024, 4, 5));
    EXPECT_EQ(notes[0].Vencimento, QDate(2024, 5, 20));
    EXPECT_EQ(notes[0].ValorIRRF, Currency::FromScaled(1500, 2));
    // PCC is the sum of PIS, COFINS and CSLL: 6.50 + 30.00 + 10.00 = 46.50. IRRF stays an amount
    // of its own.
    EXPECT_EQ(notes[0].ValorPCC, Currency::FromScaled(4650, 2));
    // A trailing line break adds no line; header and trailer alone hold no invoice line.
    EXPECT_EQ(LinhasArquivoNFSe("a\r\nb\r\nc\r\n").size(), 3);
    EXPECT_THROW(LeNotasNFSe({QStringLiteral("a"), QStringLiteral("b")}), ENFSeFileError);
}

// Each case spoils one thing in an otherwise good invoice: too few fields for the CNPJ, too few
// for the due date, an issue date that is not in the calendar, no due date, and an amount that is
// no number.
TEST(NFSeFile, UnreadableLinesNameTheirLine)
{
    struct Case { Invoice invoice; const char *message; };
    const Case cases[] = {
        {{"1", kHead, "05/04/2024", "20/05/2024", "1,00", "", "", "", {}, 34}, "Linha 3 do arquivo: a linha tem 34 campos"},
        {{"1", kHead, "05/04/2024", "20/05/2024", "1,00", "", "", "", {}, 60}, "Linha 3 do arquivo: a linha tem 60 campos"},
        {{"1", kHead, "31/02/2024", "20/05/2024", "1,00", "", "", ""}, "Linha 3 do arquivo: data de emissão inválida"},
        {{"1", kHead, "05/04/2024", "", "1,00", "", "", ""}, "Linha 3 do arquivo: data de vencimento"},
        {{"1", kHead, "05/04/2024", "20/05/2024", "1,00", "x", "", ""}, "Linha 3 do arquivo: valor inválido \"x\" no campo 56"},
    };
    for (const Case &c : cases) {
        const Invoice good{"9", kHead, "05/04/2024", "20/05/2024", "1,00", "", "", ""};
        try {
            LeNotasNFSe(file({good, c.invoice}));
            ADD_FAILURE() << c.message;
        } catch (const ENFSeFileError &e) {
            EXPECT_EQ(e.Line, 3);
            // Only the start of the message is compared, so the text after it may change without
            // breaking the test.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
    }
}

// Gives the import tests a client that may be imported, ACME, whose CNPJ is that of kHead, and one
// that may not, BLOQ, with IMPORTAR_DADOS '0'. The two holidays, one of the state and one of the
// city, bear on the due dates.
class WithheldImport : public test::OfficeFormTest {
protected:
    void SetUp() override
    {
        test::OfficeFormTest::SetUp();
        // Runs before the FERIADO rows go in, and again in TearDown before the base fixture is
        // taken down. Keep both calls on their side of the base class's own.
        LiberaFeriados();
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values "
                             "(501, 'ACME', 'Acme Ltda', '12345678000190', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values "
                             "(502, 'BLOQ', 'Bloqueada', '99888777000166', '0')"),
              QStringLiteral("insert into FERIADO (DATA, DESCRICAO, TIPO, UF, CIDADE) values "
                             "('2024-07-09', 'Revolução', 1, 'SP', '')"),
              QStringLiteral("insert into FERIADO (DATA, DESCRICAO, TIPO, UF, CIDADE) values "
                             "('2024-06-20', 'Feriado municipal', 2, 'SP', 'São Paulo')")});
    }
    void TearDown() override
    {
        LiberaFeriados();
        test::OfficeFormTest::TearDown();
    }
    // Writes the lines as UTF-8 with the given end after each, the last one included. The name is
    // the same at each call, so a second write in a test replaces the first file. The QFile closes
    // as the function returns, so the content is on disk before the caller loads the path.
    QString write(const QStringList &lines, const QString &end = QStringLiteral("\r\n"))
    {
        const QString path = dir_.File(QStringLiteral("nfse.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write((lines.join(end) + end).toUtf8());
        return path;
    }
    // Looks a sum up by kind and period, the period being the last day of its month. The client is
    // not compared: where two clients have the same kind and period, the first in DATA is
    // returned. The pointer leads into DATA, so don't use it after the next CarregaArquivo.
    static const TRetencaoSoma *find(const TdmContrato106 &dm, const char *tipo, const QDate &periodo)
    {
        for (const TRetencaoSoma &r : dm.DATA)
            if (r.TIPO_DARF == QLatin1String(tipo) && r.PERIODO_APURACAO == periodo)
                return &r;
        return nullptr;
    }
    // Gives the IDs of all the sums, those that cannot be ticked included, so a test that passes
    // them to Importa also checks that Importa itself leaves those out.
    QList<int> ids(const TdmContrato106 &dm)
    {
        QList<int> all;
        for (const TRetencaoSoma &r : dm.DATA)
            all << r.ID;
        return all;
    }
};

TEST_F(WithheldImport, HeadOfficeFirstSumsByRootKindAndPeriodThenImportsOnce)
{
    const QString path = write(file({
        {"2002", kBranch, "20/05/2024", "10/06/2024", "5,00", "1,00", "2,00", "3,00"},
        {"2001", kHead, "10/05/2024", "05/06/2024", "10,00", "3,00", "4,00", "5,00"},
        {"2003", QStringLiteral("99.888.777/0001-66"), "10/05/2024", "05/06/2024", "50,00", "", "", ""},
    }));
    TdmContrato106 dm(module_->dbMain());
    dm.CarregaArquivo(path);
    // Both invoices were issued in May and fall due in June. IRRF is summed under the month of
    // issue, 31 May, and PCC under the month of the due date, 30 June, so the same invoices land
    // in two periods.
    const TRetencaoSoma *irrf = find(dm, "IRRF", QDate(2024, 5, 31));
    const TRetencaoSoma *pcc = find(dm, "PCC", QDate(2024, 6, 30));
    ASSERT_TRUE(irrf && pcc);
    // The invoice numbers come out in ascending order, although 2002 stands before 2001 in the
    // file.
    EXPECT_EQ(irrf->REFERENCIA_NFSE(), QStringLiteral("2001/2002"));
    EXPECT_EQ(irrf->DOCUMENTO, QStringLiteral("12345678000190"));   // the head office's, though second in the file
    EXPECT_EQ(irrf->CLIENTEID, 501);
    // Head office and branch are added together: 10.00 + 5.00 of IRRF here, and for PCC below (3 +
    // 4 + 5) + (1 + 2 + 3) = 18.00.
    EXPECT_EQ(irrf->VALOR, Currency::FromScaled(1500, 2));
    EXPECT_EQ(irrf->FATO_GERADOR, QDate(2024, 5, 31));
    EXPECT_EQ(irrf->VENCIMENTO, QDate(2024, 6, 19));                 // 20 June: a holiday of the city of São Paulo
    EXPECT_EQ(pcc->VALOR, Currency::FromScaled(1800, 2));
    // The 20th of July 2024 is a Saturday, so the due date moves back to Friday the 19th. As with
    // the holiday in June, it goes to an earlier day and not a later one.
    EXPECT_EQ(pcc->VENCIMENTO, QDate(2024, 7, 19));
    EXPECT_TRUE(irrf->PodeMarcar());
    EXPECT_TRUE(pcc->Observacao().isEmpty());
    // Searched by CNPJ root because find would stop at ACME's IRRF sum, which has the same kind
    // and period.
    const auto blocked = std::find_if(dm.DATA.begin(), dm.DATA.end(), [](const TRetencaoSoma &r) {
        return r.DOC == QLatin1String("99888777") && r.TIPO_DARF == QLatin1String("IRRF");
    });
    ASSERT_NE(blocked, dm.DATA.end());
    EXPECT_EQ(blocked->Observacao(), QStringLiteral("Cliente não existe ou não autorizado."));
    EXPECT_FALSE(blocked->PodeMarcar());

    // All the IDs are passed, yet only ACME's IRRF and PCC sums are written; those of the
    // unauthorised client are passed over without an error.
    EXPECT_EQ(dm.Importa(ids(dm), module_->CmSQLGlobals()->UsuarioID()), 2);
    const auto rows = Rows(QStringLiteral(
        "select I.CODIGO_RECEITA, D.CLIENTEID, D.MESREFERENCIA, D.ANOREFERENCIA, D.VALOR, D.VENCIMENTO, "
        "D.AUTORIZADO, D.ORIGEM, D.OBS from IMPOSTO_DISPONIVEL D join IMPOSTO I on I.ID = D.IMPOSTOID order by D.ID"));
    // Ordered by ID, the IRRF row (code 1708, reference month 5) comes first and the PCC row (code
    // 5952, month 6) second. The size must be asserted before the rows are indexed.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("1708"));
    EXPECT_EQ(rows[0][2].toInt(), 5);
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), 15.0);
    EXPECT_EQ(rows[0][6].toString(), QStringLiteral("1"));
    EXPECT_EQ(rows[0][7].toString(), QStringLiteral("I"));
    EXPECT_TRUE(rows[0][8].toString().startsWith(QStringLiteral("NFSe(s): 2001/2002 ")));
    EXPECT_TRUE(rows[0][8].toString().endsWith(QStringLiteral(" 05/2024")));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("5952"));
    EXPECT_EQ(rows[1][2].toInt(), 6);
    // One record per invoice and kind: 2001 and 2002, each for IRRF and for PCC, make 4. The
    // invoice of the unauthorised client leaves none.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CUSTOM_RETENCAO")).toInt(), 4);

    // The same file again: every sum is already imported and none can be ticked.
    dm.CarregaArquivo(path);
    for (const TRetencaoSoma &r : dm.DATA)
        if (r.CLIENTEID == 501) {
            EXPECT_GT(r.IMPOSTO_DISPONIVELID, 0);
            EXPECT_EQ(r.Observacao(), QStringLiteral("Já foi importado, não irá importar novamente."));
        }
    // Importa refuses the sums by itself, even when their IDs are handed to it directly, so a
    // second import does not depend on the window's ticks. The count below confirms that no row
    // was added.
    EXPECT_EQ(dm.Importa(ids(dm), 1), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 2);

    // A later file with a new invoice before an imported one: only the new one is importable.
    dm.CarregaArquivo(write(file({
        {"2000", kHead, "02/05/2024", "05/06/2024", "11,00", "", "", ""},
        {"2001", kHead, "10/05/2024", "05/06/2024", "10,00", "3,00", "4,00", "5,00"},
    })));
    // A sum with IMPOSTO_DISPONIVELID 0 is not yet imported. Invoices 2000 and 2001 share root,
    // kind and period, but the imported one is kept apart, so the new sum is 11.00 and not 21.00.
    const auto fresh = std::find_if(dm.DATA.begin(), dm.DATA.end(), [](const TRetencaoSoma &r) {
        return r.TIPO_DARF == QLatin1String("IRRF") && r.IMPOSTO_DISPONIVELID == 0;
    });
    ASSERT_NE(fresh, dm.DATA.end());
    EXPECT_EQ(fresh->REFERENCIA_NFSE(), QStringLiteral("2000"));
    EXPECT_EQ(fresh->VALOR, Currency::FromScaled(1100, 2));
}

TEST_F(WithheldImport, GuardAndMissingCatalogueTaxes)
{
    TdmContrato106 dm(module_->dbMain());
    dm.CarregaArquivo(write(file({
        {"1", kHead, "10/05/2024", "05/06/2024", "9,99", "10,00", "", ""},
    })));
    // One invoice gives two sums, IRRF of 9.99 and PCC of 10.00, one on each side of the smallest
    // amount that can be ticked; 10.00 itself is accepted.
    ASSERT_EQ(dm.DATA.size(), 2);
    EXPECT_FALSE(find(dm, "IRRF", QDate(2024, 5, 31))->PodeMarcar()); // 9.99
    EXPECT_TRUE(find(dm, "PCC", QDate(2024, 6, 30))->PodeMarcar());   // 10.00

    // Hides the PCC tax from a search by revenue code. The import then stops with a message that
    // names both taxes, though only one is missing, and the count at the end shows that nothing
    // was written before it stopped.
    Exec(QStringLiteral("update IMPOSTO set CODIGO_RECEITA = 'X' where CODIGO_RECEITA = '5952'"));
    try {
        dm.Importa(ids(dm), 1);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Não foram encontrados os impostos IRRF e PCC."));
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 0);
}

TEST_F(WithheldImport, AMalformedFileLoadsNothing)
{
    TdmContrato106 dm(module_->dbMain());
    dm.CarregaArquivo(write(file({{"1", kHead, "10/05/2024", "05/06/2024", "20,00", "", "", ""}})));
    // The first load must succeed, or the empty DATA checked after the bad file would prove
    // nothing.
    ASSERT_FALSE(dm.DATA.isEmpty());
    const QString bad = write(file({
        {"1", kHead, "10/05/2024", "05/06/2024", "20,00", "", "", ""},
        {"2", kHead, "10/05/2024", "05/06/2024", "20,00", "", "", "", {}, 50},
    }));
    try {
        dm.CarregaArquivo(bad);
        ADD_FAILURE();
    } catch (const ENFSeFileError &e) {
        EXPECT_EQ(e.Line, 3);
    }
    EXPECT_TRUE(dm.DATA.isEmpty());
    EXPECT_EQ(dm.Importa({1, 2}, 1), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 0);
}

// CR LF, LF and CR (as older systems write) end a line alike, mixed as well, and the end-of-file
// mark (Ctrl-Z) older systems write last is no line; a CR alone inside a field of a file of LF
// line ends splits no invoice: the file is refused naming the line. A file with no line between
// its header and trailer is not of the layout, and the window says so.
TEST_F(WithheldImport, EveryLineEndLoadsTheSameInvoicesAndAFileOfNoLayoutSaysSo)
{
    // Boxes are announced with Expect before the call that shows them, and VerifyAllShown at the
    // end checks that each one came. No box is expected while the well-formed files load.
    test::ScriptedMessages boxes;
    TFormPtr<TfrmContrato106> form(CreateForm<TfrmContrato106>(nullptr));
    form->show();
    const QStringList lines = file({
        {"3001", kHead, "10/05/2024", "05/06/2024", "15,00", "10,00", "", ""},
        {"3002", QStringLiteral("99.888.777/0001-66"), "10/05/2024", "05/06/2024", "50,00", "", "", ""},
    });
    // the lines ended in turn by the given ends (the last one ending the last line too)
    const auto ended = [](const QStringList &ls, QStringList ends) {
        QString text;
        // When there are fewer ends than lines, the last end serves for the rest: with LF and CR
        // LF, the header ends in LF and the other three lines in CR LF.
        for (qsizetype i = 0; i < ls.size(); ++i)
            text += ls.at(i) + ends.at(qMin(i, ends.size() - 1));
        return text;
    };
    // Unlike write, adds nothing to the text, so a case can finish with Ctrl-Z or without a line
    // end.
    const auto writeText = [&](const QString &text) {
        const QString path = dir_.File(QStringLiteral("nfse.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return path;
    };
    const struct {
        const char *name;
        QString text;
    } files[] = {
        {"CR LF", ended(lines, {QStringLiteral("\r\n")})},
        {"LF", ended(lines, {QStringLiteral("\n")})},
        {"CR", ended(lines, {QStringLiteral("\r")})},
        {"mixed, CR last", ended(lines, {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                                         QStringLiteral("\r")})},
        {"CR LF and Ctrl-Z", ended(lines, {QStringLiteral("\r\n")}) + QChar(0x1A)},
        {"CR and Ctrl-Z, no final end", ended(lines, {QStringLiteral("\r")}).chopped(1) + QChar(0x1A)},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        form->CarregaArquivo(writeText(f.text));
        ASSERT_TRUE(form->Carregado());
        // Two CNPJ roots with two kinds each make four rows. The unauthorised client is listed
        // too, and so is its PCC sum, although its invoice has no PCC amounts.
        ASSERT_EQ(form->ListFatura->ItemCount(), 4);
        QStringList listed;
        for (int i = 0; i < form->ListFatura->ItemCount(); ++i)
            listed << form->ListFatura->Item(i)->text(1) + QLatin1Char(' ') + form->ListFatura->Item(i)->text(3);
        // Sorted so that the comparison rests on the documents and kinds listed and not on the
        // order of the rows.
        listed.sort();
        EXPECT_EQ(listed.join(QLatin1Char('|')), QStringLiteral("12345678000190 IRRF|12345678000190 PCC|"
                                                                "99888777000166 IRRF|99888777000166 PCC"));
    }
    QStringList stray = lines;
    stray[2].replace(QStringLiteral("Tomador 99"), QStringLiteral("Tomador\r99"));
    for (const QStringList &ends : {QStringList{QStringLiteral("\r\n")}, QStringList{QStringLiteral("\n")},
                                    QStringList{QStringLiteral("\n"), QStringLiteral("\r\n")}}) {
        // The ends cannot be printed, so the trace shows them in hexadecimal: LF and CR LF joined
        // by a plus sign read 0a2b0d0a.
        SCOPED_TRACE(ends.join(QLatin1Char('+')).toLatin1().toHex().toStdString());
        const QString path = writeText(ended(stray, ends));
        boxes.Expect(QStringLiteral("O arquivo não foi carregado. Arquivo \"%1\", linha 3: a linha tem um caractere de "
                                    "retorno (CR) sozinho no meio de um campo")
                         .arg(QDir::toNativeSeparators(path)),
                     BoxResult::Ok);
        form->CarregaArquivo(path);
        // The window had four rows from the last good file; a refused file must clear them, so
        // that old sums cannot be imported under the new file's name.
        EXPECT_FALSE(form->Carregado());
        EXPECT_EQ(form->ListFatura->ItemCount(), 0);
    }
    // A header alone and a header with its trailer are both refused, and the message gives the
    // number of lines found, 1 and then 2.
    for (const QStringList &few : {QStringList{lines.first()}, QStringList{lines.first(), lines.last()}}) {
        boxes.Expect(QStringLiteral("O arquivo não foi carregado. O arquivo tem %1 linha(s) e nenhuma nota: o leiaute "
                                    "do arquivo de NFS-e tem uma linha de cabeçalho")
                         .arg(few.size()),
                     BoxResult::Ok);
        form->CarregaArquivo(write(few));
        EXPECT_FALSE(form->Carregado());
        EXPECT_EQ(form->ListFatura->ItemCount(), 0);
    }
    boxes.VerifyAllShown();
}

TEST_F(WithheldImport, WindowListsGuardsTicksAndImports)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmContrato106> form(CreateForm<TfrmContrato106>(nullptr));
    form->show();
    form->CarregaArquivo(write(file({
        {"3001", kHead, "10/05/2024", "05/06/2024", "9,99", "10,00", "", ""},
        {"3002", QStringLiteral("99.888.777/0001-66"), "10/05/2024", "05/06/2024", "50,00", "", "", ""},
    })));
    ASSERT_TRUE(form->Carregado());
    ASSERT_EQ(form->ListFatura->ItemCount(), 4);
    // Rows 0 and 1 are ACME's two sums, so row 2 is the first of the unauthorised client; column 8
    // shows the reason it cannot be ticked.
    EXPECT_EQ(form->ListFatura->Item(2)->text(8), QStringLiteral("Cliente não existe ou não autorizado."));
    // Ticking all selects one row of four: ACME's IRRF of 9.99 is under the minimum and the other
    // client's two sums are not authorised, which leaves the PCC of 10.00. The label counts rows,
    // not invoices, as the file has only two.
    form->chkMarcarTodos->click();
    EXPECT_EQ(form->lblResultado->text(), QStringLiteral("Existe(m) 1 NFSe(s) selecionada(s) do total de 4."));
    boxes.Expect(QStringLiteral("Processo terminado"), BoxResult::Ok);
    // The closing box has to be expected before this call, which shows it. Only the ticked row
    // reaches the table, with the value 10.
    form->btnImportarClick();
    EXPECT_EQ(Rows(QStringLiteral("select VALOR, AUTORIZADO, ORIGEM from IMPOSTO_DISPONIVEL")),
              (QList<QVariantList>{{10.0, QStringLiteral("1"), QStringLiteral("I")}}));

    // A malformed file says which line and lists nothing.
    boxes.Expect(QStringLiteral("Linha 2 do arquivo"), BoxResult::Ok);
    form->CarregaArquivo(write(file({{"3003", kHead, "xx/05/2024", "05/06/2024", "20,00", "", "", ""}})));
    EXPECT_FALSE(form->Carregado());
    EXPECT_EQ(form->ListFatura->ItemCount(), 0);

    // A line longer than a city's layout allows (here 3 MB without a line break) names the file
    // and the line, and lists nothing of the file.
    form->CarregaArquivo(write(file({{"3005", kHead, "10/05/2024", "05/06/2024", "20,00", "", "", ""}})));
    // Rows must be listed at this point, so that the empty list after the overlong file shows they
    // were cleared.
    ASSERT_TRUE(form->Carregado());
    const QString endless = write({QStringLiteral("CABECALHO;Prefeitura"), QString(3 * 1024 * 1024, QLatin1Char('9'))});
    boxes.Expect(QStringLiteral("O arquivo não foi carregado. Arquivo \"%1\", linha 2: a linha tem mais de 8192 "
                                "caracteres, mais do que o leiaute do arquivo permite.")
                     .arg(QDir::toNativeSeparators(endless)),
                 BoxResult::Ok);
    form->CarregaArquivo(endless);
    EXPECT_FALSE(form->Carregado());
    EXPECT_EQ(form->ListFatura->ItemCount(), 0);
    boxes.VerifyAllShown();
}

} // namespace
} // namespace tarvix
