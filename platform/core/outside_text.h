#pragma once
// Text that comes from outside (a reply, a download, an import file, a script) is taken as typing
// takes it: a character the office database cannot store refuses the whole value, and a character
// nobody can type (TAB, BEL, LF, CR, DEL, NUL and the other invisible ones) is left out. The caller
// tells the user what was refused or left out, naming each character by CharacterName.

#include <QString>

namespace tarvix {

struct TOutsideText {
    // The value as typing would leave it (the invisible characters left out).
    QString Text;
    // The first character the database cannot store; the value is then refused whole.
    QString Unstorable;
    // The distinct invisible characters left out, in the order met.
    QString Dropped;

    bool Refused() const { return !Unstorable.isEmpty(); }
    bool Changed() const { return !Dropped.isEmpty(); }
    // "o caractere "✓" não pode ser gravado no banco de dados" when refused, else
    // "sem o caractere de controle 9" / "sem os caracteres de controle 9 e 10" when changed, else empty.
    QString Note() const;
};

TOutsideText TakeOutsideText(const QString &text);

// Whether typing keeps the character: an invisible one (a control or format character) it drops.
bool TypedTextKeeps(QChar c);

// A character as a message names it: "caractere "x"" when it can be seen, "caractere de controle 7"
// for a control character (by its code, which an invisible one needs), "caractere invisível U+200B"
// for the other invisible ones.
QString CharacterName(const QString &character);

} // namespace tarvix
