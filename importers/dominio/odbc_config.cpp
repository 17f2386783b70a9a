/*
 * Reads the ini files directly and writes data sources through the installer functions of
 * libodbcinst. The library is bound once per process, and the TOdbcConfig constructor refuses to
 * build an object unless each function was found, so the other methods call them unchecked. A
 * write first validates its texts, then holds a process-wide lock while the configuration mode
 * points to the wanted scope, and reports a failure only after the mode is restored.
 */
#include "importers/dominio/odbc_config.h"

#include <mutex>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QDir>

#include "platform/core/exceptions.h"
#include "platform/ini/ini_file.h"

namespace tarvix {

namespace {

// unixODBC's installer calls (odbcinst.h), bound by name.
using OdbcWriteFn = int (*)(const char *, const char *, const char *, const char *);
using OdbcGetFn = int (*)(const char *, const char *, const char *, char *, int, const char *);
using OdbcModeFn = int (*)(unsigned short);
using OdbcErrorFn = short (*)(unsigned short, unsigned int *, char *, unsigned short, unsigned short *);
using OdbcPathFn = int (*)(char *, int);

// The values that the ODBC installer interface defines for SQLSetConfigMode.
constexpr unsigned short kBothDsn = 0;
constexpr unsigned short kUserDsn = 1;
constexpr unsigned short kSystemDsn = 2;
constexpr int kOdbcPathMax = 4096;

// The pointers may be used only when ok is true, which requires all six of them.
struct OdbcInstaller {
    OdbcWriteFn write = nullptr;
    OdbcGetFn get = nullptr;
    OdbcModeFn mode = nullptr;
    OdbcErrorFn error = nullptr;
    OdbcPathFn userIni = nullptr;
    OdbcPathFn systemIni = nullptr;
    bool ok = false;
};

const OdbcInstaller &OdbcInstallerCalls()
{
    // A static local is initialised once, even with several threads. A failed load is kept too, so
    // installing the library takes effect only after a restart.
    static const OdbcInstaller calls = [] {
        OdbcInstaller in;
        static QLibrary library(QStringLiteral("odbcinst"), 2);
        if (!library.load())
            return in;
        in.write = reinterpret_cast<OdbcWriteFn>(library.resolve("SQLWritePrivateProfileString"));
        in.get = reinterpret_cast<OdbcGetFn>(library.resolve("SQLGetPrivateProfileString"));
        in.mode = reinterpret_cast<OdbcModeFn>(library.resolve("SQLSetConfigMode"));
        in.error = reinterpret_cast<OdbcErrorFn>(library.resolve("SQLInstallerError"));
        in.userIni = reinterpret_cast<OdbcPathFn>(library.resolve("_odbcinst_UserINI"));
        in.systemIni = reinterpret_cast<OdbcPathFn>(library.resolve("_odbcinst_SystemINI"));
        in.ok = in.write && in.get && in.mode && in.error && in.userIni && in.systemIni;
        return in;
    }();
    return calls;
}

// The configuration mode is global to the process: one caller at a time, and the mode is put
// back to "both" (what the driver manager uses) afterwards.
std::mutex gOdbcModeLock;

// The destructor's body runs before lock_ is released, so the mode is back to both before another
// thread can set its own.
class OdbcModeScope {
public:
    explicit OdbcModeScope(TOdbcEscopo escopo) : lock_(gOdbcModeLock)
    {
        OdbcInstallerCalls().mode(escopo == TOdbcEscopo::Usuario ? kUserDsn : kSystemDsn);
    }
    ~OdbcModeScope() { OdbcInstallerCalls().mode(kBothDsn); }

private:
    std::lock_guard<std::mutex> lock_;
};

// Reads the first entry of the installer's error list, so it must run right after the failed call.
// The buffer starts zeroed: when there is no entry the text stays empty and the generic reason is
// returned.
QString OdbcInstallerReason()
{
    char text[512] = {};
    unsigned int code = 0;
    unsigned short length = 0;
    if (OdbcInstallerCalls().error(1, &code, text, sizeof text, &length) < 0 || !text[0])
        return QStringLiteral("erro desconhecido");
    return QString::fromUtf8(text).trimmed();
}

// Names are held to stricter rules than values: "a=b" is refused as a key, where it would shift
// the split between key and value, but accepted as a value.
QByteArray OdbcIniText(const QString &text, const char *what, bool isName = true)
{
    // A line break would start another line of the ini file; brackets another section.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        (isName && (text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']')) ||
                    text.contains(QLatin1Char('=')))))
        throw Exception(QStringLiteral("Texto inválido para a configuração ODBC (%1): \"%2\".")
                            .arg(QString::fromLatin1(what), text));
    return text.toUtf8();
}

} // namespace

TOdbcConfig::TOdbcConfig()
{
    if (!OdbcInstallerCalls().ok)
        throw Exception(QStringLiteral("A configuração ODBC não está disponível: a biblioteca libodbcinst.so.2 do "
                                       "unixODBC não está instalada."));
}

QString TOdbcConfig::ArquivoFontes(TOdbcEscopo escopo) const
{
    // The buffer starts zeroed, so a call that writes nothing yields an empty path. The 0 skips
    // the check that the file can be opened, which lets a file not yet created still be named.
    char path[kOdbcPathMax] = {};
    if (escopo == TOdbcEscopo::Usuario)
        OdbcInstallerCalls().userIni(path, 0);
    else
        OdbcInstallerCalls().systemIni(path, 0);
    return QString::fromLocal8Bit(path);
}

// Reads go to the files themselves: unixODBC keeps what it read in a cache that its own writes
// do not clear, so a data source written a moment ago would look missing.
bool TOdbcConfig::ExisteSecao(TOdbcEscopo escopo, const QString &secao) const
{
    return TMemIniFile(ArquivoFontes(escopo)).SectionExists(secao);
}

// A missing file, section or key all give the same empty text as an empty value; use ExisteSecao
// to tell them apart.
QString TOdbcConfig::Valor(TOdbcEscopo escopo, const QString &secao, const QString &chave) const
{
    return TMemIniFile(ArquivoFontes(escopo)).ReadString(secao, chave, QString()).trimmed();
}

QList<QPair<QString, QString>> TOdbcConfig::Valores(TOdbcEscopo escopo, const QString &secao) const
{
    const TMemIniFile ini(ArquivoFontes(escopo));
    QList<QPair<QString, QString>> values;
    // The lookup uses the key as the file has it; only the returned copy is trimmed.
    for (const QString &key : ini.ReadSection(secao))
        values.append({key.trimmed(), ini.ReadString(secao, key, QString()).trimmed()});
    return values;
}

void TOdbcConfig::Grava(TOdbcEscopo escopo, const QString &secao, const QString &chave, const QString &valor)
{
    // The texts are checked before the lock is taken and before anything is written, so a refused
    // one leaves the file as it was.
    const QByteArray name = OdbcIniText(secao, "seção");
    const QByteArray key = OdbcIniText(chave, "chave");
    const QByteArray value = OdbcIniText(valor, "valor", false);
    QString reason;
    {
        // The inner block ends the scope early: the reason is fetched while the lock is held, and
        // the exception is thrown once the mode is restored.
        OdbcModeScope mode(escopo);
        if (!OdbcInstallerCalls().write(name.constData(), key.constData(), value.constData(), "odbc.ini"))
            reason = OdbcInstallerReason();
    }
    if (!reason.isEmpty())
        throw Exception(QStringLiteral("Não foi possível gravar a fonte de dados ODBC \"%1\" em %2: %3")
                            .arg(secao, ArquivoFontes(escopo), reason));
}

// A null key tells the installer to delete the whole section. A refused name or a failed write is
// ignored, which suits its use as a cleanup after another error.
void TOdbcConfig::RemoveSecao(TOdbcEscopo escopo, const QString &secao) noexcept
{
    try {
        const QByteArray name = OdbcIniText(secao, "seção");
        OdbcModeScope mode(escopo);
        OdbcInstallerCalls().write(name.constData(), nullptr, nullptr, "odbc.ini");
    } catch (...) {
    }
}

QString TOdbcConfig::ArquivoDrivers() const
{
    const QByteArray name = qgetenv("ODBCINSTINI");
    const QString file = name.isEmpty() ? QStringLiteral("odbcinst.ini") : QString::fromLocal8Bit(name);
    // A relative name is placed beside the computer's odbc.ini: with /etc/odbc.ini the result is
    // /etc/odbcinst.ini. An absolute one is used as it stands.
    return QDir::isAbsolutePath(file) ? file : QFileInfo(ArquivoFontes(TOdbcEscopo::Computador)).dir().filePath(file);
}

QString TOdbcConfig::ValorDriver(const QString &driver, const QString &chave) const
{
    return TMemIniFile(ArquivoDrivers()).ReadString(driver, chave, QString()).trimmed();
}

bool TOdbcConfig::ExisteDriver(const QString &driver) const
{
    return TMemIniFile(ArquivoDrivers()).SectionExists(driver);
}

// Meant to be called before Grava, so that missing rights show up before the first value is
// written. It can leave a new empty file behind.
void TOdbcConfig::VerificaGravacao(TOdbcEscopo escopo) const
{
    const QString path = ArquivoFontes(escopo);
    QFile file(path);
    // Append mode creates a missing file and changes nothing in an existing one.
    if (file.open(QIODevice::Append))
        return;
    if (escopo == TOdbcEscopo::Computador)
        throw Exception(QStringLiteral("Sem permissão para gravar a fonte de dados ODBC do computador em %1. "
                                       "Execute o programa como administrador uma vez ou escolha a fonte de "
                                       "dados do usuário nas opções do Domínio.")
                            .arg(path));
    throw Exception(QStringLiteral("Não foi possível gravar a fonte de dados ODBC do usuário em %1: %2")
                        .arg(path, file.errorString()));
}

} // namespace tarvix
