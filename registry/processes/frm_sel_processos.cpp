/*
 * Asks which processes to report on, then prints each one with its data, check list and progress
 * entries. The dialog collects either an ID range with a status choice or, when opened from the
 * manager, leaves the selection to the manager's filter. The report finds that dialog among its
 * parents and reads the options straight from its controls, both while preparing and while bands
 * print. PrepareReport builds the master query and then opens the two detail queries, which take
 * their parameters from the current master row. Band callbacks decide per process which sections
 * appear.
 */
#include "registry/processes/frm_sel_processos.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/validation/cm_evaluate.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/data/datasource.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "registry/core/dm_common.h"

namespace tarvix {

namespace {

// The alias PROCESSO for P.ID, like the column PROCID, matches the parameter names in the two
// detail queries, so renaming either breaks the master-detail link. Outer joins keep a process
// whose user, type or client is missing. The text ends in a space and without a where clause
// because PrepareReport appends its own.
const QString kProcessColumns = QStringLiteral(
    "select P.ID as PROCESSO, P.PROCID, P.OBSERVACAO, PR.NOME as TITULO, C.NOME, C.TIPOPESSOA, C.CNPJ_CPF, P.INICIO, "
    "P.TERMINO, P.ENCERRADO, P.ENVIAR_WEB as ENVIAR_WEBP,  U.PRIMEIRO_NOME, U.ULTIMO_NOME  from  PROCESSO P left outer "
    "join USUARIO U on ( U.ID = P.RESPONSAVELID )  left outer join PROC PR on ( PR.ID = P.PROCID )  left outer join "
    "CLIENTE C on ( C.ID = P.CLIENTEID ) ");

// Returns the lowest ID for "asc" and the highest for "desc", or 0 when the table is empty. The
// order word is joined into the SQL text, as a sort direction cannot be a parameter, so pass fixed
// literals. The caller must have the transaction started.
int FirstProcessIdIn(TOrvIBTransaction *transaction, const QString &order)
{
    TCmIBSQL sql;
    sql.SetDatabase(transaction->DefaultDatabase());
    sql.SetTransaction(transaction);
    sql.SetSQL(QStringLiteral("select first 1 ID from PROCESSO order by ID ") + order);
    sql.ExecQuery();
    const int id = sql.Eof() ? 0 : sql.FieldByName(QStringLiteral("ID")).AsInteger();
    sql.Close();
    return id;
}

// Only "S" counts as yes; a null or blank flag prints as "Não".
QString ReportYesNo(const QString &flag) { return flag == QLatin1String("S") ? QStringLiteral("Sim") : QStringLiteral("Não"); }

} // namespace

// ---------------------------------------------------------------- TfrmSelProcessos

TfrmSelProcessos::TfrmSelProcessos(QWidget *owner) : TClsReportSelect(owner)
{
    SetName(QStringLiteral("frmSelProcessos"));
    SetCaption(QStringLiteral("Relação de Processos"));
    ReportFormClass = FormClassOf<TfrmRptProcessos>();
    auto *panel = new QWidget(pnArea);
    auto *layout = new QFormLayout(panel);
    edtInicio = new QLineEdit(panel);
    edtInicio->setObjectName(QStringLiteral("edtInicio"));
    // The upper bound is the largest 32-bit signed integer, so a number accepted here still fits
    // the toInt conversion in Inicio().
    edtInicio->setValidator(new QIntValidator(0, 2147483647, edtInicio));
    edtFim = new QLineEdit(panel);
    edtFim->setObjectName(QStringLiteral("edtFim"));
    edtFim->setValidator(new QIntValidator(0, 2147483647, edtFim));
    lblInicio = new QLabel(QStringLiteral("Inicio"), panel);
    lblFim = new QLabel(QStringLiteral("Fim"), panel);
    layout->addRow(lblInicio, edtInicio);
    layout->addRow(lblFim, edtFim);
    rdgProcesso = new TCmRadioGroup(panel);
    rdgProcesso->setObjectName(QStringLiteral("rdgProcesso"));
    rdgProcesso->SetCaption(QStringLiteral(" Processos "));
    // The order matters: PrepareReport treats index 1 as "running only" and any other index as no
    // status filter.
    rdgProcesso->SetItems({QStringLiteral("Todos"), QStringLiteral("Em andamento")});
    rdgProcesso->SetItemIndex(0);
    layout->addRow(rdgProcesso);
    chkSaltar = new QCheckBox(QStringLiteral("Saltar nova folha para cada processo"), panel);
    chbAndamento = new QCheckBox(QStringLiteral("Imprimir todos os andamentos do processo"), panel);
    chbCheckList = new QCheckBox(QStringLiteral("Imprimir o checklist do processo"), panel);
    for (QCheckBox *box : {chkSaltar, chbAndamento, chbCheckList})
        layout->addRow(box);
    // The options go above whatever the base dialog already placed in the area; a layout is
    // created only when no box layout is there to insert into.
    if (auto *area = qobject_cast<QBoxLayout *>(pnArea->layout()))
        area->insertWidget(0, panel);
    else
        (new QVBoxLayout(pnArea))->addWidget(panel);
}

// A blank or unreadable field converts to 0, which then takes part in the range check as an
// ordinary number.
int TfrmSelProcessos::Inicio() const { return edtInicio->text().trimmed().toInt(); }
int TfrmSelProcessos::Fim() const { return edtFim->text().trimmed().toInt(); }

void TfrmSelProcessos::DoShow()
{
    TClsReportSelect::DoShow();
    // The two ID look-ups below run inside this transaction, so it has to be active before them.
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();
    // An empty table gives the range 0 to 0.
    edtInicio->setText(QString::number(FirstProcessIdIn(Transaction, QStringLiteral("asc"))));
    // With IDs 3, 7 and 12 the fields start as 3 and 12, so accepting the dialog unchanged covers
    // the whole table. Both are refilled at each show, replacing what was typed before.
    edtFim->setText(QString::number(FirstProcessIdIn(Transaction, QStringLiteral("desc"))));
    // These controls have no effect when the manager supplies the filter, so they are hidden. The
    // three check boxes stay visible because they shape the report in both modes.
    for (QWidget *w : std::initializer_list<QWidget *>{edtInicio, edtFim, lblInicio, lblFim, rdgProcesso})
        w->setVisible(!fromManager_);
}

void TfrmSelProcessos::btnOKClick()
{
    // Equal numbers pass and select a single process. A start of 5 with a blank end is refused,
    // since the blank reads as 0. The manager's path skips the test because its range fields are
    // not used.
    if (!fromManager_ && Fim() < Inicio()) {
        TClsErrorsForm *errors = EnsureErrorsForm(this);
        // Messages from an earlier attempt are dropped first, so repeated clicks do not pile them
        // up.
        errors->ClearMessages();
        errors->AddMessage(&TfrmSelProcessos::staticMetaObject, QStringLiteral("edtFim"), QString(),
                           QStringLiteral("O número final é menor que o inicial."), kEvalError);
        errors->ShowMessages(this);
        return;
    }
    TClsReportSelect::btnOKClick();
}

// ---------------------------------------------------------------- TfrmRptProcessos

TfrmRptProcessos::TfrmRptProcessos(QWidget *owner) : TClsReportForm(owner)
{
    SetName(QStringLiteral("frmRptProcessos"));
    OrvIBTransaction = new TOrvIBTransaction(this);
    // Without registered hooks the transaction gets no default database here.
    if (IDBModuleHooks *hooks = DBModuleHooks())
        OrvIBTransaction->SetDefaultDatabase(hooks->MainDatabase());
    OrvIBTransaction->SetParams(ReadCommittedParams());
    qlblTitulo->SetCaption(QStringLiteral("ANDAMENTO PROCESSO"));

    PROCESSO = new TCmDataSet(this);
    PROCESSO->SetName(QStringLiteral("PROCESSO"));
    // Every process of the office's range, with its type and client.
    PROCESSO->SetReadWaitText(ReportReadWaitText());
    auto *dsPROCESSO = new TDataSource(this);
    dsPROCESSO->SetDataSet(PROCESSO);
    CHECK_LIST = new TCmDataSet(this);
    CHECK_LIST->SetName(QStringLiteral("CHECK_LIST"));
    // Lists every step defined for the process type, ticked or not. The process condition sits in
    // the join rather than in the where clause: moved there, it would drop the steps that have no
    // tick row. A type with four steps of which two are ticked gives four rows, two of them with a
    // null CHECK_DATA.
    CHECK_LIST->SetSelectSQL(QStringLiteral(
        "select PS.TITULO, PP.ID, PP.CHECK_DATA, PP.CHECK_HORA, PS.ID as PROC_SCRIPTID, U.PRIMEIRO_NOME || ' ' || "
        "U.ULTIMO_NOME as NOME_COMPLETO from PROC_SCRIPT PS left outer join PROCESSO_SCRIPT PP on ( PP.PROC_SCRIPTID = "
        "PS.ID and PP.PROCESSOID = :PROCESSO ) left outer join USUARIO U on ( U.ID = PP.USUARIOID ) where PS.PROCID = "
        ":PROCID order by PS.PRIORIDADE, PS.ID"));
    // The data source supplies :PROCESSO and :PROCID from the current master row, so the list
    // follows the process being printed.
    CHECK_LIST->SetDataSource(dsPROCESSO);
    PROC_EVE = new TCmDataSet(this);
    PROC_EVE->SetName(QStringLiteral("PROC_EVE"));
    // Oldest entry first, with the ID settling entries of the same date. FillLatestEntry sorts the
    // opposite way to pick the last of this same sequence.
    PROC_EVE->SetSelectSQL(QStringLiteral("select ENVIAR_WEB as ENVIAR_WEBA, DATA, DESCRICAO, TIPO_EVENTO from "
                                          "PROCESSO_EVE where PROCESSOID = :PROCESSO order by DATA asc, ID asc"));
    PROC_EVE->SetDataSource(dsPROCESSO);
    // Master and details share the report's own transaction, separate from the one the dialog
    // uses.
    for (TCmDataSet *data : {PROCESSO, CHECK_LIST, PROC_EVE})
        data->SetTransaction(OrvIBTransaction);

    QFont bold(QStringLiteral("Arial"), 9);
    bold.setBold(true);
    const auto label = [](TReportBand *band, const QString &text, double left, double top, double width,
                          const QFont &font = QFont(QStringLiteral("Arial"), 9)) {
        auto *l = new TQRLabel(band);
        l->SetCaption(text);
        l->SetFont(font);
        l->SetBounds(left, top, width, 5);
        return l;
    };
    const auto dbText = [](TReportBand *band, TDataSet *data, const QString &field, double left, double top,
                           double width) {
        auto *t = new TQRDBText(band);
        t->SetDataSet(data);
        t->SetDataField(field);
        t->SetBounds(left, top, width, 5);
        // Keeps the box at the given width, so a long value cannot spread over its neighbour on
        // the same row.
        t->SetAutoSize(false);
        return t;
    };

    // The process: full-length texts have rows of their own (the client's 50-character name,
    // the responsible user's two names) or wrap inside their box.
    DetailBand->SetHeight(58);
    label(DetailBand, QStringLiteral("Processo:"), 0, 1, 22, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("PROCESSO"), 24, 1, 20);
    label(DetailBand, QStringLiteral("Documento:"), 46, 1, 22, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("CNPJ_CPF"), 70, 1, 40)->OnPrint = [this](TQRCustomLabel *,
                                                                                          QString &value) {
        // The person type of the current row decides how the document number is formatted, so the
        // callback reads it at print time.
        value = ClientDocumentText(PROCESSO->FieldByName(QStringLiteral("TIPOPESSOA"))->AsInteger(), value);
    };
    label(DetailBand, QStringLiteral("Cliente:"), 0, 7, 22, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("NOME"), 24, 7, 166);
    label(DetailBand, QStringLiteral("Dados do Processo"), 0, 14, 60, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("TITULO"), 0, 20, 190);
    label(DetailBand, QStringLiteral("Data Início:"), 0, 26, 24, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("INICIO"), 26, 26, 24);
    label(DetailBand, QStringLiteral("Previsão Término:"), 54, 26, 34, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("TERMINO"), 90, 26, 24);
    label(DetailBand, QStringLiteral("Status(Situação):"), 118, 26, 34, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("ENCERRADO"), 154, 26, 36)->OnPrint = [](TQRCustomLabel *,
                                                                                          QString &value) {
        // Anything other than "T", null included, prints as running, which agrees with the status
        // condition in PrepareReport.
        value = value == QLatin1String("T") ? QStringLiteral("Encerrado") : QStringLiteral("Andamento");
    };
    label(DetailBand, QStringLiteral("Usuário Responsável:"), 0, 32, 40, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("PRIMEIRO_NOME"), 42, 32, 148)->OnPrint =
        [this](TQRCustomLabel *, QString &value) {
            // The field is bound to the first name only; this replaces it with both names from the
            // current row. Trimming removes the joining space when one is missing, so "Ana" with
            // no last name prints as "Ana".
            value = (PROCESSO->FieldByName(QStringLiteral("PRIMEIRO_NOME"))->AsString() + QLatin1Char(' ') +
                     PROCESSO->FieldByName(QStringLiteral("ULTIMO_NOME"))->AsString())
                        .trimmed();
        };
    label(DetailBand, QStringLiteral("Visível Área Restrita:"), 0, 38, 42, bold);
    dbText(DetailBand, PROCESSO, QStringLiteral("ENVIAR_WEBP"), 44, 38, 12)->OnPrint =
        [](TQRCustomLabel *, QString &value) { value = ReportYesNo(value); };
    label(DetailBand, QStringLiteral("Observação (somente para controle do escritório)"), 0, 44, 120, bold);
    auto *memoObs = dbText(DetailBand, PROCESSO, QStringLiteral("OBSERVACAO"), 0, 50, 190);
    memoObs->setObjectName(QStringLiteral("memoObs"));
    memoObs->SetWordWrap(true);
    // The note is the lowest item on the band, so it can grow downwards without covering another
    // field.
    memoObs->SetAutoStretch(true);

    // The check list.
    CheckListBand = new TReportSubDetail(QuickRep);
    CheckListBand->setObjectName(QStringLiteral("CheckListBand"));
    CheckListBand->SetDataSet(CHECK_LIST);
    CheckListBand->SetHeight(5);
    CheckListHeader = new TReportBand(QuickRep, TBandType::rbGroupHeader);
    CheckListHeader->SetHeight(6);
    label(CheckListHeader, QStringLiteral("CheckList"), 0, 0, 40, bold);
    CheckListBand->SetHeaderBand(CheckListHeader);
    auto *mark = dbText(CheckListBand, CHECK_LIST, QStringLiteral("CHECK_DATA"), 0, 0, 8);
    mark->setObjectName(QStringLiteral("qlblCheckList"));
    // CHECK_DATA is printed twice on the row: here only its presence matters, giving the mark,
    // while the later field shows the date itself. An unticked step has a null date and prints an
    // empty box.
    mark->OnPrint = [](TQRCustomLabel *, QString &value) {
        value = value.trimmed().isEmpty() ? QStringLiteral("[  ]") : QStringLiteral("[X]");
    };
    // A long step title and the user's two names wrap: the row grows to hold them.
    for (auto *wrapped : {dbText(CheckListBand, CHECK_LIST, QStringLiteral("TITULO"), 10, 0, 90),
                          dbText(CheckListBand, CHECK_LIST, QStringLiteral("NOME_COMPLETO"), 146, 0, 44)}) {
        wrapped->SetWordWrap(true);
        wrapped->SetAutoStretch(true);
    }
    dbText(CheckListBand, CHECK_LIST, QStringLiteral("CHECK_DATA"), 102, 0, 22);
    dbText(CheckListBand, CHECK_LIST, QStringLiteral("CHECK_HORA"), 126, 0, 18);

    // The progress entries, or only the latest one.
    ProgressBand = new TReportSubDetail(QuickRep);
    ProgressBand->setObjectName(QStringLiteral("ProgressBand"));
    ProgressBand->SetDataSet(PROC_EVE);
    ProgressBand->SetHeight(5);
    ProgressBand->SetPrintIfEmpty(true);  // the latest-entry footer says when there is none
    ProgressHeader = new TReportBand(QuickRep, TBandType::rbGroupHeader);
    ProgressHeader->SetHeight(6);
    qlblDescricao = label(ProgressHeader, QStringLiteral("Ocorrências Publicadas:"), 0, 0, 60, bold);
    ProgressBand->SetHeaderBand(ProgressHeader);
    dbText(ProgressBand, PROC_EVE, QStringLiteral("DATA"), 0, 0, 22);
    auto *memoDESC = dbText(ProgressBand, PROC_EVE, QStringLiteral("DESCRICAO"), 24, 0, 122);
    memoDESC->setObjectName(QStringLiteral("memoDESC"));
    memoDESC->SetWordWrap(true);
    memoDESC->SetAutoStretch(true);
    label(ProgressBand, QStringLiteral("Visível Área Restrita:"), 148, 0, 34);
    dbText(ProgressBand, PROC_EVE, QStringLiteral("ENVIAR_WEBA"), 182, 0, 8)->OnPrint =
        [](TQRCustomLabel *, QString &value) { value = ReportYesNo(value); };
    LatestBand = new TReportBand(QuickRep, TBandType::rbGroupFooter);
    LatestBand->SetHeight(6);
    qlblDATA_UA = label(LatestBand, QString(), 0, 0, 22);
    memoDESC_UA = new TQRMemo(LatestBand);
    memoDESC_UA->SetBounds(24, 0, 122, 5);
    memoDESC_UA->SetWordWrap(true);
    memoDESC_UA->SetAutoStretch(true);
    qlblWEB_UA = label(LatestBand, QString(), 182, 0, 8);
    ProgressBand->SetFooterBand(LatestBand);
    // Runs for each process at print time. The footer stands in for the full list, so it prints
    // when "all entries" is off, or when there is no dialog, and the extra query is made only
    // then.
    LatestBand->BeforePrint = [this](TReportBand *, bool &print) {
        TfrmSelProcessos *dialog = Dialog();
        print = !(dialog && dialog->chbAndamento->isChecked());
        if (print)
            FillLatestEntry();
    };
    ProgressBand->BeforePrint = [this](TReportBand *, bool &print) {
        TfrmSelProcessos *dialog = Dialog();
        // The emptiness test is needed because the band is set to print even without rows; without
        // it a process with no entries would get a blank line.
        print = dialog && dialog->chbAndamento->isChecked() && !PROC_EVE->IsEmpty();
    };
    // The check list, its heading with it, only when asked for and where the process has one.
    const auto checkListShown = [this](TReportBand *, bool &print) {
        TfrmSelProcessos *dialog = Dialog();
        // Shared by the band and its heading so both follow the same rule. The title test also
        // leaves out a step that has no title.
        print = dialog && dialog->chbCheckList->isChecked() && !CHECK_LIST->IsEmpty() &&
                !CHECK_LIST->FieldByName(QStringLiteral("TITULO"))->AsString().isEmpty();
    };
    CheckListBand->BeforePrint = checkListShown;
    CheckListHeader->BeforePrint = checkListShown;
}

void TfrmRptProcessos::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

// Walks up the ownership chain, so the report must be created under the dialog for the options to
// be found. Callers must accept null, which they treat as every option being off.
TfrmSelProcessos *TfrmRptProcessos::Dialog() const
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *dialog = qobject_cast<TfrmSelProcessos *>(o))
            return dialog;
    return nullptr;
}

// Uses a query of its own, so PROC_EVE's position is left alone. The newest date wins and the
// higher ID breaks a tie: of entries 8 and 9 on the same day, 9 is printed.
void TfrmRptProcessos::FillLatestEntry()
{
    TCmIBSQL sql;
    sql.SetDatabase(OrvIBTransaction->DefaultDatabase());
    sql.SetTransaction(OrvIBTransaction);
    sql.SetSQL(QStringLiteral("select first 1 PE.DATA, PE.DESCRICAO, PE.ENVIAR_WEB as ENVIAR_WEBA from PROCESSO_EVE "
                              "PE join PROCESSO P on ( P.ID = PE.PROCESSOID ) where P.ID = :ID order by P.ID, PE.DATA "
                              "desc, PE.ID desc"));
    sql.ParamByName(QStringLiteral("ID")).SetAsInteger(PROCESSO->FieldByName(QStringLiteral("PROCESSO"))->AsInteger());
    sql.ExecQuery();
    // Both branches set all three controls, because they are reused for each process and would
    // otherwise keep the previous one's text.
    if (sql.Eof()) {
        qlblDATA_UA->SetCaption(QStringLiteral("--/--/----"));
        qlblWEB_UA->SetCaption(QString());
        memoDESC_UA->SetLines({QStringLiteral("Não existe andamento para este processo.")});
    } else {
        qlblDATA_UA->SetCaption(sql.FieldByName(QStringLiteral("DATA")).AsDate().toString(QStringLiteral("dd/MM/yyyy")));
        memoDESC_UA->SetLines({sql.FieldByName(QStringLiteral("DESCRICAO")).AsString()});
        qlblWEB_UA->SetCaption(ReportYesNo(sql.FieldByName(QStringLiteral("ENVIAR_WEBA")).AsString()));
    }
    sql.Close();
}

void TfrmRptProcessos::PrepareReport()
{
    if (!OrvIBTransaction->InTransaction())
        OrvIBTransaction->StartTransaction();
    TfrmSelProcessos *dialog = Dialog();
    // Decided once per run, before any band is printed.
    DetailBand->SetForceNewPage(dialog && dialog->chkSaltar->isChecked());
    const bool all = dialog && dialog->chbAndamento->isChecked();
    qlblDescricao->SetCaption(all ? QStringLiteral("Ocorrências Publicadas:") : QStringLiteral("Último Andamento"));

    // Closed before its SQL is replaced, since the selection may differ from the previous run.
    PROCESSO->Close();
    if (dialog && dialog->FromManager()) {
        const TProcessFilter filter = dialog->ManagerFilter();
        const QString where = ProcessFilterWhere(filter);
        // An empty condition means no filtering, so the "Where" word is left out as well to keep
        // the statement valid.
        PROCESSO->SetSelectSQL(kProcessColumns + (where.isEmpty() ? QString() : QStringLiteral(" Where ") + where) +
                               QStringLiteral(" order by P.ID "));
        // Binding comes after the SQL is set, as the parameters belong to that text, and must use
        // the same filter that built the condition.
        BindProcessFilter(PROCESSO->Params(), filter);
    } else {
        const bool running = dialog && dialog->rdgProcesso->ItemIndex() == 1;
        // Both ends of the range are included. The null test is explicit because in SQL a null
        // compared with 'T' is neither true nor false, so "<>" alone would lose processes whose
        // flag was never set.
        PROCESSO->SetSelectSQL(kProcessColumns + QStringLiteral(" where   P.ID >= :INICIO and   P.ID <= :FIM ") +
                               (running ? QStringLiteral("and ( P.ENCERRADO is NULL or P.ENCERRADO <> 'T' ) ")
                                        : QString()) +
                               QStringLiteral("order by P.ID "));
        // Without a dialog the range is 0 to 0.
        PROCESSO->ParamByName(QStringLiteral("INICIO")).SetAsInteger(dialog ? dialog->Inicio() : 0);
        PROCESSO->ParamByName(QStringLiteral("FIM")).SetAsInteger(dialog ? dialog->Fim() : 0);
    }
    // The master opens first because the details read their parameters from its current row.
    PROCESSO->Open();
    PROC_EVE->Open();
    CHECK_LIST->Open();
    // The process query drives the report, so the detail band prints once per process and the
    // sub-detail bands follow its rows.
    QuickRep->SetDataSet(PROCESSO);
}

} // namespace tarvix
