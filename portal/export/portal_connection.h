#pragma once
// A second connection of the connection module for one export or send on a worker thread:
// committed by Commit(), rolled back when the scope ends without it, freed however it ends.

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"

namespace tarvix {

class TPortalConnection {
public:
    TPortalConnection();
    ~TPortalConnection();
    TPortalConnection(const TPortalConnection &) = delete;
    TPortalConnection &operator=(const TPortalConnection &) = delete;

    TOrvIBDatabase *Database() const { return database_; }
    TOrvIBTransaction *Transaction() const { return database_->DefaultTransaction(); }
    void Commit();

private:
    TOrvIBDatabase *database_ = nullptr;
    bool done_ = false;
};

} // namespace tarvix
