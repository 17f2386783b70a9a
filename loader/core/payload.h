#pragma once
// The files the loader carries, appended to its own executable at build time:
//   <the loader program> <file 1> ... <file n> <index (JSON)> <trailer: index offset (u64 LE),
//   index length (u64 LE), "TARVIX-CARRIED01">
// Each index entry names the resource, the file's version stamp, where its bytes lie and
// their SHA-256, which the loader checks before a written copy replaces anything.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <vector>

#include "loader/core/version_stamp.h"
#include "platform/core/exceptions.h"

namespace tarvix::loader {

class EPayloadError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EPayloadError"); }
};

// The carried files themselves are damaged (no index, a short or altered file): the loader's
// copy is bad, not the folder it writes to.
class EPayloadDamaged : public EPayloadError {
public:
    using EPayloadError::EPayloadError;
    QString ClassName() const override { return QStringLiteral("EPayloadDamaged"); }
};

struct TPayloadEntry {
    QString Resource; // matched without regard to case
    TFileVersion Version{0, 0, 0, 0};
    qint64 Offset = 0;
    qint64 Length = 0;
    QByteArray Sha256; // raw digest
};

class TPayload {
public:
    // Reads the index of `carrierFile`; raises EPayloadError when it has none or it is damaged.
    static TPayload Read(const QString &carrierFile);

    const QString &CarrierFile() const { return carrierFile_; }
    const std::vector<TPayloadEntry> &Entries() const { return entries_; }
    const TPayloadEntry *Find(const QString &resource) const;

    // Copies the entry's bytes into `out` (already open for writing), checking length and
    // digest; raises EPayloadError on a short read, a failed write or a digest mismatch.
    void CopyTo(const TPayloadEntry &entry, QIODevice &out) const;

private:
    QString carrierFile_;
    std::vector<TPayloadEntry> entries_;
};

struct TPayloadSource {
    QString Resource;
    QString FileName; // the built file; its version is read from its stamp
};

// Writes `stub` followed by the sources and the index to `outFile` (through a temporary file
// beside it, renamed at the end, mode 0755). Raises EPayloadError.
void WritePayload(const QString &stub, const std::vector<TPayloadSource> &sources, const QString &outFile);

} // namespace tarvix::loader
