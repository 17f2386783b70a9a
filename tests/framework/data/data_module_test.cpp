// The data-module base: construction order, binding to the registered connection module,
// one instance per class, and exceptions of OnCreate.
#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include "framework/data/cls_data_module.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"

namespace tarvix {
namespace {

// Records the stages of building a data module, so that tests can compare their order with an
// expected list. FakeConnectionModule and TdmOrdem append a word at each stage, and a test clears
// the list before it creates a module. The fake registers itself as the connection module for as
// long as it lives, so its presence in a test decides whether the new module's components get
// bound. Smaller module classes cover the shared instance per class and an OnCreate that throws,
// and the last test counts OnDestroy calls.
QStringList g_steps;

class FakeConnectionModule : public IDBModuleHooks {
public:
    FakeConnectionModule()
    {
        database.setObjectName("dbMain");
        transaction.setObjectName("trMain");
        SetDBModuleHooks(this);
    }
    // Clears the registration while the members still exist, and leaves later tests without a
    // connection module.
    ~FakeConnectionModule() override { SetDBModuleHooks(nullptr); }
    // In a const method the members are const, while the interface hands out writable pointers.
    // The cast is legal because the tests create the object itself as non-const.
    TOrvIBDatabase *MainDatabase() const override { return const_cast<TOrvIBDatabase *>(&database); }
    TOrvIBTransaction *MainTransaction() const override { return const_cast<TOrvIBTransaction *>(&transaction); }
    TCmSQLGlobals *MainSQLGlobals() const override { return const_cast<TCmSQLGlobals *>(&globals); }
    void BindDataSets(QObject *owner, bool withUserContext) override
    {
        g_steps << "Loaded";
        // The fake only logs and supplies its components; the binding rules under test are those
        // of BindOwnedComponents.
        BindOwnedComponents(owner, &database, &transaction, &globals, withUserContext);
    }

    TOrvIBDatabase database;
    TOrvIBTransaction transaction;
    TCmSQLGlobals globals;
};

class TdmOrdem : public TClsDataModule {
    Q_OBJECT
public:
    // What this body creates already exists when "Loaded" is logged. CreateComponents cannot run
    // from the base constructor, since a virtual call there would not reach this class, so the
    // creating function calls it later.
    TdmOrdem(QObject *owner, bool autoSetup) : TClsDataModule(owner, autoSetup)
    {
        g_steps << "definition";
        // what the module's definition holds
        dsSemBanco = new TCmDataSet(this);
        dsOutroBanco = new TCmDataSet(this);
        // A database set beforehand shows whether binding overwrites it.
        dsOutroBanco->SetDatabase(&outro);
        dsProprio = new TCmDataSet(this);
        dsProprio->SetTag(32);
        sql = new TCmIBSQL(this);
        trLocal = new TOrvIBTransaction(this);
        OnCreate = [](TDataModule *) { g_steps << "OnCreate"; };
    }
    void CreateComponents() override
    {
        g_steps << "CreateComponents";
        // This data set appears after the binding pass, so it gets a database only through
        // SetupDataSets.
        dsCriado = new TCmDataSet(this);
    }
    void SetupDataSets() override
    {
        g_steps << "SetupDataSets";
        TClsDataModule::SetupDataSets();
    }

    TOrvIBDatabase outro;
    TCmDataSet *dsSemBanco, *dsOutroBanco, *dsProprio, *dsCriado = nullptr;
    TCmIBSQL *sql;
    TOrvIBTransaction *trLocal;
};

TEST(ClsDataModule, ConstructionOrderAndBinding)
{
    // Must exist before the module is created, because its constructor does the registering.
    FakeConnectionModule conn;
    g_steps.clear();
    // With false for autoSetup the list ends at CreateComponents, and the test can call
    // SetupDataSets itself later.
    TdmOrdem *dm = TClsDataModule::CreateModule<TdmOrdem>(nullptr, false);
    EXPECT_EQ(g_steps, QStringList({"definition", "Loaded", "OnCreate", "CreateComponents"}));
    // Loaded fills only what is missing, and leaves Tag 32 alone
    EXPECT_EQ(dm->dsSemBanco->Database(), &conn.database);
    EXPECT_EQ(dm->dsSemBanco->Transaction(), &conn.transaction);
    EXPECT_EQ(dm->dsSemBanco->SQLGlobals(), &conn.globals);
    // Three data sets existed at binding time; dsProprio is left out by its tag, which leaves
    // dsSemBanco and dsOutroBanco.
    EXPECT_EQ(conn.globals.DataSetCount(), 2);
    EXPECT_EQ(dm->dsOutroBanco->Database(), &dm->outro);
    EXPECT_EQ(dm->dsProprio->Database(), nullptr);
    EXPECT_EQ(dm->sql->Database(), &conn.database);
    EXPECT_EQ(dm->sql->Transaction(), &conn.transaction);
    EXPECT_EQ(dm->trLocal->DefaultDatabase(), &conn.database);
    EXPECT_EQ(dm->dsCriado->Database(), nullptr); // made after the binding, no AutoSetup

    // SetupDataSets replaces the database of every data set the module owns
    dm->SetupDataSets();
    // Unlike the binding pass, this step does overwrite a database that was already set.
    EXPECT_EQ(dm->dsOutroBanco->Database(), &conn.database);
    EXPECT_EQ(dm->dsCriado->Database(), &conn.database);
    EXPECT_EQ(dm->dsCriado->SQLGlobals(), &conn.globals);
    dm->Free();
    EXPECT_EQ(conn.globals.DataSetCount(), 0); // freed data sets unregister
}

TEST(ClsDataModule, AutoSetupRunsSetupDataSetsLast)
{
    FakeConnectionModule conn;
    g_steps.clear();
    TdmOrdem *dm = TClsDataModule::Create<TdmOrdem>(nullptr);
    EXPECT_EQ(g_steps, QStringList({"definition", "Loaded", "OnCreate", "CreateComponents", "SetupDataSets"}));
    EXPECT_EQ(dm->dsCriado->Database(), &conn.database);
    delete dm;
}

TEST(ClsDataModule, WithoutConnectionModuleNothingIsBound)
{
    g_steps.clear();
    TdmOrdem *dm = TClsDataModule::Create<TdmOrdem>(nullptr);
    // "Loaded" is written by the connection module's hook, so it is missing here while the other
    // stages still run.
    EXPECT_EQ(g_steps, QStringList({"definition", "OnCreate", "CreateComponents", "SetupDataSets"}));
    EXPECT_EQ(dm->dsSemBanco->Database(), nullptr);
    delete dm;
}

// Inherits the base constructors and so accepts an autoSetup argument, whereas TdmOutro takes just
// an owner. GetInstance has to work with both shapes.
class TdmUnico : public TClsDataModule {
    Q_OBJECT
public:
    using TClsDataModule::TClsDataModule;
};

class TdmOutro : public TClsDataModule {
    Q_OBJECT
public:
    explicit TdmOutro(QObject *owner) : TClsDataModule(owner) {}
};

TEST(ClsDataModule, GetInstanceGivesOneApplicationOwnedInstancePerClass)
{
    TdmUnico *a = TClsDataModule::GetInstance<TdmUnico>();
    TdmUnico *b = TClsDataModule::GetInstance<TdmUnico>();
    TdmOutro *c = TClsDataModule::GetInstance<TdmOutro>();
    EXPECT_EQ(a, b);
    // The two classes are unrelated, so their pointers can only be compared through a common base.
    EXPECT_NE(static_cast<QObject *>(a), static_cast<QObject *>(c));
    // The application owns the instances, which is why this test deletes none of them.
    EXPECT_EQ(a->Owner(), QCoreApplication::instance());
    EXPECT_TRUE(a->AutoSetup());
}

class TdmFalha : public TClsDataModule {
    Q_OBJECT
public:
    TdmFalha(QObject *owner, bool autoSetup) : TClsDataModule(owner, autoSetup)
    {
        OnCreate = [](TDataModule *) { throw Exception("falhou no OnCreate"); };
    }
    // The flag shows whether creation went past the failing OnCreate.
    void CreateComponents() override { created = true; }
    bool created = false;
};

TEST(ClsDataModule, AnOnCreateErrorGoesToTheHandlerAndCreationGoesOn)
{
    QStringList handled;
    // Returning true marks the error as handled, and creation continues. The lambda refers to the
    // local `handled`, so it must be unregistered before the test ends.
    auto previous = TDataModule::SetCreateExceptionHandler([&](QObject *, const std::exception &e) {
        handled << QString::fromUtf8(e.what());
        return true;
    });
    TdmFalha *dm = TClsDataModule::Create<TdmFalha>(nullptr);
    EXPECT_EQ(handled, QStringList({"falhou no OnCreate"}));
    EXPECT_TRUE(dm->created);
    delete dm;

    TDataModule::SetCreateExceptionHandler(nullptr);
    // With no handler the exception leaves Create and reaches the caller.
    EXPECT_THROW(TClsDataModule::Create<TdmFalha>(nullptr), Exception);
    TDataModule::SetCreateExceptionHandler(previous);
}

TEST(DataModule, FreeRunsOnDestroyOnce)
{
    int destroyed = 0;
    auto *dm = new TDataModule;
    dm->OnDestroy = [&](TDataModule *) { ++destroyed; };
    // A plain `new` does not run the creation sequence, so the test calls Construct itself.
    dm->Construct();
    dm->Free();
    EXPECT_EQ(destroyed, 1);
    auto *owned = new TDataModule;
    owned->OnDestroy = [&](TDataModule *) { ++destroyed; };
    // This module was not constructed through Construct, yet deleting it still fires OnDestroy,
    // taking the shared counter from 1 to 2.
    delete owned;
    EXPECT_EQ(destroyed, 2);
}

} // namespace
} // namespace tarvix

#include "data_module_test.moc"
