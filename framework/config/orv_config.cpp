/*
 * Maps typed items to entries of an ini file, with defaults, optional encryption and hooks, and
 * keeps the program's single configuration object. A config creates its items in
 * AfterConstruction, where each registers itself with the config and with its parent item, if it
 * has one. Initialize then settles the file's path and may load it; ReadItems and WriteItems walk
 * the items in order, and each one reads or writes its own entry. Items with a parent have no
 * entry: they travel as JSON inside the parent's value. The singleton creates the config from a
 * registered factory on first use.
 */
#include "framework/config/orv_config.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

#include "framework/crypto/orvcrypt.h"
#include "framework/log/orv_log.h"
#include "framework/system/orv_file_utils.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvexception.h"
#include "platform/fb/fb_services.h"

namespace tarvix {

namespace {

// The cipher key item: its value becomes the cipher's key as soon as it is read, so that the
// enciphered items read after it decipher with the installation's key.
class TOrvConfigItemCipherKey : public TOrvConfigItemString {
public:
    QString ClassName() const override { return QStringLiteral("TOrvConfigItemCipherKey"); }
    void LoadFromIni(const TMemIniFile &ini) override
    {
        TOrvConfigItemString::LoadFromIni(ini);
        try {
            SetDefaultCipherKey(GetValue());
        } catch (const std::exception &e) {
            // A refused key stops the load here, before later items are deciphered with the wrong
            // key; the message names the file and the entry, and the cipher's own text goes along
            // as the second argument.
            throw EOrvException(QStringLiteral("A chave de cifra de \"%1\" ([%2] %3) é inválida: ela deve ter no "
                                               "máximo 256 caracteres.")
                                    .arg(QFileInfo(ini.FileName()).fileName(), GetSection(), GetIdent()),
                                QString::fromUtf8(e.what()));
        }
    }

private:
    // TOrvObject::Create has to reach the private constructor.
    friend class tarvix::TOrvObject;
    TOrvConfigItemCipherKey(TOrvConfig *config, const QString &section, const QString &ident)
        : TOrvConfigItemString(config, section, ident, QString(), nullptr) {}
};

// The database name: held ready for use, kept in the file in its portable form.
class TOrvConfigItemDatabaseName : public TOrvConfigItemString {
public:
    QString ClassName() const override { return QStringLiteral("TOrvConfigItemDatabaseName"); }
    void LoadFromIni(const TMemIniFile &ini) override
    {
        TOrvConfigItemString::LoadFromIni(ini);
        // Runs after the base load, so a default or a fixed value is converted as well as one from
        // the file.
        SetValue(TOrvConfigBases::DatabaseNameForUse(GetValue()));
    }
    bool SaveToIni(TMemIniFile &ini) override
    {
        // The same three cases as in the base class: a child, a read-only or a fixed item leaves
        // the file's entry alone.
        if (Parent() || GetReadOnly() || !GetFixedValue().isEmpty())
            return false;
        ini.WriteString(GetSection(), GetIdent(), TOrvConfigBases::DatabaseNameForFile(GetValue()));
        return true;
    }

private:
    friend class tarvix::TOrvObject;
    TOrvConfigItemDatabaseName(TOrvConfig *config, const QString &section, const QString &ident)
        : TOrvConfigItemString(config, section, ident, TOrvConfigBases::DefaultDatabaseName(), nullptr)
    {
        // A name set in code or typed in a dialog is read as the file's would be.
        SetOnGetValue([](TOrvConfigItemString &, QString &value, bool &) {
            // The accept flag is left true, so GetValue also stores the converted name. Converting
            // it again does no harm: an absolute name is only trimmed.
            value = TOrvConfigBases::DatabaseNameForUse(value);
        });
    }
};

// These keys are part of what is stored in the ini file; renaming one makes values that are
// already saved unreadable.
const QString kJsonSection = QStringLiteral("Section");
const QString kJsonIdent = QStringLiteral("Ident");
const QString kJsonString = QStringLiteral("ValueString");
const QString kJsonInteger = QStringLiteral("ValueInteger");
const QString kJsonBoolean = QStringLiteral("ValueBoolean");
const QString kJsonFloat = QStringLiteral("ValueFloat");

} // namespace

// ---- items ----

TOrvConfigItem::TOrvConfigItem(TOrvConfig *config, const QString &section, const QString &ident,
                               const IOrvConfigItemString &parent)
    : config_(config), section_(section), ident_(ident), parent_(parent)
{
}

void TOrvConfigItem::AfterConstruction()
{
    // Registration cannot happen in the constructor, because shared_from_this() needs a shared
    // pointer that already owns the object.
    auto self = std::static_pointer_cast<TOrvConfigItem>(shared_from_this());
    if (config_)
        config_->AppendItem(self);
    // The parent is held weakly, as it owns its children and a strong link back would keep both
    // alive. A child stands in both lists, which is why loading and saving skip items with a
    // parent.
    if (auto parent = parent_.lock())
        parent->AddChildItem(self);
}

TOrvConfigItemString::TOrvConfigItemString(TOrvConfig *config, const QString &section, const QString &ident,
                                           const QString &defaultValue, const IOrvConfigItemString &parent)
    : TOrvConfigItem(config, section, ident, parent), default_(defaultValue)
{
}

IOrvConfigItemString TOrvConfigItemString::Create(TOrvConfig *config, const QString &section, const QString &ident,
                                                  const QString &defaultValue, const IOrvConfigItemString &parent)
{
    // The config must already be owned by a shared pointer, so items are created in its
    // AfterConstruction and not in its constructor.
    IOrvObjectPtr owner = config ? config->shared_from_this() : nullptr;
    return TOrvObject::Create<TOrvConfigItemString>(owner, config, section, ident, defaultValue, parent);
}

QString TOrvConfigItemString::GetValue()
{
    // The hook works on a copy. If it clears accept, the caller still gets the changed value but
    // value_ stays: with "a" stored and "b" from the hook, this call returns "b" and the item
    // keeps "a".
    QString result = value_;
    if (onGetValue_) {
        bool accept = true;
        onGetValue_(*this, result, accept);
        if (accept)
            value_ = result;
    }
    return result;
}

void TOrvConfigItemString::AddChildItem(const IOrvConfigItem &child) { childItems_.push_back(child); }

void TOrvConfigItemString::LoadFromIni(const TMemIniFile &ini)
{
    // A child's value is set by its parent's JsonToChildren, so reading an entry here would
    // overwrite it.
    if (Parent())
        return;
    // A fixed value wins over the file, and SaveToIni then leaves the file's entry as it is.
    if (!fixedValue_.isEmpty()) {
        value_ = fixedValue_;
    } else {
        const QString read = ini.ReadString(GetSection(), GetIdent(), default_);
        value_ = read;
        // The default is plain text, so a missing entry, which reads as the default, must not be
        // deciphered.
        if (GetEncrypted() && read != default_)
            Decrypt(read);
    }
    // Comes last, because the children need the final, deciphered text.
    if (!childItems_.empty())
        JsonToChildren(value_);
}

bool TOrvConfigItemString::SaveToIni(TMemIniFile &ini)
{
    if (Parent() || GetReadOnly() || !fixedValue_.isEmpty())
        return false;
    // The children are the source here: whatever was set on the parent itself is replaced by their
    // JSON before it is written.
    if (!childItems_.empty())
        value_ = ChildrenToJson();
    ini.WriteString(GetSection(), GetIdent(), GetEncrypted() ? Encrypt() : value_);
    return true;
}

QString TOrvConfigItemString::Encrypt() const { return EncryptText(value_); }

void TOrvConfigItemString::Decrypt(const QString &cipherText) { value_ = DecryptText(cipherText); }

QString TOrvConfigItemString::ChildrenToJson()
{
    QJsonArray array;
    for (const IOrvConfigItem &child : childItems_) {
        // Every entry carries all four value fields, and only the one for the child's type is
        // filled. An integer child holding 5 gives ValueInteger 5 beside an empty ValueString,
        // ValueBoolean false and ValueFloat 0.
        QJsonObject entry{{kJsonSection, child->GetSection()}, {kJsonIdent, child->GetIdent()}, {kJsonString, QString()},
                          {kJsonInteger, 0},                   {kJsonBoolean, false},           {kJsonFloat, 0.0}};
        // GetValue is used so that a child's hook has its say in what is saved.
        if (auto text = std::dynamic_pointer_cast<TOrvConfigItemString>(child))
            entry[kJsonString] = text->GetValue();
        else if (auto number = std::dynamic_pointer_cast<TOrvConfigItemInteger>(child))
            entry[kJsonInteger] = number->GetValue();
        else if (auto flag = std::dynamic_pointer_cast<TOrvConfigItemBoolean>(child))
            entry[kJsonBoolean] = flag->GetValue();
        array.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Finds each child's entry by section and ident, both compared exactly. Entries that fit no child
// are ignored, and a child without an entry goes back to its default, so text that is not JSON
// resets all the children.
void TOrvConfigItemString::JsonToChildren(const QString &json)
{
    const QJsonArray entries = QJsonDocument::fromJson(json.toUtf8()).array(); // not JSON: no entries
    for (const IOrvConfigItem &child : childItems_) {
        bool matched = false;
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            if (entry.value(kJsonSection).toString() != child->GetSection()
                || entry.value(kJsonIdent).toString() != child->GetIdent()) {
                continue;
            }
            matched = true; // the last matching entry wins
            // A matched entry is taken as it stands: if the field is missing or has another type,
            // the child gets an empty text, 0 or false, not its default.
            if (auto text = std::dynamic_pointer_cast<TOrvConfigItemString>(child))
                text->SetValue(entry.value(kJsonString).toString());
            else if (auto number = std::dynamic_pointer_cast<TOrvConfigItemInteger>(child))
                number->SetValue(entry.value(kJsonInteger).toInt());
            else if (auto flag = std::dynamic_pointer_cast<TOrvConfigItemBoolean>(child))
                flag->SetValue(entry.value(kJsonBoolean).toBool());
        }
        if (matched)
            continue;
        if (auto text = std::dynamic_pointer_cast<TOrvConfigItemString>(child))
            text->SetValue(text->GetDefault());
        else if (auto number = std::dynamic_pointer_cast<TOrvConfigItemInteger>(child))
            number->SetValue(number->GetDefault());
        else if (auto flag = std::dynamic_pointer_cast<TOrvConfigItemBoolean>(child))
            flag->SetValue(flag->GetDefault());
    }
}

TOrvConfigItemInteger::TOrvConfigItemInteger(TOrvConfig *config, const QString &section, const QString &ident,
                                             qint32 defaultValue, const IOrvConfigItemString &parent)
    : TOrvConfigItem(config, section, ident, parent), default_(defaultValue)
{
}

std::shared_ptr<TOrvConfigItemInteger> TOrvConfigItemInteger::Create(TOrvConfig *config, const QString &section,
                                                                     const QString &ident, qint32 defaultValue,
                                                                     const IOrvConfigItemString &parent)
{
    IOrvObjectPtr owner = config ? config->shared_from_this() : nullptr;
    return TOrvObject::Create<TOrvConfigItemInteger>(owner, config, section, ident, defaultValue, parent);
}

qint32 TOrvConfigItemInteger::GetValue()
{
    qint32 result = value_;
    if (onGetValue_) {
        bool accept = true;
        onGetValue_(*this, result, accept);
        if (accept)
            value_ = result;
    }
    return result;
}

void TOrvConfigItemInteger::LoadFromIni(const TMemIniFile &ini)
{
    if (Parent())
        return;
    // Only an encrypted number needs the way round through text below.
    if (!GetEncrypted()) {
        value_ = ini.ReadInteger(GetSection(), GetIdent(), default_);
        return;
    }
    const QString fallback = QString::number(default_);
    const QString read = ini.ReadString(GetSection(), GetIdent(), fallback);
    // With a default of 10, a missing entry reads as "10" and is taken as the default without
    // deciphering, since the default was never enciphered.
    if (read == fallback) {
        value_ = default_;
        return;
    }
    bool ok = false;
    const qint32 number = DecryptText(read).toInt(&ok);
    // Deciphered text that is no 32-bit number gives 0, not the default.
    value_ = ok ? number : 0;
}

bool TOrvConfigItemInteger::SaveToIni(TMemIniFile &ini)
{
    if (Parent() || GetReadOnly())
        return false;
    // The number is enciphered as decimal text, the form LoadFromIni expects after deciphering.
    if (GetEncrypted())
        ini.WriteString(GetSection(), GetIdent(), EncryptText(QString::number(value_)));
    else
        ini.WriteInteger(GetSection(), GetIdent(), value_);
    return true;
}

TOrvConfigItemBoolean::TOrvConfigItemBoolean(TOrvConfig *config, const QString &section, const QString &ident,
                                             bool defaultValue, const IOrvConfigItemString &parent)
    : TOrvConfigItem(config, section, ident, parent), default_(defaultValue)
{
}

std::shared_ptr<TOrvConfigItemBoolean> TOrvConfigItemBoolean::Create(TOrvConfig *config, const QString &section,
                                                                     const QString &ident, bool defaultValue,
                                                                     const IOrvConfigItemString &parent)
{
    IOrvObjectPtr owner = config ? config->shared_from_this() : nullptr;
    return TOrvObject::Create<TOrvConfigItemBoolean>(owner, config, section, ident, defaultValue, parent);
}

bool TOrvConfigItemBoolean::GetValue()
{
    bool result = value_;
    if (onGetValue_) {
        bool accept = true;
        onGetValue_(*this, result, accept);
        if (accept)
            value_ = result;
    }
    return result;
}

void TOrvConfigItemBoolean::LoadFromIni(const TMemIniFile &ini)
{
    if (!Parent())
        value_ = ini.ReadBool(GetSection(), GetIdent(), default_);
}

bool TOrvConfigItemBoolean::SaveToIni(TMemIniFile &ini)
{
    if (Parent() || GetReadOnly())
        return false;
    ini.WriteBool(GetSection(), GetIdent(), value_);
    return true;
}

// ---- configuration ----

TOrvConfig::~TOrvConfig()
{
    // An empty path means Initialize has not run, so there is no file to write to.
    if (!autoSave_ || fullFileName_.isEmpty())
        return;
    // An exception leaving a destructor would end the program, so a failed save is only logged.
    try {
        Save();
    } catch (const std::exception &e) {
        TOrvLogSingleton::GetInstance()->LogError(kLogError, QStringLiteral("TOrvConfig.Destroy"), e);
    }
}

void TOrvConfig::Initialize()
{
    auto system = TOrvSystemSingleton::GetInstance();
    // Ends with a delimiter, because the file name is simply appended. With folder /opt/app/,
    // program name Prog and no file name set, the path becomes /opt/app/Prog.ini.
    folder_ = folder_.isEmpty() ? system->GetProgramFolder() : IncludePathDelimiter(AbsolutePath(folder_));
    fullFileName_ = fileName_.isEmpty() ? folder_ + system->GetProgramName() + QStringLiteral(".ini")
                                        : AbsolutePath(folder_ + fileName_);
    if (autoLoad_)
        Load();
}

bool TOrvConfig::Load()
{
    // A missing file is no error: the items take their defaults and the result is false. The hook
    // runs after all items are read, so it can rely on every value.
    const bool existed = ReadItems();
    if (onAfterLoad_)
        onAfterLoad_(*this);
    return existed;
}

bool TOrvConfig::Save()
{
    // Runs before anything is written, so values the hook changes are saved too.
    if (onBeforeSave_)
        onBeforeSave_(*this);
    return WriteItems();
}

bool TOrvConfig::ConfigFileExists() const { return !fullFileName_.isEmpty() && QFileInfo::exists(fullFileName_); }

bool TOrvConfig::ReadItems()
{
    const bool existed = ConfigFileExists();
    const TMemIniFile ini(fullFileName_);
    // Defaults in place of settings that exist but could not be read would connect elsewhere
    // and, once saved, replace the office's file.
    if (ini.ReadFailed()) {
        // Thrown before the first item is loaded, so the values in memory stay as they were.
        throw EOrvException(QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\" (%2). Verifique as "
                                           "permissões do arquivo.")
                                .arg(fullFileName_, ini.ReadError()),
                            ini.ReadError());
    }
    // The order counts: the cipher key item has to load before the encrypted items that depend on
    // it.
    for (const IOrvConfigItem &item : items_)
        item->LoadFromIni(ini);
    return existed;
}

bool TOrvConfig::WriteItems()
{
    TMemIniFile ini(fullFileName_);
    // The file may hold the server login.
    ini.SetNewFileOwnerOnly(true);
    // The result is not needed here: false only says that the item has no entry of its own to
    // write or must not change it.
    for (const IOrvConfigItem &item : items_)
        item->SaveToIni(ini);
    // The items only fill the ini object; this call brings the changes to the file.
    ini.UpdateFile();
    return true;
}

void TOrvConfigAPI::AfterConstruction()
{
    // Each level calls its base first, so inherited items are registered ahead of its own.
    TOrvConfig::AfterConstruction();
    traceKeepDays_ = TOrvConfigItemInteger::Create(this, QStringLiteral("TRACE_FILE"), QStringLiteral("TRACE_KEEP_DAYS"), 10);
    traceFileLevel_ = TOrvConfigItemInteger::Create(this, QStringLiteral("TRACE_FILE"), QStringLiteral("TRACE_FILE_LEVEL"), 3);
    disableThemeManager_ =
        TOrvConfigItemBoolean::Create(this, QStringLiteral("ORVAPI"), QStringLiteral("DISABLE_THEME_MANAGER"), false);
}

namespace {

// Relative to the program folder; DatabaseNameForFile writes this form in place of the full
// default path.
const QString kDefaultDatabaseFile = QStringLiteral("Dados/TARVIX.FDB");

// A file name the embedded engine would read from the working folder: no host, not absolute,
// and a path or a database file's name (a bare word may be an alias of the engine).
bool IsRelativeLocalFileName(const QString &name)
{
    // Rejects what is already complete: "/db/a.fdb", "\\server\a.fdb" and "C:\a.fdb" all stop
    // here. The drive letter needs its own test, since QDir does not see it as absolute on every
    // platform.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':'))) // a drive letter
        return false;
    QString host, path;
    FbServices::SplitDatabaseName(name, &host, &path);
    // A host, or a path that differs from the name, means the name holds more than a local file.
    if (!host.isEmpty() || path != name)
        return false;
    // "Dados/a" and "a.fdb" count as files, while "TARVIX" has neither a separator nor a known
    // ending and is left for the engine to resolve.
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name.endsWith(QStringLiteral(".FDB"), Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".GDB"), Qt::CaseInsensitive);
}

} // namespace

QString TOrvConfigBases::DefaultDatabaseName()
{
    return TOrvSystemSingleton::GetInstance()->GetProgramFolder() + kDefaultDatabaseFile;
}

QString TOrvConfigBases::DatabaseNameForUse(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (!IsRelativeLocalFileName(trimmed))
        return trimmed;
    // With program folder /opt/app/, "Dados/../a.fdb" becomes /opt/app/a.fdb, whatever the working
    // folder is.
    return QDir::cleanPath(TOrvSystemSingleton::GetInstance()->GetProgramFolder() + trimmed);
}

QString TOrvConfigBases::DatabaseNameForFile(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Only the default database is shortened, so that the entry stays valid when the program
    // folder is moved. Both sides are cleaned first, so /opt/app/./Dados/TARVIX.FDB also matches;
    // any other file keeps its absolute path, even one inside the program folder.
    if (!trimmed.isEmpty() && QDir::isAbsolutePath(trimmed) &&
        QDir::cleanPath(trimmed) == QDir::cleanPath(DefaultDatabaseName()))
        return kDefaultDatabaseFile;
    return trimmed;
}

void TOrvConfigBases::AfterConstruction()
{
    TOrvConfigAPI::AfterConstruction();
    databaseName_ = TOrvObject::Create<TOrvConfigItemDatabaseName>(shared_from_this(), this, QStringLiteral("CONNECTION"),
                                                                    QStringLiteral("DATABASENAME"));
    msgKeepAlive_ = TOrvConfigItemInteger::Create(this, QStringLiteral("CONNECTION"), QStringLiteral("MSG_KEEP_ALIVE"), 0);
    autoLoginUser_ = TOrvConfigItemString::Create(this, QStringLiteral("AUTOLOGIN"), QStringLiteral("USER"), QString());
    tarvixPath_ = TOrvConfigItemString::Create(this, QStringLiteral("VELNOR"), QStringLiteral("TARVIX_PATH"), QString());
}

void TOrvConfigTarvix::AfterConstruction()
{
    TOrvConfigCommon::AfterConstruction();
    // Created before the encrypted password, so that the installation's key is in place when the
    // password is deciphered.
    cipherKey_ = TOrvObject::Create<TOrvConfigItemCipherKey>(shared_from_this(), this, QStringLiteral("SECURITY"),
                                                             QStringLiteral("CIPHER_KEY"));
    adminUser_ = TOrvConfigItemString::Create(this, QStringLiteral("CONNECTION"), QStringLiteral("ADMIN_USER"),
                                              QString::fromLatin1(kDefaultAdminUser));
    adminPassword_ = TOrvConfigItemString::Create(this, QStringLiteral("CONNECTION"), QStringLiteral("ADMIN_PASSWORD"),
                                                  QString::fromLatin1(kDefaultAdminPassword));
    // Must be set before Initialize loads the items, or the enciphered text would be taken for the
    // password itself.
    adminPassword_->SetEncrypted(true);
    enableCommandLineLogin_ =
        TOrvConfigItemBoolean::Create(this, QStringLiteral("AUTOLOGIN"), QStringLiteral("ENABLE_COMMAND_LINE"), false);
}

// ---- singleton ----

namespace {

// The mutex guards both the factory and the instance.
struct ConfigSingletonState {
    std::mutex mutex;
    std::shared_ptr<TOrvConfig> (*factory)() = nullptr;
    std::shared_ptr<TOrvConfig> instance;
};

ConfigSingletonState &ConfigState()
{
    static auto *state = new ConfigSingletonState(); // outlives every static that may still use it
    return *state;
}

} // namespace

void TOrvConfigSingleton::Register(std::shared_ptr<TOrvConfig> (*factory)())
{
    // Registering does not touch an instance that already exists; a new factory takes effect only
    // after Reset.
    std::lock_guard lock(ConfigState().mutex);
    ConfigState().factory = factory;
}

std::shared_ptr<TOrvConfig> TOrvConfigSingleton::GetInstance()
{
    auto &state = ConfigState();
    // Held while the factory runs, so neither the factory nor the constructor it calls may come
    // back to GetInstance: this mutex is not recursive.
    std::lock_guard lock(state.mutex);
    if (!state.factory)
        throw Exception(QStringLiteral("OrvConfig Class is undefined"));
    // If the factory throws, the instance stays empty and the next call tries again. The new
    // object has no path and no loaded values until InitializeConfig runs.
    if (!state.instance) {
        state.instance = state.factory();
        state.instance->SetAutoSave(false); // connection.ini is written only by an explicit Save
    }
    return state.instance;
}

// The lock is released before Initialize starts, so a hook that runs during the load may call
// GetInstance.
void TOrvConfigSingleton::InitializeConfig() { GetInstance()->Initialize(); }

void TOrvConfigSingleton::Reset()
{
    // Callers that still hold the pointer keep the old object alive. If this was the last
    // reference, the destructor runs under the mutex and must not call GetInstance.
    std::lock_guard lock(ConfigState().mutex);
    ConfigState().factory = nullptr;
    ConfigState().instance.reset();
}

} // namespace tarvix
