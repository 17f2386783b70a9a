// The user context: the working date, the caption suffix, the re-title message to the windows
// and the registered data sets.
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/ui/window_messages.h"

namespace tarvix {
namespace {

// A window that counts the re-title messages it receives.
class RetitleCounter : public QWidget {
public:
    int count = 0;

protected:
    bool event(QEvent *e) override
    {
        // AsWindowMessage gives null for ordinary events, which go on to QWidget.
        if (const TWindowMessageEvent *m = AsWindowMessage(e)) {
            // Other window messages, or this one with parameters, are consumed without being
            // counted.
            if (m->Msg() == 1125 && m->WParam() == 0 && m->LParam() == 0)
                ++count;
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(DataAtual, WritingAPartRebuildsTheDateOrKeepsIt)
{
    TCmSQLGlobals globals;
    // A reference into `globals`, so every write below changes the date that the context itself
    // uses.
    TDataAtual &d = globals.DataAtual();
    EXPECT_EQ(d.Data().date(), QDate::currentDate());
    EXPECT_EQ(d.Mascara(), QStringLiteral("dd/mm/yyyy"));
    struct Case {
        QDate start;
        char part;
        quint16 value;
        QDate expected;
    } cases[] = {
        {QDate(2024, 4, 15), 'd', 31, QDate(2024, 4, 15)}, // 31 April does not exist
        {QDate(2024, 4, 15), 'd', 30, QDate(2024, 4, 30)},
        {QDate(2024, 4, 15), 'd', 0, QDate(2024, 4, 15)},
        {QDate(2024, 1, 30), 'm', 2, QDate(2024, 1, 30)},  // 30 February
        {QDate(2024, 1, 30), 'm', 3, QDate(2024, 3, 30)},
        {QDate(2024, 2, 29), 'y', 2023, QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), 'y', 2028, QDate(2028, 2, 29)},
    };
    // Starting each case from its own date keeps them independent. One part is replaced and the
    // result must exist: 29/02/2024 with year 2023 would be 29/02/2023, so the old date stays,
    // while 2028 is a leap year and is accepted.
    for (const Case &c : cases) {
        d.SetData(c.start);
        if (c.part == 'd')
            d.SetDia(c.value);
        else if (c.part == 'm')
            d.SetMes(c.value);
        else
            d.SetAno(c.value);
        EXPECT_EQ(d.Data().date(), c.expected) << c.part << c.value;
    }
    d.SetData(QDate(2024, 4, 15));
    EXPECT_EQ(d.Dia(), 15);
    EXPECT_EQ(d.Mes(), 4);
    EXPECT_EQ(d.Ano(), 2024);
}

TEST(DataAtual, CaptionSuffixOnlyForDatesAfterTheSerialZero)
{
    TCmSQLGlobals globals;
    TDataAtual &d = globals.DataAtual();
    d.SetData(QDate(2024, 4, 15));
    EXPECT_EQ(globals.CaptionSuffix(), QStringLiteral(" - (15/04/2024)"));
    // Each write is checked against the other two parts as they stand, so the steps in between
    // must be real dates too: 04/04/2024, then 04/12/2024, then 04/12/1899.
    d.SetDia(4);
    d.SetMes(12);
    d.SetAno(1899); // the connection module's start value, serial -26
    EXPECT_EQ(d.Data().date(), QDate(1899, 12, 4));
    EXPECT_EQ(globals.CaptionSuffix(), QString());
    d.SetData(QDate(1899, 12, 30)); // serial 0
    EXPECT_EQ(globals.CaptionSuffix(), QString());
    // Serial 1 is the first date that shows a suffix.
    d.SetData(QDate(1899, 12, 31));
    EXPECT_EQ(globals.CaptionSuffix(), QStringLiteral(" - (31/12/1899)"));
    d.SetMascara("mm/yyyy");
    // The day is already 31, so the date stays put; the new mask alone removes the day from the
    // suffix.
    d.SetDia(31);
    EXPECT_EQ(globals.CaptionSuffix(), QStringLiteral(" - (12/1899)"));
}

TEST(DataAtual, EveryWriteRetitlesTheWindowsExceptThoseTaggedOne)
{
    TCmSQLGlobals globals;
    // Both windows must exist, and the tag must be set, before the first write, since the messages
    // go to the windows present at that moment.
    RetitleCounter plain, tagged;
    SetWindowTag(&tagged, 1);
    globals.DataAtual().SetData(QDate(2024, 4, 15));
    globals.DataAtual().SetDia(31); // refused, but the windows still hear of it
    // Delivers the messages still waiting in the queue; the test runs no event loop that would do
    // it.
    QCoreApplication::sendPostedEvents();
    // One message for the accepted date and one for the refused day make 2.
    EXPECT_EQ(plain.count, 2);
    EXPECT_EQ(tagged.count, 0);
    EXPECT_EQ(globals.DataAtual().Data().date(), QDate(2024, 4, 15));
}

TEST(CmSQLGlobals, DataSetsRegisterThroughTheirPropertyAndLeaveWhenFreed)
{
    // Held by pointer so that the context can be destroyed while data set `b` is still alive.
    auto globals = std::make_unique<TCmSQLGlobals>();
    TCmSQLGlobals other;
    auto *a = new TCmDataSet;
    TCmDataSet b;
    a->SetSQLGlobals(globals.get());
    b.SetSQLGlobals(globals.get());
    EXPECT_EQ(globals->DataSetCount(), 2);
    EXPECT_EQ(globals->DataSets(0), a);
    // Assigning another context also removes the data set from the previous one, so it is not
    // counted twice.
    b.SetSQLGlobals(&other);
    EXPECT_EQ(globals->DataSetCount(), 1);
    EXPECT_EQ(other.DataSetCount(), 1);
    delete a;
    EXPECT_EQ(globals->DataSetCount(), 0);
    b.SetSQLGlobals(globals.get());
    // The dying context clears the pointer in its data sets, so `b` is not left pointing at freed
    // memory.
    globals.reset();
    EXPECT_EQ(b.SQLGlobals(), nullptr);
}

TEST(CmSQLGlobals, StartsLoggedOut)
{
    TCmSQLGlobals globals;
    // Zero IDs and an empty user name stand for nobody being logged in.
    EXPECT_EQ(globals.UsuarioID(), 0);
    EXPECT_EQ(globals.ModuloID(), 0);
    EXPECT_TRUE(globals.Usuario().isEmpty());
    EXPECT_FALSE(globals.IsSupervisor());
}

} // namespace
} // namespace tarvix
