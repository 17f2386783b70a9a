#pragma once
// The ODBC data source through which the Domínio database is read. The importer writes it into
// the ODBC configuration when it is missing and never changes one that exists: the user's
// odbc.ini for the scope 1, the computer's for any other scope (which needs rights).

#include <QString>

#include "registry/core/options.h"

namespace tarvix {

// The installed SQL Anywhere driver as the data source names it.
struct TDriverSQLAnywhere {
    QString Nome = QStringLiteral("Adaptive Server Anywhere 9.0");
    QString Arquivo;      // the driver's library; empty when no driver is installed
    QString LinhaInicio;  // the database engine's start line for local access; may be empty
};

// Looks the driver up in the computer's odbcinst.ini: "SQL Anywhere 16" first, then
// "Adaptive Server Anywhere 9.0" for the file.
TDriverSQLAnywhere LocalizaDriverSQLAnywhere();

// Makes sure the data source opcoes.DOMINIO_DSN exists (nothing is done when the name is
// blank). Raises Exception when it must be written and cannot be (no rights, no SQL Anywhere
// driver installed, a name or value that an ini file cannot hold); nothing is left half-written.
void CriaDSNSQLAnywhere(const TImportDominio &opcoes);

} // namespace tarvix
