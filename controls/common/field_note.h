#pragma once
// A short note just under a field (a character the field refused), shown without taking the
// focus, so that typing goes on: it goes after a few seconds, when the field loses the focus
// or hides, or gives way to the field's next note. A tooltip would vanish with the key's own
// release, before the user could read it.

#include <QString>

class QWidget;

namespace tarvix {

void ShowFieldNote(QWidget *field, const QString &text);
// Beeps and tells, under the field, that the character cannot be stored in the office database.
void RefuseUnstorableCharacter(QWidget *field, const QString &character);
// Beeps for a key the field cannot take (a character it refuses, a digit typed into a full
// masked or date field): the key is not dropped silently.
void RefuseTypedKey();
// How many keys were refused so far (for the checks of the fields' typing rules).
int RefusedKeyCount();
// While one lives, the keys refused beep once in all: a paste goes in as typed, key by key, and
// the characters it loses would otherwise beep one after another.
class TOneBeepForRefusedKeys {
public:
    TOneBeepForRefusedKeys();
    ~TOneBeepForRefusedKeys();
    TOneBeepForRefusedKeys(const TOneBeepForRefusedKeys &) = delete;
    TOneBeepForRefusedKeys &operator=(const TOneBeepForRefusedKeys &) = delete;

private:
    bool outer_;
};
// The note the field shows now; empty when none is visible.
QString VisibleFieldNote(const QWidget *field);

} // namespace tarvix
