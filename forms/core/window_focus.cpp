#include "forms/core/window_focus.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace tarvix {

namespace {

bool InsideItemView(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    return false;
}

bool IsShownControl(const QWidget *w, const QWidget *window)
{
    return w && w != window && w->window() == window && w->isVisible() && w->isEnabled();
}

// The page control whose tabs the user sees that holds `widget`, innermost first.
QTabWidget *HoldingPageControl(QWidget *widget, const QWidget *window)
{
    for (QWidget *w = widget; w && w != window; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w); tabs && tabs->tabBar()->isVisible())
            return tabs;
    return nullptr;
}

QTabWidget *FirstPageControl(QWidget *window)
{
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (auto *bar = qobject_cast<QTabBar *>(w); bar && bar->isVisible() && bar->window() == window)
            if (auto *tabs = qobject_cast<QTabWidget *>(bar->parentWidget()))
                return tabs;
    return nullptr;
}

// The page `step` pages away from the current one over the pages the user can open, round the
// end; -1 when there is no other.
int PageAway(const QTabWidget *tabs, int step)
{
    const int count = tabs->count();
    int index = tabs->currentIndex();
    for (int n = 1; n < count; ++n) {
        index = (index + step + count) % count;
        if (tabs->isTabVisible(index) && tabs->isTabEnabled(index))
            return index;
    }
    return -1;
}

} // namespace

QWidget *FirstFocusableControl(QWidget *root)
{
    if (!root)
        return nullptr;
    QWidget *window = root->window();
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((root == window || root->isAncestorOf(w)) && IsShownControl(w, window) && (w->focusPolicy() & Qt::TabFocus) &&
            !qobject_cast<QTabBar *>(w) && !InsideItemView(w, window))
            return w;
    return nullptr;
}

void FocusFirstControlUnlessPlaced(QWidget *window)
{
    if (!window)
        return;
    if (IsShownControl(window->focusWidget(), window))
        return;
    // A window with pages opens on the page shown, whatever its tab order puts before it (the
    // dialog's own buttons below the pages).
    QTabWidget *tabs = FirstPageControl(window);
    QWidget *first = tabs ? FirstFocusableControl(tabs->currentWidget()) : nullptr;
    if (!first)
        first = FirstFocusableControl(window);
    if (first)
        first->setFocus(Qt::ActiveWindowFocusReason);
}

bool TurnPageByKey(QWidget *window, QWidget *target, int key, Qt::KeyboardModifiers modifiers)
{
    if (!window || !(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier))
        return false;
    int step = 0;
    if (key == Qt::Key_Tab)
        step = (modifiers & Qt::ShiftModifier) ? -1 : 1;
    else if (key == Qt::Key_Backtab)
        step = -1;
    else if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && !(modifiers & Qt::ShiftModifier))
        step = key == Qt::Key_PageDown ? 1 : -1;
    if (step == 0)
        return false;
    QTabWidget *tabs = HoldingPageControl(target, window);
    if (!tabs)
        tabs = FirstPageControl(window);
    const int index = tabs ? PageAway(tabs, step) : -1;
    if (index < 0)
        return false;
    const QPointer<QWidget> before = window->focusWidget();
    tabs->setCurrentIndex(index);
    // A page with no control to take it (a register's page while browsing) leaves the focus
    // where it was, when that is still shown, else on the tabs.
    QWidget *to = FirstFocusableControl(tabs->currentWidget());
    if (!to)
        to = IsShownControl(before, window) ? before.data() : tabs->tabBar();
    to->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace tarvix
