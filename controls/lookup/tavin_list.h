#pragma once
// The fixed list of an ekList edit: lines "value<separator>description" shown in a borderless
// pop-up under the edit. Choosing a line puts its value into the edit and its description into
// the edit's panel; with MapValues the field stores Values[i] instead of the value part.

#include <QElapsedTimer>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "controls/common/common_properties.h"

namespace tarvix {

class TCmTavinCustom;

enum TOrvListDataType { stString, stInteger };

// The pop-up window: on top, frameless, never taking the focus from the edit. A window manager
// may still activate it when it shows: the activation goes back to the edit's window, and keys
// that reach the pop-up meanwhile go to the edit (whose list hook handles arrows, Enter, Esc).
class TCmTavinForm : public QWidget {
    Q_OBJECT
public:
    explicit TCmTavinForm(QWidget *edit);

protected:
    bool event(QEvent *event) override;

private:
    QPointer<QWidget> edit_;
};

class TCmTavinList : public QObject {
    Q_OBJECT
public:
    explicit TCmTavinList(TCmTavinCustom *edit);
    ~TCmTavinList() override;

    QStringList Items;
    QStringList Values;
    bool MapValues = false;
    QString Separator;
    int Width = 0;
    int Height = 43;
    bool TrimValue = true;
    TOrvListDataType ListDataType = stString;
    TOrvListDataType MapDataType = stString;

    // The line whose value part matches `text`; -1 when none.
    int IndexOfValue(const QString &text) const;
    // The entry of Values that matches `text`; -1 when none.
    int IndexOfMapValue(const QString &text) const;
    // The part of a line before the separator (the whole line without a separator).
    QString ValuePart(const QString &line) const;
    // The part after the separator; empty when the line has none.
    QString DescriptionPart(const QString &line) const;

    // The line a typed character chooses, as in a combo box: characters typed in quick succession
    // make a prefix, the same character again steps on to the next line that starts with it;
    // a line starts with the prefix by its text or by its description, in any case and with or
    // without accents ("j" chooses "2 - Jurídica"). `current` is the line chosen now (-1: none);
    // -1 when no line matches.
    int LineForTyping(const QString &typed, int current);

    void DropDown();
    void CloseUp();
    // Puts `text` (or the selected line when `selected`) into the edit; closes when asked.
    void Accept(const QString &text, bool close, bool selected = false);
    bool DroppedDown() const { return dropped_; }
    // The selection follows the edit's text while the list is down (-1: none).
    void SelectLine(int index);

    QWidget *Popup() const { return popup_; }
    QListWidget *ListBox() const { return listBox_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool EditHook(QEvent *event);
    bool ListBoxHook(QEvent *event);
    int IntegerOf(const QString &text) const;

    TCmTavinCustom *edit_;
    QPointer<TCmTavinForm> popup_;
    QPointer<QListWidget> listBox_;
    TCmHookHandle hook_ = 0;
    bool dropped_ = false;
    bool mousePressed_ = false;
    QString textBeforeDrop_;
    QString typedPrefix_;
    QElapsedTimer typedAt_;
};

// Makes the edit a pick list of "value - description" lines: choosing a line stores its value.
void UsePickList(TCmTavinCustom *edit, const QStringList &items, const QString &separator = QStringLiteral(" - "));

} // namespace tarvix
