/*
 * Sorts messages into three lists by kind, shows them as one list of lines and leads the user from
 * a line back to its control. A caller empties the shared window with ClearMessages, fills it
 * through AddMessage or LoadEvaluateMessages, then calls ShowMessages, whose modal result is the
 * answer. DoShow builds the rows from the three lists, and ErrorOfRow turns a row number back into
 * its message, so both depend on the same order.
 */
#include "forms/validation/errors_form.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "controls/buttons/cm_button.h"
#include "controls/common/cm_utils.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_thin_controls.h"
#include "forms/data/tavin_db_form.h"
#include "framework/app/guarded_slots.h"
#include "platform/data/dataset.h"

namespace tarvix {

// The QPointer turns null when the window is destroyed, which is how EnsureErrorsForm knows to
// create another.
QPointer<TClsErrorsForm> ClsErrorsForm;

namespace {

constexpr int kErrorRole = Qt::UserRole + 1;

QIcon KindIcon(int kind)
{
    QStyle *style = QApplication::style();
    switch (kind) {
    case kEvalHint:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case kEvalWarning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    default:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    }
}

QLabel *IconLabel(QWidget *parent, const QString &name, int kind)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(KindIcon(kind).pixmap(16, 16));
    label->setVisible(false);
    return label;
}

} // namespace

TClsErrorsForm *EnsureErrorsForm(QWidget *owner)
{
    // The owner matters only when the window is created; an existing window keeps the one it has.
    if (!ClsErrorsForm)
        ClsErrorsForm = CreateForm<TClsErrorsForm>(owner);
    return ClsErrorsForm;
}

bool ShowErrorLines(const QMetaObject *formClass, const QStringList &errors, QWidget *form)
{
    if (errors.isEmpty())
        return false;
    TClsErrorsForm *window = EnsureErrorsForm(form);
    // The window is shared, so the messages of its last use must go first.
    window->ClearMessages();
    for (const QString &error : errors)
        window->AddMessage(formClass, QString(), QString(), error, 2);
    window->ShowMessages(form);
    return true;
}

QWidget *FindControlByName(QWidget *root, const QString &name)
{
    if (!root || name.isEmpty())
        return nullptr;
    const QObjectList kids = root->children();
    for (QObject *child : kids) {
        auto *w = qobject_cast<QWidget *>(child);
        // Nested windows are skipped together with their children, so a control of the same name
        // in another dialog is not picked.
        if (!w || w->isWindow())
            continue;
        // Containers (panels, pages) are searched; the controls that take input are matched.
        if (w->focusPolicy() != Qt::NoFocus && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
        if (QWidget *found = FindControlByName(w, name))
            return found;
    }
    return nullptr;
}

TClsErrorsForm::TClsErrorsForm(QWidget *owner) : TClsHintForm(owner)
{
    setObjectName(QStringLiteral("ClsErrorsForm"));
    SetCaption(QStringLiteral("Consistências"));
    SetBorderIcons(biSystemMenu);
    resize(560, 320);

    Errors = new TCmListBox(this);
    Errors->setObjectName(QStringLiteral("Errors"));
    Errors->setIconSize(QSize(16, 16));
    Errors->setUniformItemSizes(true);
    AddClientWidget(Errors);

    Command = new TCmPanel(this);
    Command->setObjectName(QStringLiteral("Command"));
    auto *row = new QHBoxLayout(Command);
    row->setContentsMargins(4, 4, 4, 4);
    imgError = IconLabel(Command, QStringLiteral("imgError"), kEvalError);
    ImgWarning = IconLabel(Command, QStringLiteral("ImgWarning"), kEvalWarning);
    imgHint = IconLabel(Command, QStringLiteral("imgHint"), kEvalHint);
    row->addStretch(1);
    Buttons = new TCmPanel(Command);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    Buttons->SetBevelOuter(bvNone);  // its lines would show between the buttons
    row->addWidget(Buttons);
    auto *buttonRow = new QHBoxLayout(Buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    lblConfirm = new QLabel(QStringLiteral("Avisos encontrados. Deseja gravar?"), Buttons);
    lblConfirm->setObjectName(QStringLiteral("lblConfirm"));
    QFont bold = lblConfirm->font();
    bold.setBold(true);
    lblConfirm->setFont(bold);
    bbtYes = new TCmButton(Buttons);
    bbtYes->setObjectName(QStringLiteral("bbtYes"));
    bbtYes->SetCaption(QStringLiteral("&Sim"));
    bbtNo = new TCmButton(Buttons);
    bbtNo->setObjectName(QStringLiteral("bbtNo"));
    bbtNo->SetCaption(QStringLiteral("&Não"));
    bbtNo->SetCancel(true);
    // ShowMessages returns these values: mrOk to go on, mrCancel to stay. bbtNo keeps mrCancel
    // when its caption changes to "&Fechar".
    SetButtonModalResult(bbtYes, mrOk);
    SetButtonModalResult(bbtNo, mrCancel);
    buttonRow->addWidget(lblConfirm);
    buttonRow->addWidget(bbtYes);
    buttonRow->addWidget(bbtNo);
    AddClientWidget(Command, 0);

    ConnectGuarded(Errors, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem *item) { JumpToMessage(Errors->row(item)); });
}

TClsErrorsForm::~TClsErrorsForm() = default;

void TClsErrorsForm::ClearMessages()
{
    Errors->clear();
    errors_.clear();
    warnings_.clear();
    hints_.clear();
    // Classify only ever takes the confirmation away, so it has to be restored here before new
    // messages come in.
    bbtYes->setVisible(true);
    bbtNo->SetCaption(QStringLiteral("&Não"));
    lblConfirm->setVisible(true);
}

void TClsErrorsForm::Classify(const TCmError &error)
{
    switch (error.Kind) {
    case kEvalHint:
        hints_.append(error);
        break;
    case kEvalWarning:
        warnings_.append(error);
        break;
    case kEvalError:
        // One error is enough to remove the choice to save, whatever the order: a warning added
        // afterwards does not bring bbtYes back.
        errors_.append(error);
        bbtYes->setVisible(false);
        bbtNo->SetCaption(QStringLiteral("&Fechar"));
        lblConfirm->setVisible(false);
        break;
    default:
        break;
    }
}

void TClsErrorsForm::AddMessage(const QMetaObject *formClass, const QString &controlName, const QString &fieldName,
                                const QString &text, int kind)
{
    TCmError error;
    error.FormClass = formClass;
    error.ControlName = controlName;
    error.FieldName = fieldName;
    error.Message = text;
    error.Kind = kind;
    Classify(error);
}

void TClsErrorsForm::LoadEvaluateMessages(TCmEvaluate *evaluate)
{
    if (!evaluate)
        return;
    // Messages are added to those already held, so several evaluations can be shown together; the
    // caller clears beforehand.
    TCmErrorList &list = evaluate->Errors();
    for (int i = 0; i < list.Count(); ++i)
        for (int j = 0; j < list.Items(i).Count(); ++j)
            Classify(list.Items(i).Items(j));
}

int TClsErrorsForm::ShowMessages(QWidget *form)
{
    // Set before ShowModal, because DoShow places the window by it and JumpToMessage searches in
    // it while the window is open.
    callingForm_ = form;
    return ShowModal();
}

QStringList TClsErrorsForm::Lines() const
{
    // The order of the three loops must match ErrorOfRow, or a line would lead to another
    // message's control.
    QStringList lines;
    for (const TCmError &e : errors_)
        lines << QStringLiteral("[Erro] - ") + e.Message;
    for (const TCmError &e : warnings_)
        lines << QStringLiteral("[Aviso] - ") + e.Message;
    for (const TCmError &e : hints_)
        lines << QStringLiteral("[Dica] - ") + e.Message;
    return lines;
}

// Takes off the size of each list passed. With 2 errors and 3 warnings, row 4 becomes 2 and gives
// the third warning. The pointer refers into the list, so it holds only until the lists change.
const TCmError *TClsErrorsForm::ErrorOfRow(int row) const
{
    if (row < 0)
        return nullptr;
    if (row < errors_.size())
        return &errors_[row];
    row -= int(errors_.size());
    if (row < warnings_.size())
        return &warnings_[row];
    row -= int(warnings_.size());
    if (row < hints_.size())
        return &hints_[row];
    return nullptr;
}

void TClsErrorsForm::DoShow()
{
    TClsHintForm::DoShow();
    Errors->clear();
    const QStringList lines = Lines();
    for (int i = 0; i < lines.size(); ++i) {
        // ErrorOfRow cannot return null here: there are exactly as many lines as messages in the
        // three lists.
        auto *item = new QListWidgetItem(KindIcon(ErrorOfRow(i)->Kind), lines[i], Errors);
        item->setData(kErrorRole, i);
        item->setSizeHint(QSize(0, 18));
        item->setToolTip(lines[i]); // a line longer than the screen allows is read whole here
    }
    // The window widens to its longest line, up to the screen's free width.
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, Errors->fontMetrics().horizontalAdvance(line));
    // Brings the layout up to date, so that Errors->width() below is the real width.
    if (layout())
        layout()->activate();
    // Room for the text, the icon, 16 pixels of spacing, both frame edges and a vertical scroll
    // bar.
    const int need = widest + Errors->iconSize().width() + 16 + 2 * Errors->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Errors);
    if (need > Errors->width()) {
        const QScreen *screen = this->screen() ? this->screen() : QApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().width() - 16 : width();
        // Grows by what the list lacks, and never shrinks. A 560 wide window with a 540 wide list
        // needing 900 becomes 920; where the room is only 784, it stops at 784.
        resize(std::min(width() + need - Errors->width(), std::max(room, width())), height());
    }
    if (Errors->count() > 0) {
        Errors->setFocus();
        // A current row lets Enter jump to the first message at once.
        Errors->setCurrentRow(0);
    }
    // Placed after the resize, since the position depends on the final size. Vertically it centres
    // on the caller: top 100, height 600 and a window height of 320 give 240.
    if (callingForm_) {
        const QRect caller = callingForm_->frameGeometry();
        const QScreen *screen = callingForm_->screen() ? callingForm_->screen() : QApplication::primaryScreen();
        const int screenWidth = screen ? screen->geometry().width() : width();
        move((screenWidth - width()) / 2, caller.top() + (caller.height() - height()) / 2);
    }
}

void TClsErrorsForm::JumpToMessage(int row)
{
    // The calling window may have been destroyed since; the QPointer is then null.
    if (!callingForm_)
        return;
    const TCmError *error = ErrorOfRow(row);
    if (!error)
        return;
    if (QWidget *control = FindControlByName(callingForm_, error->ControlName)) {
        ShowControlPage(control);
        if (control->isEnabled())
            control->setFocus();
        // Closes with mrCancel, so that going to a control never counts as consent to save. This
        // happens for a disabled control too, which just gets no focus.
        SetModalResult(mrCancel);
        return;
    }
    // Without a matching control, a data form can still find the place through the field of its
    // active data set. If that field is missing too, the window stays open.
    auto *dataForm = qobject_cast<TClsTavinDBForm *>(callingForm_.data());
    TDataSet *ds = dataForm ? dataForm->ActiveDataSet() : nullptr;
    if (!ds)
        return;
    try {
        if (TField *field = ds->FindField(error->FieldName)) {
            field->FocusControl();
            SetModalResult(mrCancel);
        }
    } catch (const std::exception &) {
        // Focusing is a convenience; the list stays as it is.
    }
}

void TClsErrorsForm::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Handled before the base class sees the key, so Enter on the list jumps to the message.
    // Setting key to 0 marks it as used.
    if (key == Qt::Key_Return && Errors->hasFocus()) {
        JumpToMessage(Errors->currentRow());
        key = 0;
        return;
    }
    TClsHintForm::KeyDown(key, shift);
    // The base class has already used the key.
    if (key == 0)
        return;
    // The letters work without Alt and follow the visible buttons: S and N while saving is
    // offered, only F once an error has hidden bbtYes. Using click() gives the same result as the
    // mouse.
    if (key == Qt::Key_S && bbtYes->isEnabled() && bbtYes->isVisible()) {
        bbtYes->click();
        key = 0;
    } else if (((key == Qt::Key_N && bbtYes->isVisible()) || (key == Qt::Key_F && !bbtYes->isVisible())) &&
               bbtNo->isEnabled()) {
        bbtNo->click();
        key = 0;
    }
}

} // namespace tarvix
