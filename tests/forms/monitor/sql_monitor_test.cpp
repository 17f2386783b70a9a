// The SQL monitor: one window at most, events listed without the application line and with
// secrets masked, tracing only for ticked options while the window has been active, the
// history saved as text.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "forms/monitor/sql_monitor.h"
#include "forms/monitor/sql_monitor_form.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

// The monitor window is reached through a global function and outlives the test body, so TearDown
// frees one that is still open; otherwise the next test would start with it.
class SqlMonitor : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (TClsSQLMonitorForm *form = OpenSQLMonitor())
            FreeForm(form);
    }
    // Traced events and the window's own release go through the event queue, so a test has to call
    // this before it counts rows or looks for the window.
    static void Deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(SqlMonitor, OpensOneWindowAtMost)
{
    ShowSQLMonitor();
    TClsSQLMonitorForm *first = OpenSQLMonitor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption(), "Dravemont SQLMonitor");
    ShowSQLMonitor();
    EXPECT_EQ(OpenSQLMonitor(), first);
    int count = 0;
    // Looking at all visible top-level windows catches a second monitor that OpenSQLMonitor would
    // not reveal.
    for (QWidget *w : QApplication::topLevelWidgets())
        count += qobject_cast<TClsSQLMonitorForm *>(w) && w->isVisible();
    EXPECT_EQ(count, 1);
}

TEST_F(SqlMonitor, TracesTickedKindsWithoutSecretsOrTheApplicationLine)
{
    ShowSQLMonitor();
    TClsSQLMonitorForm *form = OpenSQLMonitor();
    form->OptionQExecute->setChecked(true);
    // Nothing is traced before the window was active.
    TCmSQLMonitor::Trace("select 1 from rdb$database", {});
    // Without this the zero below would prove nothing, as an event could still be waiting in the
    // queue.
    Deliver();
    EXPECT_EQ(form->EventListView->topLevelItemCount(), 0);

    { QEvent activate(QEvent::WindowActivate); QCoreApplication::sendEvent(form, &activate); }
    EXPECT_EQ(form->IBSQLMonitor->TraceFlags(), tfQExecute);
    // The password sits in the statement text and must be masked; NOME is an ordinary parameter
    // and must stay readable.
    TCmSQLMonitor::Trace("alter user SYSDBA password 'segredo'", {"SENHA = *****", "NOME = 'ana'"});
    Deliver();
    ASSERT_EQ(form->EventListView->topLevelItemCount(), 1);
    const QString row = form->EventListView->topLevelItem(0)->text(1);
    EXPECT_FALSE(row.contains("segredo"));
    EXPECT_FALSE(row.contains("[Application:", Qt::CaseInsensitive));
    // The list row holds the event on one line with "</br>" between its parts, while the memo
    // shows real line breaks.
    EXPECT_TRUE(row.contains("</br>"));
    form->EventListView->setCurrentItem(form->EventListView->topLevelItem(0));
    EXPECT_TRUE(form->CurrentEventMemo->toPlainText().contains("NOME = 'ana'\n") ||
                form->CurrentEventMemo->toPlainText().endsWith("NOME = 'ana'"));
    EXPECT_TRUE(form->EventHistoryText->toPlainText().contains(QString(75, '_')));

    // Unticking every box stops tracing at once.
    form->OptionQExecute->setChecked(false);
    EXPECT_EQ(form->IBSQLMonitor->TraceFlags(), 0);
    TCmSQLMonitor::Trace("select 2 from rdb$database", {});
    Deliver();
    EXPECT_EQ(form->EventListView->topLevelItemCount(), 1);
}

TEST_F(SqlMonitor, AnEventOfApplicationLinesOnlyGivesAnEmptyRow)
{
    ShowSQLMonitor();
    TClsSQLMonitorForm *form = OpenSQLMonitor();
    // Both lines are dropped whatever their case, but the event still gets its row with the time,
    // padded to milliseconds: 6 becomes ".006".
    form->AddEvent("[Application: x]\n[APPLICATION: y]", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)));
    ASSERT_EQ(form->EventListView->topLevelItemCount(), 1);
    EXPECT_EQ(form->EventListView->topLevelItem(0)->text(0), "03:04:05.006");
    EXPECT_EQ(form->EventListView->topLevelItem(0)->text(1), "");
}

TEST_F(SqlMonitor, ClosingStopsTracingAndSavingWritesTheHistory)
{
    test::TempDir dir;
    ShowSQLMonitor();
    TClsSQLMonitorForm *form = OpenSQLMonitor();
    form->AddEvent("select 1", QDateTime::currentDateTime());
    const QString file = dir.Path() + "/log.txt";
    ASSERT_TRUE(form->SaveToFile(file, 1));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The text file opens with the UTF-8 byte order mark and an empty line ending in CR LF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\r\n"));
    EXPECT_TRUE(bytes.contains("select 1"));
    ASSERT_TRUE(form->SaveToFile(dir.Path() + "/log.rtf", 2));
    { QEvent activate(QEvent::WindowActivate); QCoreApplication::sendEvent(form, &activate); }
    // Ticked after the activation, so that Close has tracing to stop.
    form->OptionStmt->setChecked(true);
    form->Close();
    EXPECT_EQ(form->IBSQLMonitor->TraceFlags(), 0);
    EXPECT_FALSE(form->IBSQLMonitor->Enabled());
    Deliver(); // the window frees itself
    EXPECT_EQ(OpenSQLMonitor(), nullptr);
}

TEST(SqlMonitorText, EventTextMasksPasswordsInTextAndParameters)
{
    // The parameters cover the equals sign with and without spaces around it.
    const QString text =
        TCmSQLMonitor::EventText("create user ANA password 'x1'", {"PASSWORD = abc", "SENHA=segredo"});
    EXPECT_FALSE(text.contains("x1"));
    EXPECT_FALSE(text.contains("abc"));
    EXPECT_FALSE(text.contains("segredo"));
    // EventText itself keeps the application line; it is the window that leaves it out of its
    // rows.
    EXPECT_TRUE(text.startsWith("[Application: "));
}

} // namespace
} // namespace tarvix
