#pragma once
// The base of every data module of the system. Construction order:
//   1. the constructor builds the module's own components (its definition); Loaded binds its
//      data sets, statements and transactions to the main connection where they have none;
//   2. AfterConstruction: OnCreate, then CreateComponents;
//   3. with AutoSetup, SetupDataSets.
// Build modules with Create<T>(owner) or CreateModule<T>(owner, autoSetup), which run those
// steps; a class's constructor takes (owner, autoSetup) or just (owner).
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

class TClsDataModule : public TDataModule {
    Q_OBJECT
public:
    explicit TClsDataModule(QObject *owner = nullptr, bool autoSetup = true);

    bool AutoSetup() const { return autoSetup_; }

    template <class T>
    static T *CreateModule(QObject *owner, bool autoSetup)
    {
        static_assert(std::is_base_of_v<TClsDataModule, T>);
        T *module = nullptr;
        if constexpr (std::is_constructible_v<T, QObject *, bool>) {
            module = new T(owner, autoSetup);
        } else {
            module = new T(owner);
            module->autoSetup_ = autoSetup;
        }
        try {
            module->RunConstruction();
        } catch (...) {
            delete module;
            throw;
        }
        return module;
    }
    template <class T>
    static T *Create(QObject *owner = nullptr)
    {
        return CreateModule<T>(owner, true);
    }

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
            throw EConvertError(QStringLiteral("Invalid class typecast: %1").arg(QString::fromLatin1(typeid(T).name())));
        return typed;
    }

    // Builds components in code; runs once, after OnCreate.
    virtual void CreateComponents() {}
    // Gives every TCmDataSet the module owns the main database and the user context,
    // replacing what they had; nothing while no connection module is registered.
    virtual void SetupDataSets();

protected:
    void Loaded() override;
    void DoCreate() override;

private:
    void RunConstruction();
    static TClsDataModule *FindInstance(std::type_index type);
    static void RegisterInstance(std::type_index type, TClsDataModule *module);

    bool autoSetup_;
};

} // namespace tarvix
