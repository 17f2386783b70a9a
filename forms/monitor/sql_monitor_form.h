#pragma once
// "Dravemont SQLMonitor": the support window (Ctrl+Shift+Alt+M on any base form) that lists the
// statements sent to the office database as they happen, keeps their history and saves it. At
// most one is open; it traces only while open, from its first activation on.

#include <functional>

#include <QDateTime>

#include "controls/simple/cm_check_box.h"
#include "forms/base/cls_form.h"

class QAction;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace tarvix {

class TCmSQLMonitor;

// A monitoring option; "Checked" is the name its stored state goes under.
class TMonitorOption : public TOrvCheckBox {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
public:
    using TOrvCheckBox::TOrvCheckBox;
};

// The save dialog's remembered choice of file type.
class TMonitorSaveDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
public:
    using QObject::QObject;
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    static QString Filter();

private:
    int filterIndex_ = 1;
};

class TClsSQLMonitorForm : public TClsForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TClsSQLMonitorForm(QWidget *owner = nullptr);
    ~TClsSQLMonitorForm() override;

    QMenuBar *SQLMonitorMainMenu;
    QTabWidget *Pages;
    QTreeWidget *EventListView;
    QPlainTextEdit *CurrentEventMemo;
    QTextEdit *EventHistoryText;
    TMonitorOption *OptionQPrepare, *OptionQExecute, *OptionQFetch, *OptionError, *OptionStmt, *OptionConnect,
        *OptionTransact, *OptionBlob, *OptionService, *OptionMisc;
    TCmSQLMonitor *IBSQLMonitor;
    QStatusBar *MonitorStatusBar;
    QAction *ClearLog1, *StayOnTopActionItem, *SaveToFile1;
    TMonitorSaveDialog *EventViewerDialog;

    // The sum of the ticked options' bits.
    int CheckedTraceFlags() const;
    void ApplyTraceFlags();
    // One traced event: a row of the list and an entry of the history.
    void AddEvent(const QString &text, const QDateTime &time);
    void ClearLog();
    // Saves by the filter index (1 text, 2 rich text, 3 Excel, 4 all files); false on failure.
    bool SaveToFile(const QString &fileName, int filterIndex);
    void SaveToFileClick();

    // Asks for the file to save to: (filter, chosen filter index in and out) -> file name,
    // empty when cancelled. Tests replace it.
    static std::function<QString(const QString &filter, int &filterIndex)> &AskSaveFileName();
    // The status line of the operating system.
    static QString SystemStatusText();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormClose(TCloseAction &action) override;

private:
    void showSelectedEvent();
};

// Opens the monitor unless one is open already (then nothing happens).
void ShowSQLMonitor();
// The open monitor, or null.
TClsSQLMonitorForm *OpenSQLMonitor();
// Makes ShowSQLMonitor what Ctrl+Shift+Alt+M runs on the base forms.
void RegisterSQLMonitorLauncher();

} // namespace tarvix
