/*
 * Keeps each visible, non-stretched section of a horizontal header at least as wide as its title.
 * KeepHeaderTitlesWhole connects the header's signals once and widens what is cut at that moment.
 * A watcher owned by the header notices a change of model and moves the title-change connection to
 * the new one.
 */
#include "controls/grid/header_titles.h"

#include <QHeaderView>
#include <QPointer>
#include <QEvent>
#include <QTableView>
#include <QTreeView>

#include "controls/grid/cm_dbgrid.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

const char *const kWholeTitlesProperty = "tarvixWholeTitles";

// Sections only grow: one of 40 needing 72 becomes 72, one of 100 stays. The resize emits
// sectionResized and leads back here, where the width now suffices, so the recursion ends.
void WidenCutTitle(QHeaderView *header, int logical)
{
    if (logical < 0 || logical >= header->count() || header->isSectionHidden(logical))
        return;
    // The header computes the width of stretched sections itself.
    if (header->sectionResizeMode(logical) == QHeaderView::Stretch)
        return;
    const int need = header->sectionSizeHint(logical);
    if (header->sectionSize(logical) < need)
        header->resizeSection(logical, need);
}

void WidenCutTitles(QHeaderView *header)
{
    for (int i = 0; i < header->count(); ++i)
        WidenCutTitle(header, i);
}

// Follows the model the header shows: a list given another model later has its titles read
// whole too, then and whenever they change.
class THeaderModelWatch : public QObject {
public:
    explicit THeaderModelWatch(QHeaderView *header) : QObject(header), header_(header)
    {
        header->viewport()->installEventFilter(this);
        Follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The model is compared at paint time, as the header has no signal for being given another
        // one. Follow() runs first so that later paints see the models equal and do not ask for
        // the widening again.
        if (event->type() == QEvent::Paint && watched == header_->viewport() && header_->model() != model_.data()) {
            Follow();
            // The guarded pointer covers a header destroyed before the call runs.
            QPointer<QHeaderView> header(header_);
            InvokeGuarded(header_, [header] { if (header) WidenCutTitles(header); });
        }
        return false;
    }

private:
    void Follow()
    {
        // Drops the link to the former model, whose title changes must no longer resize this
        // header.
        QObject::disconnect(link_);
        model_ = header_->model();
        if (model_) {
            QHeaderView *header = header_;
            link_ = ConnectGuarded(model_, &QAbstractItemModel::headerDataChanged, header_,
                                     [header] { WidenCutTitles(header); });
        }
    }

    QHeaderView *header_;
    // Becomes null when the model is destroyed, so a new model at the same address is not taken
    // for the old one.
    QPointer<QAbstractItemModel> model_;
    QMetaObject::Connection link_;
};

} // namespace

void KeepHeaderTitlesWhole(QHeaderView *header)
{
    if (!header || header->orientation() != Qt::Horizontal || header->property(kWholeTitlesProperty).toBool())
        return;
    // The mark on the header makes repeated calls harmless: without it each call would add
    // connections and another watcher.
    header->setProperty(kWholeTitlesProperty, true);
    ConnectGuarded(header, &QHeaderView::sectionResized, header, [header](int logical, int, int newSize) {
        // Size 0 is what a section being hidden reports; it must not be widened.
        if (newSize > 0)
            WidenCutTitle(header, logical);
    });
    ConnectGuarded(header, &QHeaderView::sectionCountChanged, header, [header] { WidenCutTitles(header); });
    // A double click on the handle may fit the column to its contents, narrower than the title.
    ConnectGuarded(header, &QHeaderView::sectionHandleDoubleClicked, header, [header](int logical) {
        WidenCutTitle(header, logical);
    });
    // Owned by the header through its QObject parent, so it is not deleted here.
    new THeaderModelWatch(header);
    WidenCutTitles(header);
}

void KeepListTitlesWhole(QWidget *window)
{
    if (!window)
        return;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (qobject_cast<TCmDBGrid *>(view))
            continue;
        if (auto *tree = qobject_cast<QTreeView *>(view))
            KeepHeaderTitlesWhole(tree->header());
        else if (auto *table = qobject_cast<QTableView *>(view))
            KeepHeaderTitlesWhole(table->horizontalHeader());
    }
}

} // namespace tarvix
