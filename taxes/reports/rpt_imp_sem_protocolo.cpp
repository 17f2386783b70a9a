/*
 * Lists one month's taxes in one of two views, picked in a selection dialog, and prints them
 * grouped by client. The dialog refuses to go on until a view is chosen; the report then asks it
 * for the reference date and the view number, runs the matching query and copies the rows into a
 * table in memory. Both queries deliver their columns in the same positions, so a single loop
 * reads either one. The bands print from the table in memory, which stays usable after the
 * transaction has ended.
 */
#include "taxes/reports/rpt_imp_sem_protocolo.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/simple/cm_radio_group.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "registry/core/dataset_builder.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

// These two texts serve as the radio items and, in capitals, as the line under the report's title.
// Their order in the item list decides the number Modelo() returns, so swapping the items would
// swap the queries.
const QString kModelo1 = QStringLiteral("Impostos Digitados ou Importados que ainda não foram gerados protocolos");
const QString kModelo2 = QStringLiteral("Impostos configurados para o cliente que ainda não foram digitados ou importados");

// The due date model 2 shows: the calendar's rule for the taxes listed, none for the others.
QDate trackedDueDate(int tax, const QDate &ref, const TInfoImportMov &client, bool gpsOption)
{
    // A tax number without a case gets an invalid date, which the report prints as an empty due
    // date. Only tax 14 takes the GPS option; the others go through the general rule with the
    // client's data.
    switch (tax) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 12:
    case 15: case 16: case 17: case 18:
        return VencimentoImposto(tax, ref.year(), ref.month(), client, 0);
    case 14:
        return VencimentoINSS(ref.year(), ref.month(), client, gpsOption);
    default:
        return {};
    }
}

} // namespace

TfrmSelImpSemProtocolo::TfrmSelImpSemProtocolo(QWidget *owner) : TTaxReportSelect(owner, false)
{
    setObjectName(QStringLiteral("frmSelImpSemProtocolo"));
    SetCaption(QStringLiteral("Rastreamento de Impostos"));
    lblDataRef->setText(QStringLiteral(" Data Referência "));
    rgModelo = new TCmRadioGroup(this);
    rgModelo->setObjectName(QStringLiteral("rgModelo"));
    rgModelo->SetCaption(QStringLiteral(" Modelo "));
    rgModelo->SetItems({kModelo1, kModelo2});
    // No item is preselected, so btnOKClick can tell that the user has not chosen yet.
    rgModelo->SetItemIndex(-1);
    Choices()->addWidget(rgModelo);
}

int TfrmSelImpSemProtocolo::Modelo() const
{
    // The item index counts from 0 and is -1 with no choice, so adding one gives 1 or 2 for the
    // models and 0 for none.
    return rgModelo->ItemIndex() + 1;
}

void TfrmSelImpSemProtocolo::FormCreate()
{
    TTaxReportSelect::FormCreate();
    ReportFormClass = FormClassOf<TfrmRptImpSemProtocolo>();
}

void TfrmSelImpSemProtocolo::FormShow()
{
    TTaxReportSelect::FormShow();
    // Only the graphic output is offered. The choice is forced to item 0 after the inherited step,
    // so whatever that step selected does not remain on the disabled item.
    if (QRadioButton *text = rgModoImpressao->Button(1))
        text->setEnabled(false);
    rgModoImpressao->SetItemIndex(0);
}

void TfrmSelImpSemProtocolo::btnOKClick()
{
    // Returning before the inherited handler keeps the dialog's normal confirmation from running
    // without a model; PrepareReport would otherwise treat 0 as model 2.
    if (Modelo() < 1) {
        OrvMessage(QStringLiteral("Escolha uma opção"));
        return;
    }
    TTaxReportSelect::btnOKClick();
}

TfrmRptImpSemProtocolo::TfrmRptImpSemProtocolo(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmRptImpSemProtocolo"));
    DADOS = new TOrvMemoryData(this);
    DADOS->setObjectName(QStringLiteral("DADOS"));
    // Period and due date are text fields of ten characters, just enough for dd/MM/yyyy, because
    // the loop stores them already formatted and an absent date is then simply empty text.
    DeclareFields(DADOS, {QStringLiteral("CODIGO:20"), QStringLiteral("NOME:100"), QStringLiteral("IMPOSTOID:i"),
                          QStringLiteral("TITULO:60"), QStringLiteral("PERIODO:10"), QStringLiteral("VENCIMENTO:10")});
    qlblTitulo->SetCaption(QStringLiteral("RASTREAMENTO DE IMPOSTOS"));
    auto *heading = new TReportChildBand(PageHeaderBand);
    heading->SetHeight(6);
    lblPeriodo = ReportLabel(heading, QString(), 0, 30, true);
    lblModelo = ReportLabel(heading, QString(), 32, 158, true);
    auto *group = new TReportGroup(QuickRep);
    group->setObjectName(QStringLiteral("GroupEmpresa"));
    group->SetHeight(11);
    // A new client heading starts when the code changes, so the rows of one client must arrive
    // together; the order by clause of each query sees to that.
    group->KeyFunction = [this] { return DADOS->FieldByName(QStringLiteral("CODIGO"))->Value(); };
    ReportLabel(group, QStringLiteral("Empresa:"), 0, 16, true);
    ReportField(group, DADOS, QStringLiteral("CODIGO"), 17, 25, true);
    ReportField(group, DADOS, QStringLiteral("NOME"), 43, 140, true);
    const std::pair<const char *, double> heads[] = {{"Cód. Imp.", 0}, {"Imposto", 20}, {"Período:", 120},
                                                     {"Vencimento:", 150}};
    // The column titles go on the second line of the group band, 5 down from its top. Their left
    // positions 0, 20, 120 and 150 are those of the detail fields below and have to move together
    // with them.
    for (const auto &[text, left] : heads)
        ReportLabel(group, QString::fromUtf8(text), left, 28, true)->SetBounds(left, 5, 28, 5);
    DetailBand->SetHeight(5);
    ReportField(DetailBand, DADOS, QStringLiteral("IMPOSTOID"), 0, 18);
    ReportField(DetailBand, DADOS, QStringLiteral("TITULO"), 20, 98);
    ReportField(DetailBand, DADOS, QStringLiteral("PERIODO"), 120, 28);
    ReportField(DetailBand, DADOS, QStringLiteral("VENCIMENTO"), 150, 28);
}

void TfrmRptImpSemProtocolo::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

void TfrmRptImpSemProtocolo::PrepareReport()
{
    TClsReportForm::PrepareReport();
    auto *dialog = ReportDialogOf<TfrmSelImpSemProtocolo>(this);
    if (!dialog || !ClsDBDataModule)
        return;
    const QDate ref = dialog->DataReferencia();
    const int model = dialog->Modelo();
    // The month is padded to two digits and the year to four: March 2024 gives 03/2024.
    lblPeriodo->SetCaption(QStringLiteral("%1/%2").arg(ref.month(), 2, 10, QLatin1Char('0')).arg(ref.year(), 4, 10, QLatin1Char('0')));
    lblModelo->SetCaption((model == 1 ? kModelo1 : kModelo2).toUpper());
    // The due date functions called in the loop are handed no database, so the holidays are loaded
    // from it before the first row is read.
    CarregaFeriados(ClsDBDataModule->dbMain());
    const bool gpsOption =
        ClsDBDataModule->GetParamFor(QStringLiteral("GPS_CONT"), QString(), QStringLiteral("8")) != QLatin1String("T");
    // Emptying the table drops the rows of an earlier preparation, which would otherwise be
    // printed again before the new ones.
    DADOS->Close();
    DADOS->Open();
    DADOS->EmptyTable();
    FbTransaction tr(&ClsDBDataModule->dbMain()->Attachment(), ReadCommittedParams());
    tr.Start();
    FbStatement st(&tr);
    if (model == 1) {
        // A protocol id that is null, zero or negative counts as no protocol. The tax table is
        // joined loosely, so a row whose tax is not registered still appears, with an empty title.
        st.Prepare(&tr, QStringLiteral(
            "select C.CODIGO, C.NOME, C.UF, C.CIDADE, C.INSTITUICAO_FINANCEIRA, I.TITULO, D.IMPOSTOID, D.ANOREFERENCIA, "
            "D.MESREFERENCIA, D.VENCIMENTO from IMPOSTO_DISPONIVEL D join CLIENTE C on C.ID = D.CLIENTEID left join "
            "IMPOSTO I on I.ID = D.IMPOSTOID where D.AUTORIZADO = '1' and D.MESREFERENCIA = :MES and "
            "D.ANOREFERENCIA = :ANO and (D.PROTOCOLOID is null or D.PROTOCOLOID <= 0) "
            "order by C.NOME, C.CODIGO, D.ANOREFERENCIA, D.MESREFERENCIA"));
    } else {
        // The month's incidence column comes from the fixed list MES1..MES12.
        const QString mes = QStringLiteral("I.MES%1").arg(ref.month());
        // Only active clients are considered, and only taxes flagged for the month. An entry of
        // the month that is not authorised does not satisfy the inner select, so its tax is still
        // listed. The due date column is a null that keeps the ten positions equal to those of
        // model 1.
        st.Prepare(&tr, QStringLiteral(
            "select distinct C.CODIGO, C.NOME, C.UF, C.CIDADE, C.INSTITUICAO_FINANCEIRA, I.TITULO, CI.IMPOSTOID, "
            "cast(:ANO as integer), 1, cast(null as date) from CLIENTE C join CLIENTE_IMPOSTO CI on CI.CLIENTEID = C.ID "
            "join IMPOSTO I on I.ID = CI.IMPOSTOID where C.DESATIVACAO_DATA is null and %1 = '1' and I.TITULO is not null "
            "and not exists (select 1 from IMPOSTO_DISPONIVEL D where D.CLIENTEID = C.ID and D.IMPOSTOID = CI.IMPOSTOID "
            "and D.MESREFERENCIA = :MES and D.ANOREFERENCIA = :ANO and D.AUTORIZADO = '1') "
            "order by C.CODIGO, C.UF, C.CIDADE").arg(mes));
    }
    // Both query texts name MES and ANO, so the binding needs no distinction between the models.
    st.SetInt64(QStringLiteral("MES"), ref.month());
    st.SetInt64(QStringLiteral("ANO"), ref.year());
    st.Execute();
    while (st.Fetch()) {
        TInfoImportMov client;
        client.UF = st.AsString(2).trimmed();
        client.Cidade = st.AsString(3).trimmed();
        client.InstituicaoFinanceira = st.AsString(4).trimmed() == QLatin1String("S");
        const int tax = int(st.AsInt64(6));
        // Model 1 shows the date stored with the tax, or none when it is null; model 2 has no
        // stored entry and calculates the date from the client's state, city and financial
        // institution flag.
        const QDate due = model == 1 ? (st.IsNull(9) ? QDate() : st.AsDate(9))
                                     : trackedDueDate(tax, ref, client, gpsOption);
        DADOS->Append();
        DADOS->FieldByName(QStringLiteral("CODIGO"))->SetAsString(st.AsString(0).trimmed());
        DADOS->FieldByName(QStringLiteral("NOME"))->SetAsString(st.AsString(1).trimmed());
        DADOS->FieldByName(QStringLiteral("IMPOSTOID"))->SetAsInteger(tax);
        DADOS->FieldByName(QStringLiteral("TITULO"))->SetAsString(st.AsString(5).trimmed());
        DADOS->FieldByName(QStringLiteral("PERIODO"))
            ->SetAsString(QStringLiteral("%1/%2").arg(st.AsInt64(8), 2, 10, QLatin1Char('0')).arg(st.AsInt64(7)));
        DADOS->FieldByName(QStringLiteral("VENCIMENTO"))
            ->SetAsString(due.isValid() ? due.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        DADOS->Post();
    }
    // The statement is closed before its transaction ends; from here on the report needs only the
    // copy in memory.
    st.Close();
    tr.Commit();
    DADOS->First();
    QuickRep->SetDataSet(DADOS);
}

} // namespace tarvix
