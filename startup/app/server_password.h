#pragma once
// The Firebird server's administrator password of a workstation, written into
// "connection.ini" ([CONNECTION] ADMIN_PASSWORD, enciphered like every secret of the file) from
// the program's command line, so that nobody has to write a cipher text by hand:
//     TarvixCore --senha-servidor      (reads the password from standard input)

#include <QStringList>

class QTextStream;

namespace tarvix {

bool IsStoreServerPasswordCommand(const QStringList &arguments);

// Reads one line from `in` as the password and stores it in the loaded configuration's file;
// tells the outcome on `out` in Portuguese (never the password). Returns the exit code: 0 when
// stored, 1 when the password was empty or the file could not be written (left as it was).
int StoreServerPassword(QTextStream &in, QTextStream &out);

} // namespace tarvix
