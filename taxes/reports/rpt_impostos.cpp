/*
 * Prints the taxes entered for a month, client by client, with four lines of labelled values per
 * tax. The dialog supplies the month, the choice between imported taxes and the whole list, and
 * optionally a single client; the report builds its query from these and copies the result as
 * formatted text into a table in memory. The layout is calculated once in the constructor from
 * measured text widths, before any data exists, so it depends on an assumed largest amount and not
 * on the rows.
 */
#include "taxes/reports/rpt_impostos.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/simple/cm_radio_group.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/qr_prepared.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "registry/core/dataset_builder.h"

namespace tarvix {

TfrmSelImpostos::TfrmSelImpostos(QWidget *owner) : TTaxReportSelect(owner, true)
{
    setObjectName(QStringLiteral("frmSelImpostos"));
    SetCaption(QStringLiteral("Listagem de Impostos"));
    rgListagem = new TCmRadioGroup(this);
    rgListagem->setObjectName(QStringLiteral("rgListagem"));
    rgListagem->SetCaption(QStringLiteral(" Listagem "));
    rgListagem->SetItems({QStringLiteral("Somente os Impostos Importados"), QStringLiteral("Todos os Impostos")});
    rgListagem->SetItemIndex(0);
    Choices()->addWidget(rgListagem);
}

bool TfrmSelImpostos::TodosImpostos() const
{
    return rgListagem->ItemIndex() == 1;
}

void TfrmSelImpostos::FormCreate()
{
    TTaxReportSelect::FormCreate();
    ReportFormClass = FormClassOf<TfrmrptImpostos>();
}

void TfrmSelImpostos::FormShow()
{
    TTaxReportSelect::FormShow();
    // The listing is drawn by the graphic engine (screen, printer and PDF).
    if (QRadioButton *text = rgModoImpressao->Button(1))
        text->setEnabled(false);
    rgModoImpressao->SetItemIndex(0);
}

TfrmrptImpostos::TfrmrptImpostos(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmrptImpostos"));
    DADOS = new TOrvMemoryData(this);
    DADOS->setObjectName(QStringLiteral("DADOS"));
    // Dates and amounts are held as text, since PrepareReport formats them while loading; a null
    // then prints as a blank and cannot be taken for 0,00. CLIENTEID stays an integer and only
    // serves the grouping.
    DeclareFields(DADOS, {QStringLiteral("CLIENTEID:i"), QStringLiteral("CODIGO:20"), QStringLiteral("NOME:100"),
                          QStringLiteral("CNPJ_CPF:20"), QStringLiteral("TITULO:60"), QStringLiteral("PERIODO:10"),
                          QStringLiteral("VENCIMENTO:10"), QStringLiteral("BASE_CALCULO:20"), QStringLiteral("VALOR:20"),
                          QStringLiteral("ALIQUOTA:20"), QStringLiteral("BASE_ACUMULADA:20"),
                          QStringLiteral("RESIDUO:20"), QStringLiteral("MULTA:20"), QStringLiteral("JUROS:20"),
                          QStringLiteral("TOTAL:20"), QStringLiteral("PAGAR_ATE:10"), QStringLiteral("COD_RECEITA:20")});
    qlblTitulo->SetCaption(QStringLiteral("Listagem Impostos ( importados/digitados )"));
    auto *group = new TReportGroup(QuickRep);
    group->setObjectName(QStringLiteral("GroupCliente"));
    group->SetHeight(6);
    // Grouping by the id keeps two clients apart even if they carry the same code. The query sorts
    // by code and then by id, so the rows of one client stay together.
    group->KeyFunction = [this] { return DADOS->FieldByName(QStringLiteral("CLIENTEID"))->Value(); };
    ReportLabel(group, QStringLiteral("CODIGO:"), 0, 16, true);
    ReportField(group, DADOS, QStringLiteral("CODIGO"), 17, 22, true);
    ReportLabel(group, QStringLiteral("NOME:"), 40, 12, true);
    ReportField(group, DADOS, QStringLiteral("NOME"), 52, 90, true);
    ReportLabel(group, QStringLiteral("CNPJ/CPF:"), 143, 16, true);
    ReportField(group, DADOS, QStringLiteral("CNPJ_CPF"), 160, 30, true);
    DetailBand->SetHeight(16);
    // Four columns across the printable width (190 mm), each as wide as its longest label beside
    // the widest amount an office's taxes reach (9.999.999.999,99); a value starts after its
    // label's text. The rows holding fewer values let them run over the next column.
    struct Item { const char *label, *field; int column; double y; bool spans; double cap; };
    constexpr double kWhole = 0; // no cap: up to the next column
    // Each entry gives label, field, starting column, vertical position, whether the value may run
    // over the next column, and a width limit. Spanning entries are left out when the columns are
    // sized, so a long title does not push the other columns to the right.
    const Item items[] = {
        {"IMPOSTO:", "TITULO", 0, 0, true, 68},             {"PERIODO APURACAO:", "PERIODO", 2, 0, false, 22},
        {"VENCIMENTO:", "VENCIMENTO", 3, 0, false, 22},     {"BASE CALCULO:", "BASE_CALCULO", 0, 5, false, kWhole},
        {"VALOR:", "VALOR", 1, 5, false, kWhole},           {"ALIQUOTA:", "ALIQUOTA", 2, 5, false, kWhole},
        {"VALOR TOTAL:", "TOTAL", 3, 5, false, kWhole},     {"RESIDUO_ANTERIOR:", "RESIDUO", 0, 10, false, kWhole},
        {"VALOR MULTA:", "MULTA", 1, 10, false, kWhole},    {"VALOR_JUROS:", "JUROS", 2, 10, false, kWhole},
        {"PAGAR ATE:", "PAGAR_ATE", 3, 10, false, kWhole},  {"BASE DE CALCULO ACUMULADO:", "BASE_ACUMULADA", 0, 15, true, kWhole},
        {"COD RECEITA:", "COD_RECEITA", 2, 15, true, kWhole}};
    // Widths are measured in this font while the fields below are printed in the label's own, so
    // the two must agree or values could run into their neighbours.
    QFont font(QStringLiteral("Arial"), 8);
    const double amount = MeasureText(font, QStringLiteral("9.999.999.999,99"), 0, false).width() + 0.5;
    const auto labelWidth = [&font](const char *label) {
        return MeasureText(font, QString::fromLatin1(label), 0, false).width() + 1;
    };
    // The first column starts at 0 and the fifth entry is the right edge of the page, which closes
    // the last column. The three zeros between are filled by the loop below.
    double starts[5] = {0, 0, 0, 0, 190};
    for (int column = 1; column < 4; ++column) {
        double widest = 0;
        for (const Item &i : items)
            if (i.column == column - 1 && !i.spans)
                widest = std::max(widest, labelWidth(i.label) + amount + 1);
        // A column starts where the widest label and amount of the one before it end. With a label
        // of 30, an amount of 24 and the gap of 1, column 1 starts at 55.
        starts[column] = starts[column - 1] + widest;
    }
    // The last line starts at 15 and is 5 high, so it ends at 20 and one millimetre remains before
    // the next tax.
    DetailBand->SetHeight(21);
    for (const Item &i : items) {
        const double left = starts[i.column];
        TQRLabel *l = ReportLabel(DetailBand, QString::fromLatin1(i.label), left, 30);
        l->SetBounds(left, i.y, labelWidth(i.label), 5);
        const double valueLeft = left + labelWidth(i.label);
        // The value may extend to the start of the next column, or of the one after it when it
        // spans. COD_RECEITA in column 2 spans up to index 4, the page edge; the minimum keeps the
        // index inside the array.
        const double end = starts[std::min(4, i.column + (i.spans ? 2 : 1))];
        auto *t = new TQRDBText(DetailBand);
        t->SetDataSet(DADOS);
        t->SetDataField(QString::fromLatin1(i.field));
        // One millimetre is left free before the next column, and a cap only ever narrows the
        // field. If the title's value starts at 18 and its end is 110, 91 are available and the
        // cap reduces them to 68.
        t->SetBounds(valueLeft, i.y, i.cap > 0 ? std::min(i.cap, end - valueLeft - 1) : end - valueLeft - 1, 5);
        // Fixed bounds keep a long value within the width calculated above.
        t->SetAutoSize(false);
        t->SetFont(l->Font());
    }
}

void TfrmrptImpostos::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

void TfrmrptImpostos::PrepareReport()
{
    TClsReportForm::PrepareReport();
    auto *dialog = ReportDialogOf<TfrmSelImpostos>(this);
    if (!dialog || !ClsDBDataModule)
        return;
    const QDate ref = dialog->DataReferencia();
    // With the full list the condition on the origin is left empty, so typed taxes appear beside
    // the imported ones.
    const bool all = dialog->TodosImpostos();
    DADOS->Close();
    DADOS->Open();
    DADOS->EmptyTable();
    FbTransaction tr(&ClsDBDataModule->dbMain()->Attachment(), ReadCommittedParams());
    tr.Start();
    FbStatement st(&tr);
    // The origin and client conditions are chosen from fixed texts; values are bound.
    const QString origin = all ? QString() : QStringLiteral(" and IDI.ORIGEM = 'I'");
    // Clients without a tax in the month drop out through the inner join, while a tax missing from
    // its own table still prints, with no title. The loop reads the columns by position, from 0 to
    // 16, so any change to the select list has to be carried over there.
    st.Prepare(&tr, QStringLiteral(
        "select C.ID, C.CODIGO, C.NOME, C.CNPJ_CPF, I.TITULO, IDI.PERIODO_APURACAO, IDI.VENCIMENTO, IDI.BASE_CALCULO, "
        "IDI.VALOR, IDI.ALIQUOTA, IDI.BASE_CALCULO_ACUMULADO, IDI.RESIDUO_ANTERIOR, IDI.VALOR_MULTA, IDI.VALOR_JUROS, "
        "IDI.VALOR_TOTAL, IDI.PAGAR_ATRASADO_ATE, I.CODIGO_RECEITA from CLIENTE C join IMPOSTO_DISPONIVEL IDI on "
        "IDI.CLIENTEID = C.ID left outer join IMPOSTO I on IDI.IMPOSTOID = I.ID where C.IMPORTAR_DADOS = '1' and "
        "IDI.MESREFERENCIA = :MES and IDI.ANOREFERENCIA = :ANO") + origin +
        (dialog->Individual() ? QStringLiteral(" and C.CODIGO = :CODIGO") : QString()) +
        QStringLiteral(" order by C.CODIGO, C.ID, IDI.IMPOSTOID, IDI.VENCIMENTO"));
    st.SetInt64(QStringLiteral("MES"), ref.month());
    st.SetInt64(QStringLiteral("ANO"), ref.year());
    // The CODIGO parameter exists in the text only under this same condition; the two tests must
    // change together.
    if (dialog->Individual())
        st.SetString(QStringLiteral("CODIGO"), dialog->ClienteCodigo());
    st.Execute();
    // Both helpers turn a null into empty text, so a missing amount stays distinguishable from a
    // real zero, which prints with two decimals.
    auto date = [&st](int i) { return st.IsNull(i) ? QString() : st.AsDate(i).toString(QStringLiteral("dd/MM/yyyy")); };
    auto money = [&st](int i) { return st.IsNull(i) ? QString() : FormatFloat(QStringLiteral("#,##0.00"), st.AsDouble(i)); };
    while (st.Fetch()) {
        DADOS->Append();
        DADOS->FieldByName(QStringLiteral("CLIENTEID"))->SetAsInteger(int(st.AsInt64(0)));
        const char *texts[] = {"CODIGO", "NOME", "CNPJ_CPF", "TITULO"};
        // The four names follow the select list from column 1 onwards, one after the other; column
        // 0 is the client id read above.
        for (int i = 0; i < 4; ++i)
            DADOS->FieldByName(QString::fromLatin1(texts[i]))->SetAsString(st.AsString(i + 1).trimmed());
        DADOS->FieldByName(QStringLiteral("PERIODO"))->SetAsString(date(5));
        DADOS->FieldByName(QStringLiteral("VENCIMENTO"))->SetAsString(date(6));
        const char *amounts[] = {"BASE_CALCULO", "VALOR", "ALIQUOTA", "BASE_ACUMULADA", "RESIDUO", "MULTA", "JUROS",
                                 "TOTAL"};
        // The names stand in the order of columns 7 to 14. BASE_ACUMULADA, at index 3, takes
        // column 10, which is BASE_CALCULO_ACUMULADO; reordering either list alone would print
        // amounts under the wrong labels.
        for (int i = 0; i < 8; ++i)
            DADOS->FieldByName(QString::fromLatin1(amounts[i]))->SetAsString(money(7 + i));
        DADOS->FieldByName(QStringLiteral("PAGAR_ATE"))->SetAsString(date(15));
        DADOS->FieldByName(QStringLiteral("COD_RECEITA"))->SetAsString(st.AsString(16).trimmed());
        DADOS->Post();
    }
    // The rows have been copied, so statement and transaction end here, in that order, and
    // printing does not hold the database.
    st.Close();
    tr.Commit();
    DADOS->First();
    QuickRep->SetDataSet(DADOS);
}

} // namespace tarvix
