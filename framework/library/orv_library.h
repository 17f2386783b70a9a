#pragma once
// Shared libraries bound at run time. A library is always loaded by its absolute path: from
// the folder given (relative folders count from the program folder) or, without one, from the
// program folder itself; never through the system's search order or the current folder.
// Every operation is traced to the shared log and its failures are reported there before
// they reach the caller as EOrvException with the messages the users know.

#include <QString>
#include <QStringList>
#include <memory>

#include "framework/system/orv_object.h"

namespace tarvix {

class TOrvLibrary : public TOrvObject {
public:
    TOrvLibrary(const QString &folderName, const QString &fileName);
    ~TOrvLibrary() override;
    QString ClassName() const override { return QStringLiteral("TOrvLibrary"); }

    QString GetLibraryFileName() const;
    QString GetLibraryFolderName() const;
    // Stores the folder, then unloads the library completely.
    virtual void SetLibraryFolderName(const QString &folder);
    // The absolute path Load uses.
    QString LibraryPath() const;

    virtual void Load();
    // The first call runs Load and tells whether it worked (the error is not passed on);
    // every later call returns true without doing anything.
    bool LoadOnce();
    bool IsLoaded() const { return handle_ != nullptr; }
    // The entry's address or nullptr; a missing required entry raises.
    void *FindProcAddress(const QString &name, bool required);
    template <class Fn>
    Fn FindProc(const QString &name, bool required)
    {
        return reinterpret_cast<Fn>(FindProcAddress(name, required));
    }
    void Unload();
    // Releases every reference the process holds on the library, ours or not.
    void UnloadAll();

protected:
    // Load without a descendant's additions.
    void LoadLibraryFile();

private:
    // Reports the error to the log, then raises it as EOrvException.
    [[noreturn]] void Fail(const char *method, const Exception &error) const;

    void *handle_ = nullptr;
    QString fileName_;
    QString folderName_;
    bool loadedOnce_ = false;
};

// The window-message filter functions of Windows do not exist here: Load finds nothing and
// the calls return 0.
class TOrvDLLuser32 : public TOrvLibrary {
public:
    TOrvDLLuser32() : TOrvLibrary(QString(), QStringLiteral("user32.dll")) {}
    QString ClassName() const override { return QStringLiteral("TOrvDLLuser32"); }
    void Load() override {}
    int ChangeWindowMessageFilter(unsigned message, unsigned flag) { return 0; }
    bool HasChangeWindowMessageFilter() const { return false; }
    int ChangeWindowMessageFilterEx(void *window, unsigned message, unsigned action, void *status) { return 0; }
    bool HasChangeWindowMessageFilterEx() const { return false; }
};

// The OpenSSL libraries that the PostgreSQL client uses, found by location kind:
// 0 the folder given at creation, 1 "<program folder>LibSSL", 2 "<program folder>LibPostGreSQL".
class TOrvLibraryCustomEay32 : public TOrvLibrary {
public:
    using TOrvLibrary::TOrvLibrary;
    QString ClassName() const override { return QStringLiteral("TOrvLibraryCustomEay32"); }
    void SetLibraryFolderName(const QString &folder) override;
    quint8 GetLocationKind() const { return locationKind_; }
    void SetLocationKind(quint8 kind);

private:
    quint8 locationKind_ = 0;
};

class TOrvLibraryLibeay32 : public TOrvLibraryCustomEay32 {
public:
    TOrvLibraryLibeay32();
    QString ClassName() const override { return QStringLiteral("TOrvLibraryLibeay32"); }
};

class TOrvLibrarySSLeay32 : public TOrvLibraryCustomEay32 {
public:
    TOrvLibrarySSLeay32();
    QString ClassName() const override { return QStringLiteral("TOrvLibrarySSLeay32"); }
};

using TOrvDLLuser32Singleton = TOrvSingleton<TOrvDLLuser32>;
using TOrvLibraryLibeay32Singleton = TOrvSingleton<TOrvLibraryLibeay32>;
using TOrvLibrarySSLeay32Singleton = TOrvSingleton<TOrvLibrarySSLeay32>;

// File names of the libraries this family handles on Linux.
extern const char *const kLibeay32FileName;  // "libcrypto.so.3"
extern const char *const kSSLeay32FileName;  // "libssl.so.3"
QStringList PostgreSQLLibraryFileNames();    // in load order

// True when the process has a library of that name (file name or absolute path) loaded.
bool IsModuleLoaded(const QString &fileName);
// Drops the process's references to that library until none is left.
void UnloadLibraryByName(const QString &fileName);
// Loads the PostgreSQL client libraries found in "<program folder>LibPostGreSQL" that are not
// loaded yet, and points the OpenSSL wrappers there. Never raises.
void CarregaBibliotecasPostgreSQL();
// Unloads them again and releases the OpenSSL wrappers. Never raises.
void LiberaBibliotecasPostgreSQL();

} // namespace tarvix
