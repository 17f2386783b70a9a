#pragma once
// The office database's tables as the user knows them, for the sentences that tell what holds a
// record or what refused a value ("ele é usado em Vencimentos dos Grupos CAE (2 registros)"). A
// table of another database (an importer's source) has no title.

#include <QString>

namespace tarvix {

// The plural title of an office table ("Clientes" for CLIENTE), or empty for a table the office
// database does not have. The name is matched without regard to case.
QString OfficeTableTitle(const QString &table);

} // namespace tarvix
