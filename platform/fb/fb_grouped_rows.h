#pragma once
// A long, narrow select read several rows per fetch. Every fetch through the client's
// interface costs the same whatever the row holds (entering the engine, its floating-point
// state saved and restored, the message copied), and for a row of a few numbers that is
// most of the time spent. The select is run by an EXECUTE BLOCK whose cursor fills `Rows`
// copies of the select's columns before each row it hands over: its first column is the
// number of rows the fetched row carries (1..Rows; the last may carry fewer), then the
// columns of the first row, of the second, and so on. Rows keep the select's order.

#include <QString>
#include <QStringList>

namespace tarvix {

class FbStatement;

struct FbGroupedRows {
    QString Sql;          // empty when the select cannot be read this way
    int Rows = 1;         // rows per fetch
    QStringList Aliases;  // the select's column names, once

    int Width() const { return int(Aliases.size()); }
    // The statement's column of `column` in the `row`th row of a fetched group.
    int Column(int row, int column) const { return 1 + row * Width() + column; }
};

// `prepared` is the select itself, prepared. The grouped form is given only for a select
// without parameters whose columns are all of types that can be declared here: numbers,
// dates and times, booleans and texts of single-byte character sets (no blobs).
FbGroupedRows GroupedRows(const FbStatement &prepared, int rows);

} // namespace tarvix
