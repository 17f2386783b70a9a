#pragma once
// The data form: the core of every window that edits a table. It binds the window to one
// active data source, hooks the data set's BeforeEdit/BeforePost/AfterPost/AfterScroll (the
// previous handlers still run), opens the window's data sets on the window's transaction (the
// first at once, the others through the loader a moment later), validates each post, writes a
// USUARIO_LOG row for every insert, change and deletion as one save with it (both stored or
// neither: a refused line leaves the record being edited as typed), and gives every data set
// its earlier transaction back when the window closes.
//
// The 27 virtual operations are those that navigator, area and feature windows override.

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include "forms/base/hint_forms.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"

namespace tarvix {

class ERecordChanged;
class TCmDataSet;
class TRecordRows;
class TCmEvaluate;
class TCmTimer;

// A data set with the transaction it had before a window or group moved it.
struct TDataSetTransaction {
    QPointer<TDataSet> DataSet;
    QPointer<TOrvIBTransaction> Transaction;
};

// Moves a group of data sets onto one transaction and back, for windows that are not data forms.
class TCmControllerDataSets {
public:
    TCmControllerDataSets() = default;
    TCmControllerDataSets(const TCmControllerDataSets &) = delete;
    TCmControllerDataSets &operator=(const TCmControllerDataSets &) = delete;

    TOrvIBTransaction *Transaction() const { return transaction_; }
    void SetTransaction(TOrvIBTransaction *transaction) { transaction_ = transaction; }
    // Each with its current transaction.
    void AddDataSets(std::initializer_list<TDataSet *> dataSets);
    void OpenDataSets();
    // Moves onto `transaction`, then opens.
    void OpenDataSets(TOrvIBTransaction *transaction);
    void RestoreDataSets();
    int Count() const { return int(entries_.size()); }

private:
    QList<TDataSetTransaction> entries_;
    QPointer<TOrvIBTransaction> transaction_;
};

class TClsTavinDBForm;

// The loader: hands the form's OpenDataSets to the main thread's event loop and clears the
// busy flag when done. It frees itself. No other thread is involved: every control and data
// set belongs to the user-interface thread.
class TCmThread : public QObject {
    Q_OBJECT
public:
    using TMethod = std::function<void()>;
    TCmThread(bool *busyFlag, TMethod method, TClsTavinDBForm *form);

private:
    void Execute();
    bool *busy_;
    TMethod method_;
    QPointer<TClsTavinDBForm> form_;
};

class TClsTavinDBForm : public TClsTavinForm {
    Q_OBJECT
public:
    explicit TClsTavinDBForm(QWidget *owner = nullptr);
    ~TClsTavinDBForm() override;

    // ---- published properties
    TDataSet *ActiveDataSet() const { return GetActiveDataSet(); }
    TDataSource *ActiveDataSource() const { return activeDataSource_; }
    TOrvIBTransaction *ActiveTransaction() const { return activeTransaction_; }
    void SetActiveTransaction(TOrvIBTransaction *transaction) { activeTransaction_ = transaction; }
    bool AllowCommit_RollBack() const { return allowCommitRollBack_; }
    void SetAllowCommit_RollBack(bool value) { allowCommitRollBack_ = value; }
    bool CanPost() { return GetCanPost(); }
    TDataSetState State() const;
    bool AreaActive() const { return areaActive_; }
    void SetAreaActive(bool value);
    QString Fields() const { return fields_; }
    void SetFields(const QString &fields) { fields_ = fields; }
    unsigned IntervalRecordChange() const;
    void SetIntervalRecordChange(unsigned ms);
    bool EnabledEvaluate() const { return enabledEvaluate_; }
    void SetEnabledEvaluate(bool value);
    bool EnabledPost() const { return enabledPost_; }
    void SetEnabledPost(bool value) { enabledPost_ = value; }
    bool UseIDPrimaryKey() const { return useIDPrimaryKey_; }
    void SetUseIDPrimaryKey(bool value) { useIDPrimaryKey_ = value; }
    QString OrderFields() const { return orderFields_; }
    void SetOrderFields(const QString &fields) { orderFields_ = fields; }
    int OrderFieldsIndex() const { return orderFieldsIndex_; }
    void SetOrderFieldsIndex(int index) { orderFieldsIndex_ = index; }

    // ---- components
    TCmEvaluate *CMEVALUATE = nullptr;

    // ---- the 27 virtual operations, in slot order
    virtual void DataSetBeforeEdit(TDataSet *dataSet);
    virtual void DataSetBeforePost(TDataSet *dataSet);
    virtual void DataSetAfterPost(TDataSet *dataSet);
    virtual void OpenDataSets();
    virtual void ValidateFieldExit(QWidget *edit, QWidget *giveUpControl, bool autoPost);
    virtual TDataSet *GetActiveDataSet() const;
    virtual bool GetCanPost();
    virtual void SetActiveDataSource(TDataSource *value);
    virtual void OpenActiveDataSet();
    virtual void RestoreDataSets();
    virtual void NewRecord();
    virtual void EditRecord();
    // A save refused because another workstation changed the record offers to reload it
    // (OfferReload) and ends in EAbort, still editing.
    virtual void PostRecord();
    virtual void EnterEditMode();
    virtual void LeaveEditMode();
    virtual void CancelRecord();
    virtual void RefreshDataSets();
    virtual void DeleteRecord();
    virtual void SearchRecord();
    virtual void CustomEvaluate() {}
    virtual void UpdateButtons() {}
    virtual void CommitTransaction();
    virtual void RollbackTransaction();
    virtual void RecordChanged() {}
    virtual void AfterOpenDataSets();
    // Where the focus goes when the record enters editing (Novo, Alterar): the first field of the
    // page shown that takes typing, unless the window names another.
    virtual QWidget *FirstEditControl();
    virtual QString GetPostLogText();
    virtual QString GetDeleteLogText();

    // ---- other operations
    // Rows in other tables the window's record carries (framework/data/record_rows.h; not
    // owned, kept by the window): the active data set saves them with the record, and a reload
    // after a refused save brings them in with it.
    void DeclareRecordRows(TRecordRows *rows);
    const QList<TRecordRows *> &DeclaredRecordRows() const { return recordRows_; }
    void AddDataSets(std::initializer_list<TDataSet *> dataSets);
    void ForceOpenDataSets(TDataSet *dataSet);
    // Runs the event loop until the loader is done; every record operation starts with it.
    void WaitForLoader();
    int RegisteredCount() const { return int(registered_.size()); }
    TDataSet *RegisteredDataSet(int index) const { return registered_.value(index).DataSet; }
    bool LoaderBusy() const { return loaderBusy_; }
    bool DataOpened() const { return dataOpened_; }
    bool AutoPosted() const { return autoPosted_; }
    // The next value of the active table's generator. Raises when none can be had: a record
    // never gets the ID 0.
    int NextID();
    // The window that owns this one when this is a child window of a data form, else null.
    TClsTavinDBForm *ChildOwner() const;

protected:
    // Tells the user that another workstation changed the record and reloads it on "Sim"
    // (ReloadEditedRecord).
    void OfferReload(TCmDataSet *dataSet, const ERecordChanged &changed);
    // Brings in what another workstation saved into the record being edited; a window that
    // keeps more of the record than the data set (a tree of ticks) reloads that as well.
    virtual void ReloadEditedRecord(TCmDataSet *dataSet);
    void Constructed() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void DoShow() override;
    void FormClose(TCloseAction &action) override;

    void SetDataOpened(bool value) { dataOpened_ = value; }
    void SetAutoPosted(bool value) { autoPosted_ = value; }
    QList<TDataSetTransaction> &Registered() { return registered_; }
    // Writes one change-log row in `transaction` (null: ActiveTransaction) for the record
    // `recordId` (0: the active record).
    void WriteChangeLog(const QString &text, TOrvIBTransaction *transaction = nullptr, qint64 recordId = 0);
    // The ordering's parameter name: the first 16 characters of the window's name + "OI".
    QString OrderParamName() const;
    // Disables/enables the controls of the registered data sets (entries from `first`).
    void DisableRegistered(int first);
    void EnableRegistered(int first);
    // Opens one data set on ActiveTransaction, logging a failure under `origin`.
    void OpenOnActiveTransaction(TDataSet *dataSet, const QString &origin);

private:
    void HookDataSet(TDataSet *dataSet);
    // The save's line in the user log, written by the data set with the record (one save).
    void WriteRecordLog(TOrvIBTransaction *transaction);
    void UnhookDataSet(TDataSet *dataSet);
    void ScrollHandler(TDataSet *dataSet);
    void TimerTick();
    static void GiveBack(const TDataSetTransaction &entry);
    void GiveBackMoved();

    QPointer<TDataSource> activeDataSource_;
    QPointer<TDataSet> hookedDataSet_;
    QPointer<TOrvIBTransaction> activeTransaction_;
    bool allowCommitRollBack_ = false;
    bool areaActive_ = false;
    QString fields_;
    bool enabledEvaluate_ = false;
    bool enabledPost_ = false;
    bool useIDPrimaryKey_ = false;
    QString orderFields_;
    int orderFieldsIndex_ = -1;

    QList<TDataSetTransaction> registered_;
    QList<TDataSetTransaction> forced_;
    // The data sets this window opened on its transaction and has not given back yet.
    QList<QPointer<TDataSet>> moved_;
    TCmTimer *recordTimer_ = nullptr;
    unsigned pendingInterval_ = 280;
    bool loaderBusy_ = false;
    TDataSetNotifyEvent previousBeforeEdit_, previousBeforePost_, previousAfterPost_, previousAfterScroll_;
    QList<QPair<QPointer<TField>, QString>> blobSnapshot_;
    QString pendingPostLog_; // written with the record
    std::function<void(TOrvIBTransaction *)> previousWrittenWithRecord_;
    QList<TRecordRows *> recordRows_;
    bool autoPosted_ = false;
    bool dataOpened_ = false;
};

} // namespace tarvix
