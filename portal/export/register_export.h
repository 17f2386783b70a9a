#pragma once
// The register export (TdmExportaCadastro): the nine office tables the portal keeps a copy of,
// in one export file, with the MD5 rule that leaves out the tables unchanged since the last
// upload the portal accepted.
//
// Each table's section text is taken with CR line ends over the values as written; its MD5
// (lower-case hex over the Windows-1252 bytes) is compared with the stored TVX_HASH_TAB<n>
// (office parameter, module "8", no user). Digests are stored, and the portal users' forced
// password change cleared, only after the portal accepted the upload (StoreAccepted).

#include <QList>
#include <QString>
#include <QStringList>

#include "portal/export/export_file.h"

namespace tarvix {

class TOrvIBTransaction;

struct TRegisterTable {
    QString Tag;
    QString Sql;
    QString ReplySection;  // the reply's section that reports this table's count
    // Rows fetched at a time: more than one for a long table of a few narrow columns.
    int RowsPerFetch = 1;
    // The query reads the table in its own order (the engine's cheapest walk), and the
    // records are put in ID order (the select's first column) in memory.
    bool IdOrderHere = false;
};
// The nine tables in file order.
const QList<TRegisterTable> &RegisterTables();

class TRegisterExport {
public:
    bool SomenteAlterados = false;
    // A table read in its own order (TRegisterTable::IdOrderHere) found out of ID order has its
    // records put in ID order as they come, unless its IDs are too sparse for that: found so
    // within this many rows it is read again in ID order; later, its records are sorted in
    // memory.
    qint64 RereadOutOfOrderBelow = 8000;
    // The file name the gzip copy's header carries: Build compresses while it reads, and
    // SaveGzip with this name writes that copy.
    QString GzipName;

    // Reads the stored digests on `transaction` and the nine tables in one read-only snapshot
    // on its connection, and builds the file and its gzip copy.
    void Build(TOrvIBTransaction *transaction);

    // Counts as written (0 for a table left out as unchanged or empty), by table order.
    int Count(int table) const { return counts_.value(table); }
    QList<int> Counts() const { return counts_; }
    QStringList Digests() const { return digests_; }
    // The digests stored before the export, by table order: read for SomenteAlterados only.
    QStringList StoredDigests() const { return stored_; }
    // Portal users sent with a forced password change (FORCAR_SENHA other than "0").
    QList<int> ForcedPasswordUsers() const { return forced_; }
    // The file as built (CR LF line ends): read back from the gzip copy when first asked for.
    const QByteArray &Bytes() const;
    // The gzip copy made while reading, its header naming GzipName.
    const QByteArray &Packed() const { return packed_; }
    // Writes the gzip copy (Huffman-only, the header naming `fileName`).
    void SaveGzip(const QString &path, const QString &fileName) const;

    // After an accepted upload, in the caller's transaction: the nine digests, and FORCAR_SENHA
    // cleared for the portal users this file carried with it set.
    void StoreAccepted(TOrvIBTransaction *transaction) const;

    static QString DigestParam(int table) { return QStringLiteral("TVX_HASH_TAB%1").arg(table + 1); }

private:
    QList<int> counts_;
    QStringList digests_;
    QStringList stored_;
    mutable QByteArray bytes_;
    QByteArray packed_;
    QString packedName_;
    QList<int> forced_;
};

// Office parameters (module "8", no user) read, in the order of `names` and by one call of the
// engine, and one written, on the given transaction, for work on a connection of its own.
QStringList ReadOfficeParams(TOrvIBTransaction *transaction, const QStringList &names);
void WriteOfficeParam(TOrvIBTransaction *transaction, const QString &name, const QString &value);

} // namespace tarvix
