/*
 * Fills an office database with rows whose texts and amounts take up the whole declared size of
 * their columns, and returns the texts it used so that tests can look for them. A Seeder first
 * reads the database's own catalogue of columns, then completes each inserted row from it, so a
 * row here names just what matters to it. SeedFullLengthOffice inserts rows before those that
 * refer to them, all in one transaction. At the end it checks that no table with texts was
 * forgotten, raises the generators past the keys given by hand and commits. GeneratedKeys finds
 * which generator numbers which column and needs nothing but a running transaction.
 */
#include "support/full_length_office.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QVariant>

#include "platform/core/exceptions.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/office_database.h"

namespace tarvix::test {

namespace {

using Row = QList<QPair<QString, QVariant>>;

// A column of a table as the database declares it.
struct OfficeColumn {
    QString name;
    int type = 0;      // RDB$FIELD_TYPE
    // Zero when the catalogue holds no character length, as for numbers and dates. Insert takes a
    // length above zero as the sign of a text column, and Length refuses a column without one.
    int length = 0;    // characters of a text column
    // Zero when the catalogue has none, and Insert then does not treat the column as a decimal.
    int precision = 0; // digits of an exact number
    // Firebird stores it negative: a NUMERIC(15,2) has -2 here, so Insert passes -scale as the
    // count of decimals. Whole numbers have 0.
    int scale = 0;     // minus its decimals
    // The catalogue query sets this for a column of any unique index, whether or not a constraint
    // made it, and for a column of a foreign key's index. An invented value there could collide
    // with another row or point to a row that does not exist.
    bool key = false;  // part of a primary, unique or foreign key: given by the seeder, never filled
};

// Columns whose values have a fixed form or meaning (a password's digest, a document number
// with its mask, an address on the network, a telephone's country and area codes): the seeder
// gives them where a row needs them and never fills them with words.
bool FixedFormColumn(const QString &name)
{
    // These names must match whole. A listed column that a row leaves out gets no value from the
    // seeder, so the database's default or null stands; one that is declared not null without a
    // default has to be named in the row.
    static const QStringList fixed{
        QStringLiteral("SENHA"),        QStringLiteral("IDMD5"),        QStringLiteral("EXTENSION"),
        QStringLiteral("HASH_CAPTURA"), QStringLiteral("LOG_TOKEN"),    QStringLiteral("FORMNAME"),
        QStringLiteral("CEP"),          QStringLiteral("PST_CEP"),      QStringLiteral("CNPJ"),
        QStringLiteral("CNPJ_CPF"),     QStringLiteral("CGC_CPF"),      QStringLiteral("TITULAR_CNPJ_CPF"),
        QStringLiteral("EXPIRA"),       QStringLiteral("CATEGORIA_TRAB"), QStringLiteral("BINARIO_EXT"),
        QStringLiteral("CONTMATIC_APELIDO")};
    // The patterns catch numbered and prefixed families: ASSINATURA_IP by its ending,
    // SMS_COD_PAIS_1 and TEL_DDD by a part of the name. A new column whose name happens to contain
    // DDD is left unfilled too.
    return fixed.contains(name) || name.endsWith(QLatin1String("_IP")) || name.contains(QLatin1String("_IP_")) ||
           name.contains(QLatin1String("COD_PAIS")) || name.contains(QLatin1String("DDD"));
}

// Columns holding a telephone or account number: filled with digits and hyphens.
bool DigitsColumn(const QString &name)
{
    // Insert asks this before CodeColumn and after FixedFormColumn, so a name that fits several of
    // them is settled by the first test that matches.
    static const QStringList digits{QStringLiteral("TEL"),      QStringLiteral("TELEFONE"), QStringLiteral("CEL"),
                                    QStringLiteral("CELULAR"),  QStringLiteral("FAX"),      QStringLiteral("NUM_AGENCIA"),
                                    QStringLiteral("NUM_CONTA"), QStringLiteral("FAT_LINHA_DIGITAVEL"),
                                    QStringLiteral("FAT_NOSSO_NUMERO")};
    // SMS_TEL_1 and its like come in by the prefix, while the area codes beside them, such as
    // SMS_DDD_1, are already set aside by FixedFormColumn.
    return digits.contains(name) || name.startsWith(QLatin1String("SMS_TEL_"));
}

// Columns holding a code the office types (an event's, a revenue's): filled with digits.
bool CodeColumn(const QString &name)
{
    // Matches CODIGO itself, CODIGO_RECEITA or COD_ names, but not a name with CODIGO further
    // inside. It matters just for columns a row leaves out: a code given by the row may hold
    // letters.
    return name == QLatin1String("CODIGO") || name.startsWith(QLatin1String("CODIGO_")) ||
           name.startsWith(QLatin1String("COD_"));
}

// Where the program stores its texts in upper case: the client register, the office's own data
// and the employees the importers bring.
bool UpperCaseColumn(const QString &table, const QString &column)
{
    // EMAIL and PAGINA are not in the list, so a client's addresses keep their small letters while
    // the name and street beside them are raised.
    static const QStringList client{
        QStringLiteral("CODIGO"),       QStringLiteral("NOME"),           QStringLiteral("RESP"),
        QStringLiteral("IE_RG"),        QStringLiteral("CCM"),            QStringLiteral("FANTASIA"),
        QStringLiteral("ENDERECO"),     QStringLiteral("COMPLEMENTO"),    QStringLiteral("BAIRRO"),
        QStringLiteral("CIDADE"),       QStringLiteral("PST_ENDERECO"),   QStringLiteral("PST_COMPLEMENTO"),
        QStringLiteral("PST_BAIRRO"),   QStringLiteral("PST_CIDADE")};
    // The employee's shorter list: a registration number or any other text of FUNCIONARIO stays as
    // the phrase gives it.
    static const QStringList employee{QStringLiteral("NOME"), QStringLiteral("ENDERECO_COMPLETO"),
                                      QStringLiteral("BAIRRO"), QStringLiteral("CIDADE")};
    // Each of these tables answers for itself and returns, so a column of CLIENTE never reaches
    // the tests for the other tables.
    if (table == QLatin1String("CLIENTE"))
        return client.contains(column);
    if (table == QLatin1String("FUNCIONARIO"))
        return employee.contains(column);
    if (table == QLatin1String("FERIADO"))
        return column == QLatin1String("CIDADE");
    // The office's own table has no list of columns: all its texts are raised. Tables not named
    // above keep the phrase as written.
    return table == QLatin1String("DADOS_EMPRESA");
}

// Holds the one attachment and the one transaction through which all rows go, with the column
// catalogue that Insert, Full and Digits consult. It is made for a single pass: construct, insert,
// check with Unseeded, raise the generators, commit.
class Seeder {
public:
    static constexpr int kDoubleType = 27; // RDB$FIELD_TYPE of double precision, the office's amounts

    // Connects, starts the transaction and reads the catalogue and the date, so that the object is
    // ready for Insert when the constructor ends. Empty params mean the usual ones of
    // OfficeDatabase; a test with its own server passes that server's user and password.
    Seeder(const QString &path, const QStringList &params) : tr_(&attachment_)
    {
        attachment_.Connect(path, params.isEmpty() ? OfficeDatabase::Params() : params);
        tr_.Start();
        FbStatement st(&tr_);
        // Views and computed columns are left out because a row cannot be inserted into them as
        // into a table's plain column. The names are trimmed since the system tables pad them with
        // spaces, and an untrimmed name would match none of the names used below. The last column
        // counts the unique and foreign key indices the column is part of.
        st.Prepare(QStringLiteral(
            "select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
            "coalesce(F.RDB$CHARACTER_LENGTH, 0), coalesce(F.RDB$FIELD_PRECISION, 0), coalesce(F.RDB$FIELD_SCALE, 0), "
            "(select count(*) from RDB$INDICES I join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "  where I.RDB$RELATION_NAME = RF.RDB$RELATION_NAME and S.RDB$FIELD_NAME = RF.RDB$FIELD_NAME and "
            "  (I.RDB$UNIQUE_FLAG = 1 or I.RDB$FOREIGN_KEY is not null)) "
            "from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "join RDB$RELATIONS R on R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
            "where coalesce(RF.RDB$SYSTEM_FLAG, 0) = 0 and R.RDB$VIEW_BLR is null and F.RDB$COMPUTED_BLR is null "
            "order by RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION"));
        st.Execute();
        while (st.Fetch()) {
            OfficeColumn c;
            c.name = st.Value(1).toString();
            c.type = st.Value(2).toInt();
            c.length = st.Value(3).toInt();
            c.precision = st.Value(4).toInt();
            c.scale = st.Value(5).toInt();
            c.key = st.Value(6).toInt() > 0;
            // The first column of a table creates its list, and the query's order keeps the lists
            // in the order of declaration. Tables are found by their exact name, in upper case as
            // Firebird stores unquoted names.
            columns_[st.Value(0).toString()].append(c);
        }
        FbStatement date(&tr_);
        // The day comes from the database server, not from the test's machine, so the seeded dates
        // agree with what current_date gives in the database's own queries. RDB$DATABASE holds one
        // row, hence the single Fetch.
        date.Prepare(QStringLiteral("select current_date from RDB$DATABASE"));
        date.Execute();
        date.Fetch();
        // Read once and kept, so that all rows count from the same day even when the seeding runs
        // past midnight.
        today_ = date.Value(0).toDate();
    }

    QDate Today() const { return today_; }

    // `phrase` filling "TABLE.COLUMN" as declared, in upper case where the program stores it so.
    QString Full(const QString &column, const QString &phrase) const
    {
        // The argument is split at its first dot: "CLIENTE.NOME" gives the table CLIENTE and the
        // column NOME.
        const QString table = column.section(QLatin1Char('.'), 0, 0);
        const QString name = column.section(QLatin1Char('.'), 1);
        // Throws when the column is unknown or is not a text, so a misspelt name stops the seeding
        // here.
        const int length = Length(table, name);
        // The phrase is brought to length first and raised afterwards, so that the small letter
        // FullLengthText may put in the last place is raised with the rest.
        const QString text = FullLengthText(phrase, length);
        return UpperCaseColumn(table, name) ? text.toUpper() : text;
    }
    // The column's length in digits, nines ending in `number`.
    QString Digits(const QString &column, int number) const
    {
        // For a column of six characters and the number 11 this gives 999911. Like Full, it throws
        // when the column is not a text.
        return WidestDigits(Length(column.section(QLatin1Char('.'), 0, 0), column.section(QLatin1Char('.'), 1)), number);
    }

    // Inserts the row; every column of the table the row leaves out and the seeder may fill is
    // filled at its declared size: texts with accented words, exact numbers at their widest.
    void Insert(const QString &table, const Row &given)
    {
        // Works on a copy: the values given come first and stay as they are, and the filled ones
        // are appended to them. Given values are not measured against the column here; callers get
        // them from Full or Digits when they must fill it.
        Row row = given;
        QStringList named;
        for (const auto &[name, value] : given)
            named << name;
        // A table the catalogue does not know gives an empty list here, so nothing is filled and
        // the insert statement itself meets the unknown name.
        for (const OfficeColumn &c : columns_.value(table)) {
            // The three reasons to leave a column alone: the row names it, a key must not be
            // invented, or its form is fixed. Names are compared exactly, so a row has to spell
            // its columns in upper case or the column would be named twice in the statement.
            if (named.contains(c.name) || c.key || FixedFormColumn(c.name))
                continue;
            // Three characters or fewer are too few for words, so such columns are treated as
            // codes and flags in the next branch.
            if (c.length > 3) {
                // Telephone and account numbers repeat a number with its hyphen, codes become
                // nines ending in 1, and anything else gets words through Full, which also raises
                // them where the table asks for it.
                const QString text = DigitsColumn(c.name)  ? FullLengthText(QStringLiteral("98123-4567"), c.length)
                                     : CodeColumn(c.name) ? WidestDigits(c.length, 1)
                                                          : Full(table + QLatin1Char('.') + c.name, FillerPhrase(c.name));
                row.append({c.name, text});
            } else if (c.length > 0) {
                // Short codes and flags the seeder does not name: the widest capitals they can hold.
                row.append({c.name, QStringLiteral("MÃÇ").left(c.length)});
            } else if (c.length == 0 && c.scale < 0 && c.precision > 0) {
                // A NUMERIC(15,2) gets 9999999999999.99. Whole numbers have a scale of 0 and dates
                // have no decimals either, so both fall through all the branches and stay unset
                // unless the row names them.
                row.append({c.name, WidestNumber(c.precision, -c.scale)});
            } else if (c.type == kDoubleType) {
                // A double precision column declares no digits to measure, so its type is the one
                // sign of it and a fixed amount is used in place of a computed one.
                row.append({c.name, FullLengthOffice::kWidestAmount});
            }
        }
        QStringList names, marks;
        for (const auto &[name, value] : row) {
            names << name;
            // Each column's name serves as its parameter's name too, so the loop that sets the
            // values needs no positions and the order of the row does not matter.
            marks << QLatin1Char(':') + name;
        }
        FbStatement st(&tr_);
        // Table and column names go into the text because SQL takes parameters for values alone.
        // They come from this source and the catalogue, while the values are set as parameters, so
        // an apostrophe as in "Joana D'Arc" needs no escaping.
        st.Prepare(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QLatin1String(", ")),
                                                                          marks.join(QLatin1String(", "))));
        for (const auto &[name, value] : row)
            st.SetVariant(name, value);
        st.Execute();
        // Marks the table for Unseeded after the row has been executed. One row is enough,
        // whatever the number of rows the table ought to have.
        seeded_.insert(table);
    }
    // For updates, deletes and inserts that must not be completed: it writes exactly what the
    // statement says and does not mark the table as seeded. Values are set by parameter name, and
    // an empty list suits a statement without parameters.
    void Run(const QString &sql, const Row &params)
    {
        FbStatement st(&tr_);
        st.Prepare(sql);
        for (const auto &[name, value] : params)
            st.SetVariant(name, value);
        st.Execute();
    }
    // The tables holding office data the seeder left without a row of its own.
    QStringList Unseeded() const
    {
        // The program's own catalogue and bookkeeping, which the office never edits.
        static const QStringList catalogue{
            QStringLiteral("MODULO"),    QStringLiteral("PARAMETROS"),    QStringLiteral("ROTINA"),
            QStringLiteral("TARVIX_ROTINA"), QStringLiteral("VERSAO"),    QStringLiteral("SINC"),
            QStringLiteral("USUARIO_MODULO"), QStringLiteral("USUARIO_ROTINA"), QStringLiteral("TARVIX_USUARIO_ROTINA")};
        // Acts as the guard for a growing database: a new table with texts makes the seeding fail
        // until it gets a row below or is listed as part of the catalogue.
        QStringList missing;
        for (auto it = columns_.constBegin(); it != columns_.constEnd(); ++it) {
            // A table counts when at least one of its columns holds more than three characters.
            // Tables made of numbers, dates and short flags alone are not reported, as they have
            // no text whose length could be tested.
            const bool texts = std::any_of(it->begin(), it->end(), [](const OfficeColumn &c) { return c.length > 3; });
            if (texts && !seeded_.contains(it.key()) && !catalogue.contains(it.key()))
                missing << it.key();
        }
        return missing;
    }
    // Every generator that numbers a table's rows is raised past the numbers the seeder gave by
    // hand, so that the next number it gives (a Novo in a window) is free.
    void RaiseGenerators()
    {
        // Goes by what GeneratedKeys finds in this database, so a new table whose trigger or
        // generator fits its patterns is covered without a change here.
        for (const auto &[table, column, generator] : GeneratedKeys(tr_)) {
            FbStatement st(&tr_);
            // A step of 0 reads the generator without moving it. With 902 as the highest key and
            // the generator at 5 the result is 897, and stepping by 897 brings it to 902, so the
            // next number is 903. An empty table counts as 0.
            st.Prepare(QStringLiteral("select coalesce(max(%1), 0) - gen_id(%2, 0) from %3").arg(column, generator, table));
            st.Execute();
            st.Fetch();
            const qint64 behind = st.AsInt64(0);
            st.Close();
            // A generator already at or past the highest key is left alone, never set back. When
            // two columns share a generator the difference is taken anew for each, so it ends past
            // the higher of the two.
            if (behind > 0) {
                // The generator steps when the row is fetched.
                st.Prepare(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(generator).arg(behind));
                st.Execute();
                st.Fetch();
                st.Close();
            }
        }
    }
    // The last call of a seeding: the constructor holds the only Start, and until this point other
    // attachments do not see the rows. Generators are outside transactions in Firebird, so their
    // raising holds with or without it.
    void Commit() { tr_.Commit(); }

private:
    // The declared length in characters, not bytes, so an accented letter counts as one. It is
    // never 0: a column without a character length is passed over and ends in the exception.
    int Length(const QString &table, const QString &name) const
    {
        for (const OfficeColumn &c : columns_.value(table))
            if (c.name == name && c.length > 0)
                return c.length;
        // Names the table and column, since the mistake is usually in a "TABLE.COLUMN" text far
        // from here or in a database whose column has changed.
        throw Exception(QStringLiteral("the office database has no text column ") + table + QLatin1Char('.') + name);
    }
    static QString FillerPhrase(const QString &column)
    {
        // The column's own name inside the phrase tells filled columns apart on a screen or a
        // printout. The words before it take 17 characters, so a column no longer than that shows
        // just the beginning.
        return QStringLiteral("Conceição Araújo %1 Gonçalves São João Índio Ação Pará").arg(column.toLower());
    }
    // The widest value of a number with `precision` digits and `decimals` of them after the point,
    // within what a double carries exactly to the cent.
    static double WidestNumber(int precision, int decimals)
    {
        // A double carries 15 decimal digits faithfully. For a NUMERIC(18,2) the number is
        // therefore built from 15 nines and not 18, which would be rounded up to a value the
        // column may not hold.
        const int digits = std::min(precision, 15);
        double value = 0;
        // Builds the nines as a whole number and then moves the point: precision 4 with 2 decimals
        // goes 9, 99, 999, 9999 and then 999.9 and 99.99.
        for (int i = 0; i < digits; ++i)
            value = value * 10 + 9;
        for (int i = 0; i < decimals; ++i)
            value /= 10;
        return value;
    }

    // Declared before the transaction, which is built on its address. Members are destroyed in
    // reverse order, so the transaction goes while its attachment still exists; the two must not
    // change places.
    FbAttachment attachment_;
    FbTransaction tr_;
    // Table name to its columns, filled by the constructor and only read afterwards.
    QMap<QString, QList<OfficeColumn>> columns_;
    // Tables that got a row through Insert; rows written by Run are not noted.
    QSet<QString> seeded_;
    QDate today_;
};

// Turns a text into the QVariant that a Row's pairs hold, so the braced rows below can mix texts
// with numbers and dates.
QVariant V(const QString &s) { return s; }

} // namespace

// Gathers the pairs from two sources, the text of the triggers and the naming pattern
// GEN_<TABLE>_ID, and keeps a pair just when both its column and its generator exist in the
// database. It reads only and leaves the transaction open for the caller.
QList<GeneratedKey> GeneratedKeys(FbTransaction &transaction)
{
    // The columns of each table, views left out. It serves to check the candidates and, in the
    // last loop, as the list of tables.
    QMap<QString, QStringList> columns;
    {
        FbStatement st(&transaction);
        st.Prepare(QStringLiteral("select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME) from RDB$RELATION_FIELDS RF "
                                  "join RDB$RELATIONS R on R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                                  "where coalesce(RF.RDB$SYSTEM_FLAG, 0) = 0 and R.RDB$VIEW_BLR is null"));
        st.Execute();
        while (st.Fetch())
            columns[st.Value(0).toString()] << st.Value(1).toString();
    }
    // The office's own generators; Firebird's internal ones carry the system flag and must not be
    // touched.
    QStringList generators;
    {
        FbStatement st(&transaction);
        st.Prepare(QStringLiteral("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        st.Execute();
        while (st.Fetch())
            generators << st.Value(0).toString();
    }
    QList<GeneratedKey> keys;
    // Each candidate goes through here. Column and generator are raised to upper case because a
    // trigger's source keeps the letters its writer typed, while the system tables hold unquoted
    // names in capitals. The last test drops a pair found both in a trigger and by its name.
    const auto add = [&](const QString &table, const QString &column, const QString &generator) {
        const GeneratedKey key{table, column.toUpper(), generator.toUpper()};
        if (columns.value(table).contains(key.Column) && generators.contains(key.Generator) && !keys.contains(key))
            keys << key;
    };
    // What the tables' insert triggers number: "new.COLUMN = gen_id(GENERATOR, ...)" or "next value for".
    {
        // The first group is the column, the second the generator of the gen_id form and the third
        // that of the "next value for" form. "new.ID = gen_id(GEN_PROC_ID, 1)" gives ID and
        // GEN_PROC_ID. A name in double quotes does not match.
        static const QRegularExpression numbered(
            QStringLiteral("new\\.(\\w+)\\s*=\\s*(?:gen_id\\s*\\(\\s*(\\w+)|next\\s+value\\s+for\\s+(\\w+))"),
            QRegularExpression::CaseInsensitiveOption);
        FbStatement st(&transaction);
        // Takes a table's triggers whatever event fires them; those without a table, such as the
        // triggers on connecting to the database, have no row to number.
        st.Prepare(QStringLiteral("select trim(RDB$RELATION_NAME), RDB$TRIGGER_SOURCE from RDB$TRIGGERS "
                                  "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$RELATION_NAME is not null"));
        st.Execute();
        while (st.Fetch()) {
            const QString table = st.Value(0).toString();
            // One trigger may number several columns, so all the matches in its source are taken
            // and not just the first.
            auto match = numbered.globalMatch(st.Value(1).toString());
            while (match.hasNext()) {
                const QRegularExpressionMatch m = match.next();
                // Only one of the two forms can have matched, so the generator is in the group
                // that is not empty.
                add(table, m.captured(1), m.captured(2).isEmpty() ? m.captured(3) : m.captured(2));
            }
        }
    }
    // What the program numbers itself from the table's generator: GEN_<TABLE>_ID gives its ID.
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        add(it.key(), QStringLiteral("ID"), QStringLiteral("GEN_%1_ID").arg(it.key()));
    return keys;
}

namespace {

// A valid CNPJ or CPF: the digits given and their two check digits, the first weighed by
// `weights`, the second by the weights one longer (a CNPJ's 6, 5, ..., a CPF's 11, 10, ...).
QString CheckDigits(const QString &digits, QList<int> weights)
{
    // For 112223330001 and the weights 5, 4, 3, 2, 9, ..., 2 the sum is 102, the rest 3 and the
    // first digit 8. With 6 put before the weights the sum is 120, the rest 10 and the second
    // digit 1, which gives 11222333000181.
    QString document = digits;
    for (int round = 0; round < 2; ++round) {
        int sum = 0;
        // Goes by the number of weights, so the text must hold at least as many digits; a shorter
        // one would be read past its end.
        for (int i = 0; i < weights.size(); ++i)
            sum += document.at(i).digitValue() * weights[i];
        // A rest of 0 or 1 would give 11 or 10, which is not a single digit, so the rule of these
        // documents makes it 0.
        const int rest = sum % 11;
        document += QString::number(rest < 2 ? 0 : 11 - rest);
        // The second round also weighs the check digit just added, so it needs one weight more,
        // placed in front. The weights are taken by value because this changes them.
        weights.prepend(weights.first() + 1);
    }
    return document;
}

} // namespace

QString WidestDigits(int length, int number)
{
    // With length 6 and number 11 the result is 999911. When the number has more digits than fit,
    // its last ones are kept: length 1 and number 12 give 2, so numbers that differ at the end
    // still differ.
    const QString tail = QString::number(number);
    return length <= tail.size() ? tail.right(length) : QString(length - tail.size(), u'9') + tail;
}

QString FullLengthText(const QString &phrase, int length)
{
    // The phrase is repeated with a space between until it is long enough, then cut: "98123-4567"
    // at 15 characters becomes "98123-4567 9812". A phrase already longer is simply cut, and a
    // length of 0 gives an empty text.
    QString text = phrase;
    while (text.size() < length)
        text += QLatin1Char(' ') + phrase;
    text.truncate(length);
    // A space in the last place would go unseen and make the text look one character short, so a
    // letter takes its place: "São" at length 4 becomes "São " and then "Sãoã".
    if (text.endsWith(QLatin1Char(' ')))
        text[text.size() - 1] = QChar(u'ã');
    return text;
}

// The steps depend on their order: the texts are made first because many rows share them, rows
// come before those that refer to them, and the check, the generators and the commit come last. An
// exception on the way leaves before the commit.
FullLengthOffice SeedFullLengthOffice(const QString &databasePath, const QStringList &params)
{
    using O = FullLengthOffice;
    Seeder s(databasePath, params);
    O o;
    o.today = s.Today();
    // Each text kept in the result is exactly what the database stores, already cut or repeated
    // and raised where the column asks for it. A test therefore compares with these fields and not
    // with the phrases written here.
    o.clientName = s.Full("CLIENTE.NOME", QStringLiteral("Clínica Odontológica Sorriso Saudável Eireli - EPP"));
    // Begins with other words than the first client's name, so the two remain different however
    // short the column is cut.
    o.otherClientName = s.Full("CLIENTE.NOME", QStringLiteral("Comércio de Peças Automotivas São João Batista S/A"));
    o.clientTradeName = s.Full("CLIENTE.FANTASIA", QStringLiteral("Odontologia Sorriso Saudável da Vila Conceição Sul"));
    o.clientCode = s.Full("CLIENTE.CODIGO", QStringLiteral("SAÚDE801"));
    o.clientResponsible = s.Full("CLIENTE.RESP", QStringLiteral("José Antônio Gonçalves de Magalhães"));
    o.clientStreet = s.Full("CLIENTE.ENDERECO", QStringLiteral("Avenida Governador José Malcher, Nazaré."));
    o.clientComplement = s.Full("CLIENTE.COMPLEMENTO", QStringLiteral("Sala 1.204, Edifício Comércio."));
    o.clientDistrict = s.Full("CLIENTE.BAIRRO", QStringLiteral("Nazaré, próximo à Praça Batista Campos."));
    o.clientCity = s.Full("CLIENTE.CIDADE", QStringLiteral("São João da Ponte de Santa Maria do Pará"));
    // Stays in small letters, unlike the fields above it, because UpperCaseColumn does not list
    // it.
    o.clientEmail = s.Full("CLIENTE.EMAIL", QStringLiteral("administração.financeiro@sorrisosaudável.com.br"));
    o.userFirstName = s.Full("USUARIO.PRIMEIRO_NOME", QStringLiteral("Maria Conceição Brás"));
    o.userLastName = s.Full("USUARIO.ULTIMO_NOME", QStringLiteral("Ribeiro Magalhães Sá"));
    o.taxTitle = s.Full("IMPOSTO.TITULO", QStringLiteral("Contribuição Previdenciária s/ Obra"));
    o.taxNote = s.Full("IMPOSTO_DISPONIVEL.OBS",
                       QStringLiteral("Guia recalculada com multa e juros após o vencimento; conferir o código de "
                                      "receita e a competência antes de publicar no portal."));
    o.processType = s.Full("PROC.NOME", QStringLiteral("Abertura de empresa com registro na Junta Comercial e "
                                                       "inscrição municipal e CNES"));
    o.otherProcessType = s.Full("PROC.NOME", QStringLiteral("Alteração contratual com mudança de endereço, de sócios "
                                                            "e de atividade econômica"));
    o.processNote = s.Full("PROCESSO.OBSERVACAO",
                           QStringLiteral("Aguardando a assinatura dos sócios no contrato social; a certidão de "
                                          "viabilidade já foi emitida pela prefeitura e a taxa da junta está paga."));
    o.processClientNote = s.Full("PROCESSO.OBSERVACAO_CLIENTE",
                                 QStringLiteral("Prezado cliente, enviaremos o contrato para assinatura eletrônica; "
                                                "confira os endereços e as participações dos sócios."));
    o.progressDescription = s.Full("PROCESSO_EVE.DESCRICAO",
                                   QStringLiteral("Contrato social enviado à Junta Comercial com as certidões "
                                                  "negativas, o comprovante de endereço e a declaração de "
                                                  "enquadramento como microempresa."));
    o.portalUser = s.Full("TARVIX_USUARIO.USUARIO", QStringLiteral("joão.gonçalves.magalhães.financeiro.sorriso"));
    o.portalEmail =
        s.Full("TARVIX_USUARIO.EMAIL", QStringLiteral("joão.gonçalves.magalhães@clínicasorrisosaudavel.com.br"));
    o.folder = s.Full("CATEGORIA.TITULO", QStringLiteral("Contratos Sociais e Alterações Contratuais Registrados "
                                                         "na Junta Comercial do Pará"));
    o.subFolder = s.Full("CATEGORIA.TITULO", QStringLiteral("Folha de Pagamento, Férias, Rescisões e Encargos "
                                                            "Sociais dos Funcionários"));
    o.fileDescription = s.Full("ARQUIVO.DESCRICAO",
                               QStringLiteral("Contrato social consolidado com a terceira alteração contratual, "
                                              "registrado na Junta Comercial em sessão de julho."));
    o.fileName = s.Full("ANEXO.FILENAME", QStringLiteral("contrato_social_consolidado_terceira_alteração_junta"));
    // Gives up the last four characters for the four of ".pdf", so the name keeps the column's
    // full length and still ends in its extension.
    o.fileName.chop(4);
    o.fileName += QStringLiteral(".pdf");
    o.employeeName = s.Full("FUNCIONARIO.NOME", QStringLiteral("Ana Maria Aparecida da Conceição Gonçalves "
                                                               "Magalhães de Araújo Ribeiro"));
    o.payrollEvent = s.Full("EVENTO_FOLHA.DESCRICAO", QStringLiteral("Adicional de insalubridade em grau médio"));
    o.workplace = s.Full("LOCAL.LOCAL", QStringLiteral("Unidade de atendimento odontológico da Avenida Governador "
                                                       "José Malcher, Belém/PA"));
    o.holiday = s.Full("FERIADO.DESCRICAO", QStringLiteral("Adesão do Grão-Pará à independência do Brasil, feriado "
                                                           "estadual com ponto facultativo nas repartições."));
    o.holidayCity = s.Full("FERIADO.CIDADE", QStringLiteral("São João da Ponte de Santa Maria do Pará"));
    o.caeGroup = s.Full("GRUPO_CAE.DESCRICAO", QStringLiteral("Prestadores de serviços de saúde com inscrição no "
                                                              "cadastro de atividades econômicas do município."));
    o.issGroup = s.Full("GRUPO_ISS.DESCRICAO", QStringLiteral("Serviços odontológicos e de clínicas médicas com "
                                                              "recolhimento mensal do imposto sobre serviços."));
    o.authorisationGroup = s.Full("GRUPO_AUT.NOME", QStringLiteral("Autorização dos impostos das clínicas e "
                                                                   "consultórios de saúde"));
    // The log records the program's own window names; its longest, not a filled column.
    o.screenName = QStringLiteral("Impostos Importados ( Autorizar Publicação Web )");

    const QDate today = o.today;
    // This user is already in the database, so the row is changed and not inserted. Going through
    // Run, the statement leaves the user's other columns, the login name among them, as they were.
    s.Run(QStringLiteral("update USUARIO set PRIMEIRO_NOME = :P, ULTIMO_NOME = :U, EMAIL = :E, OBSERVACAO = :O "
                         "where ID = :ID"),
          {{"P", o.userFirstName},
           {"U", o.userLastName},
           {"E", s.Full("USUARIO.EMAIL", QStringLiteral("maria.conceição.brás.ribeiro@escritóriomagalhães.com.br"))},
           {"O", s.Full("USUARIO.OBSERVACAO", QStringLiteral("Responsável pela conferência dos impostos e pelo "
                                                            "envio dos protocolos às clínicas."))},
           {"ID", O::kUser}});
    // Two more users of the office, as an office adds them: in the processes' module with all its
    // routines and ADMIN as supervisor, so they log in (the first login asks for a password) and
    // can be chosen as a process's responsible.
    o.otherUser = s.Full("USUARIO.USUARIO", QStringLiteral("CONCEIÇÃO%1").arg(O::kOtherUser));
    o.otherUserFirstName = s.Full("USUARIO.PRIMEIRO_NOME", QStringLiteral("Joana D'Arc Gonçalves"));
    o.otherUserLastName = s.Full("USUARIO.ULTIMO_NOME", QStringLiteral("Araújo Magalhães Brás"));
    // Both users share the first and last names; the login name is the text built from the id.
    // They have to exist before the processes below, which name them as responsible.
    for (int id : {O::kOtherUser, O::kOtherUser + 1}) {
        s.Insert(QStringLiteral("USUARIO"),
                 {{"ID", id},
                  {"USUARIO", id == O::kOtherUser ? o.otherUser
                                                  : s.Full("USUARIO.USUARIO", QStringLiteral("CONCEIÇÃO%1").arg(id))},
                  {"SENHA", V(QStringLiteral(""))},
                  {"PRIMEIRO_NOME", o.otherUserFirstName},
                  {"ULTIMO_NOME", o.otherUserLastName},
                  {"SUPERVISOR", V(QStringLiteral("F"))},
                  {"SUPERVISORID", O::kUser},
                  {"DESATIVADO", V(QStringLiteral("F"))}});
        // Run and not Insert, since the statement names all it wants written. The table is in the
        // catalogue list of Unseeded, so it is not missed for lacking a mark.
        s.Run(QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID, TUDO) values (:ID, 8, 'S')"),
              {{"ID", id}});
    }

    // The office's own data, as its register stores it (upper case).
    s.Run(QStringLiteral("delete from DADOS_EMPRESA"), {});
    // The row that was there has just been deleted, so this is the office's only one and the key 1
    // is free. The postal code, the area code and the CNPJ are given because Insert does not fill
    // columns of fixed form.
    s.Insert(QStringLiteral("DADOS_EMPRESA"),
             {{"ID", 1},
              {"RAZAO_SOCIAL", s.Full("DADOS_EMPRESA.RAZAO_SOCIAL",
                                      QStringLiteral("Organização Contábil Magalhães & Araújo São João"))},
              {"CNPJ", V(QStringLiteral("11.222.333/0001-81"))},
              {"ENDERECO", s.Full("DADOS_EMPRESA.ENDERECO", QStringLiteral("Travessa Padre Eutíquio, Batista Campos"))},
              {"NUMERO", s.Full("DADOS_EMPRESA.NUMERO", QStringLiteral("1.204-Sé"))},
              {"COMPLEMENTO", s.Full("DADOS_EMPRESA.COMPLEMENTO", QStringLiteral("Edifício Conceição, sala 1.302"))},
              {"BAIRRO", s.Full("DADOS_EMPRESA.BAIRRO", QStringLiteral("Batista Campos, próximo à Praça da Sé"))},
              {"CIDADE", s.Full("DADOS_EMPRESA.CIDADE", QStringLiteral("São João da Ponte de Santa Maria do Pará"))},
              {"UF", V(QStringLiteral("PA"))},
              {"CEP", V(QStringLiteral("66023-710"))},
              {"DDD", V(QStringLiteral("091"))}});

    // Companies (kind 2, with their trade name, municipal and state numbers), people (kind 1, a
    // CPF) and the other kind (3), one of them deactivated: the register shows each its fields.
    const auto client = [&](int id, const QString &name, const QString &code, const QString &document, int kind = 2) {
        // Clients differ in id, name, code, document and kind, and share everything else, so one
        // set of expected texts serves them all. The telephone numbers are not named and are
        // filled by Insert; their area codes have a fixed form and must be given.
        s.Insert(QStringLiteral("CLIENTE"),
                 {{"ID", id},
                  {"CODIGO", code},
                  {"NOME", name},
                  {"FANTASIA", o.clientTradeName},
                  {"TIPOPESSOA", kind},
                  {"CNPJ_CPF", document},
                  {"RESP", o.clientResponsible},
                  {"ENDERECO", o.clientStreet},
                  {"COMPLEMENTO", o.clientComplement},
                  {"BAIRRO", o.clientDistrict},
                  {"CIDADE", o.clientCity},
                  {"UF", V(QStringLiteral("PA"))},
                  {"CEP", V(QStringLiteral("66035-190"))},
                  {"TEL_DDD", V(QStringLiteral("091"))},
                  {"CEL_DDD", V(QStringLiteral("091"))},
                  {"FAX_DDD", V(QStringLiteral("091"))},
                  {"EMAIL", o.clientEmail},
                  {"PAGINA", s.Full("CLIENTE.PAGINA", QStringLiteral("www.clínicaodontológicasorrisosaudável.com.br"))},
                  {"PST_ENDERECO", o.clientStreet},
                  {"PST_COMPLEMENTO", o.clientComplement},
                  {"PST_BAIRRO", o.clientDistrict},
                  {"PST_CIDADE", o.clientCity},
                  {"PST_UF", V(QStringLiteral("PA"))},
                  {"PST_CEP", V(QStringLiteral("66035-190"))},
                  {"IMPORTAR_DADOS", V(QStringLiteral("1"))},
                  {"APONTAMENTO_UTILIZA", V(QStringLiteral("S"))},
                  {"APONTAMENTO_INICIO", QDate(today.year() - 2, today.month(), 1)}, // kept as a month's first day
                  {"APONTAMENTO_DIA_LIMITE", 25},
                  {"APONTAMENTO_DIA_NOTIFICACAO", 20}});
    };
    // The kind is left at its default, so this client and the next two are companies. The document
    // is given as bare digits, unlike the office's own, which has its mask.
    client(O::kClient, o.clientName, o.clientCode, QStringLiteral("11222333000181"));
    client(O::kOtherClient, o.otherClientName, s.Full("CLIENTE.CODIGO", QStringLiteral("PEÇAS802")),
           QStringLiteral("11444777000161"));
    client(O::kThirdClient, s.Full("CLIENTE.NOME", QStringLiteral("Padaria e Confeitaria Pão de Açúcar Irmãos Müller")),
           s.Full("CLIENTE.CODIGO", QStringLiteral("PÃES803")), QStringLiteral("11555888000142"));
    // More clients, as an office keeps dozens: lists of clients fill and scroll.
    for (int i = 0; i < O::kMoreClients; ++i) {
        // The kinds take turns: i = 0 gives 1, i = 1 gives 3, i = 2 gives 2, and i = 3 begins
        // again with 1.
        const int kind = i % 3 == 0 ? 1 : i % 3 == 1 ? 3 : 2;
        client(O::kFirstMoreClient + i,
               s.Full("CLIENTE.NOME", kind == 1 ? QStringLiteral("Antônio Conceição Gonçalves Magalhães Nº %1").arg(i + 4)
                                                : QStringLiteral("Comércio Atacadista São Judas Tadeu Nº %1 Ltda").arg(i + 4)),
               s.Full("CLIENTE.CODIGO", QStringLiteral("ÇÃO%1").arg(O::kFirstMoreClient + i)),
               kind == 1 ? CheckDigits(QStringLiteral("529982247%1").arg(i), {10, 9, 8, 7, 6, 5, 4, 3, 2})
                         : CheckDigits(QStringLiteral("11666%1").arg(100 + i, 3, 10, QLatin1Char('0')) +
                                           QStringLiteral("0001"),
                                       {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}),
               kind);
    }
    // Done by an update because the lambda has no such fields. It takes the last of the additional
    // clients, which leaves the three that the taxes and processes use active.
    s.Run(QStringLiteral("update CLIENTE set DESATIVACAO_DATA = :D, DESATIVACAO_PORID = :U where ID = :ID"),
          {{"D", today.addDays(-10)}, {"U", O::kUser}, {"ID", O::kFirstMoreClient + O::kMoreClients - 1}});

    // Taxes come before the rows that link them to clients, due dates and groups. The keys run
    // from kOfficeTax up to kOfficeTax + 3, so later rows can reach them by adding to the first.
    s.Insert(QStringLiteral("IMPOSTO"), {{"ID", O::kOfficeTax}, {"TITULO", o.taxTitle}, {"GRUPO", 1}, {"GUIA", 1},
                                         {"CODIGO_RECEITA", s.Full("IMPOSTO.CODIGO_RECEITA", QStringLiteral("2100-Obra"))}});
    s.Insert(QStringLiteral("IMPOSTO"),
             {{"ID", O::kOfficeTax + 1}, {"TITULO", s.Full("IMPOSTO.TITULO", QStringLiteral("Taxa de Fiscalização Sanitária"))},
              {"GRUPO", 1}, {"GUIA", 1},
              {"CODIGO_RECEITA", s.Full("IMPOSTO.CODIGO_RECEITA", QStringLiteral("Vigilância-Saúde"))}});
    // These two get revenue codes of digits alone, equal but for the last: with four characters
    // 9991 and 9992. The two above have codes with words in them.
    for (int i = 0; i < 2; ++i)
        s.Insert(QStringLiteral("IMPOSTO"),
                 {{"ID", O::kOfficeTax + 2 + i},
                  {"TITULO", s.Full("IMPOSTO.TITULO", i ? QStringLiteral("Imposto sobre Serviços de Qualquer Natureza")
                                                        : QStringLiteral("Contribuição Assistencial Sindical"))},
                  {"GRUPO", 1}, {"GUIA", 1},
                  {"CODIGO_RECEITA", s.Digits("IMPOSTO.CODIGO_RECEITA", 1 + i)}});
    // Links each client to each tax of the two lists, one row per pair. Both sides must be in
    // place already.
    for (int client : O::Clients())
        for (int tax : O::ClientTaxes())
            s.Insert(QStringLiteral("CLIENTE_IMPOSTO"), {{"CLIENTEID", client}, {"IMPOSTOID", tax}});

    // Portal users of the clients, with protocols sent last month and before.
    for (int i = 0; i < 2; ++i)
        s.Insert(QStringLiteral("TARVIX_USUARIO"),
                 {{"ID", O::kPortalUser + i}, {"CLIENTEID", i ? O::kOtherClient : O::kClient},
                  {"USUARIO", i ? s.Full("TARVIX_USUARIO.USUARIO", QStringLiteral("antônia.araújo.peças.são.joão"))
                                : o.portalUser},
                  {"EMAIL", i ? s.Full("TARVIX_USUARIO.EMAIL", QStringLiteral("antônia.araújo@peçassãojoão.com.br"))
                              : o.portalEmail},
                  {"SENHA", V(QStringLiteral("Açaí#2026"))},
                  {"FORCAR_SENHA", V(QStringLiteral("N"))}, {"TUDO", V(QStringLiteral("S"))},
                  {"DESATIVADO", V(QStringLiteral("F"))}, {"SMS_COD_PAIS_1", V(QStringLiteral("55"))},
                  {"SMS_DDD_1", V(QStringLiteral("91"))}, {"SMS_TEL_1", V(QStringLiteral("981234567"))},
                  {"SMS_COD_PAIS_2", V(QStringLiteral("55"))}, {"SMS_DDD_2", V(QStringLiteral("91"))}});
    // addMonths keeps the day where it can and otherwise takes the month's last: from 31 March it
    // gives the end of February, so no month is skipped or repeated.
    const QDate lastMonth = today.addMonths(-1);
    for (int i = 0; i < 3; ++i) {
        const QDate month = today.addMonths(-1 - i);
        // The second protocol goes to the other client, and the line below picks that client's
        // portal user with the same test. The two must change together, or a protocol would be
        // sent to another client's user.
        const int client = i == 1 ? O::kOtherClient : O::kClient;
        const int portalUser = i == 1 ? O::kPortalUser + 1 : O::kPortalUser;
        // Protocol i belongs to the month i + 1 before this one. The last character of IDMD5 is i,
        // which keeps the three values distinct.
        s.Insert(QStringLiteral("PROTOCOLO"),
                 {{"ID", O::kProtocol + i}, {"IDMD5", V(QStringLiteral("0f8e2a4c6b1d3e5f7a9c0b2d4e6f8a1%1").arg(i))},
                  {"MESREFERENCIA", month.month()}, {"ANOREFERENCIA", month.year()}, {"TIPO", 1},
                  {"EMISSAO", month}, {"USUARIOID", O::kUser}, {"CLIENTEID", client},
                  {"TARVIX_USUARIOID", portalUser}, {"ASSINADO", V(QString::fromLatin1(i == 2 ? "1" : "0"))},
                  {"ASSINATURA_IP", V(QStringLiteral("200.123.234.101"))},
                  {"ENVIADO", V(QStringLiteral("1"))}, {"ENVIO_DATA", month}, {"TUDO", V(QStringLiteral("N"))}});
        // Repeats the protocol's client, portal user and month, and has to follow the protocol it
        // refers to.
        s.Insert(QStringLiteral("PROTOCOLO_USUARIO"),
                 {{"CLIENTEID", client}, {"PROTOCOLOID", O::kProtocol + i}, {"TARVIX_USUARIOID", portalUser},
                  {"MESREFERENCIA", month.month()}, {"ANOREFERENCIA", month.year()}});
    }

    // Taxes: this month's of every client, waiting to be authorised and authorised, and the
    // client's authorised taxes of the past two years (last month's on the protocol).
    const auto tax = [&](int client, int taxId, const QDate &month, const QString &authorised, int protocol) {
        // The due date is the 25th of the following month: for a date in March it starts from 1
        // March, one month on is 1 April, and 24 days more make 25 April. Starting from the first
        // makes the day of the month passed in irrelevant.
        Row row{{"CLIENTEID", client},
                {"IMPOSTOID", taxId},
                {"MESREFERENCIA", month.month()},
                {"ANOREFERENCIA", month.year()},
                {"BASE_CALCULO", O::kAmount},
                {"VALOR", O::kAmount},
                {"VALOR_TOTAL", O::kAmount},
                {"ALIQUOTA", 1.65},
                {"CODIGO_SERVICO", s.Full("IMPOSTO_DISPONIVEL.CODIGO_SERVICO", QStringLiteral("Serviço 04.12-Saúde"))},
                {"VENCIMENTO", QDate(month.year(), month.month(), 1).addMonths(1).addDays(24)},
                {"AUTORIZADO", authorised},
                {"ORIGEM", V(QStringLiteral("I"))},
                {"OBS", o.taxNote},
                {"USUARIOID", O::kUser}};
        // A protocol of 0 stands for none. The column is then left out of the row, and since
        // Insert fills no whole numbers it stays empty and does not point to a protocol 0.
        if (protocol)
            row.append({QStringLiteral("PROTOCOLOID"), protocol});
        s.Insert(QStringLiteral("IMPOSTO_DISPONIVEL"), row);
    };
    // Gives each client one authorised tax and two waiting ones for this month, none of them on a
    // protocol.
    for (int client : O::Clients()) {
        tax(client, O::kTax, today, QStringLiteral("1"), 0);
        tax(client, O::kOfficeTax, today, QStringLiteral("0"), 0);
        tax(client, O::kOfficeTax + 2, today, QStringLiteral("0"), 0);
    }
    // Month 1 is the last one, and its tax goes on kProtocol, the protocol made above for the same
    // client and month. The older months have none.
    for (int m = 1; m <= O::kHistoryMonths; ++m)
        tax(O::kClient, O::kTax, today.addMonths(-m), QStringLiteral("1"), m == 1 ? O::kProtocol : 0);
    // The office's tax of the longest title on the protocol too.
    tax(O::kClient, O::kOfficeTax, lastMonth, QStringLiteral("1"), O::kProtocol);
    // Names the protocol and tax of the row just added, with the same month, so the cancellation
    // agrees with what was sent.
    s.Insert(QStringLiteral("IMPOSTO_CANCELADO"),
             {{"ID", 901}, {"PROTOCOLOID", O::kProtocol}, {"IMPOSTOID", O::kOfficeTax}, {"REFERENCIA", lastMonth},
              {"VENCIMENTO", lastMonth.addDays(20)}, {"VALOR", O::kAmount}});
    for (int i = 0; i < 2; ++i)
        s.Insert(QStringLiteral("VENCIMENTO"), {{"ID", 901 + i}, {"IMPOSTOID", O::kOfficeTax}, {"MESREFERENCIA", today.month()},
                                                {"ANOREFERENCIA", today.year() + i}, {"VENCIMENTO", today.addDays(20)}});

    // Processes of two types with their progress entries and a ticked check-list item.
    s.Insert(QStringLiteral("PROC"), {{"ID", O::kProcessType}, {"NOME", o.processType}});
    s.Insert(QStringLiteral("PROC"), {{"ID", O::kOtherProcessType}, {"NOME", o.otherProcessType}});
    // A step of the first process type, so that type must be inserted first.
    s.Insert(QStringLiteral("PROC_SCRIPT"),
             {{"ID", O::kProcessStep}, {"PROCID", O::kProcessType}, {"PRIORIDADE", 1},
              {"DESCRICAO_AUTOMATICO", V(QStringLiteral("N"))}});
    // ADMIN is never a process's responsible: the office's own users are.
    const auto process = [&](int id, int type, int client, int responsible, const QString &closed) {
        // Writes a process and its progress entries together. All processes share the same remarks
        // and start 30 days ago, which puts the start before the entries.
        s.Insert(QStringLiteral("PROCESSO"),
                 {{"ID", id}, {"PROCID", type}, {"CLIENTEID", client}, {"CRIADOID", O::kUser},
                  {"RESPONSAVELID", responsible}, {"INICIO", today.addDays(-30)}, {"ENCERRADO", closed},
                  {"ENVIAR_WEB", V(QStringLiteral("S"))}, {"OBSERVACAO", o.processNote},
                  {"OBSERVACAO_CLIENTE", o.processClientNote}});
        // One entry of each kind on successive days: kind 1 three days ago, kind 2 two days ago,
        // kind 3 yesterday. They follow the process because they carry its id.
        for (int kind : {1, 2, 3})
            s.Insert(QStringLiteral("PROCESSO_EVE"),
                     {{"PROCESSOID", id}, {"USUARIOID", O::kUser}, {"DATA", today.addDays(kind - 4)},
                      {"DESCRICAO", o.progressDescription}, {"TIPO_EVENTO", kind},
                      {"ENVIAR_WEB", V(QStringLiteral("S"))}});
    };
    // The responsible users are the two added above, taken in turn, so a list of processes shows
    // more than one.
    process(O::kProcess, O::kProcessType, O::kClient, O::kOtherUser, QStringLiteral("N"));
    process(O::kProcess + 1, O::kOtherProcessType, O::kOtherClient, O::kOtherUser + 1, QStringLiteral("N"));
    process(O::kProcess + 2, O::kOtherProcessType, O::kThirdClient, O::kOtherUser, QStringLiteral("T"));
    s.Insert(QStringLiteral("PROCESSO_SCRIPT"),
             {{"ID", 901}, {"PROC_SCRIPTID", O::kProcessStep}, {"PROCESSOID", O::kProcess + 1}, {"USUARIOID", O::kUser}});

    // Files: a folder, a folder inside it and files of the client in it, one sent to many clients.
    s.Insert(QStringLiteral("CATEGORIA"), {{"ID", O::kFolder}, {"TITULO", o.folder}, {"DONOID", 0}, {"NIVEL", 0}});
    // Goes after its parent, which DONOID names, and NIVEL is one more than the parent's. A folder
    // at the top has 0 in both.
    s.Insert(QStringLiteral("CATEGORIA"),
             {{"ID", O::kSubFolder}, {"TITULO", o.subFolder}, {"DONOID", O::kFolder}, {"NIVEL", 1}});
    // A second folder at the top level, with no files of its own, next to the one that holds the
    // others.
    s.Insert(QStringLiteral("CATEGORIA"),
             {{"ID", O::kSubFolder + 1},
              {"TITULO", s.Full("CATEGORIA.TITULO", QStringLiteral("Certidões Negativas de Débitos Federais, Estaduais "
                                                                   "e Municipais"))},
              {"DONOID", 0}, {"NIVEL", 0}});
    for (int i = 0; i < 2; ++i) {
        // The attachment comes first because the file row below refers to it; both use the same
        // number in their own tables. IDMD5 ends in i so that the two differ.
        s.Insert(QStringLiteral("ANEXO"),
                 {{"ID", O::kFile + i}, {"IDMD5", V(QStringLiteral("7d9c1b3a5e7f9a1c3e5b7d9f1a3c5e7%1").arg(i))},
                  {"FILENAME", o.fileName}, {"EXTENSION", V(QStringLiteral(".pdf"))}, {"FILESIZE", 123456},
                  {"FILESIZEPACK", 100000}, {"ENVIO_DATA", today}, {"USUARIOID", O::kUser}});
        s.Insert(QStringLiteral("ARQUIVO"),
                 {{"ID", O::kFile + i}, {"CATEGORIAID", O::kSubFolder}, {"ANEXOID", O::kFile + i},
                  {"CLIENTEID", i ? O::kOtherClient : O::kClient}, {"DATAREF", today}, {"DESCRICAO", o.fileDescription},
                  {"TUDO", V(QStringLiteral("S"))}});
    }
    // Has no client: it refers to the second attachment and the folder directly.
    s.Insert(QStringLiteral("ARQUIVO_EMP"),
             {{"ID", 901}, {"CATEGORIAID", O::kSubFolder}, {"ANEXOID", O::kFile + 1}, {"DATAREF", today}});
    // The file and the portal user chosen here belong to the same client, kClient.
    s.Insert(QStringLiteral("ARQUIVO_USUARIO"), {{"ID", 901}, {"ARQUIVOID", O::kFile}, {"TARVIX_USUARIOID", O::kPortalUser}});

    // Payroll: employees, events the client uses, workplaces and a month's entries.
    for (int i = 0; i < 2; ++i)
        s.Insert(QStringLiteral("FUNCIONARIO"),
                 {{"ID", O::kEmployee + i}, {"CLIENTEID", O::kClient},
                  {"MATRICULA", s.Full("FUNCIONARIO.MATRICULA", QStringLiteral("0001234567890%1").arg(i))},
                  {"NOME", i ? s.Full("FUNCIONARIO.NOME", QStringLiteral("Irmãos Müller Pão de Açúcar Ângela Ícaro Õ"))
                             : o.employeeName},
                  {"NASCIMENTO", QDate(1985, 3, 17)},
                  {"PIS_PASEP", s.Full("FUNCIONARIO.PIS_PASEP", QStringLiteral("120.54321.98-7"))},
                  {"ADMISSAO", today.addYears(-3)}, {"SALARIO", O::kAmount}, {"CATEGORIA_TRAB", V(QStringLiteral("01"))},
                  {"CEP", V(QStringLiteral("66023-710"))}, {"ESTADO", V(QStringLiteral("PA"))},
                  {"ORIGEM", V(QStringLiteral("D"))}});
    // Event codes are the office's own numbers, as many digits as the column holds, alike but for
    // their last two (a code cut short prints two events alike).
    for (int i = 0; i < 3; ++i) {
        // With a column of six characters the codes are 999911, 999912 and 999913.
        s.Insert(QStringLiteral("EVENTO_FOLHA"),
                 {{"ID", O::kPayrollEvent + i}, {"CODIGO", s.Digits("EVENTO_FOLHA.CODIGO", 11 + i)},
                  {"CODIGO_EXPORT", s.Digits("EVENTO_FOLHA.CODIGO_EXPORT", 11 + i)},
                  {"DESCRICAO", i ? s.Full("EVENTO_FOLHA.DESCRICAO", QStringLiteral("Adicional de periculosidade e "
                                                                                    "horas à noite"))
                                  : o.payrollEvent},
                  {"TIPO_LANCAMENTO", V(QStringLiteral("P"))}, {"TIPO_PARAMETRO", 1}, {"PRIORIDADE", 1 + i}});
        // Ties the event to the client; the payroll entry below uses the first of these events for
        // the same client.
        s.Insert(QStringLiteral("CLIENTE_EVENTO"), {{"CLIENTEID", O::kClient}, {"EVENTO_FOLHAID", O::kPayrollEvent + i}});
    }
    for (int i = 0; i < 2; ++i)
        s.Insert(QStringLiteral("LOCAL"),
                 {{"ID", O::kWorkplace + i}, {"CLIENTEID", O::kClient},
                  {"CODIGO", s.Full("LOCAL.CODIGO", QStringLiteral("Nazaré-00%1").arg(i + 1))},
                  {"LOCAL", o.workplace}, {"DESATIVADO", V(QStringLiteral("N"))}});
    // Client, employee, event and portal user all belong together: each was seeded for kClient.
    // The payroll month is written as its first day.
    s.Insert(QStringLiteral("MOV_FOL"),
             {{"ID", 901}, {"CLIENTEID", O::kClient}, {"FUNCIONARIOID", O::kEmployee}, {"EVENTO_FOLHAID", O::kPayrollEvent},
              {"TARVIX_USUARIOID", O::kPortalUser}, {"COMPETENCIA", QDate(lastMonth.year(), lastMonth.month(), 1)},
              {"LOCAL", s.Full("MOV_FOL.LOCAL", QStringLiteral("Nazaré-001"))}, {"VALOR", V(QStringLiteral("100.000,00"))}});
    // Takes the same client and the same first day of the month as the entry above, so the sending
    // covers that entry. ENVIO_IP is named because Insert never fills a column ending in _IP.
    s.Insert(QStringLiteral("MOV_FOL_CLIENTE"),
             {{"ID", 901}, {"CLIENTEID", O::kClient}, {"COMPETENCIA", QDate(lastMonth.year(), lastMonth.month(), 1)},
              {"ENVIO_POR_ID", O::kPortalUser}, {"ENVIO_DATA", lastMonth}, {"ENVIO_IP", V(QStringLiteral("200.123.234.101"))},
              {"DOWN_CONFIRMADO", V(QStringLiteral("N"))}});

    // The office's calendars, groups and the few lists of the withheld-tax contracts. Rows whose
    // keys a generator also gives take keys from 901 on; the generators are raised past them at
    // the end, so the rows tests add take numbers after them.
    s.Insert(QStringLiteral("FERIADO"), {{"DATA", QDate(today.year(), 8, 15)}, {"DESCRICAO", o.holiday}, {"TIPO", 3},
                                          {"UF", V(QStringLiteral("PA"))}, {"CIDADE", o.holidayCity}});
    s.Insert(QStringLiteral("FERIADO"), {{"DATA", QDate(today.year(), 10, 12)}, {"DESCRICAO", o.holiday}, {"TIPO", 1}});
    // DIA_UTIL left empty, as the window saves it (it refuses any value but 1 and 2).
    for (int i = 0; i < 3; ++i) {
        // DIA_UTIL needs no mention in the row to stay empty, because Insert gives no value to
        // whole numbers that the row leaves out. The due days differ from group to group: 20, 19
        // and 18 here, and 10, 11 and 12 for the ISS groups.
        s.Insert(QStringLiteral("GRUPO_CAE"), {{"CODIGO_GRUPO_CAE", 1 + i}, {"DESCRICAO", o.caeGroup},
                                                {"DIA_VENCIMENTO", 20 - i}, {"MES_VENCIMENTO", 1}});
        s.Insert(QStringLiteral("GRUPO_ISS"), {{"CODIGO_GRUPO_ISS", 1 + i}, {"DESCRICAO", o.issGroup},
                                                {"DIA_VENCIMENTO", 10 + i}, {"MES_VENCIMENTO", 1}});
    }
    // Their due dates this month and the next, as "Vencimento CAE" and "Vencimento ISS" keep them.
    for (int i = 0; i < 6; ++i) {
        // The first three turns fall in this month and the other three in the next, while 1 + i %
        // 3 runs through the groups in each: i = 4 is group 2 next month.
        const QDate month = today.addMonths(i / 3);
        const QDate due(month.year(), month.month(), 20);
        // The two calendars have the same shape, so the table's name and its group column are both
        // made from the kind: VENCIMENTO_CAE with CODIGO_GRUPO_CAE. The groups inserted above must
        // exist first.
        for (const char *kind : {"CAE", "ISS"})
            s.Insert(QStringLiteral("VENCIMENTO_%1").arg(QLatin1String(kind)),
                     {{"ID", 901 + i}, {QStringLiteral("CODIGO_GRUPO_%1").arg(QLatin1String(kind)), 1 + i % 3},
                      {"MESREFERENCIA", month.month()}, {"ANOREFERENCIA", month.year()}, {"VENCIMENTO", due}});
    }
    for (int i = 0; i < 2; ++i) {
        const int group = i ? 902 : 1;
        s.Insert(QStringLiteral("GRUPO_AUT"),
                 {{"ID", group}, {"CODIGO", s.Full("GRUPO_AUT.CODIGO", QStringLiteral("SAÚDE-0%1").arg(i + 1))},
                  {"NOME", o.authorisationGroup}});
        // Each group authorises a different one of the office's taxes, and the same user belongs
        // to both groups.
        s.Insert(QStringLiteral("GRUPO_AUT_IMP"), {{"GRUPO_AUTID", group}, {"IMPOSTOID", O::kOfficeTax + i}});
        s.Insert(QStringLiteral("GRUPO_AUT_USU"), {{"GRUPO_AUTID", group}, {"USUARIOID", O::kUser}});
    }
    // The bank is inserted ahead of the account, which carries the same code.
    s.Insert(QStringLiteral("BANCO"), {{"BANCO", V(QStringLiteral("341"))}});
    s.Insert(QStringLiteral("CONTA_CORRENTE"), {{"ID", 901}, {"BANCO", V(QStringLiteral("341"))}});
    // This row and those around it name just their keys; Insert supplies the rest at full length,
    // which is all these lists need.
    s.Insert(QStringLiteral("FORNECEDOR"), {{"ID", 901}});
    s.Insert(QStringLiteral("UNIDADE"), {{"ID", 901}});
    // The unit it names is the row inserted just before it.
    s.Insert(QStringLiteral("PRODUTO"), {{"ID", 901}, {"UNIDADEID", 901}});

    // What the user log shows: the program's own window names, its longest among them.
    const QStringList screens{o.screenName, QStringLiteral("Lançar Impostos para Publicação Web ( Manualmente )"),
                              QStringLiteral("Geração Protocolo Eletrônico"), QStringLiteral("Cadastro de Clientes")};
    // Each window name gets an entry with the same text. FORMNAME has to be given, as its form is
    // fixed.
    for (const QString &screen : screens)
        s.Insert(QStringLiteral("USUARIO_LOG"),
                 {{"USUARIOID", O::kUser}, {"MODULOID", 8}, {"DATA", today},
                  {"FORMNAME", V(QStringLiteral("frmAutorizarImpostosImportados"))}, {"TELA", screen},
                  {"LOG", V(QStringLiteral("Autorização do imposto ") + o.taxTitle + QStringLiteral(" de ") + o.clientName)}});
    // A client's register saved: its entries joined as the data forms log them.
    s.Insert(QStringLiteral("USUARIO_LOG"),
             {{"USUARIOID", O::kUser}, {"MODULOID", 8}, {"DATA", today},
              {"FORMNAME", V(QStringLiteral("frmCadCliente"))}, {"TELA", V(QStringLiteral("Cadastro de Clientes"))},
              {"LOG", V(QStringLiteral("Registro Inserido|Razão Social/Nome:>>") + o.clientName +
                        QStringLiteral("|Telefone2:>>") + FullLengthText(QStringLiteral("98123-4567"), 15) +
                        QStringLiteral("|E-mail:>>") + o.clientEmail + QStringLiteral("|Cidade:>>") + o.clientCity +
                        QLatin1Char('.'))}});
    // A process's remarks changed: the log's text at its declared length, taller than a page in
    // the log's printout.
    const QString changed = QStringLiteral("Registro Alterado|Observação:>>");
    // Made at the full length of the log's column first, and shortened below by what the heading
    // takes.
    const QString remarks = s.Full(QStringLiteral("USUARIO_LOG.LOG"),
                                   QStringLiteral("Cliente pediu a revisão das guias de março, conferir a apuração com o "
                                                  "contador responsável; "));
    // The heading has 31 characters, so a column of 1000 would take 969 of the remarks. Adding the
    // two without the cut would exceed the column.
    s.Insert(QStringLiteral("USUARIO_LOG"),
             {{"USUARIOID", O::kUser}, {"MODULOID", 8}, {"DATA", today},
              {"FORMNAME", V(QStringLiteral("frmProcessos"))}, {"TELA", V(QStringLiteral("Gerenciador de Processos"))},
              {"LOG", V(changed + remarks.left(remarks.size() - changed.size()))}});
    // Checked before the commit, so a forgotten table stops the seeding with the names of all the
    // tables missing, not just the first.
    if (const QStringList missing = s.Unseeded(); !missing.isEmpty())
        throw Exception(QStringLiteral("the full-length office seeds no row of ") + missing.join(QStringLiteral(", ")));
    // Must follow the last insert: it looks for the highest key in each table, and the transaction
    // sees its own rows before they are committed.
    s.RaiseGenerators();
    s.Commit();
    return o;
}

} // namespace tarvix::test
