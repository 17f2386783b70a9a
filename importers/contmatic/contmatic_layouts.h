#pragma once
// The record layouts of the Contmatic files, in the layout resource format every Btrieve table
// of the program is decoded with (the payroll's SEFIP import reads FUNC and AUTONOMO through
// them too):
//
//   short string table name, "0002\0", then per field: u16 number (from 1), short string name
//   (at most 31 characters kept), u16 data type (1 text, 2 date, 3 memo, 4 logical, 5 int16,
//   6 int32, 7 float), u16 flags (29 autoincrement, 22 memo), u16 size, u16 decimals, u16 offset,
//   u16 stored size, u16 Btrieve type, u16 Btrieve length; then "ABCD\0". Little-endian, no
//   padding; the fields tile the record from offset 0.
//
// Our layouts carry the fields the importers read at their Contmatic offsets; the bytes between
// them are filler text fields, so that each record keeps the length Contmatic gives it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "importers/core/btrieve/btrieve_table.h"

namespace tarvix {

// The resource bytes of a layout by its upper-case name ("FISCSLD"); raises when there is none.
QByteArray ContmaticLayoutResource(const QString &name);
// Every layout name shipped.
QStringList ContmaticLayoutNames();
// The record length of a shipped layout.
int ContmaticRecordLength(const QString &name);

// Decodes a layout resource. A "0001" resource raises the old-format message; any other version,
// a truncated resource or fields that do not tile the record raise as a failed open.
TBtrieveLayout DecodificaLayout(const QByteArray &resource);
// The decoded layout of a shipped name (decoded once).
const TBtrieveLayout &ContmaticLayout(const QString &name);

} // namespace tarvix
