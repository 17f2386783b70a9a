#include "controls/grid/header_titles.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTreeView>

#include "controls/grid/cm_dbgrid.h"

namespace tarvix {

namespace {

const char *const kWholeTitlesProperty = "tarvixWholeTitles";

void WidenCutTitle(QHeaderView *header, int logical)
{
    if (logical < 0 || logical >= header->count() || header->isSectionHidden(logical))
        return;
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

} // namespace

void KeepHeaderTitlesWhole(QHeaderView *header)
{
    if (!header || header->orientation() != Qt::Horizontal || header->property(kWholeTitlesProperty).toBool())
        return;
    header->setProperty(kWholeTitlesProperty, true);
    QObject::connect(header, &QHeaderView::sectionResized, header, [header](int logical, int, int newSize) {
        if (newSize > 0)
            WidenCutTitle(header, logical);
    });
    QObject::connect(header, &QHeaderView::sectionCountChanged, header, [header] { WidenCutTitles(header); });
    QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, header, [header](int logical) {
        WidenCutTitle(header, logical);
    });
    if (header->model())
        QObject::connect(header->model(), &QAbstractItemModel::headerDataChanged, header,
                         [header] { WidenCutTitles(header); });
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
