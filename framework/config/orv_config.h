#pragma once
// Typed configuration over an ini file: a configuration owns an ordered list of items (text,
// integer, Boolean), each bound to a section and key with a default; text items may be kept
// enciphered or hold child items as a JSON array. The class chain TOrvConfigAPI ->
// TOrvConfigBases -> TOrvConfigCommon -> TOrvConfigTarvix adds the items of
// "connection.ini"; TOrvConfigSingleton holds the application's one configuration.
//
// The file is written only by an explicit Save: the configuration the singleton makes never
// saves itself when it goes away.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "framework/system/orv_object.h"
#include "platform/ini/ini_file.h"

namespace tarvix {

class TOrvConfig;
class TOrvConfigItemString;
using IOrvConfigItemString = std::shared_ptr<TOrvConfigItemString>;

class TOrvConfigItem : public TOrvObject {
public:
    QString ClassName() const override { return QStringLiteral("TOrvConfigItem"); }

    TOrvConfig *Config() const { return config_; }
    const QString &GetSection() const { return section_; }
    void SetSection(const QString &section) { section_ = section; }
    const QString &GetIdent() const { return ident_; }
    void SetIdent(const QString &ident) { ident_ = ident; }
    bool GetEncrypted() const { return encrypted_; }
    void SetEncrypted(bool encrypted) { encrypted_ = encrypted; }
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    IOrvConfigItemString Parent() const { return parent_.lock(); }

    virtual void LoadFromIni(const TMemIniFile &ini) = 0;
    // False when the item may not be written (a child, read-only, fixed).
    virtual bool SaveToIni(TMemIniFile &ini) = 0;
    virtual bool IsEmpty() const { return false; }
    virtual QString AsString() = 0;

protected:
    TOrvConfigItem(TOrvConfig *config, const QString &section, const QString &ident,
                   const IOrvConfigItemString &parent);
    // Appends the item to its configuration's list and to its parent's children.
    void AfterConstruction() override;

private:
    TOrvConfig *config_;
    QString section_;
    QString ident_;
    bool encrypted_ = false;
    bool readOnly_ = false;
    std::weak_ptr<TOrvConfigItemString> parent_;
};

using IOrvConfigItem = std::shared_ptr<TOrvConfigItem>;

class TOrvConfigItemString : public TOrvConfigItem {
public:
    using OnGetValue = std::function<void(TOrvConfigItemString &sender, QString &value, bool &accept)>;

    static IOrvConfigItemString Create(TOrvConfig *config, const QString &section, const QString &ident,
                                       const QString &defaultValue, const IOrvConfigItemString &parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TOrvConfigItemString"); }

    // The value, after OnGetValue had its say.
    QString GetValue();
    void SetValue(const QString &value) { value_ = value; }
    const QString &GetDefault() const { return default_; }
    const QString &GetFixedValue() const { return fixedValue_; }
    void SetFixedValue(const QString &value) { fixedValue_ = value; }
    OnGetValue GetOnGetValue() const { return onGetValue_; }
    void SetOnGetValue(OnGetValue handler) { onGetValue_ = std::move(handler); }
    void AddChildItem(const IOrvConfigItem &child);
    const std::vector<IOrvConfigItem> &ChildItems() const { return childItems_; }

    void LoadFromIni(const TMemIniFile &ini) override;
    bool SaveToIni(TMemIniFile &ini) override;
    bool IsEmpty() const override { return value_.trimmed().isEmpty(); }
    QString AsString() override { return GetValue(); }
    // The cipher text of the value.
    QString Encrypt() const;
    // Deciphers into the value; "<#invalid encrypted string#>" when it does not decipher.
    void Decrypt(const QString &cipherText);

    // The children's values as the JSON array kept in the value, and back.
    QString ChildrenToJson();
    void JsonToChildren(const QString &json);

protected:
    TOrvConfigItemString(TOrvConfig *config, const QString &section, const QString &ident,
                         const QString &defaultValue, const IOrvConfigItemString &parent);

private:
    friend class TOrvObject;
    QString value_;
    QString default_;
    QString fixedValue_;
    OnGetValue onGetValue_;
    std::vector<IOrvConfigItem> childItems_;
};

class TOrvConfigItemInteger : public TOrvConfigItem {
public:
    using OnGetValue = std::function<void(TOrvConfigItemInteger &sender, qint32 &value, bool &accept)>;

    static std::shared_ptr<TOrvConfigItemInteger> Create(TOrvConfig *config, const QString &section,
                                                         const QString &ident, qint32 defaultValue,
                                                         const IOrvConfigItemString &parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TOrvConfigItemInteger"); }

    qint32 GetValue();
    void SetValue(qint32 value) { value_ = value; }
    qint32 GetDefault() const { return default_; }
    OnGetValue GetOnGetValue() const { return onGetValue_; }
    void SetOnGetValue(OnGetValue handler) { onGetValue_ = std::move(handler); }

    void LoadFromIni(const TMemIniFile &ini) override;
    bool SaveToIni(TMemIniFile &ini) override;
    QString AsString() override { return QString::number(GetValue()); }

private:
    friend class TOrvObject;
    TOrvConfigItemInteger(TOrvConfig *config, const QString &section, const QString &ident, qint32 defaultValue,
                          const IOrvConfigItemString &parent);
    qint32 value_ = 0;
    qint32 default_;
    OnGetValue onGetValue_;
};

class TOrvConfigItemBoolean : public TOrvConfigItem {
public:
    using OnGetValue = std::function<void(TOrvConfigItemBoolean &sender, bool &value, bool &accept)>;

    static std::shared_ptr<TOrvConfigItemBoolean> Create(TOrvConfig *config, const QString &section,
                                                         const QString &ident, bool defaultValue,
                                                         const IOrvConfigItemString &parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TOrvConfigItemBoolean"); }

    bool GetValue();
    void SetValue(bool value) { value_ = value; }
    bool GetDefault() const { return default_; }
    OnGetValue GetOnGetValue() const { return onGetValue_; }
    void SetOnGetValue(OnGetValue handler) { onGetValue_ = std::move(handler); }

    void LoadFromIni(const TMemIniFile &ini) override;
    bool SaveToIni(TMemIniFile &ini) override;
    QString AsString() override { return GetValue() ? QStringLiteral("S") : QStringLiteral("N"); }

private:
    friend class TOrvObject;
    TOrvConfigItemBoolean(TOrvConfig *config, const QString &section, const QString &ident, bool defaultValue,
                          const IOrvConfigItemString &parent);
    bool value_ = false;
    bool default_;
    OnGetValue onGetValue_;
};

using IOrvConfigItemInteger = std::shared_ptr<TOrvConfigItemInteger>;
using IOrvConfigItemBoolean = std::shared_ptr<TOrvConfigItemBoolean>;

class TOrvConfig : public TOrvObject {
public:
    using Event = std::function<void(TOrvConfig &config)>;

    TOrvConfig() = default;
    ~TOrvConfig() override;
    QString ClassName() const override { return QStringLiteral("TOrvConfig"); }

    // Resolves FullFileName (Folder, else the program folder; FileName, else
    // "<program name>.ini") and loads the file when AutoLoad.
    void Initialize();
    // Reads every item; false when the file does not exist (every item then has its default).
    // A file that exists but cannot be read raises EOrvException and changes no item.
    virtual bool Load();
    // Writes every item that may be written; EIniFileException "Unable to write to <file>".
    virtual bool Save();
    bool ConfigFileExists() const;
    const QString &GetFullFileName() const { return fullFileName_; }
    const QString &GetFileName() const { return fileName_; }
    void SetFileName(const QString &fileName) { fileName_ = fileName; }
    const QString &GetFolder() const { return folder_; }
    void SetFolder(const QString &folder) { folder_ = folder; }
    bool GetAutoLoad() const { return autoLoad_; }
    void SetAutoLoad(bool autoLoad) { autoLoad_ = autoLoad; }
    bool GetAutoSave() const { return autoSave_; }
    void SetAutoSave(bool autoSave) { autoSave_ = autoSave; }
    Event GetOnAfterLoad() const { return onAfterLoad_; }
    void SetOnAfterLoad(Event handler) { onAfterLoad_ = std::move(handler); }
    Event GetOnBeforeSave() const { return onBeforeSave_; }
    void SetOnBeforeSave(Event handler) { onBeforeSave_ = std::move(handler); }

    const std::vector<IOrvConfigItem> &Items() const { return items_; }
    void AppendItem(const IOrvConfigItem &item) { items_.push_back(item); }

protected:
    virtual bool ReadItems();
    virtual bool WriteItems();

private:
    QString fileName_;
    QString folder_;
    QString fullFileName_;
    bool autoLoad_ = true;
    bool autoSave_ = true;
    Event onAfterLoad_;
    Event onBeforeSave_;
    std::vector<IOrvConfigItem> items_;
};

// The framework's items: the trace settings (declared; nothing applies them) and the theme switch.
class TOrvConfigAPI : public TOrvConfig {
public:
    QString ClassName() const override { return QStringLiteral("TOrvConfigAPI"); }
    IOrvConfigItemInteger GetTraceKeepDays() const { return traceKeepDays_; }
    IOrvConfigItemInteger GetTraceFileLevel() const { return traceFileLevel_; }
    IOrvConfigItemBoolean GetDisableThemeManager() const { return disableThemeManager_; }

protected:
    void AfterConstruction() override;

private:
    IOrvConfigItemInteger traceKeepDays_;
    IOrvConfigItemInteger traceFileLevel_;
    IOrvConfigItemBoolean disableThemeManager_;
};

// The database and the sibling programs' items.
class TOrvConfigBases : public TOrvConfigAPI {
public:
    QString ClassName() const override { return QStringLiteral("TOrvConfigBases"); }
    IOrvConfigItemString GetDatabaseName() const { return databaseName_; }
    IOrvConfigItemInteger GetMsgKeepAlive() const { return msgKeepAlive_; }
    IOrvConfigItemString GetAutoLoginUser() const { return autoLoginUser_; }
    IOrvConfigItemString GetTarvixPath() const { return tarvixPath_; }

    // "<program folder>Dados/TARVIX.FDB": the embedded database beside the program.
    static QString DefaultDatabaseName();
    // The name to connect with: a local file name given relative ("Dados/TARVIX.FDB") is read
    // from the program folder; absolute, server and alias names as they are.
    static QString DatabaseNameForUse(const QString &name);
    // The name as "connection.ini" keeps it: the embedded default relative to the program
    // folder, so that a copied or moved folder keeps its own database; others as given.
    static QString DatabaseNameForFile(const QString &name);

protected:
    void AfterConstruction() override;

private:
    IOrvConfigItemString databaseName_;
    IOrvConfigItemInteger msgKeepAlive_;
    IOrvConfigItemString autoLoginUser_;
    IOrvConfigItemString tarvixPath_;
};

class TOrvConfigCommon : public TOrvConfigBases {
public:
    QString ClassName() const override { return QStringLiteral("TOrvConfigCommon"); }
};

// The product's configuration: the installation's secrets and the command-line login switch.
class TOrvConfigTarvix : public TOrvConfigCommon {
public:
    static constexpr const char *kDefaultAdminUser = "SYSDBA";
    static constexpr const char *kDefaultAdminPassword = "qulbrexon";

    QString ClassName() const override { return QStringLiteral("TOrvConfigTarvix"); }
    // [SECURITY] CIPHER_KEY: the cipher key as text; empty keeps the built-in key. Applied to
    // the cipher as soon as it is read, before the enciphered items that follow it.
    IOrvConfigItemString GetCipherKey() const { return cipherKey_; }
    // [CONNECTION] ADMIN_USER and ADMIN_PASSWORD (kept enciphered): the server login.
    IOrvConfigItemString GetAdminUser() const { return adminUser_; }
    IOrvConfigItemString GetAdminPassword() const { return adminPassword_; }
    // [AUTOLOGIN] ENABLE_COMMAND_LINE: whether a sibling program may log a user in from
    // the command line. Off unless the installation turns it on.
    IOrvConfigItemBoolean GetEnableCommandLineLogin() const { return enableCommandLineLogin_; }

protected:
    void AfterConstruction() override;

private:
    IOrvConfigItemString cipherKey_;
    IOrvConfigItemString adminUser_;
    IOrvConfigItemString adminPassword_;
    IOrvConfigItemBoolean enableCommandLineLogin_;
};

// The application's one configuration, of the class registered at start-up.
class TOrvConfigSingleton {
public:
    template <class T>
    static void RegisterConfigClass()
    {
        Register([] { return std::shared_ptr<TOrvConfig>(TOrvObject::Create<T>(nullptr)); });
    }
    // "OrvConfig Class is undefined" before RegisterConfigClass.
    static std::shared_ptr<TOrvConfig> GetInstance();
    static void InitializeConfig();
    // The instance as one of the classes of the chain; EInvalidCast when it is not one.
    template <class T>
    static std::shared_ptr<T> GetInstanceAs()
    {
        auto typed = std::dynamic_pointer_cast<T>(GetInstance());
        if (!typed)
            throw EInvalidCast();
        return typed;
    }
    // Forgets the instance and the class (tests).
    static void Reset();

private:
    static void Register(std::shared_ptr<TOrvConfig> (*factory)());
};

struct TOrvConfigAPISingleton {
    static std::shared_ptr<TOrvConfigAPI> GetInstance() { return TOrvConfigSingleton::GetInstanceAs<TOrvConfigAPI>(); }
};
struct TOrvConfigBasesSingleton {
    static std::shared_ptr<TOrvConfigBases> GetInstance()
    {
        return TOrvConfigSingleton::GetInstanceAs<TOrvConfigBases>();
    }
};
struct TOrvConfigCommonSingleton {
    static std::shared_ptr<TOrvConfigCommon> GetInstance()
    {
        return TOrvConfigSingleton::GetInstanceAs<TOrvConfigCommon>();
    }
};
struct TOrvConfigTarvixSingleton {
    static std::shared_ptr<TOrvConfigTarvix> GetInstance()
    {
        return TOrvConfigSingleton::GetInstanceAs<TOrvConfigTarvix>();
    }
};

} // namespace tarvix
