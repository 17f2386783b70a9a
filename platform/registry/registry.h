#pragma once
// The per-user registry of the Windows programs, kept as QSettings ini files in the user's
// configuration folder under the same key paths: the values of the key
// "\Software\Dravemont\Servers" of HKEY_CURRENT_USER live in <root>/Software/Dravemont/Servers.ini
// (section [Values]) and its subkeys under <root>/Software/Dravemont/Servers/. Key and value
// names match without regard to case, as in the registry; the case first written is kept.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/core/exceptions.h"

namespace tarvix {

class ERegistryException : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERegistryException"); }
};

class TRegistry {
public:
    TRegistry() = default;
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // The folder that stands for HKEY_CURRENT_USER: "<user configuration folder>/Tarvix/registry"
    // unless a test or an installation points it elsewhere.
    static QString RootFolder();
    static void SetRootFolder(const QString &folder);

    // "\Software\Dravemont\Servers" (leading and trailing backslashes optional). A key that
    // does not exist opens only with canCreate; false otherwise.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    bool KeyExists(const QString &key) const;
    bool DeleteKey(const QString &key);
    void CloseKey();
    QString CurrentPath() const { return currentPath_; }

    bool ValueExists(const QString &name) const;
    QStringList GetValueNames() const;
    bool DeleteValue(const QString &name);

    // Reading a value that does not exist raises ERegistryException, as the classic class
    // does; callers test ValueExists first.
    QString ReadString(const QString &name) const;
    qint32 ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const;
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint32 value);
    void WriteBool(const QString &name, bool value);

private:
    QString ValuesFile() const;
    QString ExistingValueName(const QString &name) const;
    void RequireOpen(bool forWriting) const;

    QString currentPath_; // "Software/Dravemont/Servers", as found on disk
    bool readOnly_ = false;
};

} // namespace tarvix
