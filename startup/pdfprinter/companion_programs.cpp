/*
 * Finds, version-checks and starts the helper programs that work beside the PDF printer.
 * VerificarPelorin is the widest path: it first brings the copy in the companion folder up to its
 * minimum version, then checks the program the printer runs after saving and, if the user agrees,
 * hands over to InstalarAtualizarPelorin. Both take their folder from CompanionProgramFolder,
 * which an override can redirect. Steps that need Windows itself are only logged here, so most
 * failures show up in the log and not as an error to the caller.
 */
#include "startup/pdfprinter/companion_programs.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/system/orv_system.h"
#include "framework/ui/orvmessage.h"
#include "platform/registry/registry.h"
#include "startup/update/file_version.h"

namespace tarvix {

namespace {

// Guards folderOverride; the getter copies the string while still holding the lock, so a
// concurrent set cannot change it midway.
std::mutex folderMutex;
QString folderOverride;

const TOrvUnitLog companionLog(QStringLiteral("companion_programs"));

// Looks for the two-byte "MZ" mark that opens Windows executables; a file that cannot be opened or
// is shorter counts as not Windows.
bool IsWindowsProgram(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

} // namespace

QString CompanionProgramFolder()
{
    std::lock_guard lock(folderMutex);
    if (!folderOverride.isEmpty())
        return folderOverride;
    return TOrvSystemSingleton::GetInstance()->GetProgramFolder();
}

void SetCompanionProgramFolder(const QString &folder)
{
    std::lock_guard lock(folderMutex);
    // Callers append file names directly, so a missing final slash is added: "/opt/tools" becomes
    // "/opt/tools/". An empty folder stays empty, which brings back the program's own folder.
    folderOverride = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// An empty result covers a missing key, a missing value and a registry error alike; callers treat
// it as no program configured.
QString AfterSaveProgramPath()
{
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\PDFCreator\\Program")))
            return {};
        const QString name = QStringLiteral("RunProgramAfterSavingProgramname");
        return reg.ValueExists(name) ? reg.ReadString(name) : QString();
    } catch (const std::exception &e) {
        TOrvLogSingleton::GetInstance()->LogError(kLogWarning, QStringLiteral("AfterSaveProgramPath"), e);
        return {};
    }
}

QString FileVersionText(const QString &fileName)
{
    const auto v = ReadFileVersion(fileName);
    return v ? v->ToString() : QStringLiteral("1.0.0.0");
}

bool IsAfterSaveProgramOlder(QString &installedVersion)
{
    // Cleared first so that a false result can be told apart: empty text means no program was
    // found, filled text means its version is not older.
    installedVersion.clear();
    const QString path = AfterSaveProgramPath();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    installedVersion = FileVersionText(path);
    return IsVersionOlder(installedVersion, kPelorinRequiredVersion);
}

bool IsFileOlderThanRequired(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    return IsVersionOlder(FileVersionText(fileName), kPelorinRequiredVersion);
}

// Returns true only if a detached process was started. A missing file and a Windows executable are
// refused before that, each with a log entry.
bool ExecutarComoAdmin(QWidget *, const QString &fileName, const QStringList &parameters)
{
    const QString name = QStringLiteral("ExecutarComoAdmin");
    if (!QFileInfo(fileName).isFile()) {
        companionLog.Write(kLogWarning, name, QStringLiteral("Program not found: %1").arg(fileName));
        return false;
    }
    if (IsWindowsProgram(fileName)) {
        companionLog.Write(kLogMessage, name, QStringLiteral("Windows program not started on this system: %1").arg(fileName));
        return false;
    }
    companionLog.Write(kLogMessage, name,
        QStringLiteral("No elevation on this system; starting with the user's rights: %1").arg(fileName));
    // The program runs in its own folder and goes on after this process ends.
    const bool started = QProcess::startDetached(fileName, parameters, QFileInfo(fileName).absolutePath());
    if (!started)
        companionLog.Write(kLogError, name, QStringLiteral("Could not start %1").arg(fileName));
    return started;
}

bool PostQuitToWindowClass(const QString &className)
{
    companionLog.Write(kLogMessage, QStringLiteral("PostQuitToWindowClass"),
        QStringLiteral("No Windows window of class %1 on this system; nothing to close").arg(className));
    return false;
}

// A failed delete of the old installer is logged and does not stop the rest. The result of the
// start is dropped, so the caller learns of a failure only from the log.
void InstalarAtualizarPelorin(QWidget *window)
{
    const QString folder = CompanionProgramFolder();
    const QString installer = folder + kVelnorInstallerFileName;
    if (IsFileOlderThanRequired(installer) && !QFile::remove(installer))
        companionLog.Write(kLogWarning, QStringLiteral("InstalarAtualizarPelorin"),
            QStringLiteral("Could not delete %1").arg(installer));
    const QString pelorin = folder + kPelorinFileName;
    if (!QFileInfo(pelorin).isFile())
        return;
    PostQuitToWindowClass(QStringLiteral("TfrmVelnor"));
    ExecutarComoAdmin(window, pelorin);
}

void DesligarAtualizacaoPDFCreator()
{
    companionLog.Write(kLogMessage, QStringLiteral("DesligarAtualizacaoPDFCreator"),
        QStringLiteral("The PDF printer's UpdateInterval is a Windows registry setting; left alone here"));
}

void VerificarPelorin(const QByteArray &embeddedCopy)
{
    const QString name = QStringLiteral("VerificarPelorin");
    const QString pelorin = CompanionProgramFolder() + kPelorinFileName;

    // 1. Keep "Pelorin.exe" at its minimum version.
    const auto current = ReadFileVersion(pelorin);
    const bool present = QFileInfo(pelorin).isFile();
    // A missing file counts as outdated without a comparison; a present file with no readable
    // version is compared as 0.0.0.0.
    const bool outdated =
        !present || IsVersionOlder(current ? current->ToString() : QStringLiteral("0.0.0.0"), kPelorinMinimumFileVersion);
    if (outdated) {
        if (embeddedCopy.isEmpty()) {
            companionLog.Write(kLogMessage, name,
                present ? QStringLiteral("%1 is outdated; this program carries no copy to replace it").arg(pelorin)
                        : QStringLiteral("%1 is missing; this program carries no copy of it").arg(pelorin));
        } else {
            if (present && !QFile::remove(pelorin))
                companionLog.Write(kLogWarning, name, QStringLiteral("Could not delete %1").arg(pelorin));
            // If the delete failed the old file is still there, and it is kept rather than
            // overwritten.
            if (!QFileInfo::exists(pelorin)) {
                QFile out(pelorin);
                if (!out.open(QIODevice::WriteOnly) || out.write(embeddedCopy) != embeddedCopy.size()) {
                    // Removes a partly written file, which would otherwise pass as present on the
                    // next check.
                    out.remove();
                    companionLog.Write(kLogError, name, QStringLiteral("Could not write %1").arg(pelorin));
                }
            }
        }
    }

    // 2. The program the PDF printer runs after saving.
    const QString afterSave = AfterSaveProgramPath();
    if (afterSave.isEmpty() || !QFileInfo(afterSave).isFile())
        return;
    QString version;
    if (const auto v = ReadFileVersion(afterSave)) {
        version = v->ToString();
    } else {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Não foi possível detectar a versão do Pelorin, o arquivo pode estar corrompido.\n"
                                      "Tente reinstalar o Pelorin para corrigir o problema."),
                       BoxIcon::Error, BoxButtons::Ok);
        // The check goes on after the error message, so an unreadable version can still lead to
        // the update question below.
        version = QStringLiteral("0.0.0.0");
    }
    if (!IsVersionOlder(version, kPelorinRequiredVersion))
        return;
    const int answer = ShowMessageBox(
        QStringLiteral("Aviso de atualização Pelorin"),
        QStringLiteral("Já está disponível uma nova versão do Pelorin.\nDeseja atualizar o Pelorin agora?"),
        BoxIcon::Question, BoxButtons::YesNo);
    if (answer != BoxResult::Yes)
        return;
    // 3. The same steps as the set-up window's button.
    InstalarAtualizarPelorin(nullptr);
}

} // namespace tarvix
