#pragma once
// The schema version check and upgrade. The office database is built and brought up to date
// only by the SQL scripts compiled into the program (":/sql/ORV_SCRIPT_<SET>_01_<nnnn>.sql"):
// the common set, then the product's set. The table VERSAO holds, per set, the last script
// applied; the check runs every script the database lacks (after one backup question and one
// confirmation) and accepts the database only when every set stands at the program's version.

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "framework/data/cls_data_module.h"
#include "platform/core/component.h"

namespace tarvix {

class TCmIBSQL;
class TCmIBSQLObj;
class TCmScriptsSQL;
class TOrvIBDatabase;
class TOrvIBTransaction;

// One script of a set.
class TOrvSQLScriptVersion {
public:
    QString Version;    // "1.00" ... "1.49"
    QString Name;       // "COMMON.SQL", "TARVIX.SQL": what VERSAO.SCRIPT holds
    QStringList Script; // its lines
    QString DisplayName() const { return Name + QStringLiteral(" - ") + Version; }
    void Assign(const TOrvSQLScriptVersion &other);
};

class TOrvSQLScriptVersionList {
public:
    explicit TOrvSQLScriptVersionList(TCmScriptsSQL *owner = nullptr) : owner_(owner) {}
    TOrvSQLScriptVersion &Add();
    TOrvSQLScriptVersion &Items(int index) { return *items_.at(size_t(index)); }
    const TOrvSQLScriptVersion &Items(int index) const { return *items_.at(size_t(index)); }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }
    void Assign(const TOrvSQLScriptVersionList &other);
    TCmScriptsSQL *Owner() const { return owner_; }

private:
    TCmScriptsSQL *owner_;
    std::vector<std::unique_ptr<TOrvSQLScriptVersion>> items_;
};

class TCmScriptsSQL : public TComponent {
    Q_OBJECT
public:
    explicit TCmScriptsSQL(QObject *owner = nullptr) : TComponent(owner), versions_(this) {}
    TOrvSQLScriptVersionList &Versions() { return versions_; }
    const TOrvSQLScriptVersionList &Versions() const { return versions_; }
    void SetVersions(const TOrvSQLScriptVersionList &versions) { versions_.Assign(versions); }

private:
    TOrvSQLScriptVersionList versions_;
};

// One row of VERSAO: SCRIPT and NUMERO.
using TOrvVersionRow = QPair<QString, QString>;

class TOrvDBVersionCommon : public TClsDataModule {
    Q_OBJECT
public:
    explicit TOrvDBVersionCommon(QObject *owner = nullptr, bool autoSetup = true);
    ~TOrvDBVersionCommon() override;

    // Components (all with Tag 32: this module keeps its own connection).
    TCmScriptsSQL *Scripts = nullptr;
    TOrvIBDatabase *FDataBase = nullptr;
    TOrvIBTransaction *DefaultTrans = nullptr;
    TOrvIBTransaction *DDLTrans = nullptr;
    TCmIBSQL *SQL = nullptr;
    TCmIBSQLObj *IBSQLObj = nullptr;
    TCmScriptsSQL *FCommonSQLScriptList = nullptr;

    // Asked once before the first script runs: hosted tells whether the database lies on one
    // of the maker's hosted servers; the handler sets skipBackup.
    std::function<void(bool hosted, bool &skipBackup)> OnAskBackup;
    // Told after each script that RunAllScripts ran.
    std::function<void(const TOrvSQLScriptVersion &script)> OnScriptRun;
    // Asked right after OnAskBackup with the module's (connected) database; proceed enters true.
    std::function<void(TOrvIBDatabase *database, bool skipBackup, bool &proceed)> OnConfirmUpgrade;

    // Brings the database up to the program's scripts; true when it may be used. The message
    // gets the text for the user (empty when there is none).
    bool CheckDatabaseVersion(const QString &databaseName, QString &message);
    // Every script of both sets, in order, without asking and without reading VERSAO. Errors
    // reach the caller; false only when the module has no database component.
    bool RunAllScripts(const QString &databaseName);
    // Appends scripts 0..last of a set, read from ":/sql/ORV_SCRIPT_<set>_01_<nnnn>.sql".
    void LoadScriptResources(const QString &setName, int lastNumber, const QString &scriptName = {},
                             TCmScriptsSQL *target = nullptr);
    // Every common script, then every product script (RESOURCEFILE= lines resolved).
    void BuildScriptList(TCmScriptsSQL *target) const;
    QList<TOrvVersionRow> ReadVersionRows();
    int TransactionIndexByName(const QString &name) const;

    // "1.05" -> 105; not a number -> 0.
    static int VersionNumber(const QString &version);
    static bool IsHostedServer(const QString &databaseName);

    // The server login used for the module's connection; taken from the configuration when
    // one is registered, else SYSDBA without a password (enough for the embedded engine).
    void SetCredentials(const QString &user, const QString &password);
    // The error that ended the last check or run (logged as well), empty when none.
    QString LastError() const { return lastError_; }

    // Where the sets come from; the product's class adds its own after the common one.
    virtual void LoadScriptLists();

protected:
    void CreateComponents() override;
    void DoCreate() override;

private:
    void RunScript(const TOrvSQLScriptVersion &script);
    void PrepareDatabase(const QString &databaseName);

    QString lastError_;
};

class TOrvDBVersionTarvix : public TOrvDBVersionCommon {
    Q_OBJECT
public:
    using TOrvDBVersionCommon::TOrvDBVersionCommon;
    void LoadScriptLists() override;
};

// The product's schema module, registered by the program at start.
class TOrvDBVersionCommonSingleton {
public:
    template <class T>
    static void RegisterDBVersionClass()
    {
        static_assert(std::is_base_of_v<TOrvDBVersionCommon, T>);
        Register([]() -> TOrvDBVersionCommon * { return TClsDataModule::CreateModule<T>(nullptr, true); },
                 QString::fromLatin1(T::staticMetaObject.className()));
    }
    // The registered class's name, empty when none.
    static QString RegisteredClass();
    // "OrvDBVersion Class is undefined" when none is registered; the one instance otherwise.
    static TOrvDBVersionCommon *GetInstance();
    // Frees the instance and forgets the class (tests).
    static void Reset();

private:
    static void Register(std::function<TOrvDBVersionCommon *()> factory, const QString &className);
};

struct TOrvDBVersionTarvixSingleton {
    static TOrvDBVersionTarvix *GetInstance();
};

template <class T>
void RegisterDBVersionClass()
{
    TOrvDBVersionCommonSingleton::RegisterDBVersionClass<T>();
}

} // namespace tarvix
