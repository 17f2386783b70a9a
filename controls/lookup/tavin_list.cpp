/*
 * Runs the pop-up list of an edit and the matching of texts with its lines. Events come in by two
 * ways: the edit's own through the hook added in the constructor, and the list box's through
 * eventFilter. Both lead to Accept, which hands the chosen line to the edit, and to CloseUp. The
 * pop-up is built by each DropDown and given up by CloseUp, so popup_ and listBox_ are null in
 * between. The edit is held by a plain pointer and must outlive the list, whose destructor still
 * uses it.
 */
#include "controls/lookup/tavin_list.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "controls/edits/tavin_custom.h"
#include "platform/core/formats.h"

namespace tarvix {

TCmTavinForm::TCmTavinForm(QWidget *edit)
    : QWidget(edit, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), edit_(edit)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

bool TCmTavinForm::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (edit_) {
            // The edit handles the key in the pop-up's place; returning true keeps it from being
            // processed here a second time.
            QCoreApplication::sendEvent(edit_, event);
            return true;
        }
        break;
    case QEvent::WindowActivate:
        if (edit_ && edit_->window() != this) {
            edit_->window()->activateWindow();
            edit_->setFocus(Qt::PopupFocusReason);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

TCmTavinList::TCmTavinList(TCmTavinCustom *edit) : edit_(edit)
{
    if (TCommonProperties *cp = edit_->CommonProperties())
        hook_ = cp->AddHook([this](QEvent *e) { return EditHook(e); });
}

TCmTavinList::~TCmTavinList()
{
    // The hook's closure captures this object, so it has to go before the object does.
    if (TCommonProperties *cp = edit_->CommonProperties())
        cp->RemoveHook(hook_);
    delete popup_;
}

QString TCmTavinList::ValuePart(const QString &line) const
{
    // A separator of blanks alone does not split off a value: with " " the line "1 Ativo" is all
    // value, though DescriptionPart still gives "Ativo".
    if (Separator.trimmed().isEmpty())
        return line;
    const qsizetype at = line.indexOf(Separator);
    return at < 0 ? line : line.left(at);
}

QString TCmTavinList::DescriptionPart(const QString &line) const
{
    if (Separator.isEmpty())
        return {};
    // Only the first separator counts: "1 - A - B" with " - " gives the value "1" and the
    // description "A - B".
    const qsizetype at = line.indexOf(Separator);
    return at < 0 ? QString() : line.mid(at + Separator.size());
}

int TCmTavinList::IntegerOf(const QString &text) const
{
    // Text that is not a number counts as 0, so in integer mode it matches a line whose value is
    // 0.
    return int(StrToIntDef(text.trimmed(), 0));
}

int TCmTavinList::IndexOfValue(const QString &text) const
{
    for (int i = 0; i < Items.size(); ++i) {
        const QString value = ValuePart(Items[i]);
        if (ListDataType == stInteger) {
            if (IntegerOf(value) == IntegerOf(text))
                return i;
        } else if (TrimValue ? value.trimmed() == text.trimmed() : value == text) {
            return i;
        }
    }
    return -1;
}

int TCmTavinList::IndexOfMapValue(const QString &text) const
{
    for (int i = 0; i < Values.size(); ++i) {
        if (MapDataType == stInteger) {
            if (IntegerOf(Values[i]) == IntegerOf(text))
                return i;
        } else if (Values[i].compare(text, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

namespace {

// The text without case or accents, to compare what the user types with a line.
QString Plain(const QString &text)
{
    QString plain;
    // Decomposition splits "í" into "i" and a combining accent, which is then dropped: "Jurídica"
    // becomes "juridica".
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c.toCaseFolded();
    return plain;
}

} // namespace

int TCmTavinList::LineForTyping(const QString &typed, int current)
{
    if (Items.isEmpty() || typed.isEmpty())
        return -1;
    // A pause longer than the system's typing interval starts a new prefix, from the line after
    // the chosen one.
    bool skipCurrent = false;
    if (!typedAt_.isValid() || typedAt_.elapsed() > QApplication::keyboardInputInterval()) {
        typedPrefix_ = typed;
        skipCurrent = current >= 0;
    } else {
        typedPrefix_ += typed;
    }
    typedAt_.start();
    const QString plainPrefix = Plain(typedPrefix_);
    // One character repeated steps through the lines instead of spelling a prefix. With "Ana",
    // "Ari", "Beto" and "Ana" chosen, "a" after a pause gives "Ari"; a quick second "a" makes
    // "aa", searches for "a" from "Beto" on and wraps round to "Ana".
    const bool sameKey = plainPrefix.size() > 1 && plainPrefix.count(plainPrefix.back()) == plainPrefix.size();
    const QString prefix = sameKey ? plainPrefix.left(1) : plainPrefix;
    skipCurrent = skipCurrent || sameKey;
    const int count = int(Items.size());
    // A growing prefix starts at the current line itself, so going from "a" to "ar" can stay on
    // "Ari".
    const int from = current < 0 ? 0 : (skipCurrent ? current + 1 : current);
    for (int k = 0; k < count; ++k) {
        // The modulo also brings a start behind the last line back to 0; a skipped current line is
        // tried last.
        const int i = (from + k) % count;
        if (Plain(Items[i]).startsWith(prefix) || Plain(DescriptionPart(Items[i]).trimmed()).startsWith(prefix))
            return i;
    }
    return -1;
}

void TCmTavinList::DropDown()
{
    if (dropped_)
        return;
    if (!popup_) {
        popup_ = new TCmTavinForm(edit_);
        auto *layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        listBox_ = new QListWidget(popup_);
        listBox_->setFocusPolicy(Qt::NoFocus);
        listBox_->setMouseTracking(true);
        // Mouse events arrive at the viewport and keys at the list box, so both are watched.
        listBox_->viewport()->installEventFilter(this);
        listBox_->installEventFilter(this);
        layout->addWidget(listBox_);
    }
    listBox_->clear();
    listBox_->addItems(Items);
    if (!Items.isEmpty())
        listBox_->setCurrentRow(0);
    // Kept for Escape, since the arrow keys write into the edit while the list is down.
    textBeforeDrop_ = edit_->Text();
    const int itemHeight = Items.isEmpty() ? 0 : listBox_->sizeHintForRow(0);
    // Three rows of 17 pixels need 55, which the default Height cuts to 43; the list scrolls for
    // the rest.
    const int height = qMin(int(Items.size()) * itemHeight + 4, Height);
    const int width = Width > 0 ? Width : edit_->width();
    const QPoint at = edit_->mapToGlobal(QPoint(0, edit_->height() + 2));
    popup_->setGeometry(at.x(), at.y(), width, height);
    popup_->show();
    popup_->raise();
    const bool usable = edit_->isEnabled() && edit_->isVisible();
    if (usable) {
        const QString text = edit_->Text();
        // An empty text must choose no line; as an integer it would count as 0 and could match
        // one.
        SelectLine(text.isEmpty() ? -1 : IndexOfValue(text));
        edit_->setFocus();
    }
    // Set before the close below, because CloseUp does nothing while dropped_ is false.
    dropped_ = true;
    if (!usable)
        CloseUp();
}

void TCmTavinList::CloseUp()
{
    if (!dropped_)
        return;
    if (listBox_) {
        // The list box lives on until its deferred deletion, and its events must no longer come
        // here.
        listBox_->viewport()->removeEventFilter(this);
        listBox_->removeEventFilter(this);
    }
    if (popup_) {
        popup_->hide();
        popup_->deleteLater(); // released: a pending event may still reach it
    }
    popup_ = nullptr;
    listBox_ = nullptr;
    dropped_ = false;
    mousePressed_ = false;
    // Runs last, so the handler finds the list closed and may open it again.
    if (edit_->OnCloseUp) {
        try {
            edit_->OnCloseUp(edit_);
        } catch (const std::exception &) {
            // Errors of the close-up handler are ignored.
        }
    }
}

void TCmTavinList::SelectLine(int index)
{
    if (!listBox_)
        return;
    if (index >= 0 && index < listBox_->count()) {
        listBox_->setCurrentRow(index);
    } else {
        listBox_->setCurrentRow(-1);
        listBox_->clearSelection();
    }
}

void TCmTavinList::Accept(const QString &text, bool close, bool selected)
{
    // Without a current row the edit keeps its text, whatever `text` says.
    if (listBox_ && listBox_->currentRow() >= 0) {
        const QString line = selected ? listBox_->currentItem()->text() : text;
        // The edit receives the whole line, not just its value part.
        edit_->SetWindowTextAccepted(line);
        edit_->selectAll();
    }
    if (close && dropped_)
        CloseUp();
}

bool TCmTavinList::EditHook(QEvent *event)
{
    // Focus going anywhere but the edit or the pop-up takes the chosen line and closes. The event
    // is still passed on, so the edit handles its own loss of focus.
    if (event->type() == QEvent::FocusOut && popup_) {
        QWidget *now = QApplication::focusWidget();
        if (now != edit_ && (!now || now->window() != popup_.data())) {
            Accept(QString(), true, true);
        }
        return false;
    }
    if (!dropped_ || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Accept(QString(), true, true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (listBox_ && listBox_->count() > 0) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // The row stops at both ends; with none chosen (-1), Down gives 0 and Up gives -2,
            // which is bound to 0.
            const int row = qBound(0, listBox_->currentRow() + step, listBox_->count() - 1);
            listBox_->setCurrentRow(row);
        }
        // The line goes into the edit at each step, while the list stays down.
        Accept(QString(), false, true);
        return true;
    }
    case Qt::Key_Escape:
        edit_->SetWindowTextAccepted(textBeforeDrop_);
        CloseUp();
        return true;
    default:
        return false;
    }
}

bool TCmTavinList::ListBoxHook(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        // Hovering moves the choice, so the button's release accepts the line last under the
        // pointer.
        if (QListWidgetItem *item = listBox_->itemAt(m->position().toPoint()))
            listBox_->setCurrentItem(item);
        return false;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            mousePressed_ = true;
        return false;
    case QEvent::MouseButtonRelease:
        // A release counts only after a press in this list, not when the button went down
        // elsewhere.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && mousePressed_) {
            mousePressed_ = false;
            Accept(QString(), true, true);
            // Accept has closed the list by now, so the event must not go on to the list box.
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Accept(QString(), true, true);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool TCmTavinList::eventFilter(QObject *watched, QEvent *event)
{
    if (listBox_ && (watched == listBox_ || watched == listBox_->viewport()))
        return ListBoxHook(event);
    return false;
}

void UsePickList(TCmTavinCustom *edit, const QStringList &items, const QString &separator)
{
    edit->SetEditKind(ekList);
    // Asked for only after the kind is set, and the items are skipped if the edit has no list.
    if (TCmTavinList *list = edit->TavinList()) {
        list->Items = items;
        list->Separator = separator;
    }
}

} // namespace tarvix
