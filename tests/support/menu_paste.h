#pragma once
// Pastes through the right-click menu's own "Colar", as a user's click on it does: the menu
// opened at `at` of `target` (a line edit, or a scrolled editor's viewport), closed, then its
// item acting.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPoint>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarvix::test {

inline void PasteByMenu(QWidget *target, QPoint at)
{
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &menuEvent);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu opened";
    QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
    ASSERT_NE(paste, nullptr) << "the menu has no Colar";
    menu->close();
    paste->trigger();
}

} // namespace tarvix::test
