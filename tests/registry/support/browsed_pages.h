#pragma once
// A register's pages turned while its record is only browsed, as a user does: each tab clicked,
// then keys typed at once (they go wherever the focus is), then a click into every field and
// box of the page and more keys. Nothing of it may reach the record.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include "controls/areas/cm_area.h"

namespace tarvix::test {

// Keys as the keyboard gives them, to the window: they reach the widget with the focus, if any.
inline void TypeIntoWindow(QWidget *window, const QString &text)
{
    for (QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target && target->window() == window ? target : window, c.toLatin1());
    }
}

inline void TurnEveryPageAndType(TCmPageArea *pages, const QString &text)
{
    QWidget *window = pages->window();
    QApplication::setActiveWindow(window);
    for (int i = 0; i < pages->count(); ++i) {
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
        ASSERT_EQ(pages->currentIndex(), i);
        TypeIntoWindow(window, text);
        for (QWidget *field : pages->widget(i)->findChildren<QWidget *>()) {
            if (!field->isVisible() || !(qobject_cast<QLineEdit *>(field) || qobject_cast<QAbstractButton *>(field)))
                continue;
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(6, field->height() / 2));
            TypeIntoWindow(window, text);
        }
    }
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
}

} // namespace tarvix::test
