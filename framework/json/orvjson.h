#pragma once
// TOrvJSON binds one object's Qt properties (or a collection of such objects) to JSON text:
// AsJSON writes them, SetText fills the object back. Property keys drop one leading
// underscore ("_class" is written as "class").

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tarvix {

// A list of objects that JSON sees as an array of JSON objects.
class TOrvCollection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int Count() const = 0;
    virtual QObject *Item(int index) const = 0;
    virtual QObject *Add() = 0;
    virtual void Clear() = 0;
};

// A collection that owns its items of class T (a QObject with a QObject *parent constructor).
template <class T>
class TOrvTypedCollection : public TOrvCollection {
public:
    using TOrvCollection::TOrvCollection;
    int Count() const override { return int(items_.size()); }
    T *At(int index) const { return items_.at(index); }
    QObject *Item(int index) const override { return items_.at(index); }
    QObject *Add() override { return AddItem(); }
    T *AddItem()
    {
        T *item = new T(this);
        items_.append(item);
        return item;
    }
    void Clear() override
    {
        qDeleteAll(items_);
        items_.clear();
    }

private:
    QList<T *> items_;
};

// A list property; only TOrvJSONStringArray is written with its elements.
class TOrvJSONArray : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int GetCount() const = 0;
    virtual void SetCount(int count) = 0;
    // Every element emptied, the count kept.
    virtual void Reset()
    {
        const int count = GetCount();
        SetCount(0);
        SetCount(count);
    }
};

class TOrvJSONStringArray : public TOrvJSONArray {
    Q_OBJECT
public:
    using TOrvJSONArray::TOrvJSONArray;
    QStringList Items;
    int GetCount() const override { return int(Items.size()); }
    void SetCount(int count) override;
    QString GetString(int index) const { return Items.at(index); }
};

class TOrvJSON {
public:
    // Raises EOrvException without an object.
    TOrvJSON(QObject *object, bool ownsObject);
    ~TOrvJSON();
    TOrvJSON(const TOrvJSON &) = delete;
    TOrvJSON &operator=(const TOrvJSON &) = delete;

    QObject *Object() const { return object_; }
    bool OwnsObject() const { return ownsObject_; }
    bool Indent() const { return indent_; }
    void SetIndent(bool indent) { indent_ = indent; }

    QString GetText() const { return lastText_; }
    // Text that is not JSON changes nothing; a member the JSON lacks resets its property to
    // the empty value of its type.
    void SetText(const QString &text);
    QString AsJSON() const;

private:
    QObject *object_;
    bool ownsObject_;
    bool indent_ = true;
    QString lastText_;
};

} // namespace tarvix
