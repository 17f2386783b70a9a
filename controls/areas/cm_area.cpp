#include "controls/areas/cm_area.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>

#include "controls/buttons/cm_bevel.h"
#include "controls/buttons/cm_image.h"
#include "controls/common/cm_utils.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_panel.h"
#include "controls/labels/cm_speed_button.h"
#include "framework/app/guarded_slots.h"
#include "platform/data/dataset.h"

namespace tarvix {
namespace {

// Labels, speed buttons, images and bevels were drawn on their parent, not windows of their
// own: the walk leaves them alone (a speed button follows its edit by itself).
bool isGraphicControl(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const TCmSpeedButton *>(w)
        || qobject_cast<const TCmBevel *>(w);
}

bool isEdit(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QTextEdit *>(w);
}

void setRoleColor(QWidget *w, QPalette::ColorRole role, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, role, color);
    pal.setColor(QPalette::Inactive, role, color);
    pal.setColor(QPalette::Disabled, role, color);
    w->setPalette(pal);
}

void walk(QWidget *container, bool active, TDataSetState state, const TLookUpFunction &function,
          const QMetaObject *formClass)
{
    const QObjectList children = container->children();
    for (QObject *child : children) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow() || isGraphicControl(w))
            continue;
        if (auto *edit = qobject_cast<TCmTavinCustom *>(w); edit && edit->EditKind() == ekLookup) {
            edit->LookUpFormClass = formClass;
            edit->LookUpFunction = function;
        }
        if (!w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            walk(w, active, state, function, formClass);
        TCommonProperties *props = CommonPropertiesOf(w);
        if (!props || !props->OwnerCommands().testFlag(ocDoControl))
            continue;
        const TOrvOwnerCommands commands = props->OwnerCommands();
        if (!AreaControlEnabled(active, state, commands)) {
            w->setEnabled(false);
            if (commands.testFlag(ocInsertOnly))
                setRoleColor(w, QPalette::Base, active ? w->palette().color(QPalette::Active, QPalette::Button)
                                                       : QColor(Qt::white));
            if (isEdit(w))
                setRoleColor(w, QPalette::Text, AreaInactiveTextColor());
        } else {
            w->setEnabled(true);
            if (isEdit(w))
                setRoleColor(w, QPalette::Text, QColor(Qt::black));
        }
    }
}

} // namespace

QColor AreaInactiveTextColor()
{
    return QColor(67, 78, 84);
}

bool AreaControlEnabled(bool areaActive, TDataSetState state, TOrvOwnerCommands commands)
{
    const bool editable = areaActive
        && (state == dsInsert || (state == dsEdit && !commands.testFlag(ocInsertOnly)));
    return editable != commands.testFlag(ocInverseBehave);
}

QList<QWidget *> AreaTabOrder(QWidget *container, bool tabStopOnly)
{
    QList<QWidget *> order;
    if (!container)
        return order;
    QWidget *w = container->nextInFocusChain();
    int guard = 0;
    while (w && w != container && guard++ < 10000) {
        if (container->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus && !isGraphicControl(w)
            && !order.contains(w)) {
            const bool ok = !tabStopOnly
                || ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(container->window()));
            if (ok)
                order << w;
        }
        w = w->nextInFocusChain();
    }
    return order;
}

void ApplyAreaState(QWidget *container, bool active, TDataSetState state, bool focusFirst,
                    const TLookUpFunction &lookUpFunction, const QMetaObject *lookUpFormClass)
{
    if (!container)
        return;
    walk(container, active, state, lookUpFunction, lookUpFormClass);
    if (!active || !focusFirst)
        return;
    QWidget *form = container->window();
    if (!form || !form->isVisible())
        return;
    const QList<QWidget *> order = AreaTabOrder(container, true);
    if (!order.isEmpty())
        order.first()->setFocus(Qt::TabFocusReason);
}

// ---- TCmArea -------------------------------------------------------------------------------

TCmArea::TCmArea(QWidget *parent)
    : QFrame(parent), commonProperties_(new TCommonProperties(this)), link_(std::make_unique<TAreaDataLink>(this))
{
}

TCmArea::~TCmArea() = default;

TDataSource *TCmArea::DataSource() const { return link_->DataSource(); }

void TCmArea::SetDataSource(TDataSource *source)
{
    // A page area inside the area shows the same record unless it was given its own: linked
    // first, so that the area's own activation, which focuses its first field, comes last.
    for (TCmPageArea *pages : findChildren<TCmPageArea *>())
        if (!pages->DataSource())
            pages->SetDataSource(source);
    link_->SetDataSource(source);
}

void TCmArea::SetActive(bool active)
{
    if (!(active || active != active_))
        return;
    if (findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
        return;
    Activate(active);
    active_ = active;
}

void TCmArea::Activate(bool active)
{
    if (active && BeforeActivate)
        BeforeActivate(this);
    if (!active && BeforeDeactivate)
        BeforeDeactivate(this);
    TDataSet *ds = link_->DataSet();
    ApplyAreaState(this, active, ds ? ds->State() : dsEdit, true, LookUpFunction, LookUpFormClass);
    if (active && AfterActivate)
        AfterActivate(this);
    if (!active && AfterDeactivate)
        AfterDeactivate(this);
}

void TCmArea::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!picture_.isNull()) {
        QPainter p(this);
        DrawFramedPicture(p, contentsRect(), picture_);
    }
}

// ---- TCmPageArea ---------------------------------------------------------------------------

TCmPageArea::TCmPageArea(QWidget *parent) : QTabWidget(parent), link_(std::make_unique<TAreaDataLink>(this))
{
    // A click on a tab takes the focus to the tabs: the keys typed next turn pages or do
    // nothing, instead of pressing the window's button that had the focus (Novo, Alterar). Tab
    // passes the tabs by (Ctrl+Tab turns the pages), so the fields keep their order.
    tabBar()->setFocusPolicy(Qt::ClickFocus);
    ConnectGuarded(this, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
}

TCmPageArea::~TCmPageArea() = default;

TDataSource *TCmPageArea::DataSource() const { return link_->DataSource(); }

void TCmPageArea::SetDataSource(TDataSource *source) { link_->SetDataSource(source); }

TCmArea *TCmPageArea::EnclosingArea() const
{
    for (QWidget *w = parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto *area = qobject_cast<TCmArea *>(w))
            return area;
    return nullptr;
}

void TCmPageArea::SetActive(bool active)
{
    if (!(active || active != active_))
        return;
    QWidget *page = currentWidget();
    if (!page || page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
        return;
    Activate(active);
    const QList<QWidget *> order = AreaTabOrder(page, false);
    firstControl_ = order.isEmpty() ? nullptr : order.first();
    lastControl_ = order.isEmpty() ? nullptr : order.last();
    active_ = active;
}

void TCmPageArea::Activate(bool active)
{
    QWidget *page = currentWidget();
    if (!page)
        return;
    if (active && BeforeActivate)
        BeforeActivate(this);
    if (!active && BeforeDeactivate)
        BeforeDeactivate(this);
    // A page area placed in an editing area and given no data source of its own follows the
    // area's record: a page turned while that record is browsed is browsed too, never the edit
    // state an area without any data set takes.
    TCmArea *enclosing = EnclosingArea();
    if (!link_->DataSource() && enclosing && enclosing->DataSource())
        link_->SetDataSource(enclosing->DataSource());
    TDataSet *ds = link_->DataSet();
    // Inside an editing area, the area focuses its own first field when the record is edited;
    // the page focuses its first field only when the user turns to it.
    const bool focusFirst = turning_ || !enclosing;
    ApplyAreaState(page, active, ds ? ds->State() : dsEdit, focusFirst, LookUpFunction, LookUpFormClass);
    if (active && AfterActivate)
        AfterActivate(this);
    if (!active && AfterDeactivate)
        AfterDeactivate(this);
}

void TCmPageArea::pageChanged()
{
    QWidget *page = currentWidget();
    if (!page)
        return;
    turning_ = true;
    try {
        Activate(active_);
    } catch (...) {
        turning_ = false;
        throw;
    }
    turning_ = false;
    const QList<QWidget *> order = AreaTabOrder(page, true);
    firstControl_ = order.isEmpty() ? nullptr : order.first();
    lastControl_ = order.isEmpty() ? nullptr : order.last();
}

// ---- TAreaDataLink -------------------------------------------------------------------------

bool TAreaDataLink::ready() const
{
    TDataSet *ds = DataSet();
    return (area_ || pageArea_) && ds && ds->Active() && !ds->ControlsDisabled();
}

void TAreaDataLink::setActive(bool active)
{
    if (area_)
        area_->SetActive(active);
    else if (pageArea_)
        pageArea_->SetActive(active);
}

void TAreaDataLink::follow()
{
    if (!ready())
        return;
    const TDataSetState state = DataSet()->State();
    setActive(state == dsEdit || state == dsInsert);
}

void TAreaDataLink::ActiveChanged()
{
    if (ready())
        setActive(false);
}

void TAreaDataLink::DataSetChanged()
{
    follow();
}

void TAreaDataLink::EditingChanged()
{
    follow();
}

void TAreaDataLink::FocusControl(TField *field)
{
    if (!pageArea_ || !ready() || !DataSource())
        return;
    for (TDataLink *link : DataSource()->DataLinks()) {
        auto *fieldLink = dynamic_cast<TCmFieldDataLink *>(link);
        if (fieldLink && fieldLink->Field() == field && fieldLink->Control()) {
            ShowControlPage(fieldLink->Control());
            return;
        }
    }
}

} // namespace tarvix
