#pragma once
// Typing into a find window's input row as the user does: the cell must show at least one line of
// text below its title, the click lands on what is drawn there and the keys go where the focus is.

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "forms/search/input_row.h"

namespace tarvix::test {

// The part of the column's input cell the user sees, in the input row's viewport.
inline QRect VisibleInputCell(const TFindInputGrid *input, int column)
{
    return input->visualRect(input->model()->index(0, column)).intersected(input->viewport()->rect());
}

// Clicks the middle of the column's visible cell and types `text` into whatever took the focus.
inline void ClickInputCellAndType(TFindInputGrid *input, int column, const QString &text)
{
    const QRect cell = VisibleInputCell(input, column);
    ASSERT_GE(cell.height(), input->fontMetrics().height()) << "input cell " << column << " shows "
                                                           << cell.height() << " px";
    const QPoint at = cell.center();
    QWidget *under = input->viewport()->childAt(at);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(input->viewport(), at));
    QWidget *focus = input->window()->focusWidget();
    ASSERT_EQ(focus, input->Cell(column));
    QTest::keyClicks(focus, text);
}

} // namespace tarvix::test
