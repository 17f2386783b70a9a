/*
 * Gives a test a Firebird database of its own: the constructor creates the file and stays
 * attached, Execute runs set-up SQL, and the destructor drops the database.
 */
#include "support/fb_temp_database.h"

#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::test {

// dir_ is declared before path_, so it is ready when the path is built.
TempDatabase::TempDatabase(const QString &fileName) : path_(dir_.File(fileName))
{
    attachment_.CreateDatabase(path_, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
}

TempDatabase::~TempDatabase()
{
    try {
        // Dropping needs an attachment, so one is opened again if the test closed it.
        if (!attachment_.Connected())
            attachment_.Connect(path_, Params());
        attachment_.DropDatabase();
    } catch (...) {
        // Another attachment still open: the folder goes away with the file anyway.
    }
}

QStringList TempDatabase::Params() const
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};
}

void TempDatabase::Execute(const QStringList &statements)
{
    for (const QString &sql : statements) {
        FbTransaction tr(&attachment_);
        tr.Start();
        FbStatement st(&tr);
        st.SetParamCheck(false);
        st.Prepare(sql);
        st.Execute();
        tr.Commit();
    }
}

} // namespace tarvix::test
