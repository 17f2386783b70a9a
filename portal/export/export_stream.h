#pragma once
// An export file made and compressed on a thread of its own while the caller fetches the next
// rows. The caller hands over the first line, then each section's head and the rows of its
// query as copied from the fetch buffer, in batches; the stream formats them into records
// (CR-ended, as TExportSection keeps them), takes each section's MD5 over that CR text and
// feeds the text with CR LF line ends to one gzip stream. The file is kept only compressed
// (TGzipCompressor::Decompress gives it back).
//
// A section may be left out once its digest is known (the register export's unchanged
// tables): the stream keeps the compressor's state from the section's start and goes back to
// it, so the file and its gzip copy carry only what was kept.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "portal/export/export_file.h"

namespace tarvix {

class TExportStream {
public:
    // `firstLine` without its line end; the gzip header names `fileName` (base name).
    TExportStream(const QString &firstLine, const QString &fileName, TExportGzipStrategy strategy);
    ~TExportStream(); // stops the thread; what was handed over is dropped
    TExportStream(const TExportStream &) = delete;
    TExportStream &operator=(const TExportStream &) = delete;

    // Starts a section: `head` is its tag line and header with CR ends, written before its
    // first record (a section without records writes nothing). The section is left out when
    // its digest equals `leaveOutIfDigest`. `formatter` makes its records on the stream's
    // thread (with `kept`, their values as text too: read it after Finish). With
    // `inKeyOrder`, the rows may come in any order and the records are written in the order
    // of the select's first column, a number (without `kept`).
    void BeginSection(const QByteArray &head, const QString &leaveOutIfDigest,
                      std::unique_ptr<TExportRowFormatter> formatter, QList<QStringList> *kept = nullptr,
                      bool inKeyOrder = false);
    // The section's rows are read again from the start by another query (a section begun
    // with `inKeyOrder` only): what was written of it is taken back.
    void RestartSection(std::unique_ptr<TExportRowFormatter> formatter, bool inKeyOrder = false);
    // Rows copied one after another from the section's fetch buffer.
    void Rows(QByteArray rows);
    // An empty array holding the memory of a batch of rows already formatted (or none yet),
    // for the caller's next batch.
    QByteArray SpareRows();
    void EndSection();

    struct Result {
        QByteArray Packed;         // the file (CR LF line ends) compressed
        QStringList Digests;       // per section, lower-case hex
        QList<int> Counts;         // records per section
        QList<bool> LeftOut;       // per section
    };
    // Waits for the thread and gives the compressed file; a failure of the thread is raised here.
    Result Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tarvix
