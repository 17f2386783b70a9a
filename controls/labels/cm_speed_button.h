#pragma once
// The small button to the left of an edit: opens the edit's list or find window (it sends the
// edit's Ctrl+Enter action) and can carry a shortcut that puts the focus on the edit from
// anywhere in the program.

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

#include "controls/common/common_properties.h"
#include "controls/common/companion.h"
#include "controls/labels/companion_follow.h"
#include "controls/labels/cm_loadable.h"

namespace tarvix {

enum TOrvIconColor { bcRed, bcYellow, bcBlue, bcBlack, bcGreen, bcCustom };

// The classic 16-bit shortcut value: the key's virtual code plus 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt. 0 is none.
using TShortCut = quint16;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
// The key sequence a shortcut value stands for; Ctrl with a digit or colon becomes Ctrl with
// the numeric keypad's key, as the hot keys have always been registered.
QKeySequence HotKeySequence(TShortCut shortCut);
// Every key combination that answers the hot key: a keypad digit's is answered by the same digit
// of the main row too.
QList<QKeySequence> HotKeySequences(TShortCut shortCut);
// "Ctrl+1"
QString ShortCutToText(TShortCut shortCut);

// The two-image glyph (normal and disabled, 15 pixels each) of a colour; empty for bcCustom.
QIcon SpeedButtonGlyph(TOrvIconColor color);

class TCmSpeedButton : public QToolButton, public ICmControl, public ICmCompanion, public ICmLoadable {
    Q_OBJECT
public:
    explicit TCmSpeedButton(QWidget *parent = nullptr);
    ~TCmSpeedButton() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    QString Caption() const override { return text(); }
    void SetCaption(const QString &caption) override { setText(caption); }
    TOrvIconColor CmIcon() const { return cmIcon_; }
    void SetCmIcon(TOrvIconColor icon);
    QWidget *FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget *control) override;
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortCut);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value) { autoSize_ = value; }
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    void SetGlyph(const QIcon &glyph) { setIcon(glyph); }

    void Loaded() override;

    QShortcut *HotKey() const { return hotKey_.data(); }

private:
    void registerHotKey();
    void unregisterHotKey();
    bool followFocusControl(QEvent *e);

    TCommonProperties *commonProperties_;
    TOrvIconColor cmIcon_ = bcCustom;
    QPointer<QWidget> focusControl_;
    TFocusFollower follower_{this, [this](QEvent *e) { return followFocusControl(e); },
                             [this] { unregisterHotKey(); }};
    TShortCut shortCut_ = 0;
    QPointer<QShortcut> hotKey_;
    bool autoSize_ = false;
    bool settingFocusControl_ = false;
};

} // namespace tarvix
