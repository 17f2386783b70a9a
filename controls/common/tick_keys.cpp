/*
 * Lets a plain Space or Select press change the first tickable cell of the current row when the
 * current cell has no box of its own. One filter object serves the views; it keeps no state and
 * reads the view, model and current index afresh at each key press.
 */
#include "controls/common/tick_keys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>

namespace tarvix {

namespace {

// The cell of the line a click on its box ticks.
bool IsTickCell(const QModelIndex &cell)
{
    const Qt::ItemFlags flags = cell.flags();
    // The flag alone is not enough: a cell can be checkable yet have no check state, and then no
    // box is drawn.
    return (flags & Qt::ItemIsUserCheckable) && (flags & Qt::ItemIsEnabled) && cell.data(Qt::CheckStateRole).isValid();
}

class TTickBySpace : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is ignored, but Space with Ctrl, Shift or Alt goes on to the view.
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *view = qobject_cast<QAbstractItemView *>(watched);
        QAbstractItemModel *model = view ? view->model() : nullptr;
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        // An open cell editor takes its keys itself: the key reached the list, so none is open.
        if (!model || !current.isValid() || IsTickCell(current))
            return false; // the list's own key handling ticks the current cell
        for (int column = 0; column < model->columnCount(current.parent()); ++column) {
            const QModelIndex cell = model->index(current.row(), column, current.parent());
            if (!IsTickCell(cell))
                continue;
            const int state = cell.data(Qt::CheckStateRole).toInt();
            // A tristate cell steps 0, 1, 2 and back to 0; a two-state cell found partially
            // checked becomes checked.
            const int next = (cell.flags() & Qt::ItemIsUserTristate)
                                 ? (state + 1) % 3
                                 : (state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            model->setData(cell, next, Qt::CheckStateRole);
            // The key is used up even when the model refuses the change, so the view does not act
            // on it too.
            return true;
        }
        return false;
    }
};

} // namespace

void TickCurrentLineBySpace(QAbstractItemView *view)
{
    static const char kInstalled[] = "tarvixTickBySpace";
    if (!view || view->property(kInstalled).toBool())
        return;
    static TTickBySpace *filter = new TTickBySpace(QCoreApplication::instance());
    view->setProperty(kInstalled, true);
    view->installEventFilter(filter);
}

} // namespace tarvix
