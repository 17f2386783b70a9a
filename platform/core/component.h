#pragma once
// The owned-component base: a QObject with a Tag. The owner (QObject parent) frees its
// components; Name() is the object name, which the binding rules and window messages use.

#include <QObject>
#include <QString>

namespace tarvix {

class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(QObject *owner = nullptr) : QObject(owner) {}
    QString Name() const { return objectName(); }
    virtual void SetName(const QString &name) { setObjectName(name); }
    QObject *Owner() const { return parent(); }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

private:
    int tag_ = 0;
};

} // namespace tarvix
