/*
 * Runs the button beside an edit: a click sends CM_CTRLENTER to the focus control, and a 16-bit
 * shortcut value becomes an application-wide QShortcut that puts the focus there. HotKeySequences
 * turns the value into Qt keys for the registration, while ShortCutToText builds the hint from the
 * same value. The QShortcut needs both a shortcut value and a focus control, so whichever is set
 * second registers it. Changing either one deletes the old QShortcut first.
 */
#include "controls/labels/cm_speed_button.h"

#include <QPainter>
#include <QPixmap>

#include "controls/common/cm_messages.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/companion_follow.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {
namespace {

QColor iconColor(TOrvIconColor c)
{
    switch (c) {
    case bcRed: return Qt::red;
    case bcYellow: return Qt::yellow;
    case bcBlue: return Qt::blue;
    case bcBlack: return Qt::black;
    case bcGreen: return QColor(0, 255, 0);
    case bcCustom: break;
    }
    return {};
}

QPixmap drawGlyph(const QColor &fill)
{
    QPixmap pix(15, 21);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    const QPointF arrow[] = {{3.5, 8.5}, {11.5, 8.5}, {7.5, 13.5}};
    p.drawPolygon(arrow, 3);
    return pix;
}

// Returns the Qt key for a virtual code, or 0 for one it does not know. Digits and capital letters
// have the same values in Qt and pass straight through; keypad code 0x61 becomes Key_0 + 1, which
// is Key_1.
int keyOfVirtualCode(int vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk;
    if (vk >= 0x60 && vk <= 0x69) // numeric keypad digits
        return Qt::Key_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x7B) // F1..F12
        return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    case 0x3A: return Qt::Key_Colon;
    case 0xBA: return Qt::Key_Colon;
    default: return 0;
    }
}

} // namespace

QKeySequence HotKeySequence(TShortCut shortCut)
{
    if (shortCut == 0)
        return {};
    int vk = shortCut & 0xFF;
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    // Ctrl with '0'..':' is the keypad's key (code + 48 in the classic codes).
    if (shortCut >= scCtrl + 0x30 && shortCut <= scCtrl + 0x3A) {
        // The test covers the whole value, so a digit with Shift or Alt added to Ctrl keeps its
        // main-row key. Ctrl+1 is 0x4031: the code 0x31 plus 48 is 0x61, the keypad's 1.
        vk += 48;
        mods |= Qt::KeypadModifier;
    }
    const int key = keyOfVirtualCode(vk);
    if (key == 0)
        return {};
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

QList<QKeySequence> HotKeySequences(TShortCut shortCut)
{
    const QKeySequence seq = HotKeySequence(shortCut);
    if (seq.isEmpty())
        return {};
    // The keypad's digit and the same digit of the main row: a notebook has no keypad.
    const QKeyCombination combination = seq[0];
    if (!(combination.keyboardModifiers() & Qt::KeypadModifier))
        return {seq};
    // For 0x4031 the list holds Ctrl with the keypad's 1, then Ctrl with the plain 1.
    return {seq, QKeySequence(QKeyCombination(combination.keyboardModifiers() & ~Qt::KeypadModifier, combination.key()))};
}

QString ShortCutToText(TShortCut shortCut)
{
    if (shortCut == 0)
        return {};
    QString text;
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    const int vk = shortCut & 0xFF;
    // Works on the unshifted code, so 0x4031 reads "Ctrl+1" with no mention of the keypad. 0x2074
    // gives Key_F1 + 4 and reads "Shift+F5"; a code without a Qt key is shown as its decimal
    // number.
    const int key = keyOfVirtualCode(vk);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return text + QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    if (key == Qt::Key_Colon)
        return text + QStringLiteral(":");
    if (key)
        return text + QKeySequence(key).toString(QKeySequence::PortableText);
    return text + QString::number(vk);
}

QIcon SpeedButtonGlyph(TOrvIconColor color)
{
    if (color == bcCustom)
        return {};
    QIcon icon;
    icon.addPixmap(drawGlyph(iconColor(color)), QIcon::Normal);
    icon.addPixmap(drawGlyph(Qt::gray), QIcon::Disabled);
    return icon;
}

TCmSpeedButton::TCmSpeedButton(QWidget *parent)
    : QToolButton(parent), commonProperties_(new TCommonProperties(this))
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Keeps the keyboard focus where it is when the button is clicked.
    setFocusPolicy(Qt::NoFocus);
    ConnectGuarded(this, &QToolButton::clicked, this, [this] {
        if (focusControl_)
            SendCmMessage(focusControl_, CM_CTRLENTER);
    });
    SetShortCut(shortCut_);
}

TCmSpeedButton::~TCmSpeedButton()
{
    // Also deletes the hot key, which is a child of the focus control and would otherwise outlive
    // the button.
    SetFocusControl(nullptr);
}

void TCmSpeedButton::SetCmIcon(TOrvIconColor icon)
{
    cmIcon_ = icon;
    // A custom icon leaves the present glyph and text colour alone, so one given through SetGlyph
    // stays.
    if (icon == bcCustom)
        return;
    setIcon(SpeedButtonGlyph(icon));
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, iconColor(icon));
    setPalette(pal);
}

void TCmSpeedButton::Loaded()
{
    // Applies the stored value again, which renews the hint and the hot key once the window has
    // been built.
    SetShortCut(shortCut_);
}

void TCmSpeedButton::SetShortCut(TShortCut shortCut)
{
    unregisterHotKey();
    shortCut_ = shortCut;
    if (shortCut_ == 0) {
        setText(QString());
        return;
    }
    SetControlHint(this, ShortCutToText(shortCut_));
    registerHotKey();
}

void TCmSpeedButton::registerHotKey()
{
    if (shortCut_ == 0 || !focusControl_)
        return;
    const QList<QKeySequence> keys = HotKeySequences(shortCut_);
    if (keys.isEmpty())
        return;
    // Application-wide rather than system-wide: other desktop programs keep their keys.
    hotKey_ = new QShortcut(focusControl_);
    hotKey_->setKeys(keys);
    hotKey_->setContext(Qt::ApplicationShortcut);
    QPointer<QWidget> target = focusControl_;
    ConnectGuarded(hotKey_, &QShortcut::activated, this, [target] {
        // The key does nothing while the control is disabled, hidden or unable to take the focus.
        // The window is activated first because the key may be pressed in another window of the
        // program.
        if (target && target->isEnabled() && target->isVisible() && target->focusPolicy() != Qt::NoFocus) {
            target->activateWindow();
            target->setFocus(Qt::ShortcutFocusReason);
        }
    });
}

void TCmSpeedButton::unregisterHotKey()
{
    // Deleting null is harmless, so this may be called with no hot key registered.
    delete hotKey_.data();
    hotKey_ = nullptr;
}

bool TCmSpeedButton::followFocusControl(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Move:
        FollowMove(this, e);
        break;
    case QEvent::EnabledChange:
        if (focusControl_)
            setEnabled(focusControl_->isEnabled());
        break;
    default:
        break;
    }
    return false;
}

void TCmSpeedButton::SetFocusControl(QWidget *control)
{
    // The flag ignores calls that come back here while the old edit is letting go of the button.
    if (settingFocusControl_ || control == focusControl_)
        return;
    settingFocusControl_ = true;
    if (auto *edit = qobject_cast<TCmTavinCustom *>(focusControl_.data()))
        if (edit->CmSpeedButton() == this)
            edit->SetCmSpeedButton(nullptr);
    // Must come before the new control is stored and registerHotKey after it, since the shortcut
    // is created on whatever focusControl_ holds at that moment.
    unregisterHotKey();
    focusControl_ = control;
    follower_.Follow(control);
    if (focusControl_) {
        // Starts from the button's own font and takes over only family and size, so the bold and
        // underline set in the constructor remain.
        QFont f = font();
        f.setFamily(focusControl_->font().family());
        f.setPointSizeF(focusControl_->font().pointSizeF());
        setFont(f);
    }
    registerHotKey();
    settingFocusControl_ = false;
}

} // namespace tarvix
