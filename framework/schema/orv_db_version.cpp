/*
 * Brings a database up to the schema the program carries. Numbered SQL scripts are loaded from the
 * embedded resources into two sets, and BuildScriptList joins them with the common set in front.
 * CheckDatabaseVersion compares them with the rows of VERSAO and runs those that are newer,
 * whereas RunAllScripts runs the whole list without comparing. Both go through RunScript and share
 * one connection, two transactions and one script runner, so an instance works on one database at
 * a time. A singleton at the end hands out the instance that a registered factory makes.
 */
#include "framework/schema/orv_db_version.h"

#include <mutex>

#include <QFile>
#include <QRegularExpression>

#include "framework/data/cm_ibsql.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/schema/cmibsqlobj.h"
#include "framework/schema/orv_db_admin.h"
#include "platform/core/exception_message.h"

namespace tarvix {

namespace {

QString ResourcePath(const QString &name)
{
    return QStringLiteral(":/sql/%1.sql").arg(name);
}

// Throws when the resource cannot be opened. The byte count is returned separately because
// splitting an empty text still gives one empty line, so the list alone would not show that a
// resource is empty.
QStringList ReadResourceLines(const QString &path, qint64 *size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Recurso não encontrado: %1").arg(path));
    const QByteArray bytes = file.readAll();
    *size = bytes.size();
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

const TOrvUnitLog schemaLog(QStringLiteral("orv_db_version"));

// A script that changes what the office typed (a work place's code) says so in the user log under
// this name; the upgrade shows those lines at its end.
const QString kUpgradeNoticeForm = QStringLiteral("TOrvDBVersion");

// The user log's upgrade notices after `afterId`, in order; `lastId` gets the last one's ID. A
// database older than the user log has none.
QStringList UpgradeNotices(TOrvIBDatabase *database, TOrvIBTransaction *transaction, qint64 afterId, qint64 *lastId)
{
    // CheckDatabaseVersion calls this twice: with 0 before the first script, to learn the last ID,
    // and with that ID after the upgrade, to get only the new lines.
    QStringList notices;
    *lastId = afterId;
    TCmIBSQL query;
    query.SetDatabase(database);
    query.SetTransaction(transaction);
    query.SetSQL(QStringLiteral("select ID, LOG from USUARIO_LOG where FORMNAME = :FORM and ID > :ID order by ID"));
    try {
        if (!transaction->InTransaction())
            transaction->StartTransaction();
        query.ParamByName(QStringLiteral("FORM")).SetAsString(kUpgradeNoticeForm);
        query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(afterId);
        // Rows come in ID order, so lastId ends at the highest one; with no rows it stays at
        // afterId.
        for (query.ExecQuery(); !query.Eof(); query.Next()) {
            *lastId = query.FieldByName(QStringLiteral("ID")).AsInt64();
            notices << query.FieldByName(QStringLiteral("LOG")).AsString();
        }
        query.Close();
        transaction->Commit();
    } catch (const std::exception &e) {
        // A failed read, such as a missing table, must not stop the upgrade: it is logged as a
        // warning and the lines gathered so far are returned. The query is closed before its
        // transaction is rolled back.
        query.Close();
        if (transaction->InTransaction())
            transaction->Rollback();
        schemaLog.Write(kLogWarning, QStringLiteral("UpgradeNotices"), ExceptionMessage(e));
    }
    return notices;
}

} // namespace

void TOrvSQLScriptVersion::Assign(const TOrvSQLScriptVersion &other)
{
    Version = other.Version;
    Name = other.Name;
    Script = other.Script;
}

TOrvSQLScriptVersion &TOrvSQLScriptVersionList::Add()
{
    // Each entry is its own heap object, so the reference returned here stays valid while further
    // entries are added.
    items_.push_back(std::make_unique<TOrvSQLScriptVersion>());
    return *items_.back();
}

void TOrvSQLScriptVersionList::Assign(const TOrvSQLScriptVersionList &other)
{
    // Without this check, assigning a list to itself would clear the source before it is copied.
    if (&other == this)
        return;
    items_.clear();
    for (int i = 0; i < other.Count(); ++i)
        Add().Assign(other.Items(i));
}

// --- TOrvDBVersionCommon ------------------------------------------------------------------

TOrvDBVersionCommon::TOrvDBVersionCommon(QObject *owner, bool autoSetup) : TClsDataModule(owner, autoSetup) {}

TOrvDBVersionCommon::~TOrvDBVersionCommon()
{
    // An exception leaving a destructor would end the program, so a failing close is swallowed.
    try {
        if (FDataBase && FDataBase->Connected())
            FDataBase->Close();
    } catch (...) {
    }
}

// The order matters: the database exists before SetCredentials writes to it, and the database and
// DefaultTrans exist before the query is tied to them.
void TOrvDBVersionCommon::CreateComponents()
{
    TClsDataModule::CreateComponents();
    // The name is more than a label: TransactionIndexByName finds the two transactions by it.
    auto tagged = [](TComponent *c, const char *name) {
        c->SetName(QString::fromLatin1(name));
        c->SetTag(kOwnConnectionTag);
    };
    Scripts = new TCmScriptsSQL(this);
    tagged(Scripts, "Scripts");
    FDataBase = new TOrvIBDatabase(this);
    tagged(FDataBase, "FDataBase");
    FDataBase->SetLoginPrompt(false);
    FDataBase->SetIdleTimer(0);
    FDataBase->SetSQLDialect(3);
    QString user, password;
    AdminCredentials(&user, &password);
    SetCredentials(user, password);

    DefaultTrans = new TOrvIBTransaction(this);
    DDLTrans = new TOrvIBTransaction(this);
    tagged(DefaultTrans, "DefaultTrans");
    tagged(DDLTrans, "DDLTrans");
    // Rollback is the default ending for both transactions, so work that is to stay needs an
    // explicit commit, as in ReadVersionRows and RunScript.
    for (TOrvIBTransaction *t : {DefaultTrans, DDLTrans}) {
        t->SetParams(ReadCommittedParams());
        t->SetDefaultAction(TARollback);
        t->SetAutoStopAction(TARollback);
    }

    SQL = new TCmIBSQL(this);
    tagged(SQL, "SQL");
    SQL->SetDatabase(FDataBase);
    SQL->SetTransaction(DefaultTrans);
    SQL->SetParamCheck(true);
    SQL->SetSQL(QStringLiteral("select * from VERSAO\norder by ID"));

    IBSQLObj = new TCmIBSQLObj(this);
    tagged(IBSQLObj, "IBSQLObj");
    // Index 0 is only a starting value; RunScript looks up the real positions before every run.
    IBSQLObj->SetDefaultTransIDX(0);
    IBSQLObj->SetDDLTransIDX(0);
    IBSQLObj->SetAutoDDL(true);
    IBSQLObj->SetStatistics(false);

    FCommonSQLScriptList = new TCmScriptsSQL(this);
    tagged(FCommonSQLScriptList, "FCommonSQLScriptList");
}

void TOrvDBVersionCommon::DoCreate()
{
    TClsDataModule::DoCreate();
    LoadScriptLists();
}

void TOrvDBVersionCommon::SetCredentials(const QString &user, const QString &password)
{
    // An empty user falls back to SYSDBA, and an empty password is left out altogether instead of
    // being sent as a blank one.
    QStringList params{QStringLiteral("user_name=") + (user.isEmpty() ? QStringLiteral("SYSDBA") : user)};
    if (!password.isEmpty())
        params.append(QStringLiteral("password=") + password);
    FDataBase->SetParams(params);
}

void TOrvDBVersionCommon::LoadScriptLists()
{
    // The number is the last script, not the count: 10 loads eleven scripts, 0 to 10.
    LoadScriptResources(QStringLiteral("COMMON"), 10, QStringLiteral("COMMON"), FCommonSQLScriptList);
}

void TOrvDBVersionTarvix::LoadScriptLists()
{
    TOrvDBVersionCommon::LoadScriptLists();
    // A new script needs this number raised as well as its resource added; 49 makes 1.49 the
    // version the database must reach.
    LoadScriptResources(QStringLiteral("TARVIX"), 49, QStringLiteral("TARVIX"), Scripts);
}

void TOrvDBVersionCommon::LoadScriptResources(const QString &setName, int lastNumber, const QString &scriptName,
                                              TCmScriptsSQL *target)
{
    // A null target means the product's own set.
    if (!target)
        target = Scripts;
    const QString name = scriptName.isEmpty() ? setName : scriptName;
    // For set TARVIX and k = 7 the resource is ORV_SCRIPT_TARVIX_01_0007, the name TARVIX.SQL and
    // the version 1.07. Scripts of one set share the name, which is the key into VERSAO, and
    // differ by version.
    for (int k = 0; k <= lastNumber; ++k) {
        TOrvSQLScriptVersion &item = target->Versions().Add();
        const QString resource =
            QStringLiteral("ORV_SCRIPT_%1_01_%2").arg(setName).arg(k, 4, 10, QLatin1Char('0'));
        qint64 size = 0;
        const QStringList lines = ReadResourceLines(ResourcePath(resource), &size);
        // An empty resource stops the loading, since a script without statements would otherwise
        // count as a step of the upgrade.
        if (size <= 0)
            throw Exception(QStringLiteral("Script de banco de dados não encontrado: %1").arg(resource));
        item.Name = QStringLiteral("%1.SQL").arg(name);
        item.Version = QStringLiteral("1.%1").arg(k, 2, 10, QLatin1Char('0'));
        item.Script = lines;
    }
}

void TOrvDBVersionCommon::BuildScriptList(TCmScriptsSQL *target) const
{
    // The common scripts come first and therefore run before the product's. The target is appended
    // to, not cleared, so callers pass a fresh list.
    for (const TCmScriptsSQL *set : {FCommonSQLScriptList, Scripts}) {
        for (int i = 0; i < set->Versions().Count(); ++i) {
            const TOrvSQLScriptVersion &src = set->Versions().Items(i);
            TOrvSQLScriptVersion &item = target->Versions().Add();
            item.Name = src.Name;
            item.Version = src.Version;
            // A script may hold just a reference in its first line. "RESOURCEFILE=abc" is read
            // from ":/sql/abc" if that exists, else from ":/sql/abc.sql".
            if (!src.Script.isEmpty() && src.Script.first().left(12) == QLatin1String("RESOURCEFILE")) {
                const QString file = src.Script.first().section(QLatin1Char('='), 1).trimmed();
                qint64 size = 0;
                item.Script = ReadResourceLines(QFile::exists(QStringLiteral(":/sql/") + file)
                                                    ? QStringLiteral(":/sql/") + file
                                                    : ResourcePath(file),
                                                &size);
            } else {
                item.Script = src.Script;
            }
        }
    }
}

int TOrvDBVersionCommon::VersionNumber(const QString &version)
{
    // Dropping the dot turns 1.07 into 107 and 1.10 into 110, which compare in the right order.
    // This relies on two digits after the dot: 1.7 would give 17, below every script. Text that is
    // no number gives 0 and so counts as older than every script.
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

// The script runner takes its transactions as positions in the database's list, so the position is
// searched by name each time; -1 means the name is not there.
int TOrvDBVersionCommon::TransactionIndexByName(const QString &name) const
{
    const QList<TOrvIBTransaction *> list = FDataBase->Transactions();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->Name() == name)
            return i;
    return -1;
}

bool TOrvDBVersionCommon::IsHostedServer(const QString &databaseName)
{
    // The maker's hosted servers: fb1 ... fb30 under its domain. Its two fixed addresses are
    // not known here; an installation on one of them names it by host.
    static const QStringList kFixedAddresses;
    static const QRegularExpression kHost(QStringLiteral("^fb(\\d{1,2})\\.dravemont\\.com\\.br$"));
    QString host = databaseName.trimmed().toLower();
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    // In "c:\base.gdb" the colon is at 1, so that is a drive; a name without a colon gives -1.
    if (colon <= 1) // no server part, or a drive letter
        return false;
    // A port after the host is cut off: "host/3051:path" leaves "host".
    host = host.left(colon).section(QLatin1Char('/'), 0, 0);
    if (kFixedAddresses.contains(host))
        return true;
    const auto m = kHost.match(host);
    if (!m.hasMatch())
        return false;
    const int n = m.captured(1).toInt();
    // The pattern lets through one or two digits, so 0 and 31 to 99 are ruled out here.
    return n >= 1 && n <= 30;
}

// An open connection is closed before the name changes. Both transactions are pointed at the
// database now because RunScript later looks for them among that database's transactions.
void TOrvDBVersionCommon::PrepareDatabase(const QString &databaseName)
{
    if (FDataBase->Connected())
        FDataBase->Close();
    DefaultTrans->SetDefaultDatabase(FDataBase);
    DDLTrans->SetDefaultDatabase(FDataBase);
    FDataBase->SetDefaultTransaction(DefaultTrans);
    FDataBase->SetDatabaseName(databaseName);
}

// Opens the connection if needed and leaves it closed, on success as on failure, so callers have
// to reopen it for further work. An error is passed on after the cleanup.
QList<TOrvVersionRow> TOrvDBVersionCommon::ReadVersionRows()
{
    QList<TOrvVersionRow> rows;
    FDataBase->SetDefaultTransaction(DefaultTrans);
    DefaultTrans->SetDefaultDatabase(FDataBase);
    if (!FDataBase->Connected())
        FDataBase->Open();
    try {
        if (!DefaultTrans->InTransaction())
            DefaultTrans->StartTransaction();
        SQL->ExecQuery();
        while (!SQL->Eof()) {
            rows.append({SQL->FieldByName(QStringLiteral("SCRIPT")).AsString().left(200),
                         SQL->FieldByName(QStringLiteral("NUMERO")).AsString().left(200)});
            SQL->Next();
        }
        SQL->Close();
        DefaultTrans->Commit();
    } catch (...) {
        SQL->Close();
        FDataBase->Close();
        throw;
    }
    FDataBase->Close();
    return rows;
}

void TOrvDBVersionCommon::RunScript(const TOrvSQLScriptVersion &script)
{
    IBSQLObj->SetAutoDDL(true);
    // Both positions are looked up again for each script, as the list may have changed since the
    // last run.
    IBSQLObj->SetDefaultTransIDX(TransactionIndexByName(QStringLiteral("DefaultTrans")));
    IBSQLObj->SetDDLTransIDX(TransactionIndexByName(QStringLiteral("DDLTrans")));
    IBSQLObj->SetQuery(script.Script);
    IBSQLObj->SetDatabase(FDataBase);
    schemaLog.Write(kLogMessage, QStringLiteral("RunScript"), script.DisplayName());
    IBSQLObj->ExecuteScript();
    // A script may have ended its transactions itself, hence the checks. Without these commits its
    // last statements would be left to the default action, which is rollback.
    if (DefaultTrans->InTransaction())
        DefaultTrans->Commit();
    if (DDLTrans->InTransaction())
        DDLTrans->Commit();
}

bool TOrvDBVersionCommon::RunAllScripts(const QString &databaseName)
{
    if (!FDataBase)
        return false;
    lastError_.clear();
    PrepareDatabase(databaseName);
    TCmScriptsSQL list;
    BuildScriptList(&list);
    try {
        // Each script gets a connection of its own, and OnScriptRun hears of it once it is
        // committed and closed. If the fifth script fails, the first four stay applied.
        for (int i = 0; i < list.Versions().Count(); ++i) {
            if (!FDataBase->Connected())
                FDataBase->Open();
            RunScript(list.Versions().Items(i));
            FDataBase->Close();
            if (OnScriptRun)
                OnScriptRun(list.Versions().Items(i));
        }
    } catch (const std::exception &e) {
        // The error is kept and logged before the close, whose own failure is ignored so that the
        // first error is the one thrown on.
        lastError_ = ExceptionMessage(e);
        schemaLog.Write(kLogError, QStringLiteral("RunAllScripts"), lastError_);
        try {
            FDataBase->Close();
        } catch (...) {
        }
        throw;
    }
    return true;
}

bool TOrvDBVersionCommon::CheckDatabaseVersion(const QString &databaseName, QString &message)
{
    message.clear();
    lastError_.clear();
    bool ran = false;
    // The user is asked once, at the first script that has to run, and the answer holds for the
    // rest. With no handler set, the upgrade proceeds.
    bool ask = true;
    bool proceed = true;
    bool reached = false; // VERSAO was read: later errors are the upgrade's, not the connection's
    TCmScriptsSQL list;
    BuildScriptList(&list);
    const QString incompatible =
        QStringLiteral("A Versão deste programa é incompatível com a versão do banco de dados\r\n"
                       "Atualize o programa e tente novamente.\r\n\r\n");
    // Rows arrive in ID order, so if a name were recorded twice the one with the lowest ID would
    // count.
    auto findRow = [](const QList<TOrvVersionRow> &rows, const QString &name) -> const TOrvVersionRow * {
        for (const TOrvVersionRow &row : rows)
            if (row.first == name)
                return &row;
        return nullptr;
    };

    bool compatible = true;
    qint64 noticesBefore = 0;
    QStringList notices;
    try {
        PrepareDatabase(databaseName);
        QList<TOrvVersionRow> rows = ReadVersionRows();
        reached = true;

        for (int i = 0; i < list.Versions().Count(); ++i) {
            const TOrvSQLScriptVersion &script = list.Versions().Items(i);
            const TOrvVersionRow *row = findRow(rows, script.Name);
            // The rows are those read before the loop and are not refreshed in it. With 1.47
            // recorded, 147 is below both 148 and 149, so scripts 1.48 and 1.49 both run; a name
            // without a row runs its whole set.
            const bool mustRun = !row || VersionNumber(row->second) < VersionNumber(script.Version);
            if (!mustRun)
                continue;
            if (!FDataBase->Connected())
                FDataBase->Open();
            if (ask) {
                // Only the last ID is wanted here; it must be taken before the first script runs,
                // or that script's notices would be missed.
                UpgradeNotices(FDataBase, DefaultTrans, 0, &noticesBefore);
                bool skipBackup = false;
                if (OnAskBackup)
                    OnAskBackup(IsHostedServer(databaseName), skipBackup);
                proceed = true;
                if (OnConfirmUpgrade)
                    OnConfirmUpgrade(FDataBase, skipBackup, proceed);
                ask = false;
            }
            // After a refusal the remaining scripts are passed over, and the comparison further
            // down then reports the version that was not reached.
            if (proceed) {
                ran = true;
                // The confirmation handler was given this connection, so the script starts on a
                // newly opened one.
                FDataBase->Close();
                FDataBase->Open();
                RunScript(script);
            }
            FDataBase->Close();
        }

        // The version each set must reach: the last script of that name.
        QList<TOrvVersionRow> expected;
        // Later entries overwrite earlier ones of the same name, leaving COMMON.SQL at 1.10 and
        // TARVIX.SQL at 1.49.
        for (int i = 0; i < list.Versions().Count(); ++i) {
            const TOrvSQLScriptVersion &script = list.Versions().Items(i);
            bool found = false;
            for (TOrvVersionRow &e : expected)
                if (e.first == script.Name) {
                    e.second = script.Version;
                    found = true;
                }
            if (!found)
                expected.append({script.Name, script.Version});
        }

        if (ran) {
            if (!FDataBase->Connected())
                FDataBase->Open();
            qint64 last = 0;
            notices = UpgradeNotices(FDataBase, DefaultTrans, noticesBefore, &last);
            FDataBase->Close();
        }

        // Read again, so that the verdict rests on what the database now records and not on the
        // scripts having run.
        rows = ReadVersionRows();
        for (const TOrvVersionRow &e : expected) {
            const TOrvVersionRow *row = findRow(rows, e.first);
            if (!row) {
                compatible = false;
                message += incompatible + QStringLiteral("Falta o script: ") + e.first + QLatin1Char('-') + e.second +
                           QStringLiteral("\r\n");
                break;
            }
            // This compares for equality, unlike the numeric test above: a database at 1.50 under
            // a program at 1.49 runs no script, yet is refused as incompatible. A mismatch lets
            // the loop go on, while a missing row ends it.
            if (row->second != e.second) {
                compatible = false;
                message += incompatible + QStringLiteral("Programa: ") + e.first + QLatin1Char('-') + e.second +
                           QStringLiteral("\r\nBD: ") + row->first + QLatin1Char('-') + row->second;
            }
        }
    } catch (const std::exception &e) {
        lastError_ = ExceptionMessage(e);
        QString detail = lastError_;
        // The additional data of a script error goes to the log only; the user's message gets the
        // plain error text.
        if (const auto *isql = dynamic_cast<const EISQLException *>(&e))
            detail += QStringLiteral("\r\n") + isql->Data();
        schemaLog.Write(kLogError, QStringLiteral("CheckDatabaseVersion"), databaseName + QStringLiteral(": ") + detail);
        try {
            if (FDataBase->Connected())
                FDataBase->Close();
        } catch (...) {
        }
        // A failure to reach the database is the connection's (the start-up asks for another
        // location); a failing upgrade must not pass unseen and be retried blindly.
        if (reached)
            message += QStringLiteral("Não foi possível atualizar o banco de dados.\r\n") + lastError_;
        // When VERSAO was never read the message is still empty, which lets the caller tell a
        // connection failure from a failed upgrade; LastError's text is kept in lastError_ in both
        // cases.
        return false;
    }
    if (ran)
        message += QStringLiteral("Banco de Dados foi atualizado com sucesso.");
    if (!notices.isEmpty()) {
        schemaLog.Write(kLogWarning, QStringLiteral("CheckDatabaseVersion"), notices.join(QLatin1Char(' ')));
        message += QStringLiteral("\r\n\r\nAlterações feitas pela atualização (também no Log Usuário):\r\n") +
                   notices.join(QStringLiteral("\r\n"));
    }
    return compatible;
}

// --- singletons ------------------------------------------------------------------------------

namespace {

// The mutex guards the other three members, and each method of the common singleton takes it
// before touching them.
struct SingletonState {
    std::mutex mutex;
    std::function<TOrvDBVersionCommon *()> factory;
    QString className;
    TOrvDBVersionCommon *instance = nullptr;
};

SingletonState &State()
{
    // Never freed, so the state stays usable while other static objects are being destroyed at
    // exit.
    static auto *state = new SingletonState();
    return *state;
}

} // namespace

void TOrvDBVersionCommonSingleton::Register(std::function<TOrvDBVersionCommon *()> factory, const QString &className)
{
    // Registering does not replace an instance that already exists; the new factory is used only
    // after Reset and another Register, or when none has been made yet.
    std::lock_guard<std::mutex> lock(State().mutex);
    State().factory = std::move(factory);
    State().className = className;
}

QString TOrvDBVersionCommonSingleton::RegisteredClass()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().className;
}

TOrvDBVersionCommon *TOrvDBVersionCommonSingleton::GetInstance()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    SingletonState &s = State();
    if (!s.factory)
        throw Exception(QStringLiteral("OrvDBVersion Class is undefined"));
    // The factory runs with the lock held, and std::mutex is not recursive, so a factory that
    // called back into this singleton would block itself.
    if (!s.instance)
        s.instance = s.factory();
    return s.instance;
}

void TOrvDBVersionCommonSingleton::Reset()
{
    // Deletes the instance, so pointers handed out earlier become invalid. The factory goes too,
    // and GetInstance throws until Register is called again.
    std::lock_guard<std::mutex> lock(State().mutex);
    delete State().instance;
    State().instance = nullptr;
    State().factory = nullptr;
    State().className.clear();
}

TOrvDBVersionTarvix *TOrvDBVersionTarvixSingleton::GetInstance()
{
    // The cast gives null when the registered factory made another class, and that becomes an
    // exception, so callers get no null pointer from here.
    auto *typed = dynamic_cast<TOrvDBVersionTarvix *>(TOrvDBVersionCommonSingleton::GetInstance());
    if (!typed)
        throw EConvertError(QStringLiteral("Conversão de classe inválida"));
    return typed;
}

} // namespace tarvix
