#pragma once
// The first steps of the program that may meet bad settings: reading "connection.ini" and
// reporting a start that cannot go on. Nothing here ends the process; the caller does, after
// the user saw the reason and the log has it.

#include <QString>

namespace tarvix {

// Registers the product's configuration, binds it to "connection.ini" in the program folder
// and reads it. False with the Portuguese reason when a setting cannot be used (the file
// exists but cannot be read, a cipher key that is too long, ...).
bool LoadStartupConfiguration(QString *error);

// Qt's own texts (standard buttons "Sim", "Não", "Cancelar", dialogs) in Brazilian
// Portuguese, from the system's Qt translations; false when they are not installed.
bool InstallQtTranslations();

// Brazilian Portuguese as the program's locale, whatever the system's: Qt's own widgets (the
// date edits' calendars with their month and day names) follow it.
void InstallBrazilianLocale();

// Writes the reason to the trace log and shows it in an error box.
void ReportStartupFailure(const QString &reason);

} // namespace tarvix
