#pragma once
// The status bar of the windows: fixed-width panels, and the long part of the focused
// control's hint in one of them (the focus controller writes it).

#include <QLabel>
#include <QList>
#include <QStatusBar>

#include "controls/common/common_properties.h"
#include "controls/common/focus_controller.h"

namespace tarvix {

class TCmStatusBar : public QStatusBar, public ICmControl, public ICmHintBar {
    Q_OBJECT
public:
    explicit TCmStatusBar(QWidget *parent = nullptr);
    ~TCmStatusBar() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    // A panel of the given width (0 or less: takes the remaining room).
    int AddPanel(int width, const QString &text = {});
    int PanelCount() const { return int(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    QLabel *Panel(int index) const { return index >= 0 && index < panels_.size() ? panels_[index] : nullptr; }

    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool value);
    QString SimpleText() const { return simpleText_; }
    void SetSimpleText(const QString &text);

    int HintPanelIndex() const { return hintPanelIndex_; }
    void SetHintPanelIndex(int index) { hintPanelIndex_ = index; }

    QWidget *HintBarWidget() override { return this; }
    void ShowActiveHint(QWidget *activeControl) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The panels reach the bar's bottom edge, which is the window's: the gap the toolkit leaves
    // under them goes.
    void SitOnBottomEdge();
    // Shows a panel's whole text, or its start with "…" where its fixed width is too narrow.
    void FitPanelText(QLabel *panel);

    TCommonProperties *commonProperties_;
    QList<QLabel *> panels_;
    bool simplePanel_ = false;
    QString simpleText_;
    int hintPanelIndex_ = 1;
    bool fitting_ = false;
};

class TOrvStatusBar : public TCmStatusBar {
    Q_OBJECT
public:
    using TCmStatusBar::TCmStatusBar;
};

} // namespace tarvix
