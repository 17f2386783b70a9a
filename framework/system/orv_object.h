#pragma once
// The counted base of the framework's service objects. Objects live in std::shared_ptr;
// an owner holds its children strongly and a child refers to its owner weakly, so a group
// never keeps itself alive by a cycle.

#include <QString>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

namespace tarvix {

class IOrvObject;
using IOrvObjectPtr = std::shared_ptr<IOrvObject>;

class IOrvObject {
public:
    virtual ~IOrvObject() = default;
    virtual void AddChild(const IOrvObjectPtr &child) = 0;
    virtual void RemoveChild(const IOrvObjectPtr &child) = 0;
    virtual QString GetObjectName() const = 0;
    virtual IOrvObjectPtr GetOwner() const = 0;
};

class TOrvObject : public IOrvObject, public std::enable_shared_from_this<TOrvObject> {
public:
    // Makes an object of class T, registers it with its owner (when given) and runs its
    // AfterConstruction hook before handing it out.
    template <class T, class... Args>
    static std::shared_ptr<T> Create(const IOrvObjectPtr &owner, Args &&...args)
    {
        std::shared_ptr<T> object(new T(std::forward<Args>(args)...));
        TOrvObject *base = object.get();
        base->AttachToOwner(owner);
        base->AfterConstruction();
        return object;
    }

    void AddChild(const IOrvObjectPtr &child) override;
    // Empties the first slot that holds this very object; the list keeps its length.
    void RemoveChild(const IOrvObjectPtr &child) override;
    QString GetObjectName() const override;
    IOrvObjectPtr GetOwner() const override { return owner_.lock(); }

    // The class name as the logs write it ("TOrvConfigTarvix").
    virtual QString ClassName() const { return QStringLiteral("TOrvObject"); }
    const QString &Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    const std::vector<IOrvObjectPtr> &Children() const { return children_; }

protected:
    TOrvObject() = default;
    // Runs once after the object is made and attached, before anyone else sees it.
    virtual void AfterConstruction() {}
    void AttachToOwner(const IOrvObjectPtr &owner);

private:
    QString name_;
    std::weak_ptr<IOrvObject> owner_;
    std::vector<IOrvObjectPtr> children_;
};

// One shared instance of T, made on first use. The holders are never destroyed, so a
// service used while the program's statics are torn down still finds its peers.
template <class T>
class TOrvSingleton {
public:
    static std::shared_ptr<T> GetInstance()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto &instance = Instance();
        if (!instance)
            instance = TOrvObject::Create<T>(nullptr);
        return instance;
    }
    // Drops the shared instance (tests, shut-down); the next GetInstance makes a new one.
    static void ReleaseInstance()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Instance().reset();
    }

private:
    static std::shared_ptr<T> &Instance()
    {
        static auto *instance = new std::shared_ptr<T>();
        return *instance;
    }
    static std::mutex &Mutex()
    {
        static auto *mutex = new std::mutex();
        return *mutex;
    }
};

// One shared instance of the class registered at start-up (the configuration, the schema
// version): Base is the family, Tag tells the families apart.
template <class Base, class Tag>
class TOrvRegisteredSingleton {
public:
    using Factory = std::shared_ptr<Base> (*)();

    template <class T>
    static void RegisterClass()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        State().factory = [] { return std::shared_ptr<Base>(TOrvObject::Create<T>(nullptr)); };
    }
    static bool IsClassRegistered()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return State().factory != nullptr;
    }
    // Raises a plain Exception with Tag::UndefinedMessage() when no class was registered.
    static std::shared_ptr<Base> GetInstance()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto &state = State();
        if (!state.factory)
            throw Exception(Tag::UndefinedMessage());
        if (!state.instance)
            state.instance = state.factory();
        return state.instance;
    }
    // The instance as a derived class; EInvalidCast when it is not one.
    template <class T>
    static std::shared_ptr<T> GetInstanceAs();

    static void ReleaseInstance()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        State().instance.reset();
    }
    // Forgets the class too (tests).
    static void Reset()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        State() = {};
    }

private:
    struct StateData {
        Factory factory = nullptr;
        std::shared_ptr<Base> instance;
    };
    static StateData &State()
    {
        static auto *state = new StateData();
        return *state;
    }
    static std::mutex &Mutex()
    {
        static auto *mutex = new std::mutex();
        return *mutex;
    }
};

// The platform's interface-conversion error, for an instance that lacks the asked class.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception(QStringLiteral("Interface não suportada")) {}
    QString ClassName() const override { return QStringLiteral("EIntfCastError"); }
};

template <class Base, class Tag>
template <class T>
std::shared_ptr<T> TOrvRegisteredSingleton<Base, Tag>::GetInstanceAs()
{
    auto typed = std::dynamic_pointer_cast<T>(GetInstance());
    if (!typed)
        throw EInvalidCast();
    return typed;
}

} // namespace tarvix
