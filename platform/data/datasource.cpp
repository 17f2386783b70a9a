/*
 * Carries a data set's events to whatever is bound to it. An event enters at
 * TDataSource::DataEvent, goes to the links through NotifyLinks and then to the source's own
 * handler; TDataLink::DataEvent turns it into a hook such as RecordChanged. Source and link each
 * cache a state that their UpdateState refreshes, and a link drops other events while it is
 * inactive, so deUpdateState has to arrive first. Both ends of a binding point at each other, and
 * the setters and destructors keep the two in step.
 */
#include "platform/data/datasource.h"

namespace tarvix {

// ---------------------------------------------------------------- TDataSource

TDataSource::TDataSource(QObject *owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    dataSet_ = nullptr;
    // The list is emptied first and a copy walked; with source_ null each link finds no data set
    // and turns inactive.
    const QList<TDataLink *> links = links_;
    links_.clear();
    for (TDataLink *link : links) {
        link->source_ = nullptr;
        link->UpdateState();
    }
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddDataSource(this);
    UpdateState();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    UpdateState();
}

void TDataSource::Edit()
{
    if (autoEdit_ && dataSet_ && dataSet_->State() == dsBrowse)
        dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet *dataSet) const
{
    // Follows the chain of masters from this source.
    int guard = 0;
    // The guard ends the walk after 64 steps, so masters that form a ring give false instead of
    // looping forever.
    for (const TDataSource *src = this; src && src->dataSet_ && guard < 64; ++guard) {
        if (src->dataSet_ == dataSet)
            return true;
        src = src->dataSet_->DataSource();
    }
    return false;
}

void TDataSource::UpdateState()
{
    const TDataSetState state = enabled_ && dataSet_ ? dataSet_->state_ : dsInactive;
    const bool changed = state != state_;
    state_ = state;
    // Sent even when the state is unchanged, since each link compares for itself; with false as
    // the last argument, visual links hear it too.
    NotifyLinks(deUpdateState, 0, false);
    if (changed && OnStateChange)
        OnStateChange(this);
}

void TDataSource::NotifyLinks(TDataEvent event, qintptr info, bool controlsDisabled)
{
    // Handlers may bind or unbind links, so a copy is walked; a link added meanwhile misses this
    // event.
    const QList<TDataLink *> links = links_;
    for (TDataLink *link : links) {
        if (!links_.contains(link))
            continue; // removed by an earlier link's handler
        if (controlsDisabled && link->visualControl_)
            continue;
        link->DataEvent(event, info);
    }
}

void TDataSource::DataEvent(TDataEvent event, qintptr info, bool controlsDisabled)
{
    if (!enabled_)
        return;
    // While controls are disabled only non-visual links are told: state_ stays as it was and none
    // of the source's handlers run.
    if (controlsDisabled) {
        NotifyLinks(event, info, true);
        return;
    }
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (state_ == dsInactive)
        return;
    NotifyLinks(event, info, false);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        // An info of 0 reaches the handler as a null field, meaning the record rather than one
        // field.
        if (OnDataChange)
            OnDataChange(this, reinterpret_cast<TField *>(info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink()
{
    if (source_)
        source_->links_.removeAll(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source_ == source)
        return;
    if (source_)
        source_->links_.removeAll(this);
    source_ = source;
    if (source_)
        source_->links_.append(this);
    UpdateState();
}

TDataSet *TDataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool readOnly)
{
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    UpdateState();
}

int TDataLink::ActiveRecord() const
{
    TDataSet *ds = DataSet();
    return ds && active_ ? ds->CurrentRow() : -1;
}

int TDataLink::RecordCount() const
{
    TDataSet *ds = DataSet();
    return ds && active_ ? ds->VisibleRowCount() : 0;
}

bool TDataLink::Edit()
{
    if (source_ && !readOnly_)
        source_->Edit();
    // Kept by UpdateState, so a read-only link or a source without auto-edit on a browsing data
    // set answers false.
    return editing_;
}

void TDataLink::UpdateRecord()
{
    // While set, DataEvent holds back RecordChanged, so the link's own writes don't come back to
    // it; it is cleared on an exception too, or later changes would stay unheard.
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::UpdateState()
{
    TDataSet *ds = DataSet();
    const bool active = source_ && source_->Enabled() && ds && ds->Active();
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    // An inactive link counts as dsInactive, so closing during dsEdit calls ActiveChanged and then
    // EditingChanged, while going from dsBrowse to dsEdit calls only EditingChanged.
    const TDataSetState state = active ? ds->State() : dsInactive;
    const bool editing = active && !readOnly_ && (state == dsEdit || state == dsInsert);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, qintptr info)
{
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!updating_)
            RecordChanged(reinterpret_cast<TField *>(info));
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(int(info));
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField *>(info));
        break;
    default:
        break;
    }
}

} // namespace tarvix
