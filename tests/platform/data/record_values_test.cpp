// A record's memory: records cut from a pool with their texts beside their values, the texts
// shared out of it, records copied, resized, changed and released in every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QDateTime>

#include "platform/core/currency.h"
#include "platform/data/record_values.h"

using namespace tarvix;

namespace {

// A record of `texts` (each into the room) followed by a timestamp, marked as a back end
// marks what it has just filled.
RecordValues filled(RecordPool &pool, const QStringList &texts, bool mark = true)
{
    qsizetype room = 0;
    for (const QString &t : texts)
        room += t.size() + 1;
    RecordValues r;
    r.Reset(size_t(texts.size() + 1), room, &pool);
    char16_t *at = r.TextRoom();
    for (int i = 0; i < texts.size(); ++i) {
        std::copy(texts[i].utf16(), texts[i].utf16() + texts[i].size(), at);
        at[texts[i].size()] = u'\0';
        r[size_t(i)] = r.SharedText(at, texts[i].size());
        at += texts[i].size() + 1;
    }
    r[size_t(texts.size())] = QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC);
    if (mark)
        r.MarkFilled(quint32(texts.size()), 0);
    return r;
}

} // namespace

TEST(RecordValuesTest, TextsOfPooledRecordsOutliveTheirRecordsAndPoolInEveryOrder)
{
    std::vector<QString> kept;
    {
        RecordPool pool;
        std::vector<RecordValues> records;
        // Enough records for several slabs, some too large for one.
        for (int i = 0; i < 2000; ++i) {
            const QString big = i % 400 == 7 ? QString(6000, QChar(u'x')) : QString();
            records.push_back(filled(pool, {QStringLiteral("Cliente %1 Ação").arg(i), QStringLiteral("C%1").arg(i), big},
                                     i % 3 != 0));
        }
        for (int i = 0; i < 2000; i += 97)
            kept.push_back(records[size_t(i)][0].toString());
        // Changed, copied, resized, moved and emptied records alongside the untouched ones.
        records[1][1] = QStringLiteral("trocado");
        RecordValues copy = records[2];
        records[4].resize(2);
        records[5].resize(6);
        records[6] = std::move(records[8]);
        records[9].clear();
        records[10].assign(4, QStringLiteral("igual"));
        EXPECT_EQ(records[0][0].toString(), QStringLiteral("Cliente 0 Ação"));
        EXPECT_EQ(records[1][1].toString(), QStringLiteral("trocado"));
        EXPECT_EQ(copy[1].toString(), QStringLiteral("C2"));
        ASSERT_EQ(records[4].size(), 2u);
        EXPECT_EQ(records[4][1].toString(), QStringLiteral("C4"));
        ASSERT_EQ(records[5].size(), 6u);
        EXPECT_EQ(records[5][0].toString(), QStringLiteral("Cliente 5 Ação"));
        EXPECT_FALSE(records[5][5].isValid());
        EXPECT_EQ(records[6][1].toString(), QStringLiteral("C8"));
        EXPECT_TRUE(records[8].empty());
        EXPECT_TRUE(records[9].empty());
        EXPECT_EQ(records[10][3].toString(), QStringLiteral("igual"));
        EXPECT_EQ(records[7][2].toString().size(), 6000);
        EXPECT_EQ(records[3][3].toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC));
        pool.Clear();
        // Half the records go before the pool, the rest after it.
        records.erase(records.begin(), records.begin() + 1000);
        EXPECT_EQ(copy[0].toString(), QStringLiteral("Cliente 2 Ação"));
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        const QString want = QStringLiteral("Cliente %1 Ação").arg(k * 97);
        EXPECT_EQ(kept[k], want);
        // The last holder of its slab may grow it in place; the others copy out.
        kept[k].append(QStringLiteral(" Ltda"));
        kept[k][0] = QLatin1Char('K');
        EXPECT_EQ(kept[k], QStringLiteral("K") + want.mid(1) + QStringLiteral(" Ltda"));
    }
    kept.clear();
}

// A value counted as plain is never released: one with memory of its own must not be. (The UTC
// timestamp's row fails on a Qt that keeps timestamps another way: the check then turns itself
// off, which loses only speed, and this row tells so.)
TEST(RecordValuesTest, OnlyValuesHeldInsideTheVariantCountAsPlain)
{
    struct Case {
        const char *what;
        QVariant value;
        bool plain;
    };
    const Case cases[] = {
        {"null", QVariant(), true},
        {"integer", QVariant(7), true},
        {"big integer", QVariant(qlonglong(9000000000)), true},
        {"double", QVariant(0.5), true},
        {"boolean", QVariant(true), true},
        {"date", QVariant(QDate(2026, 12, 15)), true},
        {"time", QVariant(QTime(23, 59)), true},
        {"money", QVariant::fromValue(Currency::FromDouble(12.34)), true},
        {"UTC timestamp", QVariant(QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC)), true},
        {"timestamp with an offset", QVariant(QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::OffsetFromUTC, -10800)),
         false},
        {"text", QVariant(QStringLiteral("texto")), false},
        {"bytes", QVariant(QByteArray("abc")), false},
        {"list", QVariant(QStringList{QStringLiteral("a")}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordValues::IsPlainValue(c.value), c.plain) << c.what;
}
