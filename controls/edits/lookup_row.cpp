/*
 * Builds the look-up row and gives its edit the F2 and double-click ways into the look-up. The
 * row's button, F2 and a left double click all end in the edit's CtrlEnter, and they act just
 * while canChange allows it. The key filter is a named child of the edit, so it lives as long as
 * the edit and can be found again.
 */
#include "controls/edits/lookup_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include "controls/edits/tavin_custom.h"
#include "controls/labels/elided_label.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

bool canChange(const TCmTavinCustom *edit)
{
    return edit->isEnabled() && !edit->ReadOnly();
}

// The caller must pass a key event, as the cast is unchecked. The keypad modifier is masked out,
// so Shift+F2 is refused but F2 with the keypad flag is taken.
bool isPlainF2(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_F2 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The edit's F2 and double click, ahead of the window's F2 (its record search) while the edit
// can be changed.
const char *const kLookUpKeysName = "tarvixLookUpKeys";

class TLookUpKeys : public QObject {
public:
    explicit TLookUpKeys(TCmTavinCustom *edit) : QObject(edit), edit_(edit)
    {
        setObjectName(QLatin1String(kLookUpKeysName));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != edit_ || !canChange(edit_))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (!isPlainF2(event))
                return false;
            // An accepted override makes Qt send F2 to the edit as a key press instead of firing
            // the window's shortcut; without it the KeyPress case would not be reached while the
            // window holds F2.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (!isPlainF2(event))
                return false;
            edit_->CtrlEnter();
            return true;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
                return false;
            edit_->CtrlEnter();
            return true;
        default:
            return false;
        }
    }

private:
    TCmTavinCustom *edit_;
};

} // namespace

void OpenLookUpOnF2AndDoubleClick(TCmTavinCustom *edit)
{
    if (edit->findChild<QObject *>(QLatin1String(kLookUpKeysName), Qt::FindDirectChildrenOnly))
        return;
    edit->installEventFilter(new TLookUpKeys(edit));
}

TLookUpRow MakeLookUpRow(QWidget *parent, const std::function<TCmTavinCustom *(QWidget *row)> &makeEdit,
                         const QString &buttonName, const QString &panelName)
{
    TLookUpRow row;
    row.Row = new QWidget(parent);
    row.Row->setObjectName(panelName + QStringLiteral("Row"));
    auto *line = new QHBoxLayout(row.Row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    TCmTavinCustom *edit = makeEdit(row.Row);
    row.Edit = edit;
    edit->SetEditKind(ekLookup);
    row.Button = new QToolButton(row.Row);
    row.Button->setObjectName(buttonName);
    row.Button->setText(QStringLiteral("..."));
    row.Button->setToolTip(QStringLiteral("Pesquisar (Ctrl+Enter)"));
    // The button takes no focus, so its handler moves the focus to the edit itself before the
    // look-up opens.
    row.Button->setFocusPolicy(Qt::NoFocus);
    QPointer<TCmTavinCustom> target(edit);
    ConnectGuarded(row.Button, &QToolButton::clicked, edit, [target] {
        if (!target || !canChange(target))
            return;
        target->setFocus();
        target->CtrlEnter();
    });
    row.Panel = new TElidedLabel(row.Row);
    row.Panel->setObjectName(panelName);
    row.Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    line->addWidget(edit);
    line->addWidget(row.Button);
    line->addWidget(row.Panel, 1);
    // SetCmPanel refuses a panel with another parent, so makeEdit must create the edit on the row
    // it is given.
    edit->SetCmPanel(row.Panel);
    OpenLookUpOnF2AndDoubleClick(edit);
    return row;
}

} // namespace tarvix
