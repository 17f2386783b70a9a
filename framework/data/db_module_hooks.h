#pragma once
// The seam between the data-module base and the connection module: the connection module
// registers itself here when it is set up, and the modules, data sets and forms reach the
// main connection, its transaction and the user context through it. With nothing registered
// the binding steps do nothing.

#include <QObject>

namespace tarvix {

class TCmSQLGlobals;
class TOrvIBDatabase;
class TOrvIBTransaction;

class IDBModuleHooks {
public:
    virtual ~IDBModuleHooks() = default;
    virtual TOrvIBDatabase *MainDatabase() const = 0;
    virtual TOrvIBTransaction *MainTransaction() const = 0;
    virtual TCmSQLGlobals *MainSQLGlobals() const = 0;
    // Gives the data sets, statements and transactions owned by `owner` the main connection
    // where they have none (BindOwnedComponents is the rule). Called on a worker thread it
    // binds to that thread's own connection instead, without the user context.
    virtual void BindDataSets(QObject *owner, bool withUserContext) = 0;
    // The second connection the calling worker thread took (the first one it has not freed
    // yet), or nullptr; always nullptr on the user-interface thread.
    virtual TOrvIBDatabase *ThreadConnection() const { return nullptr; }
};

// Whether the caller runs on the user-interface thread, the one thread that may use the main
// connection and the user context (true while no application exists).
bool OnInterfaceThread();

// The registered connection module, or nullptr.
IDBModuleHooks *DBModuleHooks();
// Registers (or, with nullptr, removes) the connection module.
void SetDBModuleHooks(IDBModuleHooks *hooks);

// Tag bit of a component that keeps a connection and transaction of its own.
constexpr int kOwnConnectionTag = 32;

// For each component directly owned by `owner` whose Tag lacks bit 32:
//   a TCmDataSet (and TCmQuery): no database -> database; no transaction -> transaction;
//     withUserContext and no user context -> globals;
//   a TCmIBSQL: no database -> database; no transaction -> transaction;
//   a TOrvIBTransaction without default database -> database.
void BindOwnedComponents(QObject *owner, TOrvIBDatabase *database, TOrvIBTransaction *transaction,
                         TCmSQLGlobals *globals, bool withUserContext);

} // namespace tarvix
