#pragma once
// The client import from a dBASE source (a CLIENTES.DBF of the Mastermaq member, read and
// written as the user's "Importar clientes" does) against a bare path that reads the same file
// and writes the same clients and user-log rows with the client's object interface (statements
// prepared once, one transaction).

#include <QString>

namespace tarvix::bench {

struct TDbfImportFigure {
    double programRowsPerS = 0; // median of the pairs
    double bareRowsPerS = 0;    // median of the pairs
    double ratio = 0;           // program rate over bare rate, median of the pairs
};

// Builds an office database of its own in `folder` (the connection module and the registry's
// modules are made here and freed at the end: call it while no other office is open), writes
// `rows` clients into a dBASE table and times `pairs` interleaved pairs, each on a fresh copy of
// the database. Prints one line per figure.
TDbfImportFigure DbfClientImportBench(const QString &folder, int rows, int pairs);

} // namespace tarvix::bench
