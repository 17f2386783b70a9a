#pragma once
// The ODBC configuration of unixODBC (odbc.ini of the user or of the computer, odbcinst.ini of
// the installed drivers), read and written through unixODBC's own installer calls, so that
// the driver manager sees exactly what is written. libodbcinst is bound at run time: the
// program starts without it and only a use of the ODBC configuration reports it missing.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tarvix {

// unixODBC takes the computer's folder from ODBCSYSINI once per process.
enum class TOdbcEscopo {
    Usuario,    // the user's odbc.ini ($ODBCINI or ~/.odbc.ini)
    Computador, // the computer's odbc.ini ($ODBCSYSINI/odbc.ini, /etc/odbc.ini): needs rights
};

class TOdbcConfig {
public:
    // Raises Exception when unixODBC's installer library is not there.
    TOdbcConfig();

    // The full path of the odbc.ini of the scope.
    QString ArquivoFontes(TOdbcEscopo escopo) const;
    // Whether the section exists in the scope's odbc.ini.
    bool ExisteSecao(TOdbcEscopo escopo, const QString &secao) const;
    QString Valor(TOdbcEscopo escopo, const QString &secao, const QString &chave) const;
    // The section's keys and values in file order.
    QList<QPair<QString, QString>> Valores(TOdbcEscopo escopo, const QString &secao) const;
    // Writes one value; raises Exception (naming the file and unixODBC's reason) when it cannot.
    void Grava(TOdbcEscopo escopo, const QString &secao, const QString &chave, const QString &valor);
    // Removes a whole section; never raises.
    void RemoveSecao(TOdbcEscopo escopo, const QString &secao) noexcept;

    // The computer's odbcinst.ini (ODBCINSTINI names another file in the same folder).
    QString ArquivoDrivers() const;
    // A value of a driver's section in the computer's odbcinst.ini ("" when absent).
    QString ValorDriver(const QString &driver, const QString &chave) const;
    bool ExisteDriver(const QString &driver) const;

    // Makes sure the scope's odbc.ini exists and can be written; raises a Portuguese message
    // naming the file otherwise (the computer's file needs the administrator's rights).
    void VerificaGravacao(TOdbcEscopo escopo) const;
};

} // namespace tarvix
