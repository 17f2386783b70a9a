#pragma once
// Facts about the running program and machine: program and module paths, user, computer,
// operating system, version, thread identifiers and a high-resolution timer. The Windows
// version record keeps its shape for the windows that show it; on Linux its Product is 0
// and its Name is the distribution's name.

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include "framework/system/orv_object.h"

namespace tarvix {

struct TOrvWindowsVersion {
    quint32 MajorVersion = 0;
    quint32 MinorVersion = 0;
    quint32 BuildNumber = 0;
    quint16 ServicePackMajor = 0;
    quint16 ServicePackMinor = 0;
    quint8 Product = 0; // 0 not recognised, 1 Windows 95 ... 17 Windows 10, 18 a Windows 10 server
    QString Name;
};

// The Product code of a Windows version (nt: the NT family, else the 95 family).
quint8 OrvWindowsProduct(quint32 major, quint32 minor, bool nt, bool workstation, const QString &servicePack);

struct TOrvFileVersion {
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;
    QString ToString() const; // "1.0.0.0"
};

class TOrvSystem : public TOrvObject {
public:
    QString ClassName() const override { return QStringLiteral("TOrvSystem"); }

    // The folder of the running program file, with a trailing "/".
    QString GetProgramFolder() const;
    QString GetProgramFileName() const; // "TarvixCore"
    QString GetProgramName() const;     // the file name without its extension
    // The same for the module (program or shared library) that holds this code.
    QString GetModuleFolder() const;
    QString GetModuleFileName() const;
    QString GetModuleShortName() const;

    // No debugger hook exists here; both are always false.
    bool IsDebugHookSet() const { return false; }
    bool IsRunningInIDE() const { return false; }
    // The process runs as root.
    bool IsAdministrator() const;
    void GetWindowsVersion(TOrvWindowsVersion &version) const;
    QString GetWindowsVersionName() const;

    quint64 GetMainThreadID() const;
    static quint64 CurrentThreadID();

    QString GetComputerName() const;
    QString GetUserName() const;
    TOrvFileVersion GetFileVersion() const;

    // The program file's absolute path; tests and the loader may point it elsewhere.
    static QString ProgramFilePath();
    static void SetProgramFilePathForTesting(const QString &path);
};

using TOrvSystemSingleton = TOrvSingleton<TOrvSystem>;

// Elapsed milliseconds since creation, from the monotonic high-resolution clock.
class TOrvHighResTimer {
public:
    TOrvHighResTimer() { timer_.start(); }
    qint64 ElapsedMilliseconds() const { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

} // namespace tarvix
