#include "controls/simple/cm_status_bar.h"

namespace tarvix {

TCmStatusBar::TCmStatusBar(QWidget *parent) : QStatusBar(parent), commonProperties_(new TCommonProperties(this))
{
    setSizeGripEnabled(false);
    TCmFocusController::Instance().RegisterStatusBar(this);
}

TCmStatusBar::~TCmStatusBar()
{
    TCmFocusController::Instance().UnregisterStatusBar(this);
}

int TCmStatusBar::AddPanel(int width, const QString &text)
{
    auto *panel = new QLabel(text, this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (width > 0) {
        panel->setFixedWidth(width);
        addWidget(panel);
    } else {
        addWidget(panel, 1);
    }
    panel->setVisible(!simplePanel_);
    panels_ << panel;
    return int(panels_.size()) - 1;
}

QString TCmStatusBar::PanelText(int index) const
{
    return Panel(index) ? Panel(index)->text() : QString();
}

void TCmStatusBar::SetPanelText(int index, const QString &text)
{
    if (QLabel *p = Panel(index))
        p->setText(text);
}

void TCmStatusBar::SetSimplePanel(bool value)
{
    simplePanel_ = value;
    for (QLabel *p : panels_)
        p->setVisible(!value);
    if (value)
        showMessage(simpleText_);
    else
        clearMessage();
}

void TCmStatusBar::SetSimpleText(const QString &text)
{
    simpleText_ = text;
    if (simplePanel_)
        showMessage(text);
}

namespace {

// A hint shows on the bar's one line: its line breaks become separators.
QString StatusBarHintLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("; "));
    text.replace(QLatin1Char('\n'), QStringLiteral("; "));
    text.replace(QLatin1Char('\r'), QStringLiteral("; "));
    return text;
}

} // namespace

void TCmStatusBar::ShowActiveHint(QWidget *activeControl)
{
    if (hintPanelIndex_ < 0)
        return;
    const QString hint = StatusBarHintLine(ControlHint(activeControl));
    if (simplePanel_) {
        SetSimpleText(GetLongHint(hint));
        return;
    }
    if (hintPanelIndex_ < panels_.size() && activeControl) {
        const QString longHint = GetLongHint(hint);
        SetPanelText(hintPanelIndex_, longHint.isEmpty() ? hint : longHint);
    }
}

} // namespace tarvix
