// A record's memory: records cut from a pool, their values taken out, records copied, resized,
// changed and released in every order; packed records read as the variants they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <QDateTime>

#include "platform/core/currency.h"
#include "platform/core/win1252.h"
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

namespace {

// The first value of a packed record of `width` values, as one case packs it.
struct PackedCase {
    const char *what;
    std::function<void(RecordValues &, char *room)> pack; // packs value 0 (texts at `room`)
    QByteArray text;                                       // the bytes a text case keeps
    QVariant want;
};

} // namespace

// Each kind a packed record holds reads back as the variant a record of variants holds for it
// (same type, same value; an empty text is empty, not null), through every accessor, and from
// the record's copies, resized and moved forms. Peek and Value leave the record packed; the
// record's own variants (operator[]) turn it into variants for good.
TEST(RecordValuesTest, PackedValuesReadAsTheVariantsTheyStandFor)
{
    // A name at its column's full 60 characters, accents and the code page's own signs.
    const QString longName = QString::fromUtf8("Razão Social € Açúcar Ótica “Irmãos” São João Ltda ÀÉÎÕÜç 60").leftJustified(60, u'x');
    ASSERT_EQ(longName.size(), 60);
    const QByteArray longBytes = ToWin1252(longName);
    const std::vector<PackedCase> cases = {
        {"null", [](RecordValues &, char *) {}, {}, QVariant()},
        {"integer", [](RecordValues &r, char *) { r.PackInt(0, -7); }, {}, QVariant(-7)},
        {"big integer", [](RecordValues &r, char *) { r.PackLongLong(0, 9000000000); }, {}, QVariant(qlonglong(9000000000))},
        {"double", [](RecordValues &r, char *) { r.PackDouble(0, -1e10); }, {}, QVariant(-1e10)},
        {"money", [](RecordValues &r, char *) { r.PackCurrency(0, Currency::FromDouble(-12.34)); }, {},
         QVariant::fromValue(Currency::FromDouble(-12.34))},
        {"date", [](RecordValues &r, char *) { r.PackDate(0, QDate(1899, 12, 30).toJulianDay()); }, {},
         QVariant(QDate(1899, 12, 30))},
        {"timestamp", [](RecordValues &r, char *) {
             r.PackTimestamp(0, QDate(2024, 2, 29).toJulianDay(), QTime(23, 59, 59, 123).msecsSinceStartOfDay());
         }, {}, QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123), Qt::UTC))},
        {"text at full length", [&](RecordValues &r, char *room) { r.PackText(0, room, longBytes.size(), false); },
         longBytes, QVariant(longName)},
        {"empty text", [](RecordValues &r, char *room) { r.PackText(0, room, 0, false); }, QByteArray(""),
         QVariant(QStringLiteral(""))},
        {"UTF-8 text", [](RecordValues &r, char *room) {
             r.PackText(0, room, qsizetype(qstrlen("Ação € 😀")), true);
         }, QByteArray("Ação € 😀"), QVariant(QString::fromUtf8("Ação € 😀"))},
    };
    const auto same = [](const QVariant &got, const QVariant &want, const char *what, const char *how) {
        EXPECT_EQ(got.isValid(), want.isValid()) << what << " " << how;
        EXPECT_EQ(got.metaType(), want.metaType()) << what << " " << how;
        EXPECT_EQ(got, want) << what << " " << how;
        if (want.typeId() == QMetaType::QString) {
            EXPECT_FALSE(got.toString().isNull()) << what << " " << how;
        }
    };
    RecordPool pool;
    std::vector<QVariant> kept;
    for (const PackedCase &c : cases) {
        // The value, then a text after it, so that the text room holds more than the case's own.
        RecordValues r;
        char *room = r.ResetPacked(3, &pool, size_t(c.text.size()) + 4);
        std::memcpy(room, c.text.constData(), size_t(c.text.size()));
        c.pack(r, room);
        std::memcpy(room + c.text.size(), "Fim!", 4);
        r.PackText(1, room + c.text.size(), 4, false);
        EXPECT_EQ(r.IsNull(0), !c.want.isValid()) << c.what;
        EXPECT_TRUE(r.IsNull(2)) << c.what;
        QVariant scratch;
        same(r.Peek(0, scratch), c.want, c.what, "peeked");
        same(r.Value(0), c.want, c.what, "taken");
        same(r.Value(1), QVariant(QStringLiteral("Fim!")), c.what, "the next text");
        const RecordValues copy = r;
        same(copy[0], c.want, c.what, "copied");
        RecordValues wider = r;
        wider.resize(5);
        same(wider[0], c.want, c.what, "resized");
        EXPECT_FALSE(wider[4].isValid()) << c.what;
        RecordValues moved = std::move(wider);
        same(moved.Value(1), QVariant(QStringLiteral("Fim!")), c.what, "moved");
        kept.push_back(r.Value(0));
        // The record's own variants: the record is variants from then on, and stays right.
        same(r[0], c.want, c.what, "as the record's own");
        r[1] = QStringLiteral("trocado");
        same(r.Value(0), c.want, c.what, "after a change beside it");
        EXPECT_EQ(r[1].toString(), QStringLiteral("trocado")) << c.what;
        same(*r.begin(), c.want, c.what, "through begin()");
        RecordValues assigned;
        assigned.ResetPacked(1, &pool, 0);
        assigned.assign(1, c.want);
        same(assigned[0], c.want, c.what, "assigned over a packed record");
    }
    pool.Clear();
    for (size_t k = 0; k < cases.size(); ++k)
        same(kept[k], cases[k].want, cases[k].what, "after the records and the pool");
}

// A long read: tens of thousands of packed records (the pool's small slabs, then runs of large
// pages of growing size, records too large for a slab), records of variants among them, some
// changed, copied and released in every order: every value reads as it was packed, and values
// taken out outlive the records and the pool.
TEST(RecordValuesTest, ALongReadOfPackedRecordsReadsBackThroughEverySlab)
{
    const int rows = 60000;
    const auto name = [](int i) { return QStringLiteral("Cliente número %1 Ação Comércio de Peças Ltda").arg(i); };
    const auto moment = [](int i) {
        return QDateTime(QDate(2020, 1, 1).addDays(i % 3650), QTime(i % 24, i % 60, i % 60), Qt::UTC);
    };
    std::vector<QVariant> kept;
    {
        RecordPool pool;
        std::vector<RecordValues> records(rows);
        for (int i = 0; i < rows; ++i) {
            RecordValues &r = records[size_t(i)];
            if (i % 1000 == 999) { // a record of variants, as a row with a value no packed record holds
                r.Reset(5, &pool);
                r[0] = i;
                r[1] = name(i);
                r[2] = QByteArray("blob");
                r[3] = moment(i);
                continue;
            }
            const QByteArray text = ToWin1252(name(i));
            // Every 5000th record carries a text too large for a slab.
            const QByteArray big = i % 5000 == 7 ? QByteArray(20000, 'x') : QByteArray();
            char *room = r.ResetPacked(5, &pool, size_t(text.size() + big.size()));
            r.PackInt(0, i);
            std::memcpy(room, text.constData(), size_t(text.size()));
            r.PackText(1, room, text.size(), false);
            if (!big.isEmpty()) {
                std::memcpy(room + text.size(), big.constData(), size_t(big.size()));
                r.PackText(2, room + text.size(), big.size(), false);
            }
            r.PackTimestamp(3, moment(i).date().toJulianDay(), moment(i).time().msecsSinceStartOfDay());
            r.PackCurrency(4, Currency::FromRaw(qint64(i) * 25));
        }
        // Changed, copied, emptied and released records among the rest.
        records[10][1] = QStringLiteral("trocado");
        const RecordValues copy = records[20];
        records[30].clear();
        for (int i = 0; i < rows; i += 7)
            if (i % 3 == 0)
                records[size_t(i)] = RecordValues();
        for (int i = 0; i < rows; i += 997)
            kept.push_back(records[size_t(i)].empty() ? QVariant() : records[size_t(i)].Value(1));
        QVariant scratch;
        for (int i = 0; i < rows; ++i) {
            const RecordValues &r = records[size_t(i)];
            if (r.empty()) {
                ASSERT_TRUE(i == 30 || (i % 7 == 0 && i % 3 == 0)) << i;
                continue;
            }
            ASSERT_EQ(r.Peek(0, scratch).toInt(), i);
            ASSERT_EQ(r.Peek(1, scratch).toString(), i == 10 ? QStringLiteral("trocado") : name(i)) << i;
            ASSERT_EQ(r.Value(2).toByteArray().size(), i % 1000 == 999 ? 4 : i % 5000 == 7 ? 20000 : 0) << i;
            ASSERT_EQ(r.Value(3).toDateTime(), moment(i)) << i;
            if (i % 1000 != 999) {
                ASSERT_EQ(r.Value(4).value<Currency>(), Currency::FromRaw(qint64(i) * 25)) << i;
            }
        }
        EXPECT_EQ(copy[1].toString(), name(20));
        // Half the records go before the pool, the rest after it.
        records.erase(records.begin() + rows / 4, records.begin() + 3 * rows / 4);
        pool.Clear();
        EXPECT_EQ(records.back().Value(1).toString(), name(rows - 1));
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        const int i = int(k) * 997;
        EXPECT_EQ(kept[k].toString(), i % 7 == 0 && i % 3 == 0 ? QString() : name(i)) << i;
    }
}
