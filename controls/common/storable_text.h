#pragma once
// The office database keeps texts in Windows-1252, where any other character would become "?"
// without a word. Edits refuse a change (typed, pasted, dropped, composed) that brings such a
// character, and say so under the field: the program's own edits by themselves, every other
// text edit of every window through the guard put on it when it first polishes or shows
// (`InstallWidgetCover`, controls/common/widget_cover.h).

#include <functional>
#include <utility>

#include <QPointer>
#include <QValidator>

class QWidget;

namespace tarvix {

// Refuses a text carrying a character the office database cannot store (`refused` is told
// which); any other text goes to the edit's own validator, when it had one.
class TStorableTextValidator : public QValidator {
public:
    TStorableTextValidator(QObject *parent, std::function<void(const QString &)> refused,
                           const QValidator *inner = nullptr);

    // Checks only while `applies` holds (none: always).
    void SetApplies(std::function<bool()> applies) { applies_ = std::move(applies); }
    // Changes an accepted text before the edit takes it (an edit's character case), when set.
    void SetAdjust(std::function<void(QString &)> adjust) { adjust_ = std::move(adjust); }

    // Whether an edit's own validator reads the text after this one.
    bool HasInner() const { return !inner_.isNull(); }

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    std::function<void(const QString &)> refused_;
    std::function<bool()> applies_;
    std::function<void(QString &)> adjust_;
    QPointer<const QValidator> inner_;
};

// The edit refuses such characters by itself: the window guard leaves it alone.
void MarkRefusesUnstorableText(QWidget *edit);

// The line, plain-text or rich-text edit refuses such characters from now on (see below); again
// on a line edit whose validator was replaced since, nothing on one guarded already.
void GuardStorableText(QWidget *edit);

// Every plain line, plain-text and rich-text edit of the window refuses such characters from
// now on, with the note the program's own edits show, while it is editable and shows what is
// typed (a password edit or a read-only one is left to itself). Edits already guarded stay as
// they are, so calling it each time the window shows is cheap.
void GuardStorableTexts(QWidget *window);

} // namespace tarvix
