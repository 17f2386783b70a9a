#pragma once
// The data source joins a data set to the controls bound to it; each control holds a data link
// that receives the data set's notifications in the classic order:
//   field change        → RecordChanged(field), then the source's OnDataChange(field)
//   Edit                → EditingChanged, RecordChanged(null)
//   Post                → UpdateData (links write their edits), CheckBrowseMode, BeforePost,
//                         the write, EditingChanged, DataSetChanged, AfterPost
//   Cancel              → CheckBrowseMode, BeforeCancel, restore, EditingChanged,
//                         DataSetChanged, AfterCancel
//   scroll              → BeforeScroll, DataSetScrolled(distance) or DataSetChanged, AfterScroll
//   Open / Close        → ActiveChanged
// While the data set's controls are disabled, visual links (VisualControl) and the sources'
// own events hear nothing; EnableControls then sends one DataSetChanged when anything happened.

#include <functional>

#include <QList>

#include "platform/core/component.h"
#include "platform/data/dataset.h"

namespace tarvix {

class TDataSource : public TComponent {
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    TDataSetState State() const { return state_; }
    // Puts the data set in edit state when AutoEdit allows and it is browsing.
    void Edit();
    bool IsLinkedTo(TDataSet *dataSet) const;
    const QList<TDataLink *> &DataLinks() const { return links_; }

    std::function<void(TDataSource *, TField *)> OnDataChange;  // field null: the whole record
    std::function<void(TDataSource *)> OnStateChange;
    std::function<void(TDataSource *)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, qintptr info, bool controlsDisabled);
    void NotifyLinks(TDataEvent event, qintptr info, bool controlsDisabled);
    void UpdateState();

    TDataSet *dataSet_ = nullptr;
    QList<TDataLink *> links_;
    TDataSetState state_ = dsInactive;
    bool enabled_ = true;
    bool autoEdit_ = true;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return source_; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // A control's link: silenced while the data set's controls are disabled.
    bool VisualControl() const { return visualControl_; }
    void SetVisualControl(bool visual) { visualControl_ = visual; }
    // The current record's row in the data set's view (0-based; see TDataSet::CurrentRow).
    int ActiveRecord() const;
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count) { bufferCount_ = count > 0 ? count : 1; }
    int RecordCount() const;
    // Asks the source to edit (AutoEdit); true when the link is now editing.
    bool Edit();
    // Runs UpdateData with RecordChanged notifications of the write suppressed.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField *field) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField *field) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, qintptr info);
    void UpdateState();

    TDataSource *source_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
    bool visualControl_ = false;
    int bufferCount_ = 1;
};

} // namespace tarvix
