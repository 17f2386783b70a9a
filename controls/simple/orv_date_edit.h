#pragma once
// A date edit with a calendar button, which can also be empty ("no date"). The date is picked in
// its calendar (the button, F4 or Alt+Down; a click on a day or Enter, not the calendar's cursor
// walking the days, and Esc leaves the date as it was): typed keys, the wheel, a paste or a drop change
// nothing, and one Tab leaves the edit. A window that lets the date be typed says so
// (`SetTypingAllowed`): the date is then typed from its first part on however the edit is
// entered, and a typed date counts once it is whole (on Enter or on leaving the edit), so a window
// that reloads by the date does so once.

#include <QDate>
#include <QDateEdit>
#include <functional>

namespace tarvix {

class TEntryClickFilter;

class TOrvDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TOrvDateEdit(QWidget *parent = nullptr);

    // Invalid while empty.
    QDate Date() const;
    void SetDate(const QDate &date);
    // "dd/mm/yyyy", empty while no date; setting a text that is no date empties the edit.
    QString Text() const;
    void SetText(const QString &text);
    void Clear() { SetDate(QDate()); }
    bool ShowNullDate() const { return showNullDate_; }
    void SetShowNullDate(bool value) { showNullDate_ = value; }
    // For a window that always works on a date (a reference month): the edit never becomes
    // empty; deleting its text and leaving puts the date back.
    void SetDateRequired(bool required);
    bool DateRequired() const { return dateRequired_; }
    bool TypingAllowed() const { return typingAllowed_; }
    void SetTypingAllowed(bool allowed);
    // Opens the calendar, as a click on the button does.
    void ShowCalendar();

    std::function<void(QObject *)> OnChange;

signals:
    // The user picked a date other than the one shown (a click on a day or Enter in the
    // calendar); browsing the calendar and leaving it by Esc pick nothing.
    void Picked(const QDate &date);

public:
    std::function<void(QObject *, QChar &key)> OnKeyPress;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showNullDate_ = true;
    bool dateRequired_ = false;
    bool settingDate_ = false;
    bool typingAllowed_ = false;
    QDate datePicked_;
    TEntryClickFilter *entryClick_ = nullptr;
};

} // namespace tarvix
