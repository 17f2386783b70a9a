/*
 * Builds the selection dialog shared by the report windows and runs the chosen report. Output,
 * print mode and duplex are restored from stored parameters when the dialog shows and written back
 * by the close button, both under the same user and module. The print button creates a form of
 * ReportFormClass, hands it the settings, opens the master data set in Transaction, then exports,
 * prints or previews. A run that succeeds is logged in that same transaction. ReportFormClass has
 * to be set before the dialog shows, because DoShow reads its class info.
 */
#include "forms/report/cls_report_select.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "controls/simple/cm_status_bar.h"
#include "forms/report/cls_report_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_query.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/exceptions.h"
#include "platform/data/datasource.h"

namespace tarvix {

namespace {

struct CurrentUser {
    QString User;
    QString Module;
};

// Both strings stay empty when the hooks or the globals are absent; the parameters are then read
// and written under empty keys.
CurrentUser CurrentUserAndModule()
{
    CurrentUser current;
    if (IDBModuleHooks *hooks = DBModuleHooks())
        if (TCmSQLGlobals *g = hooks->MainSQLGlobals()) {
            current.User = g->Usuario();
            current.Module = QString::number(g->ModuloID());
        }
    return current;
}

} // namespace

TClsReportSelect::TClsReportSelect(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsReportSelect"));
    showProgress_ = true;
    choicePrinter_ = true;
    // TClsReportUserLog casts this layout to QVBoxLayout and inserts its filters at index 0, so
    // another layout type here would leave them out.
    auto *layout = new QVBoxLayout(pnArea);
    rgSaida = new TCmRadioGroup(pnArea);
    rgSaida->setObjectName(QStringLiteral("rgSaida"));
    rgSaida->SetCaption(QStringLiteral(" Saída "));
    rgSaida->SetItems({QStringLiteral("Video"), QStringLiteral("Impressora")});
    rgSaida->OnClick = [this](QObject *) { rgSaidaClick(); };
    rgModoImpressao = new TCmRadioGroup(pnArea);
    rgModoImpressao->setObjectName(QStringLiteral("rgModoImpressao"));
    rgModoImpressao->SetCaption(QStringLiteral(" Modo Impressão "));
    rgModoImpressao->SetItems({QStringLiteral("Gráfico ( Desk Jet, Laser )"), QStringLiteral("Texto ( Matricial )")});
    chkFrenteVerso = new TCmCheckBox(pnArea);
    chkFrenteVerso->setObjectName(QStringLiteral("chkFrenteVerso"));
    chkFrenteVerso->setText(QStringLiteral("frente e verso (duplex)"));
    chkFrenteVerso->setEnabled(false);
    layout->addWidget(rgSaida);
    layout->addWidget(rgModoImpressao);
    layout->addWidget(chkFrenteVerso);
    layout->addStretch();

    Transaction = new TOrvIBTransaction(this);
    Transaction->setObjectName(QStringLiteral("Transaction"));
    MainQuery = new TCmQuery(this);
    MainQuery->setObjectName(QStringLiteral("MainQuery"));
    MainQuery->SetTransaction(Transaction);
    MainQuery->SetReadWaitText(ReportReadWaitText());
    dsMainQuery = new TDataSource(this);
    dsMainQuery->setObjectName(QStringLiteral("dsMainQuery"));
    dsMainQuery->SetDataSet(MainQuery);

    btnOK->setText(QStringLiteral("&Imprimir"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    // The lambdas call virtual methods, so a derived dialog's override runs without connecting
    // again.
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { btnCancelClick(); });
    masterDataSet_ = MainQuery;
    masterSQL_ = MainQuery->SQL();
}

void TClsReportSelect::DoCreate()
{
    // Set ahead of the base call, so a data set assigned during the base's DoCreate is not
    // overwritten.
    masterDataSet_ = MainQuery;
    TClsCustomDialog::DoCreate();
}

QString TClsReportSelect::ChoiceName(const QString &suffix) const
{
    // "ClsReportUserLog" has exactly 16 characters, so its output is stored as
    // "ClsReportUserLogSD". Dialogs whose names agree in their first 16 characters share their
    // choices.
    return objectName().left(16) + suffix;
}

void TClsReportSelect::DoShow()
{
    const CurrentUser current = CurrentUserAndModule();
    int saida = 0, modo = 0;
    bool duplex = false;
    if (ClsDBDataModule) {
        // The order of the names fixes the indexes read below: 0 is output, 1 is mode, 2 is
        // duplex.
        const QStringList stored = ClsDBDataModule->GetParamsFor(
            {ChoiceName(QStringLiteral("SD")), ChoiceName(QStringLiteral("MI")), ChoiceName(QStringLiteral("DU"))},
            current.User, current.Module);
        bool ok = false;
        saida = stored.at(0).toInt(&ok);
        // Text that is not a number, or an index outside 0 to 1, falls back to the first item; a
        // stored "2" selects "Video".
        if (!ok || saida < 0 || saida > 1)
            saida = 0;
        modo = stored.at(1).toInt(&ok);
        if (!ok || modo < 0 || modo > 1)
            modo = 0;
        duplex = stored.at(2) == QStringLiteral("S");
    }
    // "Texto ( Matricial )" only for a report class that declares a text layout.
    const QMetaObject *report = ReportFormClass.MetaObject;
    // The class info index is -1 when the entry is missing, and an unset report class counts as
    // having no text layout.
    const bool hasText = report && report->indexOfClassInfo("TarvixTextLayout") >= 0;
    if (QRadioButton *text = rgModoImpressao->Button(1))
        text->setEnabled(hasText);
    // A stored mode of 1 would otherwise select the button just disabled.
    if (!hasText)
        modo = 0;
    rgSaida->SetItemIndex(saida);
    rgModoImpressao->SetItemIndex(modo);
    chkFrenteVerso->setChecked(duplex);
    rgSaidaClick();
    TClsCustomDialog::DoShow();
}

void TClsReportSelect::rgSaidaClick()
{
    // Disabling leaves the check mark alone, so the duplex choice survives a switch to "Video" and
    // is still saved.
    chkFrenteVerso->setEnabled(rgSaida->ItemIndex() == 1);
}

void TClsReportSelect::btnCancelClick()
{
    // The dialog is closed at the end of SaveReportChoices, so an override has to keep that step.
    SaveReportChoices();
}

void TClsReportSelect::SaveReportChoices()
{
    const CurrentUser current = CurrentUserAndModule();
    if (ClsDBDataModule) {
        ClsDBDataModule->SetParamFor(ChoiceName(QStringLiteral("SD")), QString::number(rgSaida->ItemIndex()),
                                     current.User, current.Module);
        ClsDBDataModule->SetParamFor(ChoiceName(QStringLiteral("MI")), QString::number(rgModoImpressao->ItemIndex()),
                                     current.User, current.Module);
        ClsDBDataModule->SetParamFor(ChoiceName(QStringLiteral("DU")),
                                     chkFrenteVerso->isChecked() ? QStringLiteral("S") : QStringLiteral("N"),
                                     current.User, current.Module);
    }
    Close();
}

void TClsReportSelect::OpenMasterDataSet(TClsReportForm *)
{
    try {
        // A successful run leaves the transaction open through CommitRetaining; it is ended here
        // so that the next run reads in a new one.
        if (Transaction->InTransaction())
            Transaction->Rollback();
        Transaction->StartTransaction();
        if (masterDataSet_) {
            // Only a TCmDataSet with a non-blank select is opened; any other master data set is
            // left as it is.
            auto *query = qobject_cast<TCmDataSet *>(masterDataSet_.data());
            if (query && !query->SelectSQL().trimmed().isEmpty())
                query->Open();
        }
    } catch (const EAbort &) {
        throw; // the user cancelled the read: nothing is printed
    } catch (const std::exception &) {
        // Later runs go without the data set that could not be opened.
        masterDataSet_ = nullptr;
    }
}

void TClsReportSelect::btnOKClick()
{
    // The box may be checked while disabled, so both states are tested: duplex applies to the
    // printer only.
    const bool duplex = chkFrenteVerso->isChecked() && chkFrenteVerso->isEnabled();
    // Keeps a second click from starting another run meanwhile; finish enables the dialog again on
    // success, failure and exception alike.
    setEnabled(false);
    bool result = false;
    auto finish = [this](bool success) {
        setEnabled(true);
        if (success)
            Info->SetPanelText(1, QStringLiteral("Impressão finalizada com sucesso"));
    };
    try {
        {
            // An unset class or one that is not a TClsReportForm gives null, and result stays
            // false. The inner block ends the pointer's scope before the logging.
            TFormPtr<TClsReportForm> report(
                ReportFormClass ? qobject_cast<TClsReportForm *>(ReportFormClass.Create(this)) : nullptr);
            if (report) {
                report->SetShowProgresQuickReport(showProgress_);
                report->SetChoicePrinter(choicePrinter_);
                report->SetPrintDuplex(duplex);
                report->SetMasterDataSet(masterDataSet_);
                OpenMasterDataSet(report.get());
                // PDF export takes precedence over both radio groups.
                if (exportPDF_)
                    result = report->ExportPDF(fileNamePDF_);
                else if (rgSaida->ItemIndex() == 1)
                    result = rgModoImpressao->ItemIndex() == 1 ? report->PrintText() : report->PrintGraphic();
                else
                    result = rgModoImpressao->ItemIndex() == 1 ? report->PreviewText() : report->PreviewGraphic();
            }
        }
        // Only a print that happened is logged: a cancelled printer dialog or a report
        // without data prints nothing.
        if (result && ClsDBDataModule) {
            // The log entry is written through Transaction, so it lasts only once the commit below
            // has run.
            ClsDBDataModule->LogUserAction(Transaction, Caption(), objectName(), QStringLiteral("Impressão"), 0);
            if (Transaction->InTransaction())
                Transaction->CommitRetaining();
        }
    } catch (...) {
        finish(false);
        throw;
    }
    finish(result);
}

} // namespace tarvix
