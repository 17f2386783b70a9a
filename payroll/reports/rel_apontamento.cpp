/*
 * Builds the two payroll reports and the selection dialogs that start them. A dialog names its
 * report form through ReportFormClass; the form's constructor lays out bands, fields and print
 * callbacks, and PrepareReport later opens the data and hands the main dataset to QuickRep. The
 * callbacks read the dataset's current record while a band prints, so they hold no values of their
 * own. The month report takes client and month from the dialog found among its parents, whereas
 * the catalogue needs no selection. Both forms read through a transaction of their own, shared by
 * their datasets.
 */
#include "payroll/reports/rel_apontamento.h"

#include <cmath>
#include <memory>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/ui/orvmessage.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/fields.h"
#include "platform/report/qr_prepared.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "payroll/apontamento/apontamento_status.h"
#include "payroll/reports/textos_relatorio.h"

namespace tarvix {

namespace {

QFont reportFont(bool bold)
{
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(bold);
    return font;
}

// The box keeps the given width and a height of 5 whatever the text, because automatic sizing is
// turned off; that is what holds the columns in line. The band owns the label, and callers keep
// the pointer only to align it or attach a callback.
TQRLabel *reportLabel(TReportBand *band, const QString &text, double left, double top, double width, bool bold = false)
{
    auto *l = new TQRLabel(band);
    l->SetCaption(text);
    l->SetFont(reportFont(bold));
    l->SetBounds(left, top, width, 5);
    l->SetAutoSize(false);
    return l;
}

TQRDBText *reportField(TReportBand *band, TDataSet *data, const QString &field, double left, double top,
                       double width, bool bold = false)
{
    auto *t = new TQRDBText(band);
    t->SetDataSet(data);
    t->SetDataField(field);
    t->SetFont(reportFont(bold));
    t->SetBounds(left, top, width, 5);
    t->SetAutoSize(false);
    return t;
}

// An event's code is up to twenty digits (its column's length): its column holds them whole in
// the report's font, a millimetre to spare.
double eventCodeWidth()
{
    // Measured with the same regular font the code fields use, then rounded up with 1 added: a
    // measured width of 35.2 would give 37. The columns to the right are computed from this
    // figure, so a change of font moves them too.
    return std::ceil(MeasureText(reportFont(false), QString(20, u'9'), 0, false).width()) + 1;
}

// A text of its column's full length wraps inside its box, its band growing to hold it.
template <class T>
T *reportWrapped(T *text)
{
    text->SetWordWrap(true);
    text->SetAutoStretch(true);
    return text;
}

TOrvIBTransaction *reportTransaction(QObject *owner)
{
    // With a null owner the caller must delete the transaction, as btnOKClick does through its
    // unique_ptr; the report forms pass themselves and leave that to Qt. Without a data module it
    // has no default database.
    auto *t = new TOrvIBTransaction(owner);
    t->setObjectName(QStringLiteral("Transacao"));
    t->SetParams(ReadCommittedParams());
    if (ClsDBDataModule)
        t->SetDefaultDatabase(ClsDBDataModule->dbMain());
    return t;
}

TCmDataSet *reportData(QObject *owner, const QString &name, TOrvIBTransaction *transaction)
{
    // The transaction has to exist before this call, which is why both report constructors create
    // Transacao first.
    auto *d = new TCmDataSet(owner);
    d->setObjectName(name);
    if (ClsDBDataModule)
        d->SetDatabase(ClsDBDataModule->dbMain());
    d->SetTransaction(transaction);
    return d;
}

// The selection dialog that owns a report form.
template <class T>
T *ownerDialog(const QObject *report)
{
    // The search starts at the report's parent and climbs until the first object of the wanted
    // type. A report opened without such a dialog gets null, which the caller must handle.
    for (QObject *o = report->parent(); o; o = o->parent())
        if (auto *dialog = qobject_cast<T *>(o))
            return dialog;
    return nullptr;
}

QString text(TDataSet *data, const char *field) { return data->FieldByName(QLatin1String(field))->AsString(); }

} // namespace

TfrmSelApontamento::TfrmSelApontamento(QWidget *owner) : TClsReportSelect(owner)
{
    setObjectName(QStringLiteral("frmSelApontamento"));
    SetCaption(QStringLiteral("Apontamentos Realizados"));
    ReportFormClass = FormClassOf<TfrmRptApontamento>();
}

void TfrmSelApontamento::btnOKClick()
{
    // COMPETENCIA is compared for equality, so the chosen date is brought to the first of its
    // month: 17/03/2024 becomes 01/03/2024. PrepareReport does the same, and the two must agree.
    const QDate competencia(Referencia.year(), Referencia.month(), 1);
    TOrvIBTransaction *transaction = reportTransaction(nullptr);
    // Frees the transaction on every way out, an exception included. The statement is declared
    // after it and is therefore destroyed first, while its transaction still exists.
    const std::unique_ptr<TOrvIBTransaction> owner(transaction);
    TCmIBSQL st;
    st.SetDatabase(transaction->DefaultDatabase());
    st.SetTransaction(transaction);
    // Counts the client's month only if its download is confirmed and it has an observation or at
    // least one value. The MASTER query repeats these conditions and adds two on the client, so a
    // change to them belongs in both places. A count always yields one row, so QTD can be read
    // without testing for an empty result.
    st.SetSQL(QStringLiteral(
        "select count(*) as QTD from MOV_FOL_CLIENTE MFC where MFC.CLIENTEID = :CLIENTEID and MFC.COMPETENCIA = "
        ":COMPETENCIA and MFC.DOWN_CONFIRMADO = 'S' and (MFC.OBSERVACAO is not null or exists (select 1 from MOV_FOL "
        "MF where MF.CLIENTEID = MFC.CLIENTEID and MF.COMPETENCIA = MFC.COMPETENCIA))"));
    st.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(ClienteId);
    st.ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(competencia);
    st.ExecQuery();
    // The answer is kept in a variable because the statement is closed and the transaction ended
    // before it is used.
    const bool any = st.FieldByName(QStringLiteral("QTD")).AsInteger() > 0;
    st.Close();
    transaction->Commit();
    if (!any) {
        ShowMessageBox(QStringLiteral("Aviso"),
                       QStringLiteral("Não há apontamento a ser impresso para este cliente no mês escolhido."),
                       BoxIcon::Information);
        return;
    }
    // Reached only when there is something to print; the early return above leaves the base
    // class's handling of OK undone.
    TClsReportSelect::btnOKClick();
}

// Only the layout is fixed here: the datasets have no SQL yet, and the month and the observation
// stay empty until PrepareReport fills them. Bounds are in millimetres across a width of 190.
TfrmRptApontamento::TfrmRptApontamento(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmRptApontamento"));
    Transacao = reportTransaction(this);
    MASTER = reportData(this, QStringLiteral("MASTER"), Transacao);
    VALORES = reportData(this, QStringLiteral("VALORES"), Transacao);
    qlblTitulo->SetCaption(QStringLiteral("APONTAMENTO FOLHA"));
    // The month under the header's rule.
    auto *heading = new TReportChildBand(PageHeaderBand);
    heading->SetHeight(7);
    lblMes = reportLabel(heading, QString(), 0, 1, 190, true);
    lblMes->SetAlignment(Qt::AlignHCenter);

    // The client.
    DetailBand->SetHeight(22);
    reportLabel(DetailBand, QStringLiteral("Empresa:"), 0, 0, 25, true);
    reportField(DetailBand, MASTER, QStringLiteral("NOME"), 27, 0, 163);
    reportLabel(DetailBand, QStringLiteral("Enviado em:"), 0, 5, 25, true);
    auto *enviado = reportLabel(DetailBand, QString(), 27, 5, 60);
    enviado->OnPrint = [this](TQRCustomLabel *, QString &value) {
        const QDate date = MASTER->FieldByName(QStringLiteral("ENVIO_DATA"))->AsDateTime().date();
        // A missing date, or 31/12/1899, prints as "-" and the time is not looked at. Otherwise
        // the two columns are joined into one text, such as "05/03/2024 14:07:09".
        if (!date.isValid() || date == QDate(1899, 12, 31)) {
            value = QStringLiteral("-");
            return;
        }
        value = date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                MASTER->FieldByName(QStringLiteral("ENVIO_HORA"))->AsDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    };
    reportLabel(DetailBand, QStringLiteral("Através do IP:"), 0, 10, 25, true);
    reportField(DetailBand, MASTER, QStringLiteral("ENVIO_IP"), 27, 10, 60);
    reportLabel(DetailBand, QStringLiteral("Enviado por:"), 0, 15, 25, true);
    // The user name is the lowest line of the band, so when it wraps and the band grows there is
    // no other text beneath it to run into.
    reportWrapped(reportField(DetailBand, MASTER, QStringLiteral("USUARIO"), 27, 15, 163));

    // The values by place, then by employee.
    auto *valores = new TReportSubDetail(QuickRep);
    valores->setObjectName(QStringLiteral("SubDetailValores"));
    valores->SetDataSet(VALORES);
    // A month may hold an observation and no values. The band is allowed to print even then, so
    // code run for it cannot count on a current record.
    valores->SetPrintIfEmpty(true);
    valores->SetHeight(5);
    auto *lancamento = reportLabel(valores, QString(), 0, 0, 22);
    lancamento->OnPrint = [this](TQRCustomLabel *, QString &value) {
        value = RotuloLancamentoValor(text(VALORES, "TIPO_LANCAMENTO"));
    };
    // An event's code of twenty digits whole; its description wraps in what is left before "Tipo",
    // with the gap every column keeps from the next.
    const double code = eventCodeWidth();
    // With a code width of 37, the code runs from 24 to 61 and the description from 63 to 124,
    // leaving 2 before the kind at 126. The description's start and width change by opposite
    // amounts, so its right edge stays at 124.
    reportField(valores, VALORES, QStringLiteral("CODIGO"), 24, 0, code);
    reportWrapped(reportField(valores, VALORES, QStringLiteral("DESCRICAO"), 26 + code, 0, 98 - code));
    auto *tipo = reportLabel(valores, QString(), 126, 0, 26);
    tipo->OnPrint = [this](TQRCustomLabel *, QString &value) {
        value = RotuloParametroValor(VALORES->FieldByName(QStringLiteral("TIPO_PARAMETRO"))->AsInteger());
    };
    auto *valor = reportLabel(valores, QString(), 154, 0, 36);
    valor->OnPrint = [this](TQRCustomLabel *, QString &value) {
        // Kind 5 holds a list of dates too long for this column; it is left blank here and the
        // child band below prints the list instead.
        value = VALORES->FieldByName(QStringLiteral("TIPO_PARAMETRO"))->AsInteger() == 5 ? QString()
                                                                                          : text(VALORES, "VALOR");
    };
    auto *datas = new TReportChildBand(valores);
    datas->setObjectName(QStringLiteral("ChildDatas"));
    datas->SetHeight(5);
    auto *linhaDatas = reportLabel(datas, QString(), 44, 0, 146);
    linhaDatas->OnPrint = [this](TQRCustomLabel *, QString &value) { value = LinhaDatas(text(VALORES, "VALOR")); };
    // The test for an empty dataset comes first, so that the kind is not read when there is no
    // record. For kinds other than 5 the band is dropped and takes no room.
    datas->BeforePrint = [this](TReportBand *, bool &print) {
        print = !VALORES->IsEmpty() && VALORES->FieldByName(QStringLiteral("TIPO_PARAMETRO"))->AsInteger() == 5;
    };

    auto *grupoLocal = new TReportGroup(QuickRep, valores);
    grupoLocal->setObjectName(QStringLiteral("GroupLocal"));
    grupoLocal->SetHeight(7);
    // A new group starts when this key changes from one record to the next, so the rows must
    // arrive sorted by place; the VALORES query puts LOCAL first for that reason.
    grupoLocal->KeyFunction = [this] { return VALORES->FieldByName(QStringLiteral("LOCAL"))->Value(); };
    reportLabel(grupoLocal, QStringLiteral("Local:"), 0, 1, 14, true);
    reportWrapped(reportField(grupoLocal, VALORES, QStringLiteral("LOCAL"), 16, 1, 36, true));
    auto *nomeLocal = reportWrapped(reportLabel(grupoLocal, QString(), 54, 1, 136, true));
    nomeLocal->OnPrint = [this](TQRCustomLabel *, QString &value) {
        value = NomeLocal(text(VALORES, "LOCAL"), text(VALORES, "LOCAL_DESC"));
    };
    auto *rodapeLocal = new TReportBand(QuickRep, TBandType::rbGroupFooter);
    rodapeLocal->setObjectName(QStringLiteral("FooterLocal"));
    rodapeLocal->SetHeight(3);
    grupoLocal->SetFooterBand(rodapeLocal);

    auto *grupoFuncionario = new TReportGroup(QuickRep, valores);
    grupoFuncionario->setObjectName(QStringLiteral("GroupFuncionario"));
    grupoFuncionario->SetHeight(6);
    // The key is the employee's id and not the name, so two people with the same name remain
    // separate groups. The query sorts by name and then MATRICULA, which keeps their rows from
    // mixing where the numbers differ.
    grupoFuncionario->KeyFunction = [this] { return VALORES->FieldByName(QStringLiteral("FUNCIONARIOID"))->Value(); };
    reportLabel(grupoFuncionario, QStringLiteral("Funcionário:"), 4, 1, 24, true);
    reportWrapped(reportField(grupoFuncionario, VALORES, QStringLiteral("NOME"), 30, 1, 102));
    reportLabel(grupoFuncionario, QStringLiteral("Matrícula:"), 134, 1, 20, true);
    reportField(grupoFuncionario, VALORES, QStringLiteral("MATRICULA"), 156, 1, 34);
    // Hangs from the employee's heading, so the column titles come again for each employee. Their
    // left edges and widths repeat those of the value band above and have to be moved together
    // with them.
    auto *titulos = new TReportChildBand(grupoFuncionario);
    titulos->setObjectName(QStringLiteral("ChildTitulos"));
    titulos->SetHeight(5);
    reportLabel(titulos, QStringLiteral("Prov. / Desc."), 0, 0, 22, true);
    reportLabel(titulos, QStringLiteral("Cód."), 24, 0, eventCodeWidth(), true);
    reportLabel(titulos, QStringLiteral("Descrição:"), 26 + eventCodeWidth(), 0, 98 - eventCodeWidth(), true);
    reportLabel(titulos, QStringLiteral("Tipo"), 126, 0, 26, true);
    reportLabel(titulos, QStringLiteral("Valor"), 154, 0, 36, true);

    // The client's observation.
    auto *resumo = new TReportBand(QuickRep, TBandType::rbSummary);
    resumo->setObjectName(QStringLiteral("SummaryObservacao"));
    resumo->SetHeight(12);
    reportLabel(resumo, QStringLiteral("Observação do cliente:"), 0, 1, 60, true);
    // The memo is not bound to a field: its lines are split beforehand and set in PrepareReport.
    memObservacao = new TQRMemo(resumo);
    memObservacao->SetFont(reportFont(false));
    memObservacao->SetBounds(0, 6, 190, 5);
}

void TfrmRptApontamento::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

// Loads the month chosen in the dialog. Both datasets are closed before their SQL is replaced and
// opened again with the same client and month, so preparing twice reads fresh parameters.
void TfrmRptApontamento::PrepareReport()
{
    TClsReportForm::PrepareReport();
    const TfrmSelApontamento *dialog = ownerDialog<TfrmSelApontamento>(this);
    // Without a dialog the client is 0 and the date null; a null date has year 0 and month 0, so
    // the month built from it is invalid as well.
    const int clienteId = dialog ? dialog->ClienteId : 0;
    const QDate referencia = dialog ? dialog->Referencia : QDate();
    const QDate competencia(referencia.year(), referencia.month(), 1);
    // A transaction still running from an earlier preparation is used again and not started a
    // second time.
    if (!Transacao->InTransaction())
        Transacao->StartTransaction();

    MASTER->Close();
    // The condition on DOWN_CONFIRMADO also drops a client with no record for the month, since the
    // left join gives null there. The join to the user stays a true left join: a month whose
    // sender is not found is still printed, with no name.
    MASTER->SetSelectSQL(QStringLiteral(
        "select C.CODIGO, C.NOME, MFC.OBSERVACAO, MFC.ENVIO_POR_ID, MFC.ENVIO_DATA, MFC.ENVIO_HORA, MFC.ENVIO_IP, "
        "C.ID as CLIENTEID, NU.USUARIO, NU.EMAIL from CLIENTE C left join MOV_FOL_CLIENTE MFC on (MFC.CLIENTEID = "
        "C.ID and MFC.COMPETENCIA = :COMPETENCIA) left join TARVIX_USUARIO NU on (NU.ID = MFC.ENVIO_POR_ID) where "
        "C.ID = :CLIENTEID and C.APONTAMENTO_UTILIZA = 'S' and C.APONTAMENTO_INICIO <= :COMPETENCIA and "
        "MFC.DOWN_CONFIRMADO = 'S' and (((select count(distinct MF.FUNCIONARIOID) from MOV_FOL MF where "
        "MF.CLIENTEID = C.ID and MF.COMPETENCIA = :COMPETENCIA) > 0 ) or (MFC.OBSERVACAO is not null )) "
        "order by C.NOME"));
    MASTER->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
    MASTER->ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(competencia);
    MASTER->Open();

    VALORES->Close();
    // Values without an event are left out here, though the MASTER query counts them, so this set
    // can be empty while MASTER has a record. The outer joins keep a value whose employee or place
    // is not found. The place is matched by code and client together, so another client's place
    // with the same code is not taken. Descending TIPO_LANCAMENTO puts "P" before "D" within an
    // employee.
    VALORES->SetSelectSQL(QStringLiteral(
        "select MF.FUNCIONARIOID, F.MATRICULA, F.NOME, E.CODIGO, E.CODIGO_EXPORT, E.DESCRICAO, E.TIPO_LANCAMENTO, "
        "E.TIPO_PARAMETRO, MF.LOCAL, L.LOCAL as LOCAL_DESC, MF.VALOR from MOV_FOL MF left outer join EVENTO_FOLHA E "
        "on ( E.ID = MF.EVENTO_FOLHAID ) left outer join FUNCIONARIO F on ( F.ID = MF.FUNCIONARIOID ) left outer "
        "join LOCAL L on ( L.CODIGO = MF.LOCAL and L.CLIENTEID = MF.CLIENTEID ) where MF.EVENTO_FOLHAID is not null "
        "and MF.COMPETENCIA = :COMPETENCIA and MF.CLIENTEID = :CLIENTEID order by MF.LOCAL, F.NOME, F.MATRICULA, "
        "E.TIPO_LANCAMENTO DESC, MF.ID"));
    VALORES->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
    VALORES->ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(competencia);
    VALORES->Open();

    lblMes->SetCaption(MesPorExtenso(competencia));
    // With no client record there is no observation to read, and the memo is cleared so that it
    // keeps nothing from an earlier preparation.
    memObservacao->SetLines(MASTER->IsEmpty() ? QStringList()
                                              : LinhasObservacao(text(MASTER, "OBSERVACAO")));
    // Given to the report last, once both queries are open and the computed texts are in place.
    QuickRep->SetDataSet(MASTER);
}

TfrmSelRelacaoEventos::TfrmSelRelacaoEventos(QWidget *owner) : TClsReportSelect(owner)
{
    setObjectName(QStringLiteral("frmSelRelacaoEventos"));
    SetCaption(QStringLiteral("Relação de Eventos"));
    ReportFormClass = FormClassOf<TfrmRptRelacaoEventos>();
}

TfrmRptRelacaoEventos::TfrmRptRelacaoEventos(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmRptRelacaoEventos"));
    Transacao = reportTransaction(this);
    EVENTO_FOLHA = reportData(this, QStringLiteral("EVENTO_FOLHA"), Transacao);
    qlblTitulo->SetCaption(QStringLiteral("RELAÇÃO DE EVENTOS"));

    auto *titulos = new TReportBand(QuickRep, TBandType::rbColumnHeader);
    titulos->setObjectName(QStringLiteral("ColumnHeader"));
    titulos->SetHeight(6);
    // With a width of 37 the description runs from 39 to 126, 2 short of the next column at 128.
    // The detail band uses the same sums, so titles and values stay aligned.
    const double code = eventCodeWidth();
    reportLabel(titulos, QStringLiteral("Código"), 0, 0, code, true);
    reportLabel(titulos, QStringLiteral("Descrição"), 2 + code, 0, 124 - code, true);
    reportLabel(titulos, QStringLiteral("Provento/Desc."), 128, 0, 30, true);
    reportLabel(titulos, QStringLiteral("Parametro"), 160, 0, 30, true);

    DetailBand->SetHeight(5);
    // A code of twenty digits whole; the description wraps.
    reportField(DetailBand, EVENTO_FOLHA, QStringLiteral("CODIGO"), 0, 0, code);
    reportWrapped(reportField(DetailBand, EVENTO_FOLHA, QStringLiteral("DESCRICAO"), 2 + code, 0, 124 - code));
    auto *lancamento = reportLabel(DetailBand, QString(), 128, 0, 30);
    // Uses the catalogue's plural labels, unlike the month report, which has "Provento" and
    // "Desconto" for a single value.
    lancamento->OnPrint = [this](TQRCustomLabel *, QString &value) {
        value = RotuloLancamentoEvento(text(EVENTO_FOLHA, "TIPO_LANCAMENTO"));
    };
    auto *parametro = reportLabel(DetailBand, QString(), 160, 0, 30);
    parametro->OnPrint = [this](TQRCustomLabel *, QString &value) {
        value = RotuloParametroEvento(EVENTO_FOLHA->FieldByName(QStringLiteral("TIPO_PARAMETRO"))->AsInteger());
    };
}

void TfrmRptRelacaoEventos::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

// Takes no parameters: the whole catalogue is listed, entries of type "P" ahead of "D" and ordered
// by code within each type.
void TfrmRptRelacaoEventos::PrepareReport()
{
    TClsReportForm::PrepareReport();
    if (!Transacao->InTransaction())
        Transacao->StartTransaction();
    EVENTO_FOLHA->Close();
    EVENTO_FOLHA->SetSelectSQL(QStringLiteral("select * from EVENTO_FOLHA order by  TIPO_LANCAMENTO desc, CODIGO"));
    EVENTO_FOLHA->Open();
    QuickRep->SetDataSet(EVENTO_FOLHA);
}

} // namespace tarvix
