/*
 * Prompts for a password, reads one line with the terminal's echo off, and writes it through the
 * configuration singleton, undoing the change in memory if that fails. The configuration must
 * already be loaded, because its present value is read first as the one to go back to.
 */
#include "startup/app/server_password.h"

#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include "framework/config/orv_config.h"
#include "platform/core/exception_message.h"

namespace tarvix {

namespace {

// Typing on a terminal is not echoed while the password is read.
class HiddenTerminalInput {
public:
    HiddenTerminalInput()
    {
        // A pipe or file on standard input has no echo to turn off: active_ stays false and the
        // destructor leaves everything alone.
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also drops keys typed but not yet read, so they cannot become part of the
            // password.
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~HiddenTerminalInput()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    HiddenTerminalInput(const HiddenTerminalInput &) = delete;
    HiddenTerminalInput &operator=(const HiddenTerminalInput &) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

} // namespace

bool IsStoreServerPasswordCommand(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--senha-servidor"));
}

int StoreServerPassword(QTextStream &in, QTextStream &out)
{
    out << QStringLiteral("Senha do administrador do servidor do banco de dados: ") << Qt::flush;
    QString password;
    {
        // Scoped to the read alone, so the old terminal settings are back before any outcome is
        // printed.
        HiddenTerminalInput hidden;
        password = in.readLine();
    }
    // The user's Enter was not echoed, so the prompt's line is ended here.
    out << Qt::endl;
    // End of input gives a null string, which counts as empty just like a bare Enter.
    if (password.isEmpty()) {
        out << QStringLiteral("Nenhuma senha informada: \"connection.ini\" não foi alterado.") << Qt::endl;
        return 1;
    }
    auto config = TOrvConfigTarvixSingleton::GetInstance();
    const QString previous = config->GetAdminPassword()->GetValue();
    try {
        config->GetAdminPassword()->SetValue(password);
        config->Save();
    } catch (const std::exception &e) {
        // Without this, a later Save in the same process could write the password just reported as
        // not stored.
        config->GetAdminPassword()->SetValue(previous);
        out << QStringLiteral("Não foi possível gravar a senha: ") << ExceptionMessage(e) << Qt::endl;
        return 1;
    }
    out << QStringLiteral("Senha do administrador gravada em \"%1\".").arg(config->GetFullFileName()) << Qt::endl;
    return 0;
}

} // namespace tarvix
