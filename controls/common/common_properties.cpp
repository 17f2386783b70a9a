/*
 * Lets other objects look at a widget's events ahead of it, and stores a control's two-part hint.
 * TCommonProperties filters the widget it was built on and offers each event to its hooks in the
 * order they were added, until one returns true. The hint functions work apart from that: the full
 * text sits in a dynamic property of the widget, and the short or long part is cut out on request.
 */
#include "controls/common/common_properties.h"

#include <algorithm>

#include <QVariant>

namespace tarvix {

namespace {
const char *const kHintProperty = "tarvixHint";
}

TCommonProperties::TCommonProperties(QWidget *control) : QObject(control), control_(control)
{
    if (control_)
        control_->installEventFilter(this);
}

TCommonProperties::~TCommonProperties()
{
    // Null when the control itself is being destroyed: Qt clears the QPointer before it deletes
    // the children, this object among them.
    if (control_)
        control_->removeEventFilter(this);
}

TCmHookHandle TCommonProperties::AddHook(TCmHook hook)
{
    const TCmHookHandle handle = nextHandle_++;
    // Shared ownership lets the snapshot in eventFilter keep a hook alive while it runs, even when
    // that hook removes itself.
    hooks_.push_back(std::make_shared<HookRecord>(HookRecord{handle, std::move(hook)}));
    return handle;
}

void TCommonProperties::RemoveHook(TCmHookHandle handle)
{
    for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
        if ((*it)->handle == handle) {
            hooks_.erase(it);
            return;
        }
    }
}

bool TCommonProperties::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != control_ || hooks_.empty())
        return false;
    // A hook may add or remove hooks (a list closing itself): run over a snapshot, skipping the
    // ones removed meanwhile.
    const auto snapshot = hooks_;
    for (const auto &record : snapshot) {
        // Records are compared by pointer. A hook added during this event is not in the snapshot
        // and first runs with the next event.
        const bool stillThere = std::any_of(hooks_.begin(), hooks_.end(),
                                            [&](const auto &r) { return r == record; });
        if (stillThere && record->hook && record->hook(event))
            return true;
    }
    return false;
}

TCommonProperties *CommonPropertiesOf(const QObject *control)
{
    if (const auto *cm = dynamic_cast<const ICmControl *>(control))
        return cm->CommonProperties();
    return nullptr;
}

void SetControlHint(QWidget *control, const QString &hint)
{
    if (!control)
        return;
    control->setProperty(kHintProperty, hint);
    control->setToolTip(GetShortHint(hint));
}

QString ControlHint(const QWidget *control)
{
    if (!control)
        return {};
    const QVariant v = control->property(kHintProperty);
    return v.isValid() ? v.toString() : control->toolTip();
}

QString GetShortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // "Save|Saves the record" gives "Save" here and "Saves the record" in GetLongHint; without a
    // bar both return the whole text.
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace tarvix
