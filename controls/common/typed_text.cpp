#include "controls/common/typed_text.h"

#include <utility>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHash>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include "controls/common/edit_menu.h"
#include "controls/common/field_note.h"
#include "controls/common/storable_text.h"
#include "controls/common/takes_text.h"
#include "framework/app/guarded_slots.h"
#include "platform/core/outside_text.h"
#include "platform/core/win1252.h"

namespace tarvix {

namespace {

const char *const kRouteName = "tarvixBroughtTextRoute";
const char *const kRulesReadTheText = "tarvixTypingRulesReadTheText";

QString FirstLine(QString text)
{
    static const QRegularExpression pattern(QStringLiteral("[\\r\\n]"));
    const qsizetype end = text.indexOf(pattern);
    if (end >= 0)
        text.truncate(end);
    return text;
}

// The edit has no room for a further character: its length is reached, or its mask is filled up
// to its end, with nothing selected to replace.
bool BroughtTextFills(const QLineEdit *edit)
{
    if (edit->hasSelectedText())
        return false;
    if (!edit->inputMask().isEmpty())
        return edit->cursorPosition() >= int(edit->displayText().size());
    return edit->text().size() >= edit->maxLength();
}

// The field a drop lands on is entered as a click would enter it. A drop comes while another
// window, often another program's, is the active one, and the toolkit gives the focus (and tells
// the field) only inside the active window: the field's window is made the active one first, or
// the field would take the text unentered and put its own value back over it once its window is
// activated.
void EnterDroppedOn(QLineEdit *edit)
{
    if (QWidget *window = edit->window(); !window->isActiveWindow()) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
    edit->setFocus(Qt::OtherFocusReason);
}

// What a typed character can change in a line edit: its text (with a mask's blanks), its cursor
// and its selection. A character that left all of it as it was changes nothing when typed again
// over the same state: the edit's rules answer the same key the same way.
struct TTypedState {
    QString Text;
    int Cursor = 0;
    int SelectedFrom = -1;
    qsizetype SelectedLength = 0;

    static TTypedState Of(const QLineEdit *edit)
    {
        return {edit->displayText(), edit->cursorPosition(), edit->selectionStart(), edit->selectedText().size()};
    }
    bool operator==(const TTypedState &other) const
    {
        return Cursor == other.Cursor && SelectedFrom == other.SelectedFrom && SelectedLength == other.SelectedLength
               && Text == other.Text;
    }
};

// Whether the edit's key rules take or refuse a character by itself, whatever its text: no mask,
// no rule of its own over the whole text (an amount's one comma, a date's parts).
bool EachCharacterAlone(const QLineEdit *edit)
{
    if (!edit->inputMask().isEmpty() || edit->property(kRulesReadTheText).toBool())
        return false;
    const QValidator *validator = edit->validator();
    const auto *storable = dynamic_cast<const TStorableTextValidator *>(validator);
    return !validator || (storable && !storable->HasInner());
}

// The box whose keys `edit` takes: a spin box's or an editable list's.
QWidget *KeysBoxOf(const QLineEdit *edit)
{
    QWidget *parent = edit->parentWidget();
    return qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent) ? parent : nullptr;
}

// The key code a keyboard gives with the character (its upper case for a letter).
int KeyCodeOf(QChar c)
{
    return int(c.toUpper().unicode());
}

class TBroughtTextFilter : public QObject {
public:
    TBroughtTextFilter(QLineEdit *edit, TBroughtTextRoute route) : QObject(edit), edit_(edit), route_(std::move(route))
    {
        setObjectName(QLatin1String(kRouteName));
        edit->installEventFilter(this);
        // A spin box's or an editable list's keys come to the box, which hands them to its edit
        // unfiltered.
        if (QWidget *box = KeysBoxOf(edit)) {
            box_ = box;
            box->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != edit_ && (!box_ || watched != box_))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ContextMenu:
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::MouseButtonRelease:
            if (watched != edit_)
                return false;
            break;
        default:
            return false;
        }
        // A disabled field gets from us what the toolkit gives it: nothing, no menu either.
        if (edit_->echoMode() != QLineEdit::Normal || !edit_->isEnabled())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste) || !CanBring())
                return false;
            Paste();
            event->accept();
            return true;
        case QEvent::ContextMenu:
            ShowMenu(static_cast<QContextMenuEvent *>(event));
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Taken here: the toolkit would refuse it over a field of a record being browsed
            // (read-only until the user changes it, though the paste keys change it), and would
            // move the cursor under the mouse, dropping the selection the drop is to replace.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->source() == edit_ || !drag->mimeData() || !drag->mimeData()->hasText() || !CanBring())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop:
            return Drop(static_cast<QDropEvent *>(event));
        case QEvent::MouseButtonRelease: {
            // The X11 selection, pasted where the middle button's press put the cursor.
            const QClipboard *clipboard = QGuiApplication::clipboard();
            if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton || !clipboard
                || !clipboard->supportsSelection() || !CanBring())
                return false;
            Bring(ClipboardLine(QClipboard::Selection));
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool CanBring() const { return FieldTakesTextNow(edit_) && (!route_.CanBring || route_.CanBring()); }

    void Bring(const QString &text)
    {
        if (route_.Bring)
            route_.Bring(text);
        else if (box_)
            TypeAsKeys(box_, text);
        else
            TypeAsKeys(edit_, text);
    }

    void Paste()
    {
        if (route_.Paste)
            route_.Paste();
        else
            Bring(ClipboardLine());
    }

    bool Drop(QDropEvent *drop)
    {
        // A text moved inside the edit itself is the edit's own already.
        if (drop->source() == edit_ || !drop->mimeData() || !drop->mimeData()->hasText() || !CanBring())
            return false;
        if (!edit_->hasFocus())
            EnterDroppedOn(edit_);
        // Dropped where it lands, or over the selection it lands in (the whole text of a field
        // just entered).
        const int at = edit_->cursorPositionAt(drop->position().toPoint());
        const int from = edit_->selectionStart();
        if (from < 0 || at < from || at > from + int(edit_->selectedText().size()))
            edit_->setCursorPosition(at);
        Bring(FirstLine(drop->mimeData()->text()));
        drop->acceptProposedAction();
        return true;
    }

    // The program's edit menu, its one "Colar" going through typing.
    void ShowMenu(QContextMenuEvent *event)
    {
        QPointer<TBroughtTextFilter> self(this);
        QMenu *menu = NewLineEditMenu(
            edit_,
            [self] {
                if (self)
                    self->Paste();
            },
            CanBring());
        menu->popup(event->globalPos());
    }

    QLineEdit *edit_;
    QPointer<QWidget> box_;
    TBroughtTextRoute route_;
};

} // namespace

QString ClipboardLine(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? FirstLine(clipboard->text(mode)) : QString();
}

void TypeAsKeys(QWidget *receiver, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(receiver);
    // A box takes the keys; what they did is read in its edit, which shows the notes.
    if (!edit && (qobject_cast<QAbstractSpinBox *>(receiver) || qobject_cast<QComboBox *>(receiver)))
        edit = receiver->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    const QString line = FirstLine(text);
    const QString unstorable = FirstOutsideWin1252(line);
    if (!unstorable.isEmpty()) {
        RefuseUnstorableCharacter(edit ? static_cast<QWidget *>(edit) : receiver, unstorable);
        return;
    }
    TOneBeepForRefusedKeys oneBeep;
    QPointer<QWidget> alive(receiver);
    // Each key typed costs the edit a pass over its whole text, so a long text typed key by key
    // would hold the window for minutes. Where the edit takes or refuses a character by itself,
    // whatever the text, each character is typed once to learn what it does there, and its
    // further copies follow in runs put in at once: what typing them gives, in one pass.
    const bool byCharacter = edit && EachCharacterAlone(edit);
    QHash<QChar, QChar> takenAs; // typed, inserted as itself or as its other case
    QString run;
    TTypedState state = edit ? TTypedState::Of(edit) : TTypedState();
    const auto putRun = [&] {
        if (run.isEmpty() || !alive)
            return;
        edit->insert(run);
        run.clear();
        state = TTypedState::Of(edit);
    };
    // The characters that changed nothing over the edit's state as it now stands: the same
    // character again is left out without being typed, so a long text of what the field refuses
    // (letters in an amount, digits past its places, a whole page into a code) goes by in one
    // pass, with the result typing it key by key gives. An edit taking each character by itself
    // refuses it again over any text.
    QSet<QChar> changedNothing;
    for (QChar c : line) {
        // A tab or another control character is no text a field takes.
        if (!alive || !TypedTextKeeps(c))
            continue;
        if (edit && changedNothing.contains(c))
            continue;
        if (byCharacter && !edit->hasSelectedText()) {
            if (const auto taken = takenAs.constFind(c); taken != takenAs.constEnd()) {
                if (edit->text().size() + run.size() >= edit->maxLength())
                    break; // a reached length drops what follows
                run += *taken;
                continue;
            }
        }
        putRun();
        if (!alive)
            return;
        // What the field has no room for is not fed to it key by key (a long text would hold the
        // window a while for nothing): it is refused at once.
        if (edit && BroughtTextFills(edit)) {
            // As typed: a full mask refuses aloud, a reached length drops what follows.
            if (!edit->inputMask().isEmpty())
                RefuseTypedKey();
            return;
        }
        QKeyEvent press(QEvent::KeyPress, KeyCodeOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(receiver, &press);
        if (!alive)
            return;
        QKeyEvent release(QEvent::KeyRelease, KeyCodeOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(receiver, &release);
        if (!alive || !edit)
            continue;
        TTypedState now = TTypedState::Of(edit);
        if (now == state) {
            changedNothing.insert(c);
        } else {
            if (byCharacter && state.SelectedLength == 0 && now.SelectedLength == 0) {
                const int at = state.Cursor;
                if (now.Cursor == at + 1 && now.Text.size() == state.Text.size() + 1
                    && now.Text[at].toUpper() == c.toUpper() && QStringView(now.Text).left(at) == QStringView(state.Text).left(at)
                    && QStringView(now.Text).mid(at + 1) == QStringView(state.Text).mid(at))
                    takenAs.insert(c, now.Text[at]);
            }
            state = std::move(now);
            if (!byCharacter)
                changedNothing.clear();
        }
    }
    putRun();
}

QString TypedLinesOf(const QString &text)
{
    QString typed;
    typed.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            typed += QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n') || TypedTextKeeps(c)) {
            typed += c;
        }
    }
    return typed;
}

void SetTypingRulesReadTheText(QLineEdit *edit)
{
    edit->setProperty(kRulesReadTheText, true);
}

void RouteBroughtTextThroughTyping(QLineEdit *edit, TBroughtTextRoute route)
{
    if (!edit || edit->findChild<QObject *>(QLatin1String(kRouteName), Qt::FindDirectChildrenOnly))
        return;
    new TBroughtTextFilter(edit, std::move(route));
}

} // namespace tarvix
