#include "controls/simple/cm_status_bar.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QSpacerItem>
#include <QVariant>

namespace tarvix {

namespace {
const char *const kWholeText = "tarvixWholeText";
}

TCmStatusBar::TCmStatusBar(QWidget *parent) : QStatusBar(parent), commonProperties_(new TCommonProperties(this))
{
    setSizeGripEnabled(false);
    TCmFocusController::Instance().RegisterStatusBar(this);
}

bool TCmStatusBar::event(QEvent *event)
{
    const bool handled = QStatusBar::event(event);
    // The toolkit lays the bar out again on these (a new panel, a font or style change).
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        SitOnBottomEdge();
        break;
    default:
        break;
    }
    return handled;
}

void TCmStatusBar::SitOnBottomEdge()
{
    // The bar's outer box holds (with a size grip, inside a row) a column of: a spacing, the
    // row of panels and a spacing under it.
    auto *box = qobject_cast<QBoxLayout *>(layout());
    if (box && box->direction() != QBoxLayout::TopToBottom && box->count() > 0)
        box = qobject_cast<QBoxLayout *>(box->itemAt(0)->layout());
    if (!box || box->count() == 0)
        return;
    QSpacerItem *below = box->itemAt(box->count() - 1)->spacerItem();
    if (!below || below->sizeHint().height() == 0)
        return;
    below->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->invalidate();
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
    SitOnBottomEdge();
    return int(panels_.size()) - 1;
}

QString TCmStatusBar::PanelText(int index) const
{
    QLabel *p = Panel(index);
    if (!p)
        return {};
    const QVariant whole = p->property(kWholeText);
    return whole.isValid() ? whole.toString() : p->text();
}

void TCmStatusBar::SetPanelText(int index, const QString &text)
{
    QLabel *p = Panel(index);
    if (!p)
        return;
    // A text longer than a panel of fixed width (a database's path) shows its start with "…" and
    // reads whole on hovering.
    const int room = p->maximumWidth() - 2 * (p->frameWidth() + p->margin()) - std::max(p->indent(), 0) - 4;
    const bool fixed = p->maximumWidth() < QWIDGETSIZE_MAX;
    const QString shown = fixed ? p->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0)) : text;
    p->setProperty(kWholeText, text);
    p->setText(shown);
    p->setToolTip(shown == text ? QString() : text);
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
