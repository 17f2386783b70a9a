/*
 * Binds shared libraries at run time through dlopen and its relatives; a wrapper's failures are
 * logged and raised as EOrvException. A TOrvLibrary holds at most one handle: Load fills it,
 * FindProcAddress looks up entries in it, and Unload or a change of folder drops it, after which
 * Load must run again. UnloadAll and the free functions work on the whole process's references
 * instead, probing for a resident library without loading it. CarregaBibliotecasPostgreSQL points
 * the OpenSSL wrappers at the PostgreSQL folder and preloads the client;
 * LiberaBibliotecasPostgreSQL releases them.
 */
#include "framework/library/orv_library.h"

#include <dlfcn.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "framework/log/orv_log.h"
#include "framework/system/orv_file_utils.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvexception.h"

namespace tarvix {

const char *const kLibeay32FileName = "libcrypto.so.3";
const char *const kSSLeay32FileName = "libssl.so.3";

namespace {

const QString kUnit = QStringLiteral("OrvLibrary_impl");
// A library marked "never unload" keeps answering; this bounds the loops that drain it.
constexpr int kMaxUnloads = 1000;

// Names are appended directly to this, so it must end with a slash.
QString ProgramFolder() { return TOrvSystemSingleton::GetInstance()->GetProgramFolder(); }

// Relative folders count from the program folder, never from the current one.
QString ExpandFolder(const QString &folder)
{
    if (QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    return QDir::cleanPath(ProgramFolder() + folder);
}

QByteArray NativeName(const QString &fileName) { return QFile::encodeName(fileName); }

// Brackets an operation with BEGIN and END trace lines, END on every exit.
class TraceScope {
public:
    TraceScope(const TOrvObject *object, const char *method) : object_(object), method_(QString::fromLatin1(method))
    {
        TOrvLogSingleton::GetInstance()->TraceBegin(kUnit, object_, method_);
    }
    ~TraceScope() { TOrvLogSingleton::GetInstance()->TraceEnd(kUnit, object_, method_); }

private:
    const TOrvObject *object_;
    QString method_;
};

} // namespace

TOrvLibrary::TOrvLibrary(const QString &folderName, const QString &fileName)
    : fileName_(fileName), folderName_(folderName)
{
    TraceScope trace(this, "CreateLibrary");
}

TOrvLibrary::~TOrvLibrary()
{
    TraceScope trace(this, "Destroy");
    try {
        Unload();
    } catch (...) {
        // Already reported to the log by Unload; a destructor must not throw.
    }
}

void TOrvLibrary::Fail(const char *method, const Exception &error) const
{
    // Logs first and raises afterwards, so the error is reported even when a caller swallows the
    // exception, as LoadOnce does.
    TOrvLogSingleton::GetInstance()->LogObjectError(kUnit, this, QString::fromLatin1(method), error, QString(),
                                                    kLogError);
    throw EOrvException(error.Message(), error.Detail());
}

QString TOrvLibrary::GetLibraryFileName() const
{
    TraceScope trace(this, "GetLibraryFileName");
    return fileName_;
}

QString TOrvLibrary::GetLibraryFolderName() const
{
    TraceScope trace(this, "GetLibraryFolderName");
    return folderName_;
}

void TOrvLibrary::SetLibraryFolderName(const QString &folder)
{
    TraceScope trace(this, "SetLibraryFolderName");
    folderName_ = folder;
    UnloadAll();
}

QString TOrvLibrary::LibraryPath() const
{
    const QString folder = folderName_.isEmpty() ? ProgramFolder() : ExpandFolder(folderName_);
    // Any folder inside fileName_ is cut off: "sub/libx.so" is looked for as "libx.so" in the
    // chosen folder.
    return IncludePathDelimiter(folder) + QFileInfo(fileName_).fileName();
}

void TOrvLibrary::Load()
{
    LoadLibraryFile();
}

void TOrvLibrary::LoadLibraryFile()
{
    TraceScope trace(this, "Load");
    if (handle_)
        return;
    if (!folderName_.isEmpty()) {
        const QString folder = ExpandFolder(folderName_);
        if (!FolderExists(folder)) {
            Fail("Load", EOrvException(QStringLiteral("Não foi possível carregar a biblioteca \"%1\"\n"
                                                      "A pasta \"%2\" não foi encontrada\n\n"
                                                      "Por favor, verifique a instalação do software")
                                           .arg(fileName_, folder)));
        }
    }
    const QString path = LibraryPath();
    if (!CheckFileExists(path)) {
        Fail("Load", EOrvException(QStringLiteral("Não foi possível encontrar a biblioteca \"%1\"\n"
                                                  "Ela deve existir na pasta \"%2\"\n\n"
                                                  "Por favor, verifique a instalação do software")
                                       .arg(fileName_, QFileInfo(path).absolutePath())));
    }
    // Clears an older error, so the text read below belongs to this dlopen. RTLD_NOW makes
    // unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps the library's
    // symbols from serving libraries loaded afterwards.
    dlerror();
    handle_ = dlopen(NativeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *reason = dlerror();
        Fail("Load", EOrvException(QStringLiteral("Não foi possível carregar a biblioteca \"%1\"\n"
                                                  "Ocorreu um problema no Windows\n\n"
                                                  "Por favor, verifique a instalação do software")
                                       .arg(fileName_),
                                   reason ? QString::fromLocal8Bit(reason) : path));
    }
}

bool TOrvLibrary::LoadOnce()
{
    if (loadedOnce_)
        return true;
    // Set before the attempt, so a failed load is not tried again; later calls return true even
    // then, and IsLoaded tells the real state.
    loadedOnce_ = true;
    try {
        Load();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void *TOrvLibrary::FindProcAddress(const QString &name, bool required)
{
    TraceScope trace(this, "FindProcAddress");
    void *address = nullptr;
    if (handle_) {
        dlerror();
        address = dlsym(handle_, name.toLatin1().constData());
    }
    if (!address && required) {
        Fail("FindProcAddress",
             EOrvException(QStringLiteral("Não foi possível carregar função \"%1\"\n\n"
                                          "Por favor, verifique a versão da biblioteca \"%2\"")
                               .arg(name, fileName_)));
    }
    return address;
}

void TOrvLibrary::Unload()
{
    TraceScope trace(this, "Unload");
    if (!handle_)
        return;
    void *handle = handle_;
    // Forgotten before dlclose, so a failure here cannot make the destructor close the same handle
    // again.
    handle_ = nullptr;
    if (dlclose(handle) != 0) {
        const char *reason = dlerror();
        Fail("Unload", EOrvException(QStringLiteral("Não foi possível remover da memória a biblioteca \"%1\"")
                                         .arg(fileName_),
                                     reason ? QString::fromLocal8Bit(reason) : QString()));
    }
}

void TOrvLibrary::UnloadAll()
{
    TraceScope trace(this, "UnloadAll");
    // The own handle goes first: draining before it would also use up the reference behind
    // handle_, and Unload would then close a dead handle. Addresses from FindProcAddress must not
    // be called afterwards.
    Unload();
    const QString path = LibraryPath();
    if (CheckFileExists(path))
        UnloadLibraryByName(path);
}

void TOrvLibraryCustomEay32::SetLibraryFolderName(const QString &folder)
{
    TOrvLibrary::SetLibraryFolderName(folder);
    locationKind_ = 0;
}

void TOrvLibraryCustomEay32::SetLocationKind(quint8 kind)
{
    switch (kind) {
    case 1: SetLibraryFolderName(ProgramFolder() + QStringLiteral("LibSSL")); break;
    case 2: SetLibraryFolderName(ProgramFolder() + QStringLiteral("LibPostGreSQL")); break;
    default: SetLibraryFolderName(QString()); break;
    }
    // Assigned last because SetLibraryFolderName resets the kind to 0. Values other than 1 and 2
    // use the program folder but are stored as given.
    locationKind_ = kind;
}

TOrvLibraryLibeay32::TOrvLibraryLibeay32()
    : TOrvLibraryCustomEay32(ProgramFolder() + QStringLiteral("LibPostGreSQL"), QString::fromLatin1(kLibeay32FileName))
{
}

TOrvLibrarySSLeay32::TOrvLibrarySSLeay32()
    : TOrvLibraryCustomEay32(ProgramFolder() + QStringLiteral("LibPostGreSQL"), QString::fromLatin1(kSSLeay32FileName))
{
}

QStringList PostgreSQLLibraryFileNames()
{
    // iconv and the message catalogues are part of the C library here.
    return {QStringLiteral("libpq.so.5")};
}

bool IsModuleLoaded(const QString &fileName)
{
    // RTLD_NOLOAD yields a handle only for a library already resident, and takes a reference on it
    // that the dlclose below gives back.
    void *handle = dlopen(NativeName(fileName).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

void UnloadLibraryByName(const QString &fileName)
{
    const QByteArray name = NativeName(fileName);
    // Each round takes one reference and drops two, a net loss of one. From a count of 3: up to 4,
    // down to 2; then 3 and 1; then 2 and 0, after which dlopen finds nothing and the loop ends.
    for (int i = 0; i < kMaxUnloads; ++i) {
        void *handle = dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            return;
        dlclose(handle); // the reference just taken
        if (dlclose(handle) != 0)
            return;
    }
}

void CarregaBibliotecasPostgreSQL()
{
    try {
        TOrvLibraryLibeay32Singleton::GetInstance()->SetLocationKind(2);
        TOrvLibrarySSLeay32Singleton::GetInstance()->SetLocationKind(2);
        const QString folder = ProgramFolder() + QStringLiteral("LibPostGreSQL/");
        for (const QString &name : PostgreSQLLibraryFileNames()) {
            const QString path = folder + name;
            // Checked by bare name as well as by path, so a copy already loaded from another
            // folder is not joined by a second. RTLD_GLOBAL lets libraries loaded later bind to
            // its symbols; the handle is dropped, and LiberaBibliotecasPostgreSQL finds the
            // library again by path.
            if (CheckFileExists(path) && !IsModuleLoaded(name) && !IsModuleLoaded(path))
                dlopen(NativeName(path).constData(), RTLD_NOW | RTLD_GLOBAL); // kept loaded on purpose
        }
    } catch (...) {
    }
}

void LiberaBibliotecasPostgreSQL()
{
    const QString folder = ProgramFolder() + QStringLiteral("LibPostGreSQL/");
    QStringList names = PostgreSQLLibraryFileNames();
    // Reverse of the load order, so a library goes before those it was loaded after.
    std::reverse(names.begin(), names.end());
    for (const QString &name : names) {
        try {
            if (CheckFileExists(folder + name))
                UnloadLibraryByName(folder + name);
        } catch (...) {
        }
    }
    // libssl depends on libcrypto, so it is released first.
    try {
        TOrvLibrarySSLeay32Singleton::GetInstance()->UnloadAll();
    } catch (...) {
    }
    try {
        TOrvLibraryLibeay32Singleton::GetInstance()->UnloadAll();
    } catch (...) {
    }
}

} // namespace tarvix
