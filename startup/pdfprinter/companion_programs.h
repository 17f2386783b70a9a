#pragma once
// The companion programs around the PDF printer: the sending program "Pelorin.exe" in the
// program folder, its printing program's installer "InstalacaoPelorin/Velnor.exe", and the
// program that the PDF printer runs after saving (registry value
// "RunProgramAfterSavingProgramname" of "\Software\PDFCreator\Program").
//
// They are Windows programs. Here they are found, versioned and removed as on Windows, but a
// Windows program is never started and no window is told to quit: those steps only write to
// the log. Likewise the PDF printer's own registry settings are left alone.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarvix {

// The version the after-saving program must have.
inline const QString kPelorinRequiredVersion = QStringLiteral("1.0.0.91");
// The oldest "Pelorin.exe" that the program folder may keep.
inline const QString kPelorinMinimumFileVersion = QStringLiteral("1.0.0.12");
inline const QString kPelorinFileName = QStringLiteral("Pelorin.exe");
inline const QString kVelnorInstallerFileName = QStringLiteral("InstalacaoPelorin/Velnor.exe");

// The program folder with a trailing "/" (the running program's unless a test sets one).
QString CompanionProgramFolder();
void SetCompanionProgramFolder(const QString &folder);

// The after-saving program's path from the registry; empty when the value is missing.
QString AfterSaveProgramPath();
// A file's version as "a.b.c.d", "1.0.0.0" when it carries none.
QString FileVersionText(const QString &fileName);
// IsAfterSaveProgramOlder: false with an empty version text when no file is at the path;
// otherwise the version text is the file's, and true when it is older than required.
bool IsAfterSaveProgramOlder(QString &installedVersion);
// IsFileOlderThanRequired: false when the file does not exist.
bool IsFileOlderThanRequired(const QString &fileName);

// Starts a program with elevated rights (ExecutarComoAdmin). There is no elevation here: a
// program of this system is started with the user's rights, detached, with its arguments as a
// list; a Windows program is not started. Both cases are logged; true once started.
bool ExecutarComoAdmin(QWidget *window, const QString &fileName, const QStringList &parameters = {});
// Posts WM_QUIT to the top-level window of a Windows class ("TfrmVelnor"): none exist here,
// so this logs and returns false.
bool PostQuitToWindowClass(const QString &className);
// "Instalar / Atualizar": removes an outdated installation copy (a failure is ignored), tells
// "TfrmVelnor" to quit and starts "Pelorin.exe" when it exists.
void InstalarAtualizarPelorin(QWidget *window);
// Sets the PDF printer's UpdateInterval to "Never": a Windows registry setting of another
// program, left alone here (logged).
void DesligarAtualizacaoPDFCreator();

// VerificarPelorin: keeps "Pelorin.exe" at its minimum version and offers to update the
// after-saving program. `embeddedCopy` is the copy of "Pelorin.exe" this program carries; with
// none (this build), an outdated file is left in place rather than deleted without a
// replacement. Runs on the update thread; its boxes are shown on the main thread.
void VerificarPelorin(const QByteArray &embeddedCopy = {});

} // namespace tarvix
