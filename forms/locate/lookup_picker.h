#pragma once
// A record of a data set chosen by its key: a lookup edit where the key is typed, a button (or
// Ctrl+Enter in the edit) that opens the locate window over the data set, and the chosen
// record's description beside the edit. The windows that are not data forms choose their
// client or tax with it. What the window reads of the choice is kept when it is made, so the
// data set's cursor may move afterwards (another lookup over it, a refresh) without changing it.

#include <QHash>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tarvix {

class TCmTavinEdit;
class TDataSet;

class TLookUpPicker : public QWidget {
    Q_OBJECT
public:
    explicit TLookUpPicker(QWidget *parent = nullptr);

    TCmTavinEdit *Edit = nullptr;
    QToolButton *Button = nullptr;
    QLabel *Panel = nullptr;

    // keyField is typed in the edit; showFields (";"-separated) are the locate window's columns;
    // resultField shows beside the edit; caption titles the locate window.
    void SetUp(TDataSet *dataSet, const QString &keyField, const QString &showFields, const QString &resultField,
               const QString &caption);
    TDataSet *DataSet() const { return dataSet_; }
    // Room beside the key for a name of this many characters: for a result whose data set is
    // not open at SetUp, so its declared length cannot be read there.
    void SetNameLength(int characters);
    // Column captions of the locate window by field name.
    void SetLabels(const QHash<QString, QString> &labels) { labels_ = labels; }

    // Room in the edit for a key of this many characters (by default its field's declared
    // length, where the data set tells it at SetUp) and for its placeholder.
    void SetKeyLength(int characters);

    // Chooses the first record whose field holds value; false (and nothing chosen) when none.
    // Chosen is emitted only when the choice changes.
    bool ChooseBy(const QString &field, const QVariant &value);
    // Takes the data set's current record as the choice (none when the data set is empty).
    void ChooseCurrent();
    void Clear();
    bool HasChoice() const { return !chosen_.isEmpty(); }
    // A field of the chosen record as it was when chosen; invalid without a choice.
    QVariant Value(const QString &field) const { return chosen_.value(field.toUpper()); }
    QString Text(const QString &field) const { return Value(field).toString().trimmed(); }
    int Integer(const QString &field) const { return Value(field).toInt(); }

    // The locate window over the data set; the record chosen there becomes the choice.
    void Search();
    // The typed key: its record becomes the choice; an unknown key leaves no choice.
    void KeyTyped();
    // The message shown (caption "Aviso!") when the user types a key that no record has and
    // presses Enter or leaves the edit: the choice made before stays, and so does the focus.
    // Empty (the default): the key stays as typed, with no choice.
    void SetUnknownKeyMessage(const QString &text) { unknownKeyMessage_ = text; }

    // Runs before the locate window opens and after it closes (a filter while it is open).
    std::function<void()> OnInitDialog, OnCloseDialog;

signals:
    void Chosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void take(bool found);
    void fitKeyRoom();
    // The typed text as a value of the key field's own type.
    QVariant TypedKey(const QString &typed) const;
    // Enter or leaving the edit; false when the key was refused with the unknown-key message.
    bool KeyTypedByUser();

    TDataSet *dataSet_ = nullptr;
    QString keyField_, resultField_, showFields_, caption_, unknownKeyMessage_;
    QVariantMap chosen_;
    int keyLength_ = 0;
    QHash<QString, QString> labels_;
};

} // namespace tarvix
