#include "forms/reports/userlog/cm_report_user_log.h"

#include <QStyle>
#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "controls/edits/tavin_date.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/name_room.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/read_off_window.h"
#include "framework/data/sql_text.h"
#include "framework/data/transaction_params.h"
#include "framework/util/datecurrency.h"
#include "platform/core/exceptions.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/quickrep.h"

namespace tarvix {

namespace {

int CurrentModule()
{
    if (IDBModuleHooks *hooks = DBModuleHooks())
        if (TCmSQLGlobals *g = hooks->MainSQLGlobals())
            return g->ModuloID();
    return 0;
}

// A control of an unchecked box is disabled and painted like a button face.
void SetFilterEnabled(QWidget *control, bool enabled)
{
    control->setEnabled(enabled);
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    control->setPalette(palette);
}

TCmColumn *AddGridColumn(TCmDBGrid *grid, const QString &field, const QString &title)
{
    TCmColumn *column = grid->Columns().Add();
    column->SetFieldName(field);
    column->SetTitleCaption(title);
    return column;
}

const QString kNameSql = QStringLiteral("coalesce(U.PRIMEIRO_NOME, '') || ' ' || coalesce(U.ULTIMO_NOME, '')");

} // namespace

TClsReportUserLog::TClsReportUserLog(QWidget *owner) : TClsReportSelect(owner)
{
    setObjectName(QStringLiteral("ClsReportUserLog"));
    SetCaption(QStringLiteral("Log Usuário"));
    // Room for a user's full name and a window's name side by side.
    resize(880, 560);

    OrvTransaction = new TOrvIBTransaction(this);
    OrvTransaction->setObjectName(QStringLiteral("OrvTransaction"));
    OrvTransaction->SetParams(ReadCommittedParams());
    USUARIO = new TCmDataSet(this);
    USUARIO->setObjectName(QStringLiteral("USUARIO"));
    USUARIO->SetTransaction(OrvTransaction);
    USUARIO->SetSelectSQL(QStringLiteral("select distinct U.*, ") + kNameSql +
                          QStringLiteral(" as CALCUSUARIO from USUARIO U left outer join USUARIO_MODULO UM on "
                                         "UM.USUARIOID = U.ID where UM.MODULOID = :MODULO order by U.USUARIO"));
    TELA = new TCmDataSet(this);
    TELA->setObjectName(QStringLiteral("TELA"));
    TELA->SetTransaction(OrvTransaction);
    // The module's distinct titles in order, each found from the one before through the index of
    // the module's titles (USUARIO_LOG_TELAS): as many steps as screens, not a read of the log.
    TELA->SetSelectSQL(QStringLiteral("select TELA from USUARIO_LOG_TELAS(:MODULO)"));
    // Titles written before the log's writer cut them: cut at their first " - " in one statement,
    // which finds them by the index of that position (a hyphen without blanks, as in e-Protocolo,
    // is no cut), not by reading every row of the log.
    AJUSTE = new TCmIBSQL(this);
    AJUSTE->setObjectName(QStringLiteral("AJUSTE"));
    AJUSTE->SetTransaction(OrvTransaction);
    AJUSTE->SetSQL(QStringLiteral("update USUARIO_LOG set TELA = substring(TELA from 1 for position(' - ' in TELA) - 1) "
                                  "where position(' - ' in TELA) > 0"));
    // The same rows read again once the cut is committed: the engine drops their old versions and
    // index keys as it passes, so no later statement of a window does it.
    RESTANTES = new TCmIBSQL(this);
    RESTANTES->setObjectName(QStringLiteral("RESTANTES"));
    RESTANTES->SetTransaction(OrvTransaction);
    RESTANTES->SetSQL(QStringLiteral("select count(*) from USUARIO_LOG where position(' - ' in TELA) > 0"));
    dsUSUARIO = new TDataSource(this);
    dsUSUARIO->SetDataSet(USUARIO);
    dsTELA = new TDataSource(this);
    dsTELA->SetDataSet(TELA);

    auto *filters = new QWidget(pnArea);
    auto *grid = new QGridLayout(filters);
    chUsuario = new TCmCheckBox(filters);
    chUsuario->setObjectName(QStringLiteral("chUsuario"));
    chUsuario->setText(QStringLiteral("Escolher um usuário"));
    CmDBGrid1 = new TCmDBGrid(filters);
    CmDBGrid1->setObjectName(QStringLiteral("CmDBGrid1"));
    AddGridColumn(CmDBGrid1, QStringLiteral("USUARIO"), QStringLiteral("Usuário"));
    // The name column shows a first and a last name whole (about 30 characters).
    AddGridColumn(CmDBGrid1, QStringLiteral("CALCUSUARIO"), QStringLiteral("Nome"))
        ->SetWidth(CmDBGrid1->fontMetrics().averageCharWidth() * 30 + 8);
    // A login of 128 characters does not push the name out of view: both share the list's width.
    CmDBGrid1->SetColumnsShareWidth(true);
    CmDBGrid1->SetDataSource(dsUSUARIO);
    chTela = new TCmCheckBox(filters);
    chTela->setObjectName(QStringLiteral("chTela"));
    chTela->setText(QStringLiteral("Escolher uma tela ou rotina"));
    CmDBGrid2 = new TCmDBGrid(filters);
    CmDBGrid2->setObjectName(QStringLiteral("CmDBGrid2"));
    AddGridColumn(CmDBGrid2, QStringLiteral("TELA"), QStringLiteral("Tela ou Rotina"));
    // A window's name of 50 characters beside its scroll bar.
    CmDBGrid2->setMinimumWidth(NameRoomFor(CmDBGrid2, 50) + CmDBGrid2->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    CmDBGrid2->SetDataSource(dsTELA);
    chData = new TCmCheckBox(filters);
    chData->setObjectName(QStringLiteral("chData"));
    chData->setText(QStringLiteral("Intervalo de data"));
    CmTavinDate1 = new TCmTavinDate(filters);
    CmTavinDate1->setObjectName(QStringLiteral("CmTavinDate1"));
    CmTavinDate2 = new TCmTavinDate(filters);
    CmTavinDate2->setObjectName(QStringLiteral("CmTavinDate2"));
    chTempo = new TCmCheckBox(filters);
    chTempo->setObjectName(QStringLiteral("chTempo"));
    chTempo->setText(QStringLiteral("Intervalo de horario"));
    DateTimePicker1 = new QTimeEdit(filters);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePicker2 = new QTimeEdit(filters);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePicker2->setTime(QTime(23, 59, 59));
    auto *wordBox = new QGroupBox(QStringLiteral("Digite uma palavra que você deseja pesquisar no log"), filters);
    edtDescricaoLog = new QLineEdit(wordBox);
    edtDescricaoLog->setObjectName(QStringLiteral("edtDescricaoLog"));
    (new QVBoxLayout(wordBox))->addWidget(edtDescricaoLog);

    grid->addWidget(chUsuario, 0, 0, 1, 2);
    grid->addWidget(CmDBGrid1, 1, 0, 1, 2);
    grid->addWidget(chTela, 0, 2, 1, 2);
    grid->addWidget(CmDBGrid2, 1, 2, 1, 2);
    grid->addWidget(chData, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Data inicial"), filters), 3, 0);
    grid->addWidget(CmTavinDate1, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data final"), filters), 4, 0);
    grid->addWidget(CmTavinDate2, 4, 1);
    grid->addWidget(chTempo, 2, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Horario inicial"), filters), 3, 2);
    grid->addWidget(DateTimePicker1, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Horario final"), filters), 4, 2);
    grid->addWidget(DateTimePicker2, 4, 3);
    grid->addWidget(wordBox, 5, 0, 1, 4);
    if (auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout()))
        layout->insertWidget(0, filters);

    ConnectGuarded(chUsuario, &QAbstractButton::clicked, this, [this] { chUsuarioClick(); });
    ConnectGuarded(chTela, &QAbstractButton::clicked, this, [this] { chTelaClick(); });
    ConnectGuarded(chData, &QAbstractButton::clicked, this, [this] { chDataClick(); });
    ConnectGuarded(chTempo, &QAbstractButton::clicked, this, [this] { chTempoClick(); });
}

void TClsReportUserLog::FormCreate()
{
    TClsReportSelect::FormCreate();
    ReportFormClass = FormClassOf<TClsReportFormLogUser>();
}

void TClsReportUserLog::chUsuarioClick()
{
    SetFilterEnabled(CmDBGrid1, chUsuario->isChecked());
}

void TClsReportUserLog::chTelaClick()
{
    SetFilterEnabled(CmDBGrid2, chTela->isChecked());
}

void TClsReportUserLog::chDataClick()
{
    SetFilterEnabled(CmTavinDate1, chData->isChecked());
    SetFilterEnabled(CmTavinDate2, chData->isChecked());
}

void TClsReportUserLog::chTempoClick()
{
    SetFilterEnabled(DateTimePicker1, chTempo->isChecked());
    SetFilterEnabled(DateTimePicker2, chTempo->isChecked());
}

void TClsReportUserLog::NormaliseScreenTitles()
{
    // Once cut, no title is left: every later opening finds none at once and shows no box.
    {
        TCmIBSQL pending;
        pending.SetTransaction(OrvTransaction);
        pending.SetSQL(QStringLiteral("select first 1 ID from USUARIO_LOG where position(' - ' in TELA) > 0"));
        pending.ExecQuery();
        if (pending.Eof())
            return;
    }
    // Thousands of old titles take seconds to rewrite with their indexes, to commit (written to
    // disk) and to clear of their old versions: all of it on a worker behind a box with "Cancelar",
    // while the window thread goes on with its events.
    AJUSTE->Prepare();
    RESTANTES->Prepare();
    FbStatement &cut = AJUSTE->Statement();
    FbStatement &sweep = RESTANTES->Statement();
    FbTransaction &transaction = OrvTransaction->Handle();
    try {
        transaction.RunStatement(
            [&] {
                RunReadOffWindowThread(QStringLiteral("Ajustando os nomes das telas no log..."),
                                       &OrvTransaction->DefaultDatabase()->Attachment(),
                                       [&](const std::function<bool()> &cancelled) {
                                           cut.Execute();
                                           if (cancelled())
                                               Abort();
                                           // A hard commit: while the transaction lives on (a
                                           // retaining one), the engine keeps the old versions.
                                           transaction.Commit();
                                           transaction.Start();
                                           if (cancelled())
                                               Abort();
                                           sweep.Execute();
                                           sweep.Fetch();
                                           sweep.Close();
                                           // The versions the sweep cleared are pages the engine
                                           // writes at the next commit on this connection, each
                                           // a wait on the disk: here, not on the window thread.
                                           transaction.Commit();
                                           transaction.Start();
                                       });
            },
            false);
    } catch (const EAbort &) {
        // "Cancelar" before the commit: every title stays as it was, until the next opening.
        if (transaction.HasChanges())
            OrvTransaction->RollbackRetaining();
    } catch (const EFbError &error) {
        // Another workstation is cutting the same rows now: they are its to cut; this opening
        // lists the screens as they are.
        if (!error.IsLockConflict())
            throw;
        OrvTransaction->RollbackRetaining();
    }
    // A cancel met between the commit and the next start.
    if (!OrvTransaction->InTransaction())
        OrvTransaction->StartTransaction();
}

void TClsReportUserLog::FormShow()
{
    TClsReportSelect::FormShow();
    if (!OrvTransaction->InTransaction())
        OrvTransaction->StartTransaction();
    USUARIO->Close();
    TELA->Close();
    // The cut first: it ends the transaction once (see NormaliseScreenTitles), with no data set of
    // the window reading in it.
    NormaliseScreenTitles();
    USUARIO->ParamByName(QStringLiteral("MODULO")).SetAsInteger(CurrentModule());
    USUARIO->Open();
    TELA->ParamByName(QStringLiteral("MODULO")).SetAsInteger(CurrentModule());
    TELA->Open();

    chData->setChecked(true);
    chUsuario->setChecked(false);
    chTela->setChecked(false);
    chTempo->setChecked(false);
    chUsuarioClick();
    chTelaClick();
    chDataClick();
    chTempoClick();
    const QDate today = TCmTavinDate::Today() ? TCmTavinDate::Today()() : QDate::currentDate();
    CmTavinDate1->SetDate(PrimeiroDiaMes(today));
    CmTavinDate2->SetDate(UltimoDiaMes(today));

    // Only the graphic layout exists.
    if (QRadioButton *text = rgModoImpressao->Button(1))
        text->setEnabled(false);
    rgModoImpressao->SetItemIndex(0);
}

void TClsReportUserLog::FormClose(TCloseAction &action)
{
    TClsReportSelect::FormClose(action);
    USUARIO->Close();
    TELA->Close();
    if (OrvTransaction->InTransaction())
        OrvTransaction->Commit();
}

TClsReportFormLogUser::TClsReportFormLogUser(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("ClsReportFormLogUser"));
    Transaction = new TOrvIBTransaction(this);
    Transaction->setObjectName(QStringLiteral("Transaction"));
    USUARIO_LOG = new TCmDataSet(this);
    USUARIO_LOG->setObjectName(QStringLiteral("USUARIO_LOG"));
    USUARIO_LOG->SetTransaction(Transaction);
    // The engine sorts the period's whole log before the first row (2 s at an office's 100,000).
    USUARIO_LOG->SetReadWaitText(ReportReadWaitText());
    qlblTitulo->SetCaption(QStringLiteral("LOG USUÁRIOS"));

    QFont bold(QStringLiteral("Arial"), 9);
    bold.setBold(true);
    auto label = [](TReportBand *band, const QString &text, double left, double width, const QFont &font) {
        auto *l = new TQRLabel(band);
        l->SetCaption(text);
        l->SetFont(font);
        l->SetBounds(left, 0, width, 5);
        return l;
    };
    auto dbText = [this](TReportBand *band, const QString &field, double left, double width) {
        auto *t = new TQRDBText(band);
        t->SetDataSet(USUARIO_LOG);
        t->SetDataField(field);
        t->SetBounds(left, 0, width, 5);
        t->SetAutoSize(false);
        return t;
    };

    GroupUsuario = new TReportGroup(QuickRep);
    GroupUsuario->setObjectName(QStringLiteral("GroupUsuario"));
    GroupUsuario->SetHeight(6);
    GroupUsuario->KeyFunction = [this] { return USUARIO_LOG->FieldByName(QStringLiteral("USUARIO"))->Value(); };
    // The login and the name at their columns' full length wrap inside their boxes; the e-mail,
    // of up to 128 characters, has the page's width on the line under them.
    const auto wrapped = [](TQRDBText *text) {
        text->SetWordWrap(true);
        text->SetAutoStretch(true);
        return text;
    };
    wrapped(dbText(GroupUsuario, QStringLiteral("USUARIO"), 0, 108))->SetFont(bold);
    wrapped(dbText(GroupUsuario, QStringLiteral("CALCUSUARIO"), 110, 80))->SetFont(bold);
    auto *email = new TReportChildBand(GroupUsuario);
    email->setObjectName(QStringLiteral("ChildEmail"));
    email->SetHeight(6);
    wrapped(dbText(email, QStringLiteral("EMAIL"), 0, 190));
    auto *titles = new TReportChildBand(email);
    titles->setObjectName(QStringLiteral("ChildBand1"));
    titles->SetHeight(6);
    label(titles, QStringLiteral("Tela ou Rotina"), 0, 60, bold);
    label(titles, QStringLiteral("Data"), 130, 20, bold);
    label(titles, QStringLiteral("Horario"), 152, 16, bold);
    label(titles, QStringLiteral("Registro No."), 170, 20, bold);

    DetailBand->SetHeight(5);
    // The program's window names wrap in their column, as the log's text does in its own.
    wrapped(dbText(DetailBand, QStringLiteral("TELA"), 0, 50));
    wrapped(dbText(DetailBand, QStringLiteral("LOG"), 52, 76));
    dbText(DetailBand, QStringLiteral("DATA"), 130, 20);
    dbText(DetailBand, QStringLiteral("HORA"), 152, 16);
    dbText(DetailBand, QStringLiteral("TABLEID"), 170, 20);
}

void TClsReportFormLogUser::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

TClsReportUserLog *TClsReportFormLogUser::Dialog() const
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *dialog = qobject_cast<TClsReportUserLog *>(o))
            return dialog;
    return nullptr;
}

void TClsReportFormLogUser::PrepareReport()
{
    TClsReportForm::PrepareReport();
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();
    TClsReportUserLog *dialog = Dialog();
    const bool byUser = dialog && dialog->chUsuario->isChecked() && dialog->USUARIO->Active() && !dialog->USUARIO->IsEmpty();
    const bool byScreen = dialog && dialog->chTela->isChecked() && dialog->TELA->Active() && !dialog->TELA->IsEmpty();
    const bool byDate = dialog && dialog->chData->isChecked();
    const bool byTime = dialog && dialog->chTempo->isChecked();
    const QString word = dialog ? dialog->edtDescricaoLog->text().trimmed() : QString();

    // Every value is bound: a screen title may hold an apostrophe.
    QStringList conditions;
    if (byUser)
        conditions << QStringLiteral(" (UL.USUARIOID = :USUARIOID)");
    if (byScreen)
        conditions << QStringLiteral(" (UL.TELA = :TELA)");
    if (byDate)
        conditions << QStringLiteral(" ( UL.DATA >= :DATAI and UL.DATA <= :DATAF ) ");
    if (byTime)
        conditions << QStringLiteral(" ( UL.HORA >= :HORAI and UL.HORA <= :HORAF ) ");
    if (!word.isEmpty())
        conditions << QStringLiteral(" ( ") + CaseBlindSql(QStringLiteral("UL.LOG")) + QStringLiteral(" like :DESCRICAO ) ");
    conditions << QStringLiteral(" ( UL.MODULOID = :MODULOID ) ");

    USUARIO_LOG->Close();
    USUARIO_LOG->SetSelectSQL(QStringLiteral("select UL.*, U.USUARIO, U.PRIMEIRO_NOME, U.ULTIMO_NOME, U.EMAIL, ") +
                              kNameSql +
                              QStringLiteral(" as CALCUSUARIO from USUARIO_LOG UL left outer join USUARIO U on "
                                             "( U.ID = UL.USUARIOID ) where ") +
                              conditions.join(QStringLiteral(" and ")) +
                              QStringLiteral(" order by UL.DATA, UL.HORA, UL.TELA "));
    USUARIO_LOG->ParamByName(QStringLiteral("MODULOID")).SetAsInteger(CurrentModule());
    if (byUser)
        USUARIO_LOG->ParamByName(QStringLiteral("USUARIOID"))
            .SetAsInteger(dialog->USUARIO->FieldByName(QStringLiteral("ID"))->AsInteger());
    if (byScreen)
        USUARIO_LOG->ParamByName(QStringLiteral("TELA"))
            .SetAsString(dialog->TELA->FieldByName(QStringLiteral("TELA"))->AsString());
    if (byDate) {
        USUARIO_LOG->ParamByName(QStringLiteral("DATAI")).SetAsDate(dialog->CmTavinDate1->Date());
        USUARIO_LOG->ParamByName(QStringLiteral("DATAF")).SetAsDate(dialog->CmTavinDate2->Date());
    }
    if (byTime) {
        USUARIO_LOG->ParamByName(QStringLiteral("HORAI")).SetValue(dialog->DateTimePicker1->time());
        USUARIO_LOG->ParamByName(QStringLiteral("HORAF")).SetValue(dialog->DateTimePicker2->time());
    }
    if (!word.isEmpty())
        USUARIO_LOG->ParamByName(QStringLiteral("DESCRICAO")).SetAsString(QLatin1Char('%') + CaseBlindText(word) + QLatin1Char('%'));
    USUARIO_LOG->Open();
    QuickRep->SetDataSet(USUARIO_LOG);
}

} // namespace tarvix
