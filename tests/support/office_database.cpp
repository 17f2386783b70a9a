#include "support/office_database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "framework/schema/orv_db_version.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_attachment.h"

namespace tarvix::test {

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

// Bumped when the way the template is made changes without a script changing.
constexpr char kTemplateLayout[] = "office-template-1";

void BuildTemplate(const QString &file)
{
    {
        FbAttachment attachment;
        attachment.CreateDatabase(file, kUser, kPassword, 4096);
    }
    auto *version = TClsDataModule::CreateModule<TOrvDBVersionTarvix>(nullptr, true);
    version->SetCredentials(kUser, kPassword);
    try {
        version->RunAllScripts(file);
    } catch (...) {
        version->Free();
        throw;
    }
    version->Free();
}

} // namespace

OfficeDatabase::OfficeDatabase() : path_(CopyTo(dir_.Path())) {}

QStringList OfficeDatabase::Params()
{
    return {QStringLiteral("user_name=") + kUser, QStringLiteral("password=") + kPassword};
}

QString OfficeDatabase::ScriptsDigest()
{
    static const QString digest = [] {
        auto *version = TClsDataModule::CreateModule<TOrvDBVersionTarvix>(nullptr, true);
        QString result;
        try {
            result = ScriptsDigestOf(*version);
        } catch (...) {
            version->Free();
            throw;
        }
        version->Free();
        return result;
    }();
    return digest;
}

QString OfficeDatabase::ScriptsDigestOf(const TOrvDBVersionCommon &version)
{
    // The list the build runs, not the script files: a file added before the program loads it
    // (or a set's count changed without one) must make another template.
    TCmScriptsSQL list;
    version.BuildScriptList(&list);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(kTemplateLayout));
    for (int i = 0; i < list.Versions().Count(); ++i) {
        const TOrvSQLScriptVersion &script = list.Versions().Items(i);
        for (const QString &part : {script.Name, script.Version, script.Script.join(QLatin1Char('\n'))}) {
            hash.addData(part.toUtf8());
            hash.addData(QByteArrayView("\0", 1));
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(24));
}

QString OfficeDatabase::TemplatePath()
{
    static const QString path = [] {
        const QString file =
            QDir::tempPath() + QStringLiteral("/tarvix-office-") + ScriptsDigest() + QStringLiteral(".fdb");
        if (QFileInfo::exists(file))
            return file;
        // Only one process builds; the others wait here and find the file made.
        QLockFile lock(file + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (!lock.lock())
            throw Exception(QStringLiteral("cannot lock the office template ") + file);
        if (!QFileInfo::exists(file)) {
            TempDir building;
            const QString built = building.File(QStringLiteral("template.fdb"));
            BuildTemplate(built);
            // Copied next to the target and renamed, so a template that exists is whole, even
            // if a lock was taken for stale and another process built it meanwhile.
            const QString partial =
                file + QStringLiteral(".part.") + QString::number(QCoreApplication::applicationPid());
            QFile::remove(partial);
            const bool stored = QFile::copy(built, partial) &&
                                QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner |
                                                                   QFile::ReadGroup | QFile::ReadOther) &&
                                QFile::rename(partial, file);
            QFile::remove(partial);
            if (!stored && !QFileInfo::exists(file))
                throw Exception(QStringLiteral("cannot store the office template ") + file);
        }
        return file;
    }();
    return path;
}

QString OfficeDatabase::CopyTo(const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    QFile::remove(target);
    if (!QFile::copy(TemplatePath(), target))
        throw Exception(QStringLiteral("cannot copy the office template to ") + target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace tarvix::test
