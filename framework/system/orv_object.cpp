/*
 * Maintains the owner and child links of shared service objects and the name they report.
 */
#include "framework/system/orv_object.h"

namespace tarvix {

void TOrvObject::AttachToOwner(const IOrvObjectPtr &owner)
{
    if (!owner)
        return;
    owner_ = owner;
    // shared_from_this() needs a shared_ptr that already holds the object, so attaching cannot
    // move into a constructor.
    owner->AddChild(shared_from_this());
}

void TOrvObject::AddChild(const IOrvObjectPtr &child)
{
    children_.push_back(child);
}

void TOrvObject::RemoveChild(const IOrvObjectPtr &child)
{
    for (IOrvObjectPtr &slot : children_) {
        if (slot && slot == child) {
            slot.reset();
            return;
        }
    }
}

QString TOrvObject::GetObjectName() const
{
    return name_.isEmpty() ? ClassName() : name_;
}

} // namespace tarvix
