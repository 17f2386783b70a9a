#pragma once
// Text the user brings into a line edit (a paste by Ctrl+V or Shift+Insert, the context menu's
// "Colar", a drop, a middle click's X11 selection) goes in as typed: character by character, as
// keys through the application's, the window's and the edit's key rules, so that whatever a
// field refuses when typed (a letter in a digits field, a third decimal, a date's letter, a
// character past its length) is left out of a paste the same way, with one beep. Only the
// first line counts (a field holds one line), and a text that carries a character the office
// database cannot store is refused whole with its note (storable_text.h).
// `InstallWidgetCover` routes every plain line edit so; the program's own edits route
// themselves, with how they take the text.

#include <functional>

#include <QClipboard>
#include <QString>

class QLineEdit;
class QWidget;

namespace tarvix {

// Sends the characters of the first line of `text` to `receiver` as typed keys.
void TypeAsKeys(QWidget *receiver, const QString &text);

// The text as typing it gives in a field of many lines (a memo): its line breaks kept, one each
// for CR LF, CR and LF, as Enter gives them; a tab (which leaves the field) and any other
// invisible character, which no key types there, left out.
QString TypedLinesOf(const QString &text);

// Marks `edit` as one whose key rules read its whole text (an amount's one comma, a date's
// parts): text brought into it is typed key by key throughout. Other edits take or refuse a
// character by itself, and a long text goes into them in runs, in one pass.
void SetTypingRulesReadTheText(QLineEdit *edit);

// The first line of the text on the clipboard, or on the X11 selection.
QString ClipboardLine(QClipboard::Mode mode = QClipboard::Clipboard);

struct TBroughtTextRoute {
    // The paste of the clipboard (the paste keys, "Colar"); unset: `Bring` of its first line.
    std::function<void()> Paste;
    // Takes a text dropped or pasted by the middle button; unset: `TypeAsKeys` into the edit.
    std::function<void(const QString &)> Bring;
    // Whether the edit takes text now besides `FieldTakesTextNow` (takes_text.h), which every
    // way in asks first.
    std::function<bool()> CanBring;
};

// Every way of bringing text into `edit` goes through typing from now on; a second call on the
// same edit does nothing. A password edit keeps the toolkit's own paste.
void RouteBroughtTextThroughTyping(QLineEdit *edit, TBroughtTextRoute route = {});

} // namespace tarvix
