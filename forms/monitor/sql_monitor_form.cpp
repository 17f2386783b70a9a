/*
 * Shows traced SQL statements in a support window and saves them to a file. The constructor builds
 * the pages, the option boxes and the monitor component, and connects the monitor's event to
 * AddEvent, which feeds both the event list and the running history. Tracing starts in
 * FormActivate and stops in FormClose; in between, a changed option reaches the monitor through
 * ApplyTraceFlags. Saving reads the list for Excel and the history document for text and rich
 * text, chosen by a filter index that counts from 1. A shared QPointer keeps the window single.
 */
#include "forms/monitor/sql_monitor_form.h"

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVersionNumber>

#include "framework/app/guarded_slots.h"
#include "platform/export/xls_writer.h"
#include "controls/simple/orv_storage.h"
#include "forms/monitor/sql_monitor.h"

namespace tarvix {
namespace {

QPointer<TClsSQLMonitorForm> &theMonitor()
{
    // The QPointer turns null by itself when the form is destroyed, so ShowSQLMonitor can open a
    // new one without any reset on closing.
    static QPointer<TClsSQLMonitorForm> form;
    return form;
}

// Joins the lines of an event inside one list cell; AddEvent writes it and showSelectedEvent turns
// it back into line breaks, so both must use the same mark.
const char *const kSeparator = "</br>";

} // namespace

QString TMonitorSaveDialog::Filter()
{
    // The order of the entries is a contract: SaveToFile picks the format by position, with rich
    // text as 2 and Excel as 3.
    return QStringLiteral("Plain Text File (*.txt);;Rich Text File (*.rtf);;Excel File (*.xls);;All Files (*.*)");
}

std::function<QString(const QString &, int &)> &TClsSQLMonitorForm::AskSaveFileName()
{
    // Kept in a static and returned by reference, so assigning to the result replaces the dialog
    // for later saves.
    static std::function<QString(const QString &, int &)> ask = [](const QString &filter, int &index) {
        const QStringList filters = filter.split(QStringLiteral(";;"));
        // The index counts from 1 and the list from 0. An index outside the list gives an empty
        // string here instead of failing.
        QString selected = filters.value(index - 1);
        const QString name = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save SQL Monitor Log"), QString(),
                                                          filter, &selected);
        // Only a confirmed name changes the index. Choosing the Excel entry, at position 2 of the
        // list, gives 3; a filter that is not found gives -1 + 1 = 0, which SaveToFile treats as
        // plain text.
        if (!name.isEmpty())
            index = int(filters.indexOf(selected)) + 1;
        return name;
    };
    return ask;
}

QString TClsSQLMonitorForm::SystemStatusText()
{
    // Only the leading numeric part is parsed and absent parts count as 0, so a kernel version of
    // "6.8.0-45-generic" is shown as (6.8.0).
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    return QStringLiteral("OS: %1 (%2.%3.%4) SP%5")
        .arg(QSysInfo::prettyProductName())
        .arg(kernel.majorVersion())
        .arg(kernel.minorVersion())
        .arg(kernel.microVersion())
        .arg(0);
}

TClsSQLMonitorForm::TClsSQLMonitorForm(QWidget *owner) : TClsForm(owner)
{
    SetCaption(QStringLiteral("Dravemont SQLMonitor"));
    resize(640, 480);
    SQLMonitorMainMenu = new QMenuBar(this);
    SQLMonitorMainMenu->setObjectName(QStringLiteral("SQLMonitorMainMenu"));
    QMenu *actions = SQLMonitorMainMenu->addMenu(QStringLiteral("Actions"));
    actions->setObjectName(QStringLiteral("ActionsMenuItem"));
    ClearLog1 = actions->addAction(QStringLiteral("Clear Log"));
    StayOnTopActionItem = actions->addAction(QStringLiteral("Stay On Top"));
    StayOnTopActionItem->setCheckable(true);
    SaveToFile1 = actions->addAction(QStringLiteral("Save To File"));
    AddTopWidget(SQLMonitorMainMenu);

    Pages = new QTabWidget(this);
    auto *eventPage = new QWidget;
    eventPage->setObjectName(QStringLiteral("EventViewerTab"));
    auto *eventLayout = new QVBoxLayout(eventPage);
    auto *splitter = new QSplitter(Qt::Vertical, eventPage);
    EventListView = new QTreeWidget(splitter);
    EventListView->setObjectName(QStringLiteral("EventListView"));
    EventListView->setColumnCount(2);
    EventListView->setHeaderLabels({QStringLiteral("Hora"), QString()});
    // The hidden column carries the full text of the event, which showSelectedEvent and the Excel
    // export read back; only the time is visible in the list.
    EventListView->setColumnHidden(1, true);
    EventListView->setRootIsDecorated(false);
    CurrentEventMemo = new QPlainTextEdit(splitter);
    CurrentEventMemo->setObjectName(QStringLiteral("CurrentEventMemo"));
    CurrentEventMemo->setReadOnly(true);
    eventLayout->addWidget(splitter);
    Pages->addTab(eventPage, QStringLiteral("Event Viewer"));

    auto *textPage = new QWidget;
    textPage->setObjectName(QStringLiteral("TextViewerTab"));
    auto *textLayout = new QVBoxLayout(textPage);
    EventHistoryText = new QTextEdit(textPage);
    EventHistoryText->setObjectName(QStringLiteral("EventHistoryText"));
    EventHistoryText->setReadOnly(true);
    textLayout->addWidget(EventHistoryText);
    Pages->addTab(textPage, QStringLiteral("Text Viewer"));

    auto *optionsPage = new QWidget;
    optionsPage->setObjectName(QStringLiteral("OptionsTab"));
    auto *optionsLayout = new QVBoxLayout(optionsPage);
    auto *group = new QGroupBox(QStringLiteral("Opções de Monitoramento"), optionsPage);
    auto *groupLayout = new QVBoxLayout(group);
    // Builds one option box and connects it to ApplyTraceFlags. That handler reads IBSQLMonitor,
    // which is created further down, so no box may be toggled before then. The object name also
    // matters: FormCreate lists the boxes by it.
    auto option = [this, group, groupLayout](const char *name, const QString &caption, const QString &hint) {
        auto *box = new TMonitorOption(group);
        box->setObjectName(QLatin1String(name));
        box->setText(caption);
        box->setToolTip(hint);
        groupLayout->addWidget(box);
        ConnectGuarded(box, &QCheckBox::toggled, this, [this] { ApplyTraceFlags(); });
        return box;
    };
    OptionQPrepare = option("OptionQPrepare", QStringLiteral("Prepare Statements"),
                            QStringLiteral("Monitora a preparação de comandos (tfQPrepare)."));
    OptionQExecute = option("OptionQExecute", QStringLiteral("Execute Statements"),
                            QStringLiteral("Monitora a execução de comandos (tfQExecute)."));
    OptionQFetch = option("OptionQFetch", QStringLiteral("Fetch Statements"),
                          QStringLiteral("Monitora a leitura de registros (tfQFetch)."));
    OptionError = option("OptionError", QStringLiteral("Server Error Messages"),
                         QStringLiteral("Monitora as mensagens de erro do servidor (tfError)."));
    OptionStmt = option("OptionStmt", QStringLiteral("All Statements"),
                        QStringLiteral("Monitora todos os comandos (tfStmt)."));
    OptionConnect = option("OptionConnect", QStringLiteral("Connect and Disconnect"),
                           QStringLiteral("Monitora conexões e desconexões (tfConnect)."));
    OptionTransact = option("OptionTransact", QStringLiteral("Tansaction statements"),
                            QStringLiteral("Monitora os comandos de transação (tfTransact)."));
    OptionBlob = option("OptionBlob", QStringLiteral("Blob data types"),
                        QStringLiteral("Monitora as operações com blobs (tfBlob)."));
    OptionService = option("OptionService", QStringLiteral("Services"), QStringLiteral("Monitora os serviços (tfService)."));
    OptionMisc = option("OptionMisc", QStringLiteral("Miscellaneous"),
                        QStringLiteral("Monitora todo o resto (tfMisc)."));
    optionsLayout->addWidget(group);
    optionsLayout->addStretch(1);
    Pages->addTab(optionsPage, QStringLiteral("Options"));
    AddClientWidget(Pages);

    MonitorStatusBar = new QStatusBar(this);
    MonitorStatusBar->setObjectName(QStringLiteral("MonitorStatusBar"));
    AddBottomWidget(MonitorStatusBar);

    IBSQLMonitor = new TCmSQLMonitor(this);
    IBSQLMonitor->SetName(QStringLiteral("IBSQLMonitor"));
    // Both views are fed from this one event. The header promises delivery on the main thread,
    // which AddEvent needs because it touches widgets.
    IBSQLMonitor->OnSQL = [this](const QString &text, const QDateTime &time) { AddEvent(text, time); };
    EventViewerDialog = new TMonitorSaveDialog(this);
    EventViewerDialog->setObjectName(QStringLiteral("EventViewerDialog"));

    ConnectGuarded(EventListView, &QTreeWidget::currentItemChanged, this, [this] { showSelectedEvent(); });
    ConnectTrigger(ClearLog1, this, [this] { ClearLog(); });
    ConnectTrigger(StayOnTopActionItem, this, [this] {
        // Changing a window flag hides a visible window in Qt, so show() has to follow or the
        // monitor would vanish on the click.
        setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopActionItem->isChecked());
        show();
    });
    ConnectTrigger(SaveToFile1, this, [this] { SaveToFileClick(); });
}

TClsSQLMonitorForm::~TClsSQLMonitorForm() = default;

void TClsSQLMonitorForm::FormCreate()
{
    TClsForm::FormCreate();
    if (TOrvFormStorage *storage = FormStorage()) {
        // Each entry is an object name, a dot and a property name. Renaming an object in the
        // constructor, or the Checked or FilterIndex property, means changing the entry here as
        // well.
        storage->StoredProps()
            << QStringLiteral("OptionService.Checked") << QStringLiteral("OptionMisc.Checked")
            << QStringLiteral("OptionBlob.Checked") << QStringLiteral("OptionTransact.Checked")
            << QStringLiteral("OptionConnect.Checked") << QStringLiteral("OptionStmt.Checked")
            << QStringLiteral("OptionError.Checked") << QStringLiteral("OptionQFetch.Checked")
            << QStringLiteral("OptionQExecute.Checked") << QStringLiteral("OptionQPrepare.Checked")
            << QStringLiteral("EventViewerDialog.FilterIndex");
        // Switched on last, when the list of properties is complete.
        storage->SetActive(true);
    }
}

void TClsSQLMonitorForm::FormShow()
{
    TClsForm::FormShow();
    MonitorStatusBar->showMessage(SystemStatusText());
}

void TClsSQLMonitorForm::FormActivate()
{
    TClsForm::FormActivate();
    // Enabling comes first because ApplyTraceFlags does nothing while the monitor is disabled.
    // Both calls run again on later activations, which simply applies the current ticks once more.
    IBSQLMonitor->SetEnabled(true);
    ApplyTraceFlags();
}

void TClsSQLMonitorForm::FormClose(TCloseAction &action)
{
    TClsForm::FormClose(action);
    // Clearing the flags already takes the monitor off the shared list. Disabling it then also
    // stops ApplyTraceFlags from setting flags again, and deliveries still under way are dropped
    // by the monitor's own check.
    IBSQLMonitor->SetTraceFlags(0);
    IBSQLMonitor->SetEnabled(false);
    // Set after the base call so that this value is the one the caller gets: the window is to be
    // freed on closing, not just hidden.
    action = caFree;
}

// Combines the ticked boxes into one bit set: Prepare (1), Execute (2) and All Statements (16)
// together give 19, and no tick gives 0, which stops the tracing while the window stays open.
int TClsSQLMonitorForm::CheckedTraceFlags() const
{
    int flags = 0;
    const std::pair<const TMonitorOption *, int> bits[] = {
        {OptionQPrepare, tfQPrepare}, {OptionQExecute, tfQExecute}, {OptionQFetch, tfQFetch},
        {OptionError, tfError},       {OptionStmt, tfStmt},         {OptionConnect, tfConnect},
        {OptionTransact, tfTransact}, {OptionBlob, tfBlob},         {OptionService, tfService},
        {OptionMisc, tfMisc}};
    for (const auto &[box, bit] : bits)
        if (box->isChecked())
            flags |= bit;
    return flags;
}

void TClsSQLMonitorForm::ApplyTraceFlags()
{
    // Ticks change the tracing at once, but only once the window has been active.
    if (IBSQLMonitor->Enabled())
        IBSQLMonitor->SetTraceFlags(CheckedTraceFlags());
}

// Splits the text into lines, drops the application line, and stores the rest twice: joined by the
// separator in a new list row, and as a formatted entry at the end of the history document.
void TClsSQLMonitorForm::AddEvent(const QString &text, const QDateTime &time)
{
    QStringList lines;
    // The two-character break stands first in the pattern; otherwise "\r\n" would count as two
    // breaks and leave an empty line between each pair.
    static const QRegularExpression pattern(QStringLiteral("\r\n|\n|\r"));
    for (const QString &line : text.split(pattern))
        if (line.left(13).toUpper() != QLatin1String("[APPLICATION:"))
            lines << line;
    const QString stamp = time.toString(QStringLiteral("hh:mm:ss.zzz"));
    auto *item = new QTreeWidgetItem(EventListView);
    item->setText(0, stamp);
    item->setText(1, lines.join(QLatin1String(kSeparator)));

    // A cursor of its own on the document can write although the view is read-only, and it appends
    // at the end wherever the user has clicked or selected.
    QTextCursor cursor(EventHistoryText->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat rule;
    rule.setFontFamilies({QStringLiteral("Courier New")});
    rule.setFontPointSize(9);
    rule.setFontWeight(QFont::Bold);
    rule.setForeground(Qt::blue);
    cursor.insertText(QString(75, QLatin1Char('_')) + QStringLiteral("\r\n"), rule);
    // Copied from the rule's format, so the time stamp differs from it only by the underline. Both
    // are bold, which is what the rich text export later picks out.
    QTextCharFormat when = rule;
    when.setFontUnderline(true);
    cursor.insertText(stamp + QStringLiteral("\r\n"), when);
    QTextCharFormat body;
    body.setFontFamilies({QStringLiteral("Arial")});
    body.setFontPointSize(9);
    body.setForeground(palette().windowText());
    cursor.insertText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), body);
}

void TClsSQLMonitorForm::showSelectedEvent()
{
    QTreeWidgetItem *item = EventListView->currentItem();
    // There is no current row when the list is empty, for example after ClearLog, so the memo must
    // not keep the text of an old event.
    if (!item) {
        CurrentEventMemo->clear();
        return;
    }
    // text() returns a copy, so the replacement leaves the stored row as it is.
    CurrentEventMemo->setPlainText(item->text(1).replace(QLatin1String(kSeparator), QStringLiteral("\n")));
}

void TClsSQLMonitorForm::ClearLog()
{
    EventListView->clear();
    CurrentEventMemo->clear();
    EventHistoryText->clear();
}

// Writes the log in the chosen format. Index 3 exports the list as two columns, 2 writes the
// history as RTF, and any other index, 1 and 4 included, writes it as UTF-8 text.
bool TClsSQLMonitorForm::SaveToFile(const QString &fileName, int filterIndex)
{
    if (filterIndex == 3) {
        // The writer takes the file name itself, so this branch has to return before the QFile
        // below opens and truncates the same file.
        TXlsLabelWriter writer(fileName);
        bool ok = writer.WriteXlsLabel(0, 0, QStringLiteral("Time"));
        // The write stands to the left of && so that it still runs after an earlier failure, while
        // one failure is enough to make the result false.
        ok = writer.WriteXlsLabel(0, 1, QStringLiteral("Event")) && ok;
        for (int i = 0; i < EventListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = EventListView->topLevelItem(i);
            // Row 0 holds the headings, so the event at index 0 goes to row 1.
            ok = writer.WriteXlsLabel(i + 1, 0, item->text(0)) && ok;
            ok = writer.WriteXlsLabel(i + 1, 1, item->text(1)) && ok;
        }
        return ok;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (filterIndex == 2) {
        // Rich text: the history's words with their weight, in a plain RTF envelope.
        QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\n");
        // A block is one paragraph of the history and a fragment is a run of text in one format,
        // so the loops see each format change separately and end each paragraph with \par.
        for (QTextBlock block = EventHistoryText->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                QString text;
                for (QChar c : fragment.text()) {
                    if (c == u'\\' || c == u'{' || c == u'}')
                        text += QLatin1Char('\\') + QString(c);
                    else if (c.unicode() > 127)
                        text += QStringLiteral("\\u%1?").arg(int(c.unicode()));
                    else if (c != u'\r' && c != u'\n')
                        text += c;
                }
                const bool bold = fragment.charFormat().fontWeight() >= QFont::Bold;
                // The braces limit the bold to this fragment; without them it would run on into
                // the text that follows.
                rtf += bold ? QStringLiteral("{\\b ") + text + QLatin1Char('}') : text;
            }
            rtf += QStringLiteral("\\par\n");
        }
        rtf += QLatin1Char('}');
        // Latin-1 loses nothing from the history here, since each character above 127 has already
        // been turned into an ASCII escape.
        return file.write(rtf.toLatin1()) >= 0;
    }
    // The UTF-8 byte order mark tells editors the encoding; the line break after it makes the log
    // begin on the second line.
    file.write("\xEF\xBB\xBF\r\n");
    return file.write(EventHistoryText->toPlainText().toUtf8()) >= 0;
}

void TClsSQLMonitorForm::SaveToFileClick()
{
    int index = EventViewerDialog->FilterIndex();
    const QString name = AskSaveFileName()(TMonitorSaveDialog::Filter(), index);
    if (name.isEmpty())
        return;
    // Reached only after a confirmed name, so cancelling leaves the remembered file type as it
    // was.
    EventViewerDialog->SetFilterIndex(index);
    SaveToFile(name, index);
}

void ShowSQLMonitor()
{
    if (theMonitor())
        return;
    TClsSQLMonitorForm *form = CreateForm<TClsSQLMonitorForm>(nullptr);
    // Stored before Show, so a call that arrives while the form is being shown finds it and opens
    // no second one.
    theMonitor() = form;
    try {
        form->Show();
        form->update();
    } catch (...) {
        // The form has no owner to free it, so a failed Show must free it here before the error
        // goes on to the caller.
        FreeForm(form);
        throw;
    }
}

TClsSQLMonitorForm *OpenSQLMonitor()
{
    return theMonitor();
}

void RegisterSQLMonitorLauncher()
{
    // The calling form is ignored: the monitor is created without an owner and so does not depend
    // on the window it was opened from.
    SQLMonitorLauncher() = [](QWidget *) { ShowSQLMonitor(); };
}

} // namespace tarvix
