/*
 * Checks TOrvJSON, which writes a QObject's declared properties as JSON and fills them again from
 * text. Sample has one property of each kind the tests care about, Inner is its nested object and
 * Item the element of a typed collection. AsJSON walks the properties out to text and SetText goes
 * the other way, resetting members the text lacks. The two directions are not symmetrical:
 * enumerations and string arrays are written but not read back. The classes use Q_OBJECT in a
 * .cpp, so the .moc include at the end is required.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "framework/json/orvjson.h"
#include "framework/util/orvexception.h"
#include "platform/core/currency.h"

using namespace tarvix;

namespace {

class Inner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Nome MEMBER Nome)
public:
    using QObject::QObject;
    QString Nome;
};

// The property _class appears in JSON as "class", a word C++ does not allow as a member name. The
// inherited objectName and the map Ignorado are left out of the output.
class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString _class MEMBER klass)
    Q_PROPERTY(int Numero MEMBER Numero)
    Q_PROPERTY(int Vizinho MEMBER Vizinho)
    Q_PROPERTY(qint64 Grande MEMBER Grande)
    Q_PROPERTY(bool Ativo MEMBER Ativo)
    Q_PROPERTY(double Taxa MEMBER Taxa)
    Q_PROPERTY(tarvix::Currency Valor MEMBER Valor)
    Q_PROPERTY(QDateTime Quando MEMBER Quando)
    Q_PROPERTY(Kind Tipo MEMBER Tipo)
    Q_PROPERTY(Inner *Filho MEMBER Filho)
    Q_PROPERTY(tarvix::TOrvJSONStringArray *Lista MEMBER Lista)
    Q_PROPERTY(QVariantMap Ignorado MEMBER Ignorado)
public:
    enum Kind { Primeiro, Segundo };
    // Registers the names with the meta-object system, which lets Tipo be written as "Segundo"
    // instead of 1.
    Q_ENUM(Kind)
    explicit Sample(QObject *parent = nullptr) : QObject(parent)
    {
        // Both children are parented to this object and are deleted with it, so a Sample on the
        // stack needs no cleanup.
        Filho = new Inner(this);
        Lista = new TOrvJSONStringArray(this);
    }
    QString klass;
    int Numero = 0;
    int Vizinho = 0;
    qint64 Grande = 0;
    bool Ativo = false;
    double Taxa = 0;
    Currency Valor;
    QDateTime Quando;
    Kind Tipo = Primeiro;
    Inner *Filho = nullptr;
    TOrvJSONStringArray *Lista = nullptr;
    QVariantMap Ignorado;
};

class Item : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Section MEMBER Section)
    Q_PROPERTY(int ValueInteger MEMBER ValueInteger)
public:
    using QObject::QObject;
    QString Section;
    int ValueInteger = 0;
};

// Text that is not a JSON object gives an empty object, and lookups in it then yield undefined
// values.
QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

TEST(OrvJSON, WritesPropertiesByTheirTypes)
{
    auto *s = new Sample;
    s->klass = QStringLiteral("Ação");
    s->Numero = -1;
    s->Vizinho = 7;
    // 2^40 does not fit in 32 bits, so a path through int would show up as a wrong number.
    s->Grande = 1LL << 40;
    s->Ativo = true;
    s->Taxa = 2.5;
    s->Valor = Currency::FromRaw(12345);
    s->Quando = QDateTime(QDate(2024, 3, 15), QTime(12, 0));
    s->Tipo = Sample::Segundo;
    s->Filho->Nome = QStringLiteral("filho");
    s->Lista->Items = {QStringLiteral("a"), QStringLiteral("b")};
    // Across these tests the flag is true for objects made with new and false for those on the
    // stack; keep that pairing when adding cases.
    TOrvJSON json(s, true);
    const QString text = json.AsJSON();
    EXPECT_TRUE(text.contains(QLatin1Char('\n')));
    // Looked for in the raw text, because parsing would turn an escaped form back into the same
    // letters.
    EXPECT_TRUE(text.contains(QStringLiteral("Ação"))); // not escaped
    const QJsonObject o = parse(text);
    EXPECT_EQ(o.value(QStringLiteral("class")).toString(), QStringLiteral("Ação"));
    EXPECT_FALSE(o.contains(QStringLiteral("_class")));
    EXPECT_FALSE(o.contains(QStringLiteral("objectName")));
    EXPECT_FALSE(o.contains(QStringLiteral("Ignorado")));
    EXPECT_EQ(o.value(QStringLiteral("Numero")).toInteger(), -1);
    EXPECT_EQ(o.value(QStringLiteral("Grande")).toInteger(), 1LL << 40);
    EXPECT_EQ(o.value(QStringLiteral("Ativo")), QJsonValue(true));
    // Currency keeps four decimals in an integer, so raw 12345 is 1.2345.
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("Valor")).toDouble(), 1.2345);
    // Dates are written as days counted from 30 December 1899 with the time as a fraction: 15
    // March 2024 is day 45366 and noon adds 0.5.
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("Quando")).toDouble(), 45366.5);
    EXPECT_EQ(o.value(QStringLiteral("Tipo")).toString(), QStringLiteral("Segundo"));
    EXPECT_EQ(o.value(QStringLiteral("Filho")).toObject().value(QStringLiteral("Nome")).toString(), QStringLiteral("filho"));
    EXPECT_EQ(o.value(QStringLiteral("Lista")).toArray().toVariantList(), QVariantList({QStringLiteral("a"), QStringLiteral("b")}));
    json.SetIndent(false);
    EXPECT_FALSE(json.AsJSON().contains(QLatin1Char('\n')));
}

TEST(OrvJSON, ReadsBackAndResetsMissingMembers)
{
    Sample source;
    source.klass = QStringLiteral("x");
    source.Numero = -1;
    source.Vizinho = 7;
    source.Valor = Currency::FromRaw(12345);
    source.Quando = QDateTime(QDate(2024, 3, 15), QTime(12, 0));
    source.Tipo = Sample::Segundo;
    source.Filho->Nome = QStringLiteral("filho");
    source.Lista->Items = {QStringLiteral("a")};
    const QString text = TOrvJSON(&source, false).AsJSON();

    Sample target;
    target.Grande = 99;
    TOrvJSON json(&target, false);
    json.SetText(text);
    EXPECT_EQ(json.GetText(), text);
    EXPECT_EQ(target.klass, QStringLiteral("x"));
    EXPECT_EQ(target.Numero, -1);
    EXPECT_EQ(target.Vizinho, 7);
    EXPECT_EQ(target.Valor, Currency::FromRaw(12345));
    EXPECT_EQ(target.Quando, source.Quando); // the serial number it was written as
    EXPECT_EQ(target.Tipo, Sample::Primeiro); // enumerations are not read back
    EXPECT_EQ(target.Filho->Nome, QStringLiteral("filho"));
    EXPECT_TRUE(target.Lista->Items.isEmpty()); // string arrays are not read back

    // Everything but Numero is missing here, so the values read from the first text must go back
    // to their defaults.
    json.SetText(QStringLiteral("{\"Numero\": 5}"));
    EXPECT_EQ(target.Numero, 5);
    EXPECT_EQ(target.klass, QString());
    EXPECT_EQ(target.Grande, 0);
    EXPECT_FALSE(target.Quando.isValid());

    // Text that does not parse leaves the object alone: Numero stays 5 instead of being reset to
    // 0.
    json.SetText(QStringLiteral("não é JSON"));
    EXPECT_EQ(target.Numero, 5);
}

TEST(OrvJSON, DateTimeTextsAndCurrencyTexts)
{
    const QDateTime utcNoon(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
    // ISO text counts as UTC with or without the Z, and a string of digits as milliseconds since
    // 1970: 1710504000000 is the same noon. The day/month/year form is local time. Blank or
    // unrecognised text gives an invalid date.
    const struct {
        const char *json;
        QDateTime expected;
    } cases[] = {
        {"{\"Quando\": \"2024-03-15T12:00:00Z\"}", utcNoon.toLocalTime()},
        {"{\"Quando\": \"2024-03-15T12:00:00\"}", utcNoon.toLocalTime()},
        {"{\"Quando\": \"1710504000000\"}", utcNoon.toLocalTime()},
        {"{\"Quando\": \"15/03/2024 10:30\"}", QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
        {"{\"Quando\": \"  \"}", QDateTime()},
        {"{\"Quando\": \"amanhã\"}", QDateTime()},
    };
    for (const auto &c : cases) {
        Sample target;
        TOrvJSON(&target, false).SetText(QString::fromUtf8(c.json));
        EXPECT_EQ(target.Quando, c.expected) << c.json;
    }
    Sample target;
    // 1234.56785 has five decimals; scaled by 10000 it is 12345678.5, and the half goes up to
    // 12345679. Rounding to even would give 12345678. A number in quotes still fills an int, and 1
    // counts as true.
    TOrvJSON(&target, false).SetText(QStringLiteral("{\"Valor\": \"1234.56785\", \"Numero\": \"12\", \"Ativo\": 1}"));
    EXPECT_EQ(target.Valor, Currency::FromRaw(12345679));
    EXPECT_EQ(target.Numero, 12);
    EXPECT_TRUE(target.Ativo);
}

TEST(OrvJSON, CollectionsAreArraysOfObjects)
{
    auto *items = new TOrvTypedCollection<Item>;
    TOrvJSON json(items, true);
    EXPECT_EQ(QJsonDocument::fromJson(json.AsJSON().toUtf8()).array().size(), 0);

    // The second element lacks ValueInteger, which must come out as 0 when the collection is
    // written again below.
    json.SetText(QStringLiteral("[{\"Section\":\"CONNECTION\",\"ValueInteger\":3},{\"Section\":\"TRACE\"}]"));
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->At(0)->Section, QStringLiteral("CONNECTION"));
    EXPECT_EQ(items->At(0)->ValueInteger, 3);
    EXPECT_EQ(items->At(1)->Section, QStringLiteral("TRACE"));

    json.SetIndent(false);
    EXPECT_EQ(json.AsJSON(),
              QStringLiteral("[{\"Section\":\"CONNECTION\",\"ValueInteger\":3},{\"Section\":\"TRACE\",\"ValueInteger\":0}]"));

    // A broken array keeps the two items already there, while the valid empty array after it
    // removes them.
    json.SetText(QStringLiteral("[{"));
    EXPECT_EQ(items->Count(), 2);
    json.SetText(QStringLiteral("[]"));
    EXPECT_EQ(items->Count(), 0);
}

TEST(OrvJSON, StringArrayResetKeepsTheCount)
{
    TOrvJSONStringArray list;
    list.Items = {QStringLiteral("a"), QStringLiteral("b")};
    // Blanks the entries but keeps their number; changing the length is left to SetCount.
    list.Reset();
    EXPECT_EQ(list.Items, QStringList({QString(), QString()}));
    list.SetCount(1);
    EXPECT_EQ(list.GetCount(), 1);
    // A null object is refused at construction, before any text is read or written.
    EXPECT_THROW(TOrvJSON(nullptr, false), EOrvException);
}

#include "orvjson_test.moc"
