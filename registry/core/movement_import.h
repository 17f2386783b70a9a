#pragma once
// The movement import dispatcher: chooses the importer of the office's source system
// (DIR_SISTEMA, with DIR_TIPO_ASPLAN for code 2 and ALTERDATA_BANCO for code 9) and runs it once,
// synchronously. In-program importers are known only through the importer family's registry
// (RegisterMovementImporter, filled by the importer libraries); importer libraries are
// plug-ins with the C interface of plugins/include/tarvix_import_plugin.h, loaded by absolute
// path from the program folder for one run and unloaded afterwards. Nothing process-wide
// changes: the libraries find what they depend on through their RUNPATH.

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "plugins/include/tarvix_import_plugin.h"

class QObject;
class QPlainTextEdit;

namespace tarvix {

class TDataSet;

// The record that starts a movement import; passed by value.
struct TInfoImportMov {
    qint32 Mes = 0;
    qint32 Ano = 0;
    qint32 Escolha = 3;     // 1 first ten days or fortnight, 2 the second, 3 the whole month
    bool Individual = false;
    bool InstituicaoFinanceira = false;
    QString Codigo;         // the client's code
    QString UF;
    QString Cidade;
    qint32 Reservado = 0;
};

// An importer of the program: a data module made for one run.
class TMovementImporter {
public:
    virtual ~TMovementImporter() = default;
    // Clears the log, writes its progress and stores the imported taxes; catches its own errors.
    virtual void ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log) = 0;
};
using TMovementImporterFactory = std::function<std::unique_ptr<TMovementImporter>(QObject *owner)>;

// The importer family's registry, by class name ("TdmImportacao", "TdmImportacaoSCI"...).
void RegisterMovementImporter(const QString &className, const TMovementImporterFactory &factory);
void UnregisterMovementImporter(const QString &className);
bool IsMovementImporterRegistered(const QString &className);

// Which importer a source system code runs.
struct TMovementImportChoice {
    enum Kind { None, Module, Library };
    Kind kind = None;
    QString Importer;          // class name, or the library's file name
    QString Entry;             // the library's export
    bool OwnedByMainModule = false; // SCI: the main data module owns it, not the window
    QString SourceName;        // the source system's name, for messages
};
// Exact text comparison: "01" or "1 " match nothing; an empty code counts as "1".
TMovementImportChoice ChooseMovementImporter(const QString &dirSistema, int dirTipoAsplan, int alterdataBanco);

// What the dispatcher needs from the program around it.
struct TMovementImportContext {
    QObject *MainModule = nullptr;          // owner of the SCI importer
    int UsuarioID = 0;
    int ModuloID = 0;
    QString ProgramFolder;                  // where the libraries are; ends with "/"
    // The connection and source options handed to a library, passwords deciphered.
    QList<QPair<QString, QString>> LibraryOptions;
    std::function<void()> LoadHolidays;     // the holiday cache of the due-date calendar
};

// The options of an importer library call as the C interface takes them; the texts live as
// long as the block.
class TLibraryOptionBlock {
public:
    explicit TLibraryOptionBlock(const QList<QPair<QString, QString>> &options);
    const TarvixImportOption *Data() const { return options_.data(); }
    int Count() const { return int(options_.size()); }

private:
    std::vector<QByteArray> texts_;
    std::vector<TarvixImportOption> options_;
};

// The folder an importer library is loaded from: "LibPostGreSQL/" under the program folder for
// libVendrel.so, the program folder itself for the others. `programFolder` ends with "/".
QString ImporterLibraryFolder(const QString &programFolder, const QString &fileName);

// Runs the import. A missing in-program importer, a library that cannot be loaded or lacks its
// export, or a library that reports a failure raise EOrvException; an importer's own escaping
// exception reaches the caller after the importer is freed.
void RunMovementImport(const TMovementImportChoice &choice, QObject *form, const TInfoImportMov &info,
                       QPlainTextEdit *log, TDataSet *data, const TMovementImportContext &context);

} // namespace tarvix
