/*
 * Shows a small label under a field and beeps for refused keys. The label is a child of its field
 * and is found again by object name, so a field's next note reuses it. A count and two flags
 * shared by the whole file record the refusals and let a TOneBeepForRefusedKeys object hold a run
 * of them to one beep.
 */
#include "controls/common/field_note.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QToolTip>

#include "platform/core/outside_text.h"

namespace tarvix {

namespace {

const char *const kNoteName = "cmFieldNote";
constexpr int kNoteMs = 5000;

class TFieldNote : public QLabel {
public:
    explicit TFieldNote(QWidget *field) : QLabel(field, Qt::ToolTip | Qt::FramelessWindowHint), field_(field)
    {
        setObjectName(QLatin1String(kNoteName));
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(3);
        setAttribute(Qt::WA_ShowWithoutActivating);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
        field->installEventFilter(this);
    }

    void Show(const QString &text)
    {
        setText(text);
        adjustSize();
        move(field_->mapToGlobal(QPoint(0, field_->height() + 1)));
        show();
        // Starting a running timer restarts it: a text replaced after 3 seconds still gets its
        // full 5.
        timer_.start(kNoteMs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The field's event is only watched here, and goes on to the field.
        if (watched == field_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
            hide();
        return QLabel::eventFilter(watched, event);
    }

private:
    QWidget *field_;
    QTimer timer_;
};

TFieldNote *NoteOf(const QWidget *field)
{
    // The static cast relies on the name: no other label placed directly in a field may carry it.
    return field ? static_cast<TFieldNote *>(field->findChild<QLabel *>(QLatin1String(kNoteName), Qt::FindDirectChildrenOnly))
                 : nullptr;
}

} // namespace

void ShowFieldNote(QWidget *field, const QString &text)
{
    TFieldNote *note = NoteOf(field);
    if (!note)
        note = new TFieldNote(field);
    note->Show(text);
}

namespace {
int refusedKeys = 0;
bool refusedKeysBeepOnce = false;
bool refusedKeyBeeped = false;
}

void RefuseTypedKey()
{
    ++refusedKeys;
    // The count above rises even when the beep is held back.
    if (refusedKeysBeepOnce && refusedKeyBeeped)
        return;
    refusedKeyBeeped = true;
    QApplication::beep();
}

// Only the outermost object sets and clears the flag. One made inside it finds the flag set, so
// its end does not bring the beeps back early.
TOneBeepForRefusedKeys::TOneBeepForRefusedKeys() : outer_(!refusedKeysBeepOnce)
{
    if (outer_) {
        refusedKeysBeepOnce = true;
        refusedKeyBeeped = false;
    }
}

TOneBeepForRefusedKeys::~TOneBeepForRefusedKeys()
{
    if (outer_)
        refusedKeysBeepOnce = false;
}

int RefusedKeyCount()
{
    return refusedKeys;
}

void RefuseUnstorableCharacter(QWidget *field, const QString &character)
{
    RefuseTypedKey();
    ShowFieldNote(field, QStringLiteral("O %1 não pode ser gravado no banco de dados.").arg(CharacterName(character)));
}

QString VisibleFieldNote(const QWidget *field)
{
    const TFieldNote *note = NoteOf(field);
    return note && note->isVisible() ? note->text() : QString();
}

} // namespace tarvix
