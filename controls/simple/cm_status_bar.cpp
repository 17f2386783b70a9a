#include "controls/simple/cm_status_bar.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QSpacerItem>
#include <QVariant>

namespace tarvix {

namespace {
// The text given to SetPanelText, and what the panel shows of it.
const char *const kWholeText = "tarvixWholeText";
const char *const kShownText = "tarvixShownText";

// The whole text given to SetPanelText, while the panel still shows what was made of it (a text
// put straight into the label replaces it).
QVariant WholeText(const QLabel *p)
{
    const QVariant whole = p->property(kWholeText);
    return whole.isValid() && p->text() == p->property(kShownText).toString() ? whole : QVariant();
}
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
    panel->installEventFilter(this);
    panels_ << panel;
    SitOnBottomEdge();
    const int index = int(panels_.size()) - 1;
    if (!text.isEmpty())
        SetPanelText(index, text);
    return index;
}

QString TCmStatusBar::PanelText(int index) const
{
    QLabel *p = Panel(index);
    if (!p)
        return {};
    const QVariant whole = WholeText(p);
    return whole.isValid() ? whole.toString() : p->text();
}

void TCmStatusBar::SetPanelText(int index, const QString &text)
{
    QLabel *p = Panel(index);
    if (!p)
        return;
    p->setProperty(kWholeText, text);
    p->setProperty(kShownText, p->text());
    FitPanelText(p);
}

void TCmStatusBar::FitPanelText(QLabel *p)
{
    const QVariant whole = WholeText(p);
    if (!whole.isValid() || fitting_)
        return;
    fitting_ = true;
    const QString text = whole.toString();
    QString shown = text;
    if (p->maximumWidth() >= QWIDGETSIZE_MAX) {
        // A panel that takes the remaining room shows the text as it is.
        if (p->text() != text)
            p->setText(text);
    } else {
        // Put again, so that the label measures it anew: a font's change reaches this before
        // the label's own handling, which would drop the label's measure of the old letters.
        p->setText(QString());
        p->setText(text);
        // A text longer than a panel of fixed width (a database's path) shows its start with "…"
        // and reads whole on hovering. The label's own measure of what it needs decides (its
        // frame, margin and the indent a framed label adds), so a text a few pixels short of the
        // panel is cut too.
        const int width = p->maximumWidth();
        const QFontMetrics metrics = p->fontMetrics();
        int excess = p->sizeHint().width() - width;
        int room = metrics.horizontalAdvance(text) - excess;
        while (excess > 0 && room > 0) {
            shown = metrics.elidedText(text, Qt::ElideRight, room);
            p->setText(shown);
            excess = p->sizeHint().width() - width;
            room -= std::max(excess, 1);
        }
        if (excess > 0) {
            shown.clear();
            p->setText(shown);
        }
    }
    p->setProperty(kShownText, shown);
    p->setToolTip(shown == text ? QString() : text);
    fitting_ = false;
}

bool TCmStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // The room or the letters changed after the text was set (a width fixed later, the window's
    // font): the text is fitted again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Resize)
        if (auto *p = qobject_cast<QLabel *>(watched); p && panels_.contains(p))
            FitPanelText(p);
    return QStatusBar::eventFilter(watched, event);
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
