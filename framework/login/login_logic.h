#pragma once
// The login's work without its windows: the login query, the user it finds, the password
// digest and its first registration, the remembered user in the registry, the user context
// filled by a login, and the command-line login of a sibling program (honoured only when the
// installation enables it, and always written to the user action log).

#include <QString>
#include <QStringList>

namespace tarvix {

class TCmSQLGlobals;
class TOrvIBDatabase;
class TOrvIBTransaction;

// The module every login of this program is for.
constexpr int kLoginModule = 8;
// Names are cut to this length (the user edit and the command-line path).
constexpr int kLoginUserLength = 25;
// The longest password the users' table takes; a longer one is refused, never cut.
constexpr int kLoginPasswordLength = 10;

// The login query for `module`: the user by name (bound as :USUARIO), found only when it belongs
// to the module and its supervisor belongs to it too or is the user with ID 1.
QString LoginQuery(int module);

struct TLoginUser {
    int Id = 0;
    QString Modulo;
    QString FirstName;
    QString LastName;
    QString Senha;      // trimmed
    bool Supervisor = false;
    bool Deactivated = false;
    bool Found() const { return Id > 0; }
};

// Runs the login query in `transaction` (started when it is not). Errors reach the caller.
TLoginUser FindLoginUser(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QString &userName,
                         int module = kLoginModule);
// The MODULOID values of the user's USUARIO_MODULO rows, in order, as texts.
QStringList ReadUserModules(TOrvIBDatabase *database, TOrvIBTransaction *transaction, int userId);
// 32 upper-case hexadecimal digits of the password's Windows-1252 bytes.
QString PasswordDigest(const QString &password);
// Stores the digest of a first password for the user.
void StorePasswordDigest(TOrvIBDatabase *database, TOrvIBTransaction *transaction, int userId,
                         const QString &digest);
// Fills the user context after a login.
void FillUserContext(TCmSQLGlobals *context, const QString &userName, const TLoginUser &user, int module,
                     const QStringList &userModules);

// Rules of the first-password dialog: the message to show, empty when the pair is accepted.
QString ConfirmPasswordError(const QString &password, const QString &confirmation);
// The message for a typed password longer than kLoginPasswordLength, empty otherwise.
QString PasswordLengthError(const QString &password);
// A refused login in the trace log: the user name and the time, never the password.
void LogRefusedLogin(const QString &userName);

// "\Software\Dravemont\Servers": USER and REMEMBER.
struct TRememberedUser {
    QString User;
    bool Remember = true; // REMEMBER "True" or empty
};
TRememberedUser ReadRememberedUser();
void WriteRememberedUser(const QString &user, bool remember);

// The sibling program's command-line login. Tried only when the configuration's
// [AUTOLOGIN] ENABLE_COMMAND_LINE is on and the argument is not empty: the decoded name (cut to
// 25 characters) logs in without password when it belongs to the module and is not
// deactivated; the login is then written to the user action log. False otherwise (the
// dialog follows), without any message.
bool CommandLineLogin(const QString &argument);
// Whether the installation lets a sibling program log a user in from the command line.
bool CommandLineLoginEnabled();

} // namespace tarvix
