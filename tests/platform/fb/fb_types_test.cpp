// Every column type the schema uses goes in through the setters and comes back unchanged.
#include <functional>
#include <memory>
#include <thread>

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "platform/core/win1252.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_grouped_rows.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/fb_temp_database.h"

namespace tarvix {
namespace {

// The order matters: tests address these columns by position, from ID at 0 to C_BOOL at 19, and
// the same text serves as both insert list and select list. A new column moves the positions after
// it and also needs its own parameter in the inserts.
const char *kColumns =
    "ID, C_SMALL, C_INT, C_BIG, C_N41, C_N92, C_N152, C_N184, C_D186, C_FLOAT, C_DOUBLE, "
    "C_DATE, C_TIME, C_TS, C_CHAR, C_VARCHAR, C_NONE, C_MEMO, C_BIN, C_BOOL";

// Each test works inside one transaction that is never committed. Its own statements see its
// changes, and the rows vanish when tr is destroyed.
class FbTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Execute("create table TIPOS (ID integer not null primary key, C_SMALL smallint, "
                   "C_INT integer, C_BIG bigint, C_N41 numeric(4,1), C_N92 numeric(9,2), "
                   "C_N152 numeric(15,2), C_N184 numeric(18,4), C_D186 decimal(18,6), "
                   "C_FLOAT float, C_DOUBLE double precision, C_DATE date, C_TIME time, "
                   "C_TS timestamp, C_CHAR char(10), C_VARCHAR varchar(40), "
                   "C_NONE varchar(20) character set none, C_MEMO blob sub_type 1, "
                   "C_BIN blob sub_type 0, C_BOOL boolean)");
        tr.Start();
    }

    // Leaves st on the fetched row so that the caller can read its values. A failed ASSERT_TRUE
    // returns only from this helper, not from the test that called it.
    void SelectRow(FbStatement &st, int id)
    {
        st.Prepare(QStringLiteral("select %1 from TIPOS where ID = :ID").arg(kColumns));
        st.SetInt64("ID", id);
        st.Execute();
        ASSERT_TRUE(st.Fetch());
    }

    test::TempDatabase db;
    // Declared after db, so it is constructed once the attachment exists and destroyed before the
    // database goes.
    FbTransaction tr{&db.Attachment(), {"read_committed", "rec_version", "nowait"}};
};

TEST_F(FbTypesTest, TypedSettersAndValueRoundTrip)
{
    // The dash, the curly quotes and the euro sign exist in Windows-1252 but not in Latin-1, so a
    // conversion that mixed up the two would show here.
    const QString accented = QStringLiteral("Ação, pé, maçã – “€”");
    QByteArray binary(200 * 1024, '\0'); // several blob segments, every byte value
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(QRandomGenerator::global()->bounded(256));
    // The text has 20 characters, so the memo is 100000 characters long, more than a single blob
    // segment can carry.
    const QString memo = accented.repeated(5000);
    // 00:30 on the day daylight saving started in Brazil in 2018: no such local time there.
    const QDateTime stamp(QDate(2018, 11, 4), QTime(0, 30, 15, 250));

    FbStatement ins(&tr);
    ins.Prepare(QStringLiteral("insert into TIPOS (%1) values (:ID, :C_SMALL, :C_INT, :C_BIG, "
                               ":C_N41, :C_N92, :C_N152, :C_N184, :C_D186, :C_FLOAT, :C_DOUBLE, "
                               ":C_DATE, :C_TIME, :C_TS, :C_CHAR, :C_VARCHAR, :C_NONE, :C_MEMO, "
                               ":C_BIN, :C_BOOL)").arg(kColumns));
    ins.SetInt64("ID", 1);
    ins.SetInt64("C_SMALL", -32768);
    ins.SetInt64("C_INT", 2147483647);
    // One above the smallest 64-bit value; the smallest can't be written as a negated literal,
    // because its positive part does not fit the signed type.
    ins.SetInt64("C_BIG", Q_INT64_C(-9223372036854775807));
    ins.SetCurrency("C_N41", Currency::FromDouble(-123.4));
    ins.SetCurrency("C_N92", Currency::FromDouble(9876543.21));
    ins.SetCurrency("C_N152", Currency::FromDouble(-1234567890123.45));
    // The raw form counts ten-thousandths, so this is 12345678901234.5678. It uses all 18 digits
    // of numeric(18,4), more than a double can hold exactly, which is why FromDouble would not do.
    ins.SetCurrency("C_N184", Currency::FromRaw(Q_INT64_C(123456789012345678)));
    ins.SetDouble("C_D186", 1.234567);
    // 0.5 is exact in binary, so the narrower float column loses nothing.
    ins.SetDouble("C_FLOAT", 0.5);
    ins.SetDouble("C_DOUBLE", 3.141592653589793);
    // Firebird counts dates in days from this one, so it is stored as zero; it must still come
    // back as a date and not as an empty value.
    ins.SetDate("C_DATE", QDate(1858, 11, 17));
    ins.SetTime("C_TIME", QTime(23, 59, 58, 999));
    ins.SetDateTime("C_TS", stamp);
    ins.SetString("C_CHAR", QStringLiteral("ção"));
    ins.SetString("C_VARCHAR", accented);
    ins.SetString("C_NONE", QStringLiteral("São Paulo"));
    ins.SetString("C_MEMO", memo);
    ins.SetBlob("C_BIN", binary);
    ins.SetBool("C_BOOL", true);
    ins.Execute();
    EXPECT_EQ(ins.RowsAffected(), 1);

    FbStatement sel(&tr);
    // Positions in the checks below follow kColumns, with ID at 0.
    SelectRow(sel, 1);
    EXPECT_EQ(sel.Value(1), QVariant(int(-32768)));
    EXPECT_EQ(sel.Value(2), QVariant(int(2147483647)));
    EXPECT_EQ(sel.Value(3), QVariant(qlonglong(Q_INT64_C(-9223372036854775807))));
    EXPECT_EQ(sel.Value(4).value<Currency>(), Currency::FromDouble(-123.4));
    EXPECT_EQ(sel.Value(5).value<Currency>(), Currency::FromDouble(9876543.21));
    EXPECT_EQ(sel.Value(6).value<Currency>(), Currency::FromDouble(-1234567890123.45));
    EXPECT_EQ(sel.Value(7).value<Currency>(), Currency::FromRaw(Q_INT64_C(123456789012345678)));
    // Currency holds four decimals, enough for C_N184 just above, but C_D186 has six and would be
    // cut.
    EXPECT_EQ(sel.Value(8).typeId(), QMetaType::Double) << "more than 4 decimals is a double";
    EXPECT_DOUBLE_EQ(sel.Value(8).toDouble(), 1.234567);
    EXPECT_DOUBLE_EQ(sel.Value(9).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(sel.Value(10).toDouble(), 3.141592653589793);
    EXPECT_EQ(sel.Value(11), QVariant(QDate(1858, 11, 17)));
    EXPECT_EQ(sel.Value(12), QVariant(QTime(23, 59, 58, 999)));
    // Date and time are compared apart because comparing two QDateTime values compares instants,
    // which depend on the time zone attached to each.
    EXPECT_EQ(sel.AsDateTime(13).date(), stamp.date());
    EXPECT_EQ(sel.AsDateTime(13).time(), stamp.time());
    EXPECT_EQ(sel.Value(14), QVariant(QStringLiteral("ção       "))) << "CHAR keeps its blanks";
    EXPECT_EQ(sel.Value(15), QVariant(accented));
    EXPECT_EQ(sel.Value(16), QVariant(QStringLiteral("São Paulo")));
    EXPECT_EQ(sel.Value(17), QVariant(memo));
    EXPECT_EQ(sel.Value(18).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(sel.Value(18).toByteArray(), binary);
    EXPECT_EQ(sel.Value(19), QVariant(true));

    // Typed readers convert across kinds.
    EXPECT_EQ(sel.AsString(5), QStringLiteral("9876543,21"));
    // The column holds -123.4; reading it as an integer drops the fraction.
    EXPECT_EQ(sel.AsInt64(4), -123);
    EXPECT_DOUBLE_EQ(sel.AsDouble(6), -1234567890123.45);
    EXPECT_EQ(sel.AsDate(13), stamp.date());
    // The three letters take one byte each and seven blanks fill the char(10), so ten bytes are
    // expected.
    EXPECT_EQ(sel.AsBytes(14), ToWin1252(QStringLiteral("ção       ")));
    EXPECT_EQ(sel.RawText(15), ToWin1252(accented));

    // What the data sets do: copy a row through Value/SetVariant.
    FbStatement copy(&tr);
    // The insert names each parameter after its column, so the aliases of the select can serve
    // directly as parameter names in the loop.
    copy.Prepare(ins.Sql());
    for (int i = 1; i < sel.ColumnCount(); ++i)
        copy.SetVariant(sel.ColumnAlias(i), sel.Value(i));
    // The loop starts at 1 and leaves ID out, since copying the old value would break the primary
    // key.
    copy.SetVariant("ID", 2);
    copy.Execute();
    FbStatement again(&tr);
    SelectRow(again, 2);
    // sel still stands on row 1, so its values, blobs included, can be read again for the
    // comparison.
    for (int i = 1; i < sel.ColumnCount(); ++i)
        EXPECT_EQ(again.Value(i), sel.Value(i)) << sel.ColumnAlias(i).toStdString();
}

TEST_F(FbTypesTest, NullsOfEveryType)
{
    FbStatement ins(&tr);
    ins.Prepare(QStringLiteral("insert into TIPOS (%1) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns));
    // ID is the only column declared not null, so it alone gets a value.
    ins.SetInt64(0, 1);
    // An invalid QVariant sets the parameter to null, whatever the type of the column behind it.
    for (int i = 1; i < ins.ParamCount(); ++i)
        ins.SetVariant(i, QVariant());
    ins.Execute();

    FbStatement sel(&tr);
    SelectRow(sel, 1);
    ASSERT_EQ(sel.ColumnCount(), 20);
    for (int i = 1; i < sel.ColumnCount(); ++i) {
        SCOPED_TRACE(sel.ColumnAlias(i).toStdString());
        EXPECT_TRUE(sel.IsNull(i));
        EXPECT_FALSE(sel.Value(i).isValid());
        // QString equality treats null and empty strings alike, so this shows only that no text
        // comes back; IsNull is what tells a null from an empty string.
        EXPECT_EQ(sel.AsString(i), QString());
        EXPECT_TRUE(sel.Column(i).nullable);
    }
    EXPECT_FALSE(sel.IsNull(0));
    // The flag follows the column's declaration, not the value in the current row.
    EXPECT_FALSE(sel.Column(0).nullable);
}

TEST_F(FbTypesTest, TextIsStoredAsWindows1252Bytes)
{
    const QString text = QStringLiteral("Ação €");
    FbStatement ins(&tr);
    // The name T appears three times but is set once, so a single SetString must fill the varchar,
    // the NONE column and the memo.
    ins.Prepare("insert into TIPOS (ID, C_VARCHAR, C_NONE, C_MEMO) values (1, :T, :T, :T)");
    ins.SetString("T", text);
    ins.Execute();

    FbStatement sel(&tr);
    // The cast to octets exposes the stored bytes without any character set conversion. The
    // subquery reads the default character set of the database, whose name comes padded with
    // blanks and is therefore trimmed below.
    sel.Prepare("select octet_length(C_VARCHAR), cast(C_VARCHAR as varchar(40) character set octets), "
                "octet_length(C_NONE), octet_length(C_MEMO), "
                "(select RDB$CHARACTER_SET_NAME from RDB$DATABASE) from TIPOS");
    sel.Execute();
    ASSERT_TRUE(sel.Fetch());
    const QByteArray expected = ToWin1252(text);
    // Six characters at one byte each. In UTF-8 the same text would take ten bytes, because ç and
    // ã need two each and the euro sign three, so the lengths below would reveal a wrong encoding.
    ASSERT_EQ(expected.size(), 6);
    EXPECT_EQ(sel.AsInt64(0), 6);
    EXPECT_EQ(sel.AsBytes(1), expected);
    EXPECT_EQ(sel.AsInt64(2), 6) << "a NONE column gets the same bytes";
    EXPECT_EQ(sel.AsInt64(3), 6);
    EXPECT_EQ(sel.AsString(4).trimmed(), QStringLiteral("WIN1252"));
}

TEST_F(FbTypesTest, ColumnInfoDescribesTypes)
{
    FbStatement sel(&tr);
    // The statement is never executed, so everything checked below must be known once Prepare
    // returns.
    sel.Prepare("select C_N152 as VALOR, C_VARCHAR, C_MEMO, C_BIN, count(*) from TIPOS group by 1, 2, 3, 4");
    EXPECT_EQ(sel.Column(0).alias, QStringLiteral("VALOR"));
    EXPECT_EQ(sel.Column(0).name, QStringLiteral("C_N152"));
    EXPECT_EQ(sel.Column(0).relation, QStringLiteral("TIPOS"));
    EXPECT_EQ(sel.Column(0).sqlType, FbSqlType::Int64);
    // The scale is a negative power of ten: -2 means the stored integer counts hundredths.
    EXPECT_EQ(sel.Column(0).scale, -2);
    EXPECT_EQ(sel.Column(1).sqlType, FbSqlType::Varying);
    EXPECT_EQ(sel.Column(1).length, 40);
    EXPECT_EQ(sel.Column(2).sqlType, FbSqlType::Blob);
    EXPECT_EQ(sel.Column(2).subType, 1);
    EXPECT_EQ(sel.Column(3).subType, 0);
    // Lookup goes by alias and ignores case. The unnamed count(*) is found under COUNT, the name
    // the engine gives it, and an unknown name yields -1 instead of an exception.
    EXPECT_EQ(sel.ColumnIndex("valor"), 0);
    EXPECT_EQ(sel.ColumnIndex("COUNT"), 4);
    EXPECT_EQ(sel.ColumnIndex("NADA"), -1);
    // There are five columns, so index 5 is the first one past the end; unlike a failed name
    // lookup, it throws.
    EXPECT_THROW(sel.Column(5), EDatabaseError);
}

TEST_F(FbTypesTest, ValuesTheEngineCannotTakeFailCleanly)
{
    FbStatement ins(&tr);
    ins.Prepare("insert into TIPOS (ID, C_SMALL, C_DATE, C_VARCHAR) values (:ID, :S, :D, :V)");
    ins.SetInt64("ID", 1);
    // The setter accepts 40000 although a smallint ends at 32767; the refusal comes only when the
    // statement runs.
    ins.SetInt64("S", 40000);
    EXPECT_THROW(ins.Execute(), EFbError) << "smallint overflow";
    // Parameters keep their values between executions, so ID stays 1 and only the offending one is
    // cleared. The last insert with that ID succeeds only because none of the failed ones left a
    // row behind.
    ins.SetNull("S");
    ins.SetString("D", "não é data");
    EXPECT_THROW(ins.Execute(), EFbError);
    ins.SetNull("D");
    ins.SetString("V", QString(41, QLatin1Char('x')));
    EXPECT_THROW(ins.Execute(), EFbError) << "string truncation";
    // Exactly the declared length of varchar(40), one character less than the refused text.
    ins.SetString("V", QString(40, QLatin1Char('x')));
    ins.Execute();
    EXPECT_EQ(ins.RowsAffected(), 1);
}

// Values given in another form than their column's: those that convert exactly travel in the
// column's own form, the others as they are for the engine to convert, round or refuse.
TEST_F(FbTypesTest, ValuesOfOtherFormsArriveAsTheEngineConvertsThem)
{
    // One conversion to try: set must bind the parameter named V, which the loop below places in
    // the given column.
    struct Case {
        const char *column;
        std::function<void(FbStatement &)> set;
        QVariant expected; // invalid: the engine refuses the value
    };
    const auto cur = [](double v) { return QVariant::fromValue(Currency::FromDouble(v)); };
    // Overflow is judged on the scaled integer behind the column. In numeric(9,2), 22345678 would
    // need 2234567800, above the 32-bit limit of 2147483647, while 1234567 needs 123456700 and
    // fits. In numeric(4,1), 5000 would need 50000, above the 16-bit limit of 32767, while 999
    // needs 9990. Surplus decimals are rounded: raw 12351 is 1.2351 and arrives as 1.24, and raw
    // 55000 is 5.5 and arrives as 6. Text too long for its column is refused, not cut.
    const std::vector<Case> cases = {
        {"C_N92", [](FbStatement &s) { s.SetInt64("V", 1234567); }, cur(1234567)},
        {"C_N92", [](FbStatement &s) { s.SetInt64("V", 22345678); }, QVariant()}, // numeric overflow
        {"C_N41", [](FbStatement &s) { s.SetInt64("V", 999); }, cur(999)},
        {"C_N41", [](FbStatement &s) { s.SetInt64("V", 5000); }, QVariant()},
        {"C_N92", [](FbStatement &s) { s.SetCurrency("V", Currency::FromRaw(12300)); }, cur(1.23)},
        {"C_N92", [](FbStatement &s) { s.SetCurrency("V", Currency::FromRaw(12351)); }, cur(1.24)},
        {"C_INT", [](FbStatement &s) { s.SetCurrency("V", Currency::FromRaw(55000)); }, QVariant(6)},
        {"C_SMALL", [](FbStatement &s) { s.SetCurrency("V", Currency::FromDouble(40000)); }, QVariant()},
        {"C_D186", [](FbStatement &s) { s.SetCurrency("V", Currency::FromRaw(12345)); }, QVariant(1.2345)},
        {"C_DOUBLE", [](FbStatement &s) { s.SetCurrency("V", Currency::FromRaw(12500)); }, QVariant(1.25)},
        {"C_DOUBLE", [](FbStatement &s) { s.SetInt64("V", -7); }, QVariant(-7.0)},
        {"C_FLOAT", [](FbStatement &s) { s.SetDouble("V", 0.25); }, QVariant(0.25)},
        {"C_BIG", [](FbStatement &s) { s.SetDouble("V", 2.5e9); }, QVariant(qlonglong(2500000000))},
        {"C_SMALL", [](FbStatement &s) { s.SetBool("V", true); }, QVariant(1)},
        {"C_TS", [](FbStatement &s) { s.SetDate("V", QDate(2024, 2, 29)); },
         QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC))},
        {"C_DATE", [](FbStatement &s) { s.SetDateTime("V", QDateTime(QDate(2024, 3, 1), QTime(23, 0), Qt::UTC)); },
         QVariant(QDate(2024, 3, 1))},
        {"C_INT", [](FbStatement &s) { s.SetString("V", " 42 "); }, QVariant(42)},
        {"C_DATE", [](FbStatement &s) { s.SetString("V", "2024-12-31"); }, QVariant(QDate(2024, 12, 31))},
        {"C_VARCHAR", [](FbStatement &s) { s.SetInt64("V", 1234); }, QVariant(QStringLiteral("1234"))},
        {"C_VARCHAR", [](FbStatement &s) { s.SetString("V", QString(60, QLatin1Char('y'))); }, QVariant()},
        {"C_CHAR", [](FbStatement &s) { s.SetString("V", QStringLiteral("é")); }, QVariant(QStringLiteral("é         "))},
        {"C_CHAR", [](FbStatement &s) { s.SetString("V", QStringLiteral("ção de 11ch")); }, QVariant()},
        {"C_MEMO", [](FbStatement &s) { s.SetInt64("V", 77); }, QVariant(QStringLiteral("77"))},
    };
    int id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " -> " + c.expected.toString().toStdString());
        FbStatement ins(&tr);
        ins.Prepare(QStringLiteral("insert into TIPOS (ID, %1) values (:ID, :V)").arg(QLatin1String(c.column)));
        // The number rises before use, so the first case gets 101, refused cases use one up too,
        // and the select below can find this case's row by the same id.
        ins.SetInt64("ID", ++id);
        c.set(ins);
        if (!c.expected.isValid()) {
            // The refusal must come from the engine, hence EFbError. It leaves tr active, so the
            // remaining cases go on in the same transaction.
            EXPECT_THROW(ins.Execute(), EFbError);
            continue;
        }
        ins.Execute();
        FbStatement sel(&tr);
        sel.Prepare(QStringLiteral("select %1 from TIPOS where ID = %2").arg(QLatin1String(c.column)).arg(id));
        sel.Execute();
        ASSERT_TRUE(sel.Fetch());
        const QVariant got = sel.Value(0);
        // Doubles are compared with a small tolerance and timestamps through AsDateTime; other
        // kinds must match as variants.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble());
        else if (c.expected.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(sel.AsDateTime(0), c.expected.toDateTime());
        else
            EXPECT_EQ(got, c.expected);
    }
}

TEST_F(FbTypesTest, OneStatementTakesValuesOfChangingFormsInTurn)
{
    // Each execution may send another message layout; none may keep the last one's.
    FbStatement ins(&tr);
    ins.Prepare("insert into TIPOS (ID, C_INT, C_VARCHAR) values (:ID, :I, :V)");
    // For either parameter, no two neighbouring rows use the same kind of value: the first goes
    // through integer, text, null, Currency and integer, the second through text, integer, text,
    // null and text. A layout left over from the previous execution would therefore be wrong every
    // time.
    const std::vector<std::pair<QVariant, QVariant>> rows = {
        {QVariant(7), QVariant(QStringLiteral("sete"))},
        {QVariant(QStringLiteral("8")), QVariant(8)},
        {QVariant(), QVariant(QString(300, QLatin1Char('z')).left(40))},
        {QVariant::fromValue(Currency::FromDouble(9)), QVariant()},
        {QVariant(10), QVariant(QStringLiteral("dez"))},
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        // IDs follow the order of the list, so the select by ID returns the rows in step with ints
        // and texts.
        ins.SetInt64("ID", i + 1);
        ins.SetVariant("I", rows[size_t(i)].first);
        ins.SetVariant("V", rows[size_t(i)].second);
        ins.Execute();
    }
    FbStatement sel(&tr);
    sel.Prepare("select C_INT, C_VARCHAR from TIPOS order by ID");
    sel.Execute();
    const QList<QVariant> ints = {7, 8, QVariant(), 9, 10};
    // The fourth row stores a null text, which AsString gives as an empty string; the null integer
    // in the third row appears in ints as an invalid variant.
    const QStringList texts = {"sete", "8", QString(40, QLatin1Char('z')), QString(), "dez"};
    for (int i = 0; i < int(rows.size()); ++i) {
        ASSERT_TRUE(sel.Fetch());
        EXPECT_EQ(sel.Value(0), ints[i]) << i;
        EXPECT_EQ(sel.AsString(1), texts[i]) << i;
    }
}

// A select read several rows per fetch gives the same rows, values and column types as read
// one per fetch, whatever the row count against the group's size (none, fewer, exactly,
// one over, two groups and a part); rows keep the select's order.
TEST_F(FbTypesTest, GroupedRowsReadAsThePlainSelect)
{
    // The two blob columns are left out because a select with a blob can't be grouped. That leaves
    // 17 columns, matching the 17 question marks of the insert.
    const QString columns = QStringLiteral("ID, C_SMALL, C_INT, C_BIG, C_N41, C_N92, C_N184, C_D186, C_FLOAT, "
                                           "C_DOUBLE, C_DATE, C_TIME, C_TS, C_CHAR, C_VARCHAR, C_NONE, C_BOOL");
    const QString select = QStringLiteral("select %1 from TIPOS order by ID").arg(columns);
    FbStatement ins(&tr);
    ins.Prepare(QStringLiteral("insert into TIPOS (%1) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(columns));
    FbStatement del(&tr);
    del.Prepare("delete from TIPOS");
    const int width = ins.ParamCount();
    for (const int count : {0, 1, 3, 4, 5, 11}) {
        SCOPED_TRACE(count);
        // Clears the rows of the previous round, whose IDs would otherwise collide with those
        // inserted now.
        del.Execute();
        for (int n = count; n >= 1; --n) { // inserted against the select's order
            // Gives gaps and negative numbers: n = 1, 2, 3 become -13, -6 and 1.
            ins.SetInt64(0, n * 7 - 20);
            // Everything is set to null first because parameters keep their values between
            // executions; without this, every third row would repeat the values of the row
            // inserted before it.
            for (int c = 1; c < width; ++c)
                ins.SetVariant(c, QVariant());
            if (n % 3 != 0) { // every third row all nulls
                ins.SetInt64(1, -n);
                ins.SetInt64(2, n * 1000003);
                ins.SetInt64(3, Q_INT64_C(-9223372036854775807) + n);
                ins.SetCurrency(4, Currency::FromDouble(n / 10.0));
                ins.SetCurrency(5, Currency::FromDouble(-n * 1.25));
                ins.SetCurrency(6, Currency::FromRaw(n * Q_INT64_C(12345678)));
                ins.SetDouble(7, n / 3.0);
                ins.SetDouble(8, 0.5 * n);
                ins.SetDouble(9, n / 7.0);
                ins.SetDate(10, QDate(2024, 2, 29).addDays(n));
                ins.SetTime(11, QTime(23, 59, 58, 999).addSecs(-n));
                ins.SetDateTime(12, QDateTime(QDate(2018, 11, 4), QTime(0, 30, 15, 250)).addSecs(n));
                ins.SetString(13, n % 2 ? QStringLiteral("ção") : QString());
                ins.SetString(14, QStringLiteral("Rua %1\r\nfundos <%%> €").arg(n));
                ins.SetString(15, QStringLiteral("São Paulo"));
                ins.SetBool(16, n % 2);
            }
            ins.Execute();
        }

        // The plain select, read one row per fetch, supplies the rows that the grouped read must
        // reproduce.
        FbStatement plain(&tr);
        plain.Prepare(select);
        QList<QVariantList> expected;
        plain.Execute();
        while (plain.Fetch()) {
            QVariantList row;
            for (int c = 0; c < plain.ColumnCount(); ++c)
                row << plain.Value(c);
            expected << row;
        }
        ASSERT_EQ(expected.size(), count);

        // Works from the prepared plain statement and asks for up to four rows per fetch.
        const FbGroupedRows grouped = GroupedRows(plain, 4);
        ASSERT_FALSE(grouped.Sql.isEmpty());
        ASSERT_EQ(grouped.Width(), width);
        EXPECT_EQ(grouped.Aliases.first(), QStringLiteral("ID"));
        FbStatement block(&tr);
        // Comes before Prepare, so the generated text is prepared without looking for parameters
        // in it.
        block.SetParamCheck(false);
        block.Prepare(grouped.Sql);
        // Four sets of 17 columns plus the leading row count make 69.
        ASSERT_EQ(block.ColumnCount(), 1 + 4 * width);
        for (int c = 0; c < width; ++c) {
            const FbColumnInfo &want = plain.Column(c);
            // Looks at the last of the four row slots, so the types must hold beyond the first
            // slot.
            const FbColumnInfo &got = block.Column(grouped.Column(3, c));
            EXPECT_EQ(got.sqlType, want.sqlType) << want.alias.toStdString();
            EXPECT_EQ(got.scale, want.scale) << want.alias.toStdString();
            EXPECT_EQ(got.length, want.length) << want.alias.toStdString();
        }
        QList<QVariantList> read;
        int fetches = 0;
        block.Execute();
        while (block.Fetch()) {
            ++fetches;
            // Column 0 tells how many slots this fetch has filled. The last group may be partly
            // filled, and slots beyond the count hold no row, so the inner loop stops there.
            const int rows = int(block.AsInt64(0));
            // An empty select must give no group at all, not a group with zero rows.
            ASSERT_GE(rows, 1);
            ASSERT_LE(rows, 4);
            for (int r = 0; r < rows; ++r) {
                QVariantList row;
                for (int c = 0; c < width; ++c)
                    row << block.Value(grouped.Column(r, c));
                read << row;
            }
        }
        EXPECT_EQ(read, expected);
        // This is the row count divided by four and rounded up: 0 rows take no fetch, 1, 3 and 4
        // take one, 5 take two and 11 take three.
        EXPECT_EQ(fetches, (count + 3) / 4);
    }
}

TEST_F(FbTypesTest, GroupedRowsOnlyForSelectsItCanDeclare)
{
    // An empty Sql is how GroupedRows says that it can't group a select; it doesn't throw. Callers
    // have to test for it before preparing the result.
    const auto groupedSql = [this](const QString &sql, int rows = 8) {
        FbStatement st(&tr);
        st.Prepare(sql);
        return GroupedRows(st, rows).Sql;
    };
    // The one case that must be grouped; it shows that the empty results below come from what each
    // of them changes.
    EXPECT_FALSE(groupedSql(QStringLiteral("select ID, C_CHAR from TIPOS")).isEmpty());
    EXPECT_TRUE(groupedSql(QStringLiteral("select ID, C_MEMO from TIPOS")).isEmpty()) << "a blob";
    EXPECT_TRUE(groupedSql(QStringLiteral("select ID from TIPOS where ID > :ID")).isEmpty()) << "a parameter";
    EXPECT_TRUE(groupedSql(QStringLiteral("select ID from TIPOS"), 1).isEmpty()) << "one row per fetch";
    EXPECT_TRUE(groupedSql(QStringLiteral("update TIPOS set C_INT = 1")).isEmpty());
}

// Rows copied out of the fetch buffer are read by a row reader on another thread, with the same
// values as the statement gave while they were current; a blob cannot be read there.
TEST_F(FbTypesTest, CopiedRowsAreReadOnAnotherThread)
{
    FbStatement ins(&tr);
    ins.Prepare("insert into TIPOS (ID, C_INT, C_N92, C_DATE, C_TS, C_CHAR, C_VARCHAR, C_MEMO) values "
                "(:ID, :I, :N, :D, :TS, :C, :V, 'memo')");
    for (int id = 1; id <= 5; ++id) {
        ins.SetInt64("ID", id);
        // Row 3 carries a null, so the copied bytes must preserve nulls as well as values.
        ins.SetVariant("I", id == 3 ? QVariant() : QVariant(id * -1000));
        ins.SetCurrency("N", Currency::FromDouble(id * 1.25));
        ins.SetDate("D", QDate(2024, 2, 28).addDays(id));
        ins.SetDateTime("TS", QDateTime(QDate(2018, 11, 4), QTime(0, 30)).addSecs(id));
        ins.SetString("C", QStringLiteral("ç%1").arg(id));
        ins.SetString("V", QStringLiteral("Ação €").repeated(id));
        ins.Execute();
    }
    FbStatement sel(&tr);
    sel.Prepare("select ID, C_INT, C_N92, C_DATE, C_TS, C_CHAR, C_VARCHAR, C_MEMO from TIPOS order by ID");
    // The row buffer already has its size after Prepare, before anything is executed or fetched.
    EXPECT_TRUE(sel.RowBytes().size() > 0);
    const std::unique_ptr<FbStatement> reader = sel.RowReader();
    // The reader has no row of its own until SetRowBytes gives it one.
    EXPECT_TRUE(reader->RowBytes().isEmpty());
    QByteArray rows;
    QList<QVariantList> expected;
    sel.Execute();
    while (sel.Fetch()) {
        // The bytes are appended to a separate array because the next Fetch replaces the current
        // row.
        rows.append(sel.RowBytes());
        QVariantList row;
        // Stops before column 7, the memo, which the reader can't deliver and which is tried on
        // its own below.
        for (int c = 0; c < 7; ++c)
            row << sel.Value(c);
        expected << row;
    }
    ASSERT_EQ(expected.size(), 5);

    QList<QVariantList> read;
    bool blobRefused = false;
    std::thread([&] {
        // Rows have a fixed length whatever their text holds, so the five copies divide the array
        // evenly and each starts at a multiple of that size.
        const qsizetype size = rows.size() / 5;
        for (qsizetype at = 0; at < rows.size(); at += size) {
            reader->SetRowBytes(rows.constData() + at);
            QVariantList row;
            for (int c = 0; c < 7; ++c)
                row << reader->Value(c);
            read << row;
        }
        // The exception has to be caught inside the thread, since one leaving a thread function
        // ends the program; the flag carries the outcome to the test.
        try {
            reader->AsString(7);
        } catch (const EDatabaseError &) {
            blobRefused = true;
        }
    }).join();
    // The join has finished by now, so this thread can read what the other one wrote without
    // further locking.
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(blobRefused);
    // Only a row reader takes foreign bytes; a statement that fetches its own rows refuses them.
    EXPECT_THROW(sel.SetRowBytes(rows.constData()), EDatabaseError);
}

} // namespace
} // namespace tarvix
