/*
 * Turns the Qt properties of an object, or of each item of a collection, into JSON text and back
 * by walking the meta-object. AsJSON builds the document through objectToJson, which recurses into
 * child objects; SetText parses text and hands it to fillObject, which recurses likewise and
 * converts members with the json helpers. Those helpers take whatever kind of JSON value arrives
 * and fall back to an empty value rather than fail. Both directions share keyOf and firstProperty,
 * so they agree on names. The trip is not symmetrical: enum values and string arrays are written
 * but left alone on reading.
 */
#include "framework/json/orvjson.h"

#include <cmath>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>

#include "framework/util/floattext.h"
#include "framework/util/orvexception.h"
#include "platform/core/currency.h"
#include "platform/core/formats.h"

namespace tarvix {
namespace {

QString keyOf(const QMetaProperty &p)
{
    QString name = QString::fromLatin1(p.name());
    if (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    return name;
}

bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isCurrency(const QMetaType &t)
{
    return t == QMetaType::fromType<Currency>();
}

// Only this class's and its ancestors' own properties: QObject's objectName is no data.
int firstProperty()
{
    return QObject::staticMetaObject.propertyCount();
}

QJsonObject objectToJson(const QObject *object);

QJsonValue collectionToJson(const TOrvCollection *collection)
{
    QJsonArray array;
    for (int i = 0; i < collection->Count(); ++i)
        array.append(objectToJson(collection->Item(i)));
    return array;
}

// Recursion follows the child pointers, so the objects must form a tree: a child leading back to
// its parent would never end. Where two properties share a key, such as "_x" and "x", the one with
// the lower index is inserted last and wins.
QJsonObject objectToJson(const QObject *object)
{
    QJsonObject json;
    const QMetaObject *meta = object->metaObject();
    for (int i = meta->propertyCount() - 1; i >= firstProperty(); --i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isReadable())
            continue;
        const QVariant v = p.read(object);
        const QMetaType type = p.metaType();
        const int id = type.id();
        const QString key = keyOf(p);
        if (type.flags() & QMetaType::PointerToQObject) {
            const QObject *child = v.value<QObject *>();
            if (!child)
                continue;
            if (auto *strings = qobject_cast<const TOrvJSONStringArray *>(child))
                json.insert(key, QJsonArray::fromStringList(strings->Items));
            else if (qobject_cast<const TOrvJSONArray *>(child))
                json.insert(key, QJsonArray());
            else
                json.insert(key, objectToJson(child));
        } else if (p.isFlagType()) {
            // Tested before enums because Qt reports a flag type as an enum type too.
            continue; // a set
        } else if (p.isEnumType()) {
            json.insert(key, QString::fromLatin1(p.enumerator().valueToKey(v.toInt())));
        } else if (id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::QByteArray) {
            json.insert(key, v.toString());
        } else if (id == QMetaType::Bool) {
            json.insert(key, v.toBool());
        } else if (isIntegerType(id)) {
            json.insert(key, v.toLongLong());
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            json.insert(key, v.toDouble());
        } else if (id == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // An invalid date is written as 0, which jsonDateTime turns back into an invalid one.
            json.insert(key, dt.isValid() ? DateTimeToSerial(dt) : 0.0);
        } else if (id == QMetaType::QDate) {
            const QDate d = v.toDate();
            json.insert(key, d.isValid() ? DateToSerial(d) : 0.0);
        } else if (isCurrency(type)) {
            json.insert(key, v.value<Currency>().ToDouble());
        }
        // Anything else (lists, maps, variants, gadgets) has no JSON form here.
    }
    return json;
}

qint64 jsonInteger(const QJsonValue &v)
{
    // The argument is the fallback for numbers with a fraction: 2.9 gives 2 and -2.9 gives -2.
    // Whole numbers do not need it and so keep all 64 bits.
    if (v.isDouble())
        return v.toInteger(qint64(std::trunc(v.toDouble())));
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isString())
        return v.toString().trimmed().toLongLong();
    return 0;
}

double jsonDouble(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isString())
        return v.toString().trimmed().toDouble();
    return 0;
}

QString jsonString(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        // Whole numbers print without exponent or decimals, 1500 as "1500"; the bound keeps the
        // cast inside qint64. Others get 17 digits, enough to restore the same double, so 0.1
        // becomes "0.10000000000000001".
        const double d = v.toDouble();
        return d == std::trunc(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

bool jsonBool(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    // Only the word counts: "TRUE" is true, "1" is false.
    if (v.isString())
        return v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}

// Text is tried as ISO, then as milliseconds since 1970 in UTC, then in the form TryStrToDateTime
// accepts; the first that fits wins, and if none does the result is an invalid date.
QDateTime jsonDateTime(const QJsonValue &v)
{
    // What AsJSON writes: the serial date as a number.
    if (v.isDouble())
        return v.toDouble() == 0 ? QDateTime() : SerialToDateTime(v.toDouble());
    const QString text = jsonString(v).trimmed();
    if (text.isEmpty())
        return {};
    QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (iso.isValid()) {
        // setTimeSpec relabels the clock digits without moving them, and toLocalTime then
        // converts: "2024-03-01T12:00:00" means 12:00 UTC, which is 09:00 at UTC-3.
        if (iso.timeSpec() == Qt::LocalTime) // no zone written: UTC
            iso.setTimeSpec(Qt::UTC);
        return iso.toLocalTime();
    }
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    if (ok)
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
    QDateTime local;
    return TryStrToDateTime(text, local) ? local : QDateTime();
}

Currency jsonCurrency(const QJsonValue &v)
{
    // Text is parsed as a decimal directly, so an amount sent as a string is not first turned into
    // a double here. Unreadable text gives a default Currency.
    if (v.isString()) {
        Currency c;
        return DecimalTextToCurrency(v.toString().trimmed(), c) ? c : Currency();
    }
    return Currency::FromDouble(jsonDouble(v));
}

// Wraps the value in the property's own type. Narrow types keep the low bits: 70000 for a Short
// becomes 4464.
QVariant integerVariant(qint64 value, int id)
{
    switch (id) {
    case QMetaType::Int: return QVariant::fromValue(int(value));
    case QMetaType::UInt: return QVariant::fromValue(uint(value));
    case QMetaType::Short: return QVariant::fromValue(short(value));
    case QMetaType::UShort: return QVariant::fromValue(ushort(value));
    case QMetaType::Long: return QVariant::fromValue(long(value));
    case QMetaType::ULong: return QVariant::fromValue(ulong(value));
    case QMetaType::ULongLong: return QVariant::fromValue(qulonglong(value));
    case QMetaType::Char: return QVariant::fromValue(char(value));
    case QMetaType::SChar: return QVariant::fromValue(qint8(value));
    case QMetaType::UChar: return QVariant::fromValue(quint8(value));
    default: return QVariant::fromValue(value);
    }
}

// Missing scalars arrive as undefined, and the json helpers turn undefined into an empty value,
// which is how a lacking member resets its property. Setters run from the last property to the
// first. Types without a branch, such as lists, keep their value.
void fillObject(QObject *object, const QJsonValue &value)
{
    const QJsonObject json = value.toObject(); // not an object: every member is missing
    const QMetaObject *meta = object->metaObject();
    for (int i = meta->propertyCount() - 1; i >= firstProperty(); --i) {
        const QMetaProperty p = meta->property(i);
        const QMetaType type = p.metaType();
        const int id = type.id();
        const QJsonValue member = json.value(keyOf(p));
        if (type.flags() & QMetaType::PointerToQObject) {
            QObject *child = p.isReadable() ? p.read(object).value<QObject *>() : nullptr;
            // Child objects differ from scalars: one the JSON lacks stays as it is, while a null
            // or other non-object member resets its properties.
            if (child && !qobject_cast<TOrvJSONArray *>(child) && !member.isUndefined())
                fillObject(child, member);
            continue;
        }
        if (!p.isWritable() || p.isFlagType() || p.isEnumType())
            continue;
        if (id == QMetaType::QString)
            p.write(object, jsonString(member));
        else if (id == QMetaType::QChar) {
            const QString s = jsonString(member);
            p.write(object, QVariant::fromValue(s.isEmpty() ? QChar() : s.at(0)));
        } else if (id == QMetaType::QByteArray)
            p.write(object, jsonString(member).toUtf8());
        else if (id == QMetaType::Bool)
            p.write(object, jsonBool(member));
        else if (isIntegerType(id))
            p.write(object, integerVariant(jsonInteger(member), id));
        else if (id == QMetaType::Double)
            p.write(object, jsonDouble(member));
        else if (id == QMetaType::Float)
            p.write(object, float(jsonDouble(member)));
        else if (id == QMetaType::QDateTime)
            p.write(object, jsonDateTime(member));
        else if (id == QMetaType::QDate)
            p.write(object, jsonDateTime(member).date());
        else if (isCurrency(type))
            p.write(object, QVariant::fromValue(jsonCurrency(member)));
    }
}

} // namespace

void TOrvJSONStringArray::SetCount(int count)
{
    count = qMax(0, count);
    while (Items.size() > count)
        Items.removeLast();
    while (Items.size() < count)
        Items.append(QString());
}

TOrvJSON::TOrvJSON(QObject *object, bool ownsObject) : object_(object), ownsObject_(ownsObject)
{
    if (!object_)
        throw EOrvException(QStringLiteral("TOrvJSON needs an object"));
}

TOrvJSON::~TOrvJSON()
{
    // Without ownership the caller must keep the object alive for as long as this one is used.
    if (ownsObject_)
        delete object_;
}

void TOrvJSON::SetText(const QString &text)
{
    // Kept before parsing, so GetText also returns text that was rejected.
    lastText_ = text;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return;
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    if (auto *collection = qobject_cast<TOrvCollection *>(object_)) {
        // Clearing waits until the text has parsed, so broken text costs no items. A JSON object
        // instead of an array leaves the collection empty.
        collection->Clear();
        if (value.isArray())
            for (const QJsonValue &element : value.toArray())
                fillObject(collection->Add(), element);
        return;
    }
    fillObject(object_, value);
}

QString TOrvJSON::AsJSON() const
{
    const QJsonDocument::JsonFormat format = indent_ ? QJsonDocument::Indented : QJsonDocument::Compact;
    QJsonDocument doc;
    if (auto *collection = qobject_cast<const TOrvCollection *>(object_))
        doc = QJsonDocument(collectionToJson(collection).toArray());
    else
        doc = QJsonDocument(objectToJson(object_));
    QString text = QString::fromUtf8(doc.toJson(format));
    if (indent_ && text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace tarvix
