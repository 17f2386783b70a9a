#pragma once
// What a user-log row stores of the texts it is given.

#include <QString>

namespace tarvix {

// The LOG column: the text with its secrets masked, trimmed and cut to 2048 characters;
// "(Mensagem não especificada)" when nothing is left.
QString UserLogText(const QString &text);
// The TELA column: the screen title before its first " - " (the date suffix of the windows).
QString UserLogScreen(const QString &screen);
// Masks the values of password fields: in a change text ("|Senha:old>>new|") both values
// become "****", and "senha=x" / "password: x" forms lose their value as in the trace log.
QString MaskUserLogSecrets(const QString &text);

} // namespace tarvix
