#pragma once
// The base of every data module of the system. Construction order:
//   1. the constructor builds the module's own components (its definition); Loaded binds its
//      data sets, statements and transactions to the main connection where they have none;
//   2. AfterConstruction: OnCreate, then CreateComponents;
//   3. with AutoSetup, SetupDataSets.
// Build modules with Create<T>(owner) or CreateModule<T>(owner, autoSetup), which run those
// steps; a class's constructor takes (owner, autoSetup) or just (owner).
//
// Threads. On the user-interface thread the data sets bind to the main connection and the user
// context. A module with a connection of its own (CreateOnConnection, or SetConnection in its
// constructor) binds every data set to that connection and its default transaction, with no
// user context. A module built on a worker thread without one binds to the connection that
// thread took with NewConnection; it never reaches the main connection, its transaction or the
// user context, so building and freeing it leaves the interface thread's state alone.
//
// The operations of the classic class, in their order: CreateComponents (virtual),
// GetInstance (class operation: the template below), SetupDataSets (virtual) and CreateModule
// (the virtual constructor: the template below with the class's own constructor).

#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include <QCoreApplication>
#include <QString>

#include "framework/data/data_module.h"
#include "platform/core/exceptions.h"

namespace tarvix {

class TOrvIBDatabase;

class TClsDataModule : public TDataModule {
    Q_OBJECT
public:
    explicit TClsDataModule(QObject *owner = nullptr, bool autoSetup = true);

    bool AutoSetup() const { return autoSetup_; }

    template <class T>
    static T *CreateModule(QObject *owner, bool autoSetup)
    {
        return Build<T>(owner, autoSetup, nullptr);
    }
    template <class T>
    static T *Create(QObject *owner = nullptr)
    {
        return CreateModule<T>(owner, true);
    }
    // A module whose data sets use `connection` (a second connection, NewConnection) and its
    // default transaction; the caller keeps the connection and frees it after the module.
    template <class T>
    static T *CreateOnConnection(TOrvIBDatabase *connection, QObject *owner = nullptr, bool autoSetup = true)
    {
        return Build<T>(owner, autoSetup, connection);
    }

    // The connection of its own the module binds to; nullptr: the main one (or, on a worker
    // thread, that thread's connection).
    TOrvIBDatabase *Connection() const { return connection_; }

private:
    template <class T>
    static T *Build(QObject *owner, bool autoSetup, TOrvIBDatabase *connection)
    {
        static_assert(std::is_base_of_v<TClsDataModule, T>);
        T *module = nullptr;
        if constexpr (std::is_constructible_v<T, QObject *, bool>) {
            module = new T(owner, autoSetup);
        } else {
            module = new T(owner);
            module->autoSetup_ = autoSetup;
        }
        if (connection)
            module->connection_ = connection;
        try {
            module->RunConstruction();
        } catch (...) {
            delete module;
            throw;
        }
        return module;
    }

public:

    // The one instance of class T, created on first use with the application as owner; it stays
    // until the program ends and callers must not free it. User-interface thread only.
    template <class T>
    static T *GetInstance()
    {
        TClsDataModule *found = FindInstance(std::type_index(typeid(T)));
        if (!found) {
            found = CreateModule<T>(QCoreApplication::instance(), true);
            RegisterInstance(std::type_index(typeid(T)), found);
        }
        T *typed = dynamic_cast<T *>(found);
        if (!typed)
            throw EConvertError(QStringLiteral("Conversão de classe inválida: %1").arg(QString::fromLatin1(typeid(T).name())));
        return typed;
    }

    // Builds components in code; runs once, after OnCreate.
    virtual void CreateComponents() {}
    // Gives every TCmDataSet the module owns the main database and the user context,
    // replacing what they had; nothing while no connection module is registered. With a
    // connection of its own (or on a worker thread): that connection, no user context.
    virtual void SetupDataSets();

protected:
    void Loaded() override;
    void DoCreate() override;
    // For a module that takes a connection of its own in its constructor, before Loaded runs.
    void SetConnection(TOrvIBDatabase *connection) { connection_ = connection; }

private:
    // The connection to bind to instead of the main one, or nullptr.
    TOrvIBDatabase *OwnConnection() const;
    void RunConstruction();
    static TClsDataModule *FindInstance(std::type_index type);
    static void RegisterInstance(std::type_index type, TClsDataModule *module);

    bool autoSetup_;
    TOrvIBDatabase *connection_ = nullptr;
};

} // namespace tarvix
