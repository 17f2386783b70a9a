#pragma once
// Reading and writing the office's options one parameter at a time (module "8", no user), as
// the options windows do: split texts joined and split again, passwords enciphered at rest,
// and every change written to the user action log. A password's change is logged as a change,
// never with its value.

#include <QString>

namespace tarvix {

class TClsDBDataModule;
class TOrvIBTransaction;

class TOptionsStore {
public:
    explicit TOptionsStore(TClsDBDataModule *module);

    // The value the parameter stands for: split texts joined, passwords deciphered. A failed
    // read raises.
    QString Read(const QString &parameter);
    // Writes when the value differs from the stored one and logs the change (screen "Opções",
    // form "frmOpcoes", record 0). Returns whether anything was written. A value that cannot
    // be stored raises before anything is written.
    bool WriteLogged(const QString &parameter, const QString &value);
    // Writes the value and logs its change from `before` (what the user saw), both at once. A
    // value that cannot be stored raises before anything is written.
    void WriteChange(const QString &parameter, const QString &value, const QString &before);
    // The same inside `transaction`, whose owner commits the options saved together (or none):
    // a refusal, before writing or by the database, names the field by `label`.
    void WriteChangeIn(TOrvIBTransaction *transaction, const QString &parameter, const QString &value,
                       const QString &before, const QString &label);

private:
    QString ReadRaw(const QString &name);

    TClsDBDataModule *module_;
};

// The log text of a parameter's change: old and new values, or only the fact for a password.
QString OptionChangeLogText(const QString &parameter, const QString &oldValue, const QString &newValue);
// The address with "http" turned into "https" in the scheme only; an address already in
// https, or with another scheme, stays as it is.
QString ForceHttpsScheme(const QString &address);
// The second-copy link shown on the "Exportação Web" page.
QString SecondCopyLink(const QString &portalAddress);

} // namespace tarvix
