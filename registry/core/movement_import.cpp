/*
 * Turns the stored system code into a choice of importer and then carries that choice out. An
 * in-program importer is created by a factory looked up in a process-wide registry, so its class
 * must be registered before the run. A library importer is loaded, called once through a C struct
 * and unloaded; it reports back through callbacks that write to the caller's log and result data
 * set. Errors raised on either path reach the caller as exceptions, after the importer or library
 * has been released.
 */
#include "registry/core/movement_import.h"

#include <map>

#include <QPlainTextEdit>

#include "controls/simple/run_log.h"
#include "framework/library/orv_library.h"
#include "framework/log/orv_log.h"
#include "framework/util/orvexception.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "plugins/include/tarvix_import_plugin.h"
#include "registry/core/importer_systems.h"

namespace tarvix {

namespace {

// A function-local static is built on first use, so a registration made during static
// initialisation already finds a working map.
std::map<QString, TMovementImporterFactory> &Importers()
{
    static std::map<QString, TMovementImporterFactory> importers;
    return importers;
}

void Trace(const QString &text)
{
    TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("movement_import"), QStringLiteral("ImportMovement"),
                                             kLogMessage, text);
}

// The callbacks' context: the caller's log (its lines gathered, as a library writes one per
// client and tax) and result data set.
struct CallContext {
    // Points at a local of RunLibrary, so the context is valid only while the library's entry
    // function is running.
    TRunLog *log;
    // May be null; RunLibrary then hands the library no row callback at all.
    TDataSet *data;
};

extern "C" void LogClearCallback(void *context)
{
    auto *c = static_cast<CallContext *>(context);
    c->log->Clear();
}

// The library's text is taken as UTF-8 and copied into a QString at once, so it need not outlive
// the call. A null line is skipped.
extern "C" void LogLineCallback(void *context, const char *line)
{
    auto *c = static_cast<CallContext *>(context);
    if (line)
        c->log->Add(QString::fromUtf8(line));
}

// Names and values are parallel arrays of `count` entries. A name the data set has no field for is
// skipped, and a null value is stored as an empty string, so a library may send more columns than
// the grid knows.
extern "C" void ResultRowCallback(void *context, const char *const *names, const char *const *values, int32_t count)
{
    auto *c = static_cast<CallContext *>(context);
    if (!c->data || !names || !values)
        return;
    try {
        c->data->Append();
        for (int i = 0; i < count; ++i)
            if (names[i])
                if (TField *field = c->data->FindField(QString::fromUtf8(names[i])))
                    field->SetAsString(values[i] ? QString::fromUtf8(values[i]) : QString());
        c->data->Post();
    } catch (...) {
        // no exception crosses back into the library; the row is dropped and said in the log
        if (c->data->State() != dsBrowse)
            c->data->Cancel();
        c->log->Add(QStringLiteral("     Problema na Importação=>linha de resultado recusada."));
    }
}

// Runs one library from load to unload. The library object and the release step stand outside the
// try block, so that the normal and the failing path both reach them.
void RunLibrary(const TMovementImportChoice &choice, const TInfoImportMov &info, QPlainTextEdit *log,
                TDataSet *data, const TMovementImportContext &context)
{
    TOrvLibrary library(ImporterLibraryFolder(context.ProgramFolder, choice.Importer), choice.Importer);
    // Must run exactly once, on success or on failure. The PostgreSQL clean-up belongs to the
    // Alterdata entry alone and comes after the unloading.
    const auto release = [&] {
        library.UnloadAll();
        if (choice.Entry == QLatin1String("ImportaAlterData_Movimento"))
            LiberaBibliotecasPostgreSQL();
    };
    try {
        library.Load();
        auto entry = library.FindProc<TarvixImportMovementFunction>(choice.Entry, true);

        // Named locals, not temporaries: the call struct keeps only raw pointers into these
        // buffers and into `options`, which must live until the entry function returns.
        const QByteArray codigo = info.Codigo.toUtf8(), uf = info.UF.toUtf8(), cidade = info.Cidade.toUtf8();
        const TLibraryOptionBlock options(context.LibraryOptions);
        char error[1024] = {0};
        TRunLog lines(log);
        CallContext callContext{&lines, data};
        // The braces zero every member, so a field not assigned below reaches the library as zero
        // or null.
        TarvixImportCall call{};
        call.StructSize = sizeof(TarvixImportCall);
        call.UsuarioID = context.UsuarioID;
        call.ModuloID = context.ModuloID;
        // Filled by position, so the order must match the members of the plug-in header's struct.
        call.Info = {info.Mes, info.Ano, info.Escolha, uint8_t(info.Individual), uint8_t(info.InstituicaoFinanceira),
                     codigo.constData(), uf.constData(), cidade.constData(), info.Reservado};
        call.Options = options.Data();
        call.OptionCount = options.Count();
        call.Context = &callContext;
        call.LogClear = &LogClearCallback;
        call.LogLine = &LogLineCallback;
        call.ResultRow = data ? &ResultRowCallback : nullptr;
        call.ErrorText = error;
        call.ErrorTextSize = int32_t(sizeof(error));
        // the grid over the result rows takes them once the run has ended
        const TControlsHold hold(data);
        const int32_t result = entry(&call);
        // Forces a terminator in the last byte, so that a library that filled all 1024 bytes still
        // leaves a readable string.
        error[sizeof(error) - 1] = 0;
        // Raised inside the try block on purpose: the handler below releases the library and
        // passes the exception on. The message text is a copy, independent of the buffer.
        if (result != 0)
            RaiseOrvError(QStringLiteral("A importação de movimento (%1) falhou: %2")
                              .arg(choice.SourceName, QString::fromUtf8(error)));
    } catch (...) {
        release();
        throw;
    }
    // By now `lines` and `hold` have gone out of scope, so the log and the grid are finished with
    // before the library is unloaded. Unwinding gives the same order on failure.
    release();
}

} // namespace

// Names and values are stored alternately, then paired up: two options give four texts, and the
// second loop stops at i = 0 and i = 2. Pointers are taken only once the list of texts has stopped
// growing.
TLibraryOptionBlock::TLibraryOptionBlock(const QList<QPair<QString, QString>> &options)
{
    texts_.reserve(size_t(options.size()) * 2);
    for (const auto &[name, value] : options) {
        texts_.push_back(name.toUtf8());
        texts_.push_back(value.toUtf8());
    }
    for (size_t i = 0; i + 1 < texts_.size(); i += 2)
        options_.push_back({texts_[i].constData(), texts_[i + 1].constData()});
}

QString ImporterLibraryFolder(const QString &programFolder, const QString &fileName)
{
    if (fileName == QLatin1String("libVendrel.so"))
        return programFolder + QStringLiteral("LibPostGreSQL/");
    return programFolder;
}

// Registering a class name again replaces the earlier factory.
void RegisterMovementImporter(const QString &className, const TMovementImporterFactory &factory)
{
    Importers()[className] = factory;
}

void UnregisterMovementImporter(const QString &className) { Importers().erase(className); }

bool IsMovementImporterRegistered(const QString &className) { return Importers().count(className) > 0; }

// Codes 2 and 9 depend on a second option and are decided below; the other codes come from the
// table. A system without a movement importer, such as "4", yields None with no source name.
TMovementImportChoice ChooseMovementImporter(const QString &dirSistema, int dirTipoAsplan, int alterdataBanco)
{
    const QString code = dirSistema.isEmpty() ? QStringLiteral("1") : dirSistema;
    TMovementImportChoice choice;
    if (const TImporterSystem *system = ImporterSystemByCode(code); system && system->Movement) {
        choice.kind = TMovementImportChoice::Module;
        choice.Importer = QLatin1String(system->Importer);
        choice.SourceName = QString::fromUtf8(system->SourceName);
        choice.OwnedByMainModule = system->OwnedByMain;
        return choice;
    }
    if (code == QLatin1String("2")) {
        choice.SourceName = QStringLiteral("Asplan");
        // Any type other than 1 or 2 leaves the kind at None, though SourceName is set.
        // ReadOptionsFrom already turns other stored values into 1.
        if (dirTipoAsplan == 1) {
            choice.kind = TMovementImportChoice::Module;
            choice.Importer = QStringLiteral("TdmImportacaoAsplan");
        } else if (dirTipoAsplan == 2) {
            choice.kind = TMovementImportChoice::Library;
            choice.Importer = QStringLiteral("libImpordex.so");
            choice.Entry = QStringLiteral("ImportaAsplan_Movimento");
        }
    } else if (code == QLatin1String("9")) {
        choice.SourceName = QStringLiteral("Alterdata");
        // ALTERDATA_BANCO is not narrowed when read, so a stored 3 arrives here and ends as None.
        if (alterdataBanco == 0 || alterdataBanco == 2) {
            choice.kind = TMovementImportChoice::Module;
            choice.Importer = QStringLiteral("TdmImportacaoAlterdata");
        } else if (alterdataBanco == 1) {
            choice.kind = TMovementImportChoice::Library;
            choice.Importer = QStringLiteral("libVendrel.so");
            choice.Entry = QStringLiteral("ImportaAlterData_Movimento");
        }
    }
    return choice;
}

void RunMovementImport(const TMovementImportChoice &choice, QObject *form, const TInfoImportMov &info,
                       QPlainTextEdit *log, TDataSet *data, const TMovementImportContext &context)
{
    // The importer works on its own copy, so a change to the caller's record during the run cannot
    // alter the month or client being imported.
    const TInfoImportMov copy = info;
    // Comes before the switch, so the cache is loaded for every kind of choice, even None.
    if (context.LoadHolidays)
        context.LoadHolidays();
    switch (choice.kind) {
    case TMovementImportChoice::None:
        // No importer is not an error here: the run leaves a trace in the program log and returns
        // normally, with nothing written to the caller's log.
        Trace(QStringLiteral("Nenhum importador de movimento para o sistema configurado."));
        return;
    case TMovementImportChoice::Library:
        RunLibrary(choice, copy, log, data, context);
        return;
    case TMovementImportChoice::Module: {
        const auto it = Importers().find(choice.Importer);
        if (it == Importers().end())
            RaiseOrvError(QStringLiteral("A importação de movimento do sistema %1 ainda não está disponível nesta "
                                         "versão do Tarvix.")
                              .arg(choice.SourceName));
        // The factory must return a non-null importer. The unique_ptr frees it at the end of this
        // block, also when the import throws, even though the importer was given an owner. `data`
        // plays no part on this path.
        std::unique_ptr<TMovementImporter> importer =
            it->second(choice.OwnedByMainModule ? context.MainModule : form);
        importer->ImportaMovimento(copy, log);
        return;
    }
    }
}

} // namespace tarvix
