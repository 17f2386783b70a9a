// A long read's records are freed off the window thread: closing a data set of an office's day of
// log entries does not hold it, and what the read took is given back all the same.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/core/background_release.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "platform/data/large_pages.h"
#include "platform/data/record_values.h"
#include "tests/support/window_thread_watch.h"

using namespace tarvix;
using tarvix::test::WindowThreadWatch;

namespace {

// A day of the user log as the database's data sets read it, records cut from the data set's
// pool: packed (the source's bytes) as a long read keeps them, or as variants, as a record becomes
// once a reader takes its own values. Entries of 200 to 2,048 letters that change in every row.
class LogDay : public TDataSet {
public:
    using TDataSet::TDataSet;
    ~LogDay() override { Close(); }
    int rows = 0;
    bool packed = true;

protected:
    // The printout's statement: the log's columns and its user's.
    void InternalOpen() override
    {
        FieldDefs().Clear();
        for (const char *name : {"ID", "USUARIOID", "MODULOID"})
            FieldDefs().Add(QString::fromLatin1(name), ftInteger);
        FieldDefs().Add(QStringLiteral("DATA"), ftDate);
        FieldDefs().Add(QStringLiteral("HORA"), ftDateTime);
        for (const char *name : {"FORMNAME", "TELA", "USUARIO", "PRIMEIRO_NOME", "ULTIMO_NOME", "EMAIL", "CALCUSUARIO"})
            FieldDefs().Add(QString::fromLatin1(name), ftString, 60);
        FieldDefs().Add(QStringLiteral("LOG"), ftMemo);
        next_ = 0;
    }
    bool FetchNewRecord(RecordValues &out, int size) override
    {
        if (next_ >= rows)
            return false;
        const int user = next_ * 7 % 20;
        const QByteArray number = QByteArray::number(next_);
        QByteArray entry = "Cliente " + number + " valor " + QByteArray::number(next_ * 37 % 100000) + ",50|";
        entry.append(200 + next_ * 7919 % 1849 - entry.size(), char('a' + next_ % 26));
        const QByteArray texts[] = {"TfrmCadCliente" + number.right(3),
                                    "Cadastro de Clientes " + QByteArray::number(next_ % 97),
                                    "USUARIO" + QByteArray::number(user),
                                    "Primeiro" + QByteArray::number(user),
                                    "Ultimo Sobrenome " + QByteArray::number(user),
                                    "usuario" + QByteArray::number(user) + "@escritorio.com.br",
                                    "Primeiro" + QByteArray::number(user) + " Ultimo Sobrenome",
                                    entry};
        const qint64 day = QDate(2026, 12, 9).toJulianDay();
        if (packed) {
            qsizetype bytes = 0;
            for (const QByteArray &text : texts)
                bytes += text.size();
            char *room = out.ResetPacked(std::size_t(size), &NewRecordPool(), std::size_t(bytes));
            out.PackInt(0, next_);
            out.PackInt(1, user);
            out.PackInt(2, 8);
            out.PackDate(3, day);
            out.PackTimestamp(4, day, next_ % 86400000);
            std::size_t column = 5;
            for (const QByteArray &text : texts) {
                std::memcpy(room, text.constData(), std::size_t(text.size()));
                out.PackText(column++, room, text.size(), false);
                room += text.size();
            }
        } else {
            out.Reset(std::size_t(size), &NewRecordPool());
            out[0] = next_;
            out[1] = user;
            out[2] = 8;
            out[3] = QDate::fromJulianDay(day);
            out[4] = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(next_ % 86400000), Qt::UTC);
            std::size_t column = 5;
            for (const QByteArray &text : texts)
                out[column++] = QString::fromLatin1(text);
        }
        ++next_;
        return true;
    }

private:
    int next_ = 0;
};

} // namespace

// Two offices' days of the log's statement (the window bench's day holds 100,040 entries), packed
// and as variants: the close holds the window thread under the bound, the records are gone from the data
// set at once, and once the releases are done the large pages the read took are given back.
TEST(BackgroundRelease, ClosingALongReadNeverHoldsTheWindowThreadAndGivesItsMemoryBack)
{
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "variants");
        WaitForBackgroundReleases();
        const std::size_t before = LargePageBytesHeld();
        LogDay data;
        data.rows = 200000;
        data.packed = packed;
        data.Open();
        data.Last();
        ASSERT_EQ(data.RecordCount(), data.rows);
        EXPECT_TRUE(data.FieldByName(QStringLiteral("LOG"))->AsString().startsWith(QStringLiteral("Cliente 199999 valor ")));
        WindowThreadWatch watch;
        watch.Start();
        data.Close();
        watch.Stop();
        std::printf("closing %d records (%s): the window thread held %lld ms\n", data.rows, packed ? "packed" : "variants",
                    static_cast<long long>(watch.longestHoldMs));
        EXPECT_LT(watch.longestHoldMs, watch.kBoundMs) << "ms of the window thread's processor time closing the read";
        WaitForBackgroundReleases();
        EXPECT_EQ(LargePageBytesHeld(), before);
        // Opened again, the same rows come back whole.
        data.rows = 10;
        data.Open();
        data.Last();
        EXPECT_EQ(data.FieldByName(QStringLiteral("ID"))->AsInteger(), 9);
    }
}

// What is handed over is freed on another thread, in the order handed over, and a wait returns
// once all of it is freed.
TEST(BackgroundRelease, FreesOnAnotherThreadInOrderAndTheWaitSeesItDone)
{
    struct Noted {
        std::vector<int> *order = nullptr;
        std::thread::id *on = nullptr;
        int number = 0;
        Noted(std::vector<int> *o, std::thread::id *t, int n) : order(o), on(t), number(n) {}
        Noted(Noted &&other) noexcept : order(std::exchange(other.order, nullptr)), on(other.on), number(other.number) {}
        ~Noted()
        {
            if (!order)
                return;
            order->push_back(number);
            *on = std::this_thread::get_id();
        }
    };
    std::vector<int> order;
    std::thread::id freedOn;
    for (int i = 0; i < 50; ++i)
        ReleaseInBackground(Noted(&order, &freedOn, i));
    WaitForBackgroundReleases();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_NE(freedOn, std::this_thread::get_id());
}
