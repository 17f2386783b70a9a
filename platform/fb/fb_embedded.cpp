#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/exceptions.h"
#include "platform/fb/fb_internal_p.h"

namespace tarvix::fb {
namespace {

// The lock folder must belong to us alone: a folder planted by another user would let that
// user read or disturb the engine's lock tables.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

void setUpLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // The same folder for every process of this user, so that embedded engines of several
    // processes can coordinate on a shared database file.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    const QByteArray path =
        QFile::encodeName(base + QStringLiteral("/tarvix-firebird-%1").arg(::geteuid()));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw EDatabaseError(QStringLiteral("Não foi possível criar a pasta de bloqueio do banco de dados."),
                             QString::fromLocal8Bit(path));
    if (!isPrivateFolder(path))
        throw EDatabaseError(QStringLiteral("A pasta de bloqueio do banco de dados não é privada."),
                             QString::fromLocal8Bit(path));
    qputenv("FIREBIRD_LOCK", path);
}

} // namespace

void EnsureEmbeddedEnvironment()
{
    static std::once_flag once;
    std::call_once(once, setUpLockFolder);
}

QByteArray EncodeFileName(const QString &name)
{
    return QFile::encodeName(name);
}

void AppendClumplet(QByteArray &block, char tag, const QByteArray &data)
{
    block.append(tag);
    block.append(char(qMin<qsizetype>(data.size(), 255)));
    block.append(data.left(255));
}

void Status::Throw(const QString &context)
{
    throw EFbError::FromStatus(wrapper_.getErrors(), context);
}

} // namespace tarvix::fb
