// A record's memory: records cut from a pool, their values taken out, records copied, resized,
// changed and released in every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QDateTime>

#include "platform/core/currency.h"
#include "platform/data/record_values.h"

using namespace tarvix;

namespace {

// A record of `texts` followed by a timestamp (and nulls up to `width`), cut from `pool` and
// filled as a back end fills it.
RecordValues filled(RecordPool &pool, const QStringList &texts, size_t width = 0)
{
    RecordValues r;
    r.Reset(std::max(size_t(texts.size() + 1), width), &pool);
    for (int i = 0; i < texts.size(); ++i)
        r[size_t(i)] = texts[i];
    r[size_t(texts.size())] = QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC);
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
            const bool wide = i % 400 == 7;
            const QString big = wide ? QString(6000, QChar(u'x')) : QString();
            records.push_back(filled(pool, {QStringLiteral("Cliente %1 Ação").arg(i), QStringLiteral("C%1").arg(i), big},
                                     wide ? 300 : 0));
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
        kept[k].append(QStringLiteral(" Ltda"));
        kept[k][0] = QLatin1Char('K');
        EXPECT_EQ(kept[k], QStringLiteral("K") + want.mid(1) + QStringLiteral(" Ltda"));
    }
    kept.clear();
}

// Every kind of value a record holds, taken out of records cut from one pool, outlives the
// records and the pool (whatever the kind keeps outside the variant).
TEST(RecordValuesTest, EveryKindOfValueTakenOutOfAPooledRecordOutlivesIt)
{
    struct Case {
        const char *what;
        QVariant value;
    };
    const Case cases[] = {
        {"null", QVariant()},
        {"integer", QVariant(7)},
        {"big integer", QVariant(qlonglong(9000000000))},
        {"double", QVariant(0.5)},
        {"boolean", QVariant(true)},
        {"date", QVariant(QDate(2026, 12, 15))},
        {"time", QVariant(QTime(23, 59))},
        {"money", QVariant::fromValue(Currency::FromDouble(12.34))},
        {"UTC timestamp", QVariant(QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC))},
        {"timestamp with an offset", QVariant(QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::OffsetFromUTC, -10800))},
        {"text", QVariant(QStringLiteral("Razão Social Ação Ltda"))},
        {"bytes", QVariant(QByteArray("abc"))},
        {"list", QVariant(QStringList{QStringLiteral("a")})},
    };
    const size_t n = std::size(cases);
    std::vector<QVariant> kept;
    {
        RecordPool pool;
        std::vector<RecordValues> records;
        for (int i = 0; i < 500; ++i) {
            RecordValues r;
            r.Reset(n, &pool);
            for (size_t k = 0; k < n; ++k)
                r[k] = cases[k].value;
            records.push_back(std::move(r));
        }
        for (size_t k = 0; k < n; ++k)
            kept.push_back(records[k * 31][k]);
        // Every other record goes before the pool, the rest after it.
        for (size_t i = 0; i < records.size(); i += 2)
            records[i].clear();
        pool.Clear();
    }
    for (size_t k = 0; k < n; ++k)
        EXPECT_EQ(kept[k], cases[k].value) << cases[k].what;
}
