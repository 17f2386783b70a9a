// Settings that cannot be used stop the start with a Portuguese message and a log line instead
// of ending the program; a configuration that could not be read is never written over; Qt's
// own texts are in Portuguese.

#include <sys/stat.h>
#include <unistd.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "framework/config/orv_config.h"
#include "framework/log/orv_log.h"
#include "framework/system/orv_system.h"
#include "startup/app/startup_config.h"
#include "support/message_script.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tarvix::test {
namespace {

// The log's event sink is set to add each text to logged_, so a test can compare the log with the
// message shown. The sink holds this fixture's address inside a singleton that outlives it, so
// TearDown must remove it.
class StartupConfigTest : public ::testing::Test {
protected:
    // The folder is opened to every user because part of a test runs as the unprivileged one, who
    // has to reach "connection.ini" inside it.
    void SetUp() override
    {
        ::chmod(QFile::encodeName(dir_.Path()).constData(), 0777);
        TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
        TOrvConfigSingleton::Reset();
        TOrvLogSingleton::GetInstance()->SetEventSink(
            [this](const QString &, TOrvEventType, const QString &text) { logged_ << text; });
    }
    void TearDown() override
    {
        TOrvLogSingleton::GetInstance()->SetEventSink({});
        TOrvConfigSingleton::Reset();
        TOrvSystem::SetProgramFilePathForTesting(QString());
    }
    QString Ini() const { return dir_.File(QStringLiteral("connection.ini")); }
    // Opening with WriteOnly empties an existing file, so nothing of the previous case's text is
    // left behind.
    void WriteIni(const QByteArray &text)
    {
        QFile f(Ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray IniBytes() const
    {
        QFile f(Ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir dir_;
    QStringList logged_;
};

// Each case must fail to load, give its message, show it in a box and write it to the log. The
// first has a key of 300 characters against a limit of 256; the second has valid settings in a
// file that the user may not read.
TEST_F(StartupConfigTest, BadSettingsAreReportedAndLoggedNeverFatal)
{
    const QByteArray office = "[CONNECTION]\nDATABASENAME=servidor:/dados/ESCRITORIO.FDB\n";
    struct Case {
        const char *name;
        QByteArray text;
        bool unreadable;
        const char *message;
    } cases[] = {
        {"chave longa", "[SECURITY]\nCIPHER_KEY=" + QByteArray(300, 'k') + "\n", false, "no máximo 256 caracteres"},
        {"arquivo ilegível", office, true, "Não foi possível ler o arquivo de configuração"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The configuration and the collected log lines are both cleared, so that a message of the
        // first case cannot satisfy the checks of the second.
        TOrvConfigSingleton::Reset();
        logged_.clear();
        WriteIni(c.text);
        if (c.unreadable) {
            // Writable by the user, but not readable.
            ASSERT_EQ(::chown(QFile::encodeName(Ini()).constData(), UnprivilegedUser().uid, UnprivilegedUser().gid), 0);
            // Mode 0200 leaves the owner writing only. The file itself could thus still be
            // overwritten, and the exception expected from Save further down is not owed to a
            // missing write permission.
            ASSERT_EQ(::chmod(QFile::encodeName(Ini()).constData(), 0200), 0);
        }
        QString error;
        // Starts as true so that the check below also fails if the load never ran. The unreadable
        // case has to run as the other user, since root reads a file whatever its mode.
        bool loaded = true;
        if (c.unreadable)
            AsUnprivilegedUser([&] { loaded = LoadStartupConfiguration(&error); });
        else
            loaded = LoadStartupConfiguration(&error);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << qPrintable(error);

        ScriptedMessages boxes;
        boxes.Expect(QString::fromUtf8(c.message), BoxResult::Ok);
        ReportStartupFailure(error);
        EXPECT_TRUE(logged_.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.message)));

        if (c.unreadable) {
            // Saving what was not read would replace the office's settings with defaults.
            AsUnprivilegedUser([&] { EXPECT_ANY_THROW(TOrvConfigSingleton::GetInstance()->Save()); });
            ::chmod(QFile::encodeName(Ini()).constData(), 0600);
            // The exception alone would not be enough: Save could have emptied the file before
            // throwing. Comparing all the bytes shows that the office's settings are intact.
            EXPECT_EQ(IniBytes(), office);
        }
    }
}

TEST_F(StartupConfigTest, QtStandardButtonsSpeakPortuguese)
{
    // The translations are installed before the box is made, because the standard buttons take
    // their texts when they are created.
    ASSERT_TRUE(InstallQtTranslations());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Dravemont"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The ampersand only marks the shortcut letter, and its place is of no interest here, so it is
    // removed before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
}

// An English default locale is set first, so Portuguese names can come only from
// InstallBrazilianLocale and not from the machine the test runs on. The names are collected first
// and compared after the earlier default is back, which keeps the change from reaching other
// tests.
TEST_F(StartupConfigTest, DatePopupsNameMonthsAndDaysInPortuguese)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // a system in English
    InstallBrazilianLocale();
    // A date edit as the windows make it, its calendar opened by a click.
    QDateEdit edit;
    edit.setCalendarPopup(true);
    edit.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // A fixed date makes the month button's text known: December must read "dezembro".
    edit.setDate(QDate(2026, 12, 15));
    edit.show();
    // The drop-down button at the right end opens the calendar.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 5, edit.height() / 2));
    QCalendarWidget *calendar = edit.calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    const QString month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"))->text();
    QStringList days;
    // Row 0 of the calendar's model is its heading, with one day name in each of the seven
    // columns; the dates come in the rows below.
    const QAbstractItemModel *model = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"))->model();
    for (int column = 0; column < 7; ++column)
        days << model->index(0, column).data().toString();
    QLocale::setDefault(before);

    EXPECT_EQ(month, QStringLiteral("dezembro"));
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    EXPECT_EQ(days.first(), brazil.dayName(Qt::Sunday, QLocale::ShortFormat)); // weeks start on Sunday
    // Qt numbers the days from Monday as 1 to Sunday as 7, so this loop covers the whole week. It
    // asks only that each name is present; the order is checked for the first column alone.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        EXPECT_TRUE(days.contains(brazil.dayName(day, QLocale::ShortFormat))) << days.join(' ').toStdString();
}

} // namespace
} // namespace tarvix::test
