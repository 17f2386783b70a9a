/*
 * Maps registry-style key paths onto folders and ini files and reads or writes their values
 * through short-lived QSettings objects. SplitKey cuts a key into parts, ResolveKey swaps them for
 * their on-disk spelling, and OpenKey keeps the result in currentPath_, from which ValuesFile
 * derives the ini file for the value methods. An empty currentPath_ means that no key is open:
 * reads, writes and deletions of values then throw, while ValueExists and GetValueNames report
 * nothing. Integers and booleans travel as text through WriteString and ReadString. The root
 * folder is shared by the whole process and looked up anew on use, so changing it also moves a key
 * that is already open.
 */
#include "platform/registry/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace tarvix {

namespace {

// Guards rootOverride. RootFolder returns a copy, so callers work on theirs without holding the
// lock.
QMutex rootMutex;
QString rootOverride;

const QString kValuesGroup = QStringLiteral("Values");

// Empty parts are dropped: "\Software\\X\" gives "Software" and "X", and a key of backslashes
// alone gives an empty list.
QStringList SplitKey(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // A part becomes a folder or file name as it stands, so a dot entry or a slash would lead
        // to a place other than a child of the part before it.
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('/'))
            || part.contains(QChar(0))) {
            throw ERegistryException(QStringLiteral("Chave de registro inválida: \"%1\"").arg(key));
        }
    }
    return parts;
}

// The on-disk spelling of one key name under `folder`, matched without regard to case:
// a subfolder or a values file "<name>.ini".
QString ExistingName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // Hidden entries are listed too, because on Unix a key name that begins with a dot makes a
    // hidden file or folder.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        QString candidate = entry.fileName();
        if (entry.isFile()) {
            if (!candidate.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
                continue;
            // Drops the four characters of ".ini", so that "Servers.ini" and a folder "Servers"
            // both answer to the key name "Servers".
            candidate.chop(4);
        }
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return {};
}

// The key's path as it exists on disk ("Software/Dravemont/Servers"), or the given spelling
// for the parts that do not exist yet; `exists` tells whether every part was found.
QString ResolveKey(const QStringList &parts, bool *exists)
{
    QString path;
    QString folder = TRegistry::RootFolder();
    bool all = true;
    for (const QString &part : parts) {
        // Below a missing part nothing can exist, so the disk is not searched again. With just
        // "Software" on disk, "\SOFTWARE\New\Sub" resolves to "Software/New/Sub" and does not
        // exist.
        QString found = all ? ExistingName(folder, part) : QString();
        if (found.isEmpty()) {
            all = false;
            found = part;
        }
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + found;
        folder += QLatin1Char('/') + found;
    }
    // An empty key counts as missing. DeleteKey depends on this, since an empty path would make
    // the root folder itself its target.
    if (exists)
        *exists = all && !parts.isEmpty();
    return path;
}

} // namespace

QString TRegistry::RootFolder()
{
    QMutexLocker lock(&rootMutex);
    if (!rootOverride.isEmpty())
        return rootOverride;
    // The generic location carries no application name, so the programs of one user share the same
    // tree.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tarvix/registry");
}

// An empty folder brings back the default location.
void TRegistry::SetRootFolder(const QString &folder)
{
    QMutexLocker lock(&rootMutex);
    rootOverride = folder;
}

// On failure, or when SplitKey throws, the key opened before stays open with its read-only state.
bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QStringList parts = SplitKey(key);
    bool exists = false;
    const QString path = ResolveKey(parts, &exists);
    if (parts.isEmpty())
        return false;
    if (!exists) {
        if (!canCreate)
            return false;
        // The empty ini file is what makes a new key exist before it has any value. Append mode
        // keeps the contents if the file has appeared in the meantime.
        const QString file = RootFolder() + QLatin1Char('/') + path + QStringLiteral(".ini");
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        QFile create(file);
        if (!create.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
    }
    currentPath_ = path;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    if (!OpenKey(key, false))
        return false;
    // Set after OpenKey, which clears the flag whenever it succeeds.
    readOnly_ = true;
    return true;
}

bool TRegistry::KeyExists(const QString &key) const
{
    bool exists = false;
    ResolveKey(SplitKey(key), &exists);
    return exists;
}

bool TRegistry::DeleteKey(const QString &key)
{
    bool exists = false;
    const QString path = ResolveKey(SplitKey(key), &exists);
    if (!exists)
        return false;
    const QString base = RootFolder() + QLatin1Char('/') + path;
    // Subkeys live in the folder and values in the ini file beside it; a key may have either one
    // or both.
    QDir(base).removeRecursively();
    QFile::remove(base + QStringLiteral(".ini"));
    // Without this, a later write through the open key would bring the deleted file back.
    if (currentPath_.compare(path, Qt::CaseInsensitive) == 0)
        CloseKey();
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    readOnly_ = false;
}

// Needs an open key; callers check currentPath_ first, directly or through RequireOpen.
QString TRegistry::ValuesFile() const
{
    return RootFolder() + QLatin1Char('/') + currentPath_ + QStringLiteral(".ini");
}

void TRegistry::RequireOpen(bool forWriting) const
{
    if (currentPath_.isEmpty())
        throw ERegistryException(QStringLiteral("Nenhuma chave de registro aberta"));
    if (forWriting && readOnly_)
        throw ERegistryException(QStringLiteral("A chave \"%1\" foi aberta somente para leitura").arg(currentPath_));
}

// Finds the stored spelling of a value name; empty means that there is none. Callers use that
// spelling for the access itself, so "PORT" reaches a value stored as "Port".
QString TRegistry::ExistingValueName(const QString &name) const
{
    QSettings settings(ValuesFile(), QSettings::IniFormat);
    settings.beginGroup(kValuesGroup);
    const QStringList keys = settings.childKeys();
    for (const QString &k : keys) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return {};
}

bool TRegistry::ValueExists(const QString &name) const
{
    return !currentPath_.isEmpty() && !ExistingValueName(name).isEmpty();
}

QStringList TRegistry::GetValueNames() const
{
    if (currentPath_.isEmpty())
        return {};
    QSettings settings(ValuesFile(), QSettings::IniFormat);
    settings.beginGroup(kValuesGroup);
    return settings.childKeys();
}

bool TRegistry::DeleteValue(const QString &name)
{
    RequireOpen(true);
    const QString existing = ExistingValueName(name);
    if (existing.isEmpty())
        return false;
    QSettings settings(ValuesFile(), QSettings::IniFormat);
    settings.beginGroup(kValuesGroup);
    settings.remove(existing);
    // Writes at once, so that status() can tell the outcome before the object goes away.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString TRegistry::ReadString(const QString &name) const
{
    RequireOpen(false);
    const QString existing = ExistingValueName(name);
    if (existing.isEmpty())
        throw ERegistryException(QStringLiteral("Valor de registro não encontrado: \"%1\"").arg(name));
    QSettings settings(ValuesFile(), QSettings::IniFormat);
    settings.beginGroup(kValuesGroup);
    return settings.value(existing).toString();
}

qint32 TRegistry::ReadInteger(const QString &name) const
{
    bool ok = false;
    // Empty text, other non-numbers and numbers beyond 32 bits, such as "2147483648", all leave ok
    // false and end in the exception.
    const qint32 value = ReadString(name).toInt(&ok);
    if (!ok)
        throw ERegistryException(QStringLiteral("Valor de registro inválido: \"%1\"").arg(name));
    return value;
}

bool TRegistry::ReadBool(const QString &name) const { return ReadInteger(name) != 0; }

void TRegistry::WriteString(const QString &name, const QString &value)
{
    RequireOpen(true);
    // QSettings takes a slash in a name as a group separator, which would put the value outside
    // the keys that childKeys lists.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        throw ERegistryException(QStringLiteral("Nome de valor de registro inválido: \"%1\"").arg(name));
    QString existing = ExistingValueName(name);
    QSettings settings(ValuesFile(), QSettings::IniFormat);
    settings.beginGroup(kValuesGroup);
    // Keeping the stored spelling replaces the old value instead of adding a second one that
    // differs in case.
    settings.setValue(existing.isEmpty() ? name : existing, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Não foi possível gravar no registro: \"%1\"").arg(ValuesFile()));
}

void TRegistry::WriteInteger(const QString &name, qint32 value) { WriteString(name, QString::number(value)); }

void TRegistry::WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }

} // namespace tarvix
