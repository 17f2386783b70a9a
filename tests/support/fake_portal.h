#pragma once
// The office's web portal as the tests of every subsystem meet it: a real HTTP server on
// 127.0.0.1 (an ephemeral port, the portal's scripts under a path prefix) that reads the
// multipart bodies, unpacks and parses the export file of each upload, counts its records per
// section, keeps every request for assertions, and answers from the test's script. Without a
// script it answers as a portal that took everything: the counts of what it received, in
// Windows-1252 (or UTF-8 when asked).
//
// Its parsing is its own (written from the file's grammar), so a test that checks an upload
// against it checks the writer, not the writer against itself.

#include <functional>
#include <mutex>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "support/local_http_server.h"

namespace tarvix::test {

struct FakePart {
    QByteArray Name;
    QByteArray FileName;  // empty for a field
    bool IsFile = false;
    QByteArray ContentType;
    QByteArray Data;
};

// The export file of an upload as the portal reads it.
struct FakeExport {
    bool Present = false;  // a "userfile" part was sent
    bool Gzip = false;     // it unpacked as gzip
    bool Grammar = false;  // every line followed the grammar (CR LF, tag, header, records)
    QByteArray GzipName;   // the name in the gzip header
    QByteArray Bytes;      // unpacked
    QString FirstLine;
    QStringList Tags;      // in file order
    QMap<QString, QStringList> Headers;
    QMap<QString, QList<QStringList>> Records;
    int Count(const QString &tag) const { return int(Records.value(tag).size()); }
};

struct FakeRequest {
    QByteArray Method, Path, Query;
    QByteArray ContentType;
    QByteArray Body;
    QByteArray Boundary;
    QList<FakePart> Parts;
    FakeExport Export;
    // The script's name after the prefix, e.g. "/tvx_import_txt.php".
    QByteArray Script;
    QString Field(const QByteArray &name) const;
    QStringList Fields(const QByteArray &name) const;
    QList<FakePart> Files(const QByteArray &name) const;
    QStringList FieldNames() const;  // every part's name in order
};

class FakePortal {
public:
    explicit FakePortal(const QByteArray &prefix = "/portal");

    // CHAVE_EXP for the office options.
    QString BaseUrl() const;
    // The export password the portal expects ("pass"); a wrong one gets "Senha inválida".
    QString Password = QStringLiteral("segredo-do-escritorio");
    // Replies in UTF-8 instead of Windows-1252 (without saying so).
    bool Utf8 = false;
    // What "/tvx_getserverinfo.php" reports: the contract's units of 100 MB and the bytes used.
    int ContractUnits = 1;
    qint64 BytesUsed = 1048576;

    using Script = std::function<HttpReply(const FakeRequest &)>;
    void SetScript(Script script);
    // What the portal answers when it took everything (the counts it read).
    HttpReply HappyReply(const FakeRequest &request) const;
    // A reply text in the portal's encoding.
    QByteArray Text(const QString &text) const;

    QList<FakeRequest> Requests() const;
    int RequestCount() const;
    LocalHttpServer &Server() { return server_; }

private:
    HttpReply Handle(const HttpRequest &raw);

    QByteArray prefix_;
    LocalHttpServer server_;
    mutable std::mutex mutex_;
    Script script_;
    QList<FakeRequest> requests_;
};

// An export file (gzip) read as the portal reads it.
FakeExport ReadFakeExport(const QByteArray &gzip);

// The happy reply of a register upload for given counts, in table order (the portal's wording).
QString FakeRegisterReply(const QList<int> &counts);

} // namespace tarvix::test
