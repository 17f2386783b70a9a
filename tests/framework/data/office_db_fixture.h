#pragma once
// A temp embedded database with a small client/tax schema, and the connection and
// transaction components attached to it.

#include <gtest/gtest.h>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "support/fb_temp_database.h"

namespace tarvix::test {

class OfficeDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Execute({
            "create table CLIENTE (ID integer not null primary key, CODIGO varchar(10), NOME varchar(60), "
            "CNPJ_CPF varchar(18), VALOR numeric(15,2), NASC date, ATIVO char(1))",
            "create unique index UQ_CLIENTE_CODIGO on CLIENTE (CODIGO)",
            "create generator GEN_CLIENTE_ID",
            "set generator GEN_CLIENTE_ID to 100",
            "create table IMPOSTO (ID integer not null primary key, CLIENTEID integer, DESCRICAO varchar(40))",
            "insert into CLIENTE values (1, 'A01', 'Ana', '111', 10.50, '2020-01-31', 'S')",
            "insert into CLIENTE values (2, 'B02', 'Bruno D''Ávila', null, 20.25, null, 'N')",
            "insert into CLIENTE values (3, 'C03', 'Carla', '333', null, '1999-12-31', 'S')",
            "insert into IMPOSTO values (10, 1, 'IRPJ')",
            "insert into IMPOSTO values (11, 1, 'CSLL')",
            "insert into IMPOSTO values (12, 2, 'PIS')",
        });
        database.SetDatabaseName(db.Path());
        database.SetParams(db.Params());
        database.SetLoginPrompt(false);
        database.Open();
        tr.SetDefaultDatabase(&database);
        tr.SetParams({"read_committed", "rec_version", "nowait"});
    }

    // A value read in a transaction of its own (what another workstation would see).
    QVariant Scalar(const QString &sql)
    {
        TOrvIBTransaction own;
        own.SetDefaultDatabase(&database);
        own.SetParams({"read_committed", "rec_version", "nowait"});
        TCmIBSQL q;
        q.SetTransaction(&own);
        q.SetSQL(sql);
        q.ExecQuery();
        const QVariant v = q.Fields(0).AsVariant();
        q.Close();
        own.Commit();
        return v;
    }

    TempDatabase db; // first, so that it is dropped after the components detach
    TOrvIBDatabase database;
    TOrvIBTransaction tr;
};

} // namespace tarvix::test
