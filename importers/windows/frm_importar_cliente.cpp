/*
 * Runs a client import chosen from the office's settings and shows the imported clients in a grid.
 * btnOKClick asks ChooseClientImporter for the source, then runs either an external library or a
 * built-in importer inside pnlProgresso. Rows arrive through AdicionaClienteImportado, called by
 * the library's C callback or by the panel's handler, and go into the in-memory dataset CLIENTE.
 * While a run is active the dialog refuses to close or to start another. Failures are logged with
 * their cause, and successes go to the user action log.
 */
#include "importers/windows/frm_importar_cliente.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/library/orv_library.h"
#include "framework/log/orv_log.h"
#include "framework/system/orv_system.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/importer_family.h"
#include "importers/windows/import_progress_window.h"
#include "importers/windows/import_run_panel.h"
#include "platform/core/formats.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/core/exception_message.h"
#include "plugins/include/tarvix_import_plugin.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/movement_import.h"

namespace tarvix {

// Set by the constructor and cleared by the destructor. It does not own the dialog.
TfrmImportarCliente *frmImportarCliente = nullptr;

namespace {

// Called by the library for a client row, with names and values as parallel UTF-8 arrays. Columns
// other than CODIGO and NOME are skipped, and a null value becomes an empty string. The context
// must be the same TfrmImportarCliente pointer that ImportaBiblioteca put into the call.
extern "C" void ClientRowCallback(void *context, const char *const *names, const char *const *values, int32_t count)
{
    auto *form = static_cast<TfrmImportarCliente *>(context);
    QString codigo, nome;
    for (int i = 0; names && values && i < count; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        if (name == QLatin1String("CODIGO"))
            codigo = QString::fromUtf8(values[i]);
        else if (name == QLatin1String("NOME"))
            nome = QString::fromUtf8(values[i]);
    }
    try {
        form->AdicionaClienteImportado(codigo, nome);
    } catch (...) {
        // no exception crosses back into the library
    }
}

} // namespace

// Builds the whole window in code. The dataset is created here but opened by FormShow or by the
// first row that arrives.
TfrmImportarCliente::TfrmImportarCliente(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmImportarCliente"));
    SetCaption(QStringLiteral("Importar Cliente"));
    resize(520, 460);
    CLIENTE = new TOrvMemoryData(this);
    CLIENTE->setObjectName(QStringLiteral("CLIENTE"));
    CLIENTE->FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 8);
    CLIENTE->FieldDefs().Add(QStringLiteral("NOME"), ftString, 50);
    // The clients the run imported, shown to be read: only the run writes them.
    CLIENTE->SetReadOnly(true);
    dsCLIENTE = new TDataSource(this);
    dsCLIENTE->SetDataSet(CLIENTE);

    auto *layout = new QVBoxLayout(pnArea);
    auto *indexacao = new QLabel(QStringLiteral(" Indexação :  Apelido"), pnArea);
    indexacao->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(indexacao);
    DBCtrlGrid1 = new TCmDBGrid(pnArea);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    for (const auto &[field, title, width] :
         {std::tuple{"CODIGO", "Código", 90}, std::tuple{"NOME", "Nome", 330}}) {
        TCmColumn *column = DBCtrlGrid1->Columns().Add();
        column->SetFieldName(QLatin1String(field));
        column->SetTitleCaption(QString::fromUtf8(title));
        column->SetWidth(width);
    }
    DBCtrlGrid1->SetDataSource(dsCLIENTE);
    layout->addWidget(DBCtrlGrid1, 1);
    auto *row = new QHBoxLayout;
    imgOk = new QLabel(QStringLiteral("✔"), pnArea);
    imgOk->setObjectName(QStringLiteral("imgOk"));
    imgOk->hide();
    lblAfetados = new QLabel(QStringLiteral("0 registro(s) afetado(s)."), pnArea);
    lblAfetados->setObjectName(QStringLiteral("lblAfetados"));
    row->addWidget(imgOk);
    row->addWidget(lblAfetados, 1);
    layout->addLayout(row);
    pnlProgresso = new TImportRunPanel(pnArea);
    // These handlers let a run inside the panel add rows and, when its clients are discarded,
    // empty the list again, so that the grid does not show clients that were not kept.
    pnlProgresso->OnClienteImportado = [this](const QString &c, const QString &n) { AdicionaClienteImportado(c, n); };
    pnlProgresso->OnClientesDescartados = [this] { LimpaLista(); };
    pnlProgresso->SetListaDaImportacao(CLIENTE);
    layout->addWidget(pnlProgresso);

    btnOK->setText(QStringLiteral("&Importar"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    // The button does nothing during a run. FormClose repeats the check for the other ways of
    // closing the window.
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] {
        if (!pnlProgresso->Running())
            Close();
    });
    frmImportarCliente = this;
}

TfrmImportarCliente::~TfrmImportarCliente()
{
    // If a newer dialog has taken over the global pointer, destroying an older one must not clear
    // it.
    if (frmImportarCliente == this)
        frmImportarCliente = nullptr;
}

void TfrmImportarCliente::FormShow()
{
    if (!CLIENTE->Active())
        CLIENTE->Open();
}

// Closing is refused during a run, because the run still writes to CLIENTE and calls back into
// this form.
void TfrmImportarCliente::FormClose(TCloseAction &action)
{
    if (pnlProgresso->Running()) {
        action = TCloseAction::caNone;
        return;
    }
    CLIENTE->Close();
}

// Closing and reopening the in-memory dataset drops its rows. The repaint draws the empty list at
// once instead of waiting for the event loop, which the import may keep busy.
void TfrmImportarCliente::LimpaLista()
{
    CLIENTE->Close();
    CLIENTE->Open();
    lblAfetados->setText(QStringLiteral("0 registro(s) afetado(s)."));
    imgOk->hide();
    repaint();
}

// Adds one row and brings the counter up to date. It opens the dataset if needed, so it does not
// depend on FormShow having run.
void TfrmImportarCliente::AdicionaClienteImportado(const QString &codigo, const QString &nome)
{
    if (!CLIENTE->Active())
        CLIENTE->Open();
    // CLIENTE is read-only for the user. The lift lasts until this method returns, also when an
    // exception leaves it, so no other code finds the dataset writable.
    const TReadOnlyLift lift(CLIENTE);
    CLIENTE->Append();
    // Cut to the field sizes declared in the constructor, 8 and 50: a name of 60 characters loses
    // its last ten.
    CLIENTE->FieldByName(QStringLiteral("CODIGO"))->SetAsString(codigo.left(8));
    CLIENTE->FieldByName(QStringLiteral("NOME"))->SetAsString(nome.left(50));
    CLIENTE->Post();
    // shown when the run next processes its events, with the rows added meanwhile
    imgOk->setVisible(CLIENTE->RecordCount() > 0);
    lblAfetados->setText(QString::number(CLIENTE->RecordCount()) + QStringLiteral(" registro(s) afetado(s)."));
}

// Both texts are filled in by one arg call, so a "%2" inside the system name is not taken for a
// placeholder.
void TfrmImportarCliente::RegistraFalha(const QString &sistema, const QString &causa)
{
    TOrvLogSingleton::GetInstance()->LogText(
        QStringLiteral("frmImportarCliente"), QStringLiteral("ImportarCliente"), kLogError,
        QStringLiteral("Não foi possível importar o cadastro de clientes (sistema %1): %2").arg(sistema, causa));
}

// Loads the library, calls its export ImportarCliente and returns true when that gives 0. The
// failure text comes from the library's error buffer or from the exception, is shown here and is
// also handed back for the log. It can be empty when the library fails without saying why.
bool TfrmImportarCliente::ImportaBiblioteca(const QString &fileName, QString *falhaOut)
{
    TOrvLibrary library(ImporterLibraryFolder(TOrvSystemSingleton::GetInstance()->GetProgramFolder(), fileName),
                        fileName);
    bool ok = false;
    QString falha;
    try {
        library.Load();
        auto entry = library.FindProc<TarvixImportClientsFunction>(QStringLiteral("ImportarCliente"), true);
        // Has to outlive the call, which receives a pointer to its data. Without dmTarvix the
        // library gets an empty option list.
        const TLibraryOptionBlock options(dmTarvix ? dmTarvix->ImporterLibraryOptions(fileName)
                                                          : QList<QPair<QString, QString>>());
        char error[1024] = {0};
        // Zeroed first, so fields not set below reach the library as zero or null. StructSize
        // carries the size this program was built with.
        TarvixImportCall call{};
        call.StructSize = sizeof(TarvixImportCall);
        if (TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr) {
            call.UsuarioID = g->UsuarioID();
            call.ModuloID = g->ModuloID();
        }
        // Empty strings rather than null pointers, since no single client is being asked for here.
        call.Info.Codigo = call.Info.UF = call.Info.Cidade = "";
        call.Options = options.Data();
        call.OptionCount = options.Count();
        // Comes back as the first argument of ClientRowCallback, which casts it to this class.
        call.Context = this;
        call.ResultRow = &ClientRowCallback;
        call.ErrorText = error;
        call.ErrorTextSize = int32_t(sizeof(error));
        ok = entry(&call) == 0;
        // Forces an end to the text in case the library filled all 1024 bytes without a
        // terminator.
        error[sizeof(error) - 1] = 0;
        if (!ok)
            falha = QString::fromUtf8(error);
    } catch (const std::exception &e) {
        // a library that cannot be loaded or lacks its export: its message names both
        falha = ExceptionMessage(e);
    }
    // Done after the error text has been copied into a QString, so nothing used below points into
    // the library. It also runs after a failed load.
    library.UnloadAll();
    *falhaOut = falha;
    if (!falha.isEmpty())
        ShowMessageBox(QString(), falha, BoxIcon::Error);
    return ok;
}

// Clears the list, picks the importer and runs it. Each path that starts or tries an import sets
// ok, causa and cancelado first and then calls terminado.
void TfrmImportarCliente::btnOKClick()
{
    // A run processes events, so a second click can arrive while the first is still at work.
    if (pnlProgresso->Running())
        return;
    LimpaLista();
    QString dirSistema;
    int tipoAsplan = 1, banco = 0;
    if (ClsDBDataModule) {
        const QString modulo = QStringLiteral("8");
        dirSistema = ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"), QString(), modulo);
        // An empty or non-numeric setting falls back to 1 here and to 0 for the bank, the same
        // values used when there is no data module.
        tipoAsplan = StrToIntDef(ClsDBDataModule->GetParamFor(QStringLiteral("DIR_TIPO_ASPLAN"), QString(), modulo), 1);
        banco = StrToIntDef(ClsDBDataModule->GetParamFor(QStringLiteral("ALTERDATA_BANCO"), QString(), modulo), 0);
    }
    const TClientImportChoice choice = ChooseClientImporter(dirSistema, tipoAsplan, banco);
    bool ok = false;
    QString causa; // why nothing was imported, for the log beside the message
    bool cancelado = false;
    // Captures by reference, so it reports the values at the time of the call. A cancelled run is
    // not logged. The log uses the source name, or DIR_SISTEMA if there is none, and a general
    // cause when none was given.
    const auto terminado = [&] {
        if (!ok && !cancelado)
            RegistraFalha(choice.SourceName.isEmpty() ? dirSistema : choice.SourceName,
                          causa.isEmpty() ? QStringLiteral("nenhum cliente foi lido da origem.") : causa);
        ShowMessageBox(QString(), ok ? QStringLiteral("Processo terminado.")
                                     : QStringLiteral("Não foi possível importar o cadastro"));
    };
    switch (choice.kind) {
    case TClientImportChoice::None:
        return;
    case TClientImportChoice::Library:
        // The library's own message has already been shown by the time this returns; causa carries
        // the same text on to the log.
        pnlProgresso->Run([&] { ok = ImportaBiblioteca(choice.Importer, &causa); });
        terminado();
        break;
    case TClientImportChoice::Module: {
        // The pointer deletes the importer here although the form is its owner, so it does not
        // live on until the dialog is destroyed.
        std::unique_ptr<TImportador> importer(CreateImportador(choice.Importer, this));
        if (!importer) {
            causa = QStringLiteral("o importador %1 não está disponível nesta versão.").arg(choice.Importer);
            terminado();
            RaiseOrvError(QStringLiteral("A importação de clientes do sistema %1 não está disponível nesta versão do "
                                         "Tarvix.")
                              .arg(choice.SourceName));
        }
        try {
            pnlProgresso->Run([&] {
                const TJanelaImportacaoClientes janela(this);
                importer->ImportaClientes();
            });
            // Read while the importer still exists, since it is released before the closing
            // message.
            ok = importer->Importou;
        } catch (const EImportacaoCancelada &) {
            // the user's cancel: the run was rolled back, nothing to report further
            importer.reset();
            cancelado = true;
            terminado();
            return;
        } catch (const std::exception &e) {
            // The importer goes first, so it no longer exists while the message box is open. The
            // exception is then thrown on, after the log line has been written.
            importer.reset();
            causa = ExceptionMessage(e);
            terminado();
            throw;
        } catch (...) {
            importer.reset();
            terminado();
            throw;
        }
        importer.reset();
        terminado();
        break;
    }
    }
    // Reached after a library or module run. Just a successful one is recorded as a user action.
    if (ok && ClsDBDataModule)
        ClsDBDataModule->LogUserAction(nullptr, QStringLiteral("Importar Clientes"),
                                       QStringLiteral("frmImportarCliente"),
                                       QStringLiteral("Importa Clientes do Sistema: ") + dirSistema, 0);
}

} // namespace tarvix
