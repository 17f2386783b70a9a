/*
 * Answers questions about the running process and its machine from Qt, the dynamic loader and
 * POSIX calls. The program's folder, file name and short name all derive from ProgramFilePath(),
 * so its override changes them together. The module functions start from ModulePath() instead,
 * which falls back to the program path. Version numbers are cut out of dotted text, where missing
 * parts count as 0.
 */
#include "framework/system/orv_system.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QSysInfo>

#include "framework/system/orv_file_utils.h"

#ifndef TARVIX_VERSION
#define TARVIX_VERSION "0.0.0"
#endif

namespace tarvix {

namespace {

// Guards programPathOverride, which can be set on one thread while another reads it.
QMutex programPathMutex;
QString programPathOverride;

QString ModulePath()
{
    Dl_info info{};
    // dladdr finds the binary that contains this very function, so code linked into a shared
    // library gets the library's path, not the program's.
    if (dladdr(reinterpret_cast<void *>(&ModulePath), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
    return TOrvSystem::ProgramFilePath();
}

} // namespace

quint8 OrvWindowsProduct(quint32 major, quint32 minor, bool nt, bool workstation, const QString &servicePack)
{
    // Packs family and version into one number: NT 6.1 gives 600 + 1 + 20000 = 20601, hence 11 for
    // a workstation and 12 for a server.
    const quint32 code = major * 100 + minor + (nt ? 20000 : 10000);
    switch (code) {
    case 10400: return 1;
    // The letter is looked for in the second character, so " A " gives 3 and "A" gives 2.
    case 10410: return servicePack.size() > 1 && servicePack.at(1) == QLatin1Char('A') ? 3 : 2;
    case 10490: return 5;
    case 20500: return 6;
    case 20501: return 7;
    case 20502: return 8;
    case 20600: return workstation ? 9 : 10;
    case 20601: return workstation ? 11 : 12;
    case 20602: return workstation ? 13 : 14;
    case 20603: return workstation ? 15 : 16;
    case 21000: return workstation ? 17 : 18;
    // NT 4.0 makes 20400, which has no case, and gives 4; an unlisted later version such as 10.1
    // gives 0.
    default: return major <= 4 ? 4 : 0;
    }
}

QString TOrvFileVersion::ToString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
}

QString TOrvSystem::ProgramFilePath()
{
    {
        QMutexLocker lock(&programPathMutex);
        if (!programPathOverride.isEmpty())
            return programPathOverride;
    }
    // Before the application object exists, Qt cannot name the program file, so the link in /proc
    // is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void TOrvSystem::SetProgramFilePathForTesting(const QString &path)
{
    QMutexLocker lock(&programPathMutex);
    programPathOverride = path;
}

QString TOrvSystem::GetProgramFolder() const
{
    return IncludePathDelimiter(QFileInfo(ProgramFilePath()).absolutePath());
}

QString TOrvSystem::GetProgramFileName() const { return QFileInfo(ProgramFilePath()).fileName(); }

QString TOrvSystem::GetProgramName() const { return FileNameWithoutExt(ProgramFilePath()); }

QString TOrvSystem::GetModuleFolder() const { return IncludePathDelimiter(QFileInfo(ModulePath()).absolutePath()); }

QString TOrvSystem::GetModuleFileName() const { return QFileInfo(ModulePath()).fileName(); }

QString TOrvSystem::GetModuleShortName() const { return FileNameWithoutExt(ModulePath()); }

// Tests the effective user, so a program started by another user but running with root's rights
// counts as well.
bool TOrvSystem::IsAdministrator() const { return geteuid() == 0; }

void TOrvSystem::GetWindowsVersion(TOrvWindowsVersion &version) const
{
    version.Product = 0;
    // These are the kernel's numbers: "6.8.12-generic" gives 6, 8 and 12, the suffix being cut at
    // the first "-". A missing part reads as an empty string and becomes 0.
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    version.MajorVersion = parts.value(0).toUInt();
    version.MinorVersion = parts.value(1).toUInt();
    version.BuildNumber = parts.value(2).section(QLatin1Char('-'), 0, 0).toUInt();
    version.ServicePackMajor = 0;
    version.ServicePackMinor = 0;
    version.Name = GetWindowsVersionName();
}

QString TOrvSystem::GetWindowsVersionName() const { return QSysInfo::prettyProductName(); }

// On Linux the main thread's identifier is the process identifier.
quint64 TOrvSystem::GetMainThreadID() const { return static_cast<quint64>(::getpid()); }

// The kernel's thread number; on the main thread it equals GetMainThreadID().
quint64 TOrvSystem::CurrentThreadID() { return static_cast<quint64>(::syscall(SYS_gettid)); }

QString TOrvSystem::GetComputerName() const { return QSysInfo::machineHostName(); }

QString TOrvSystem::GetUserName() const
{
    // The account database is asked first, by effective user; the environment variable serves only
    // when it has no entry.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

TOrvFileVersion TOrvSystem::GetFileVersion() const
{
    // The default "0.0.0" has three parts, so Build becomes 0. Each part must fit 16 bits, or the
    // cast drops the higher ones.
    const QStringList parts = QStringLiteral(TARVIX_VERSION).split(QLatin1Char('.'));
    TOrvFileVersion v;
    v.Major = quint16(parts.value(0).toUInt());
    v.Minor = quint16(parts.value(1).toUInt());
    v.Release = quint16(parts.value(2).toUInt());
    v.Build = quint16(parts.value(3).toUInt());
    return v;
}

} // namespace tarvix
