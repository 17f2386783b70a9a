#pragma once
// A movement run's log watched while the run writes it: the run shows its lines in batches (at
// most one every 100 ms, and the rest at its end), never a change of the log per line, which
// lays out and draws the text again for every client and tax of an office.
//
//     QPlainTextEdit log;
//     test::LogBatches batches(&log);
//     importer->ImportaMovimento(info, &log);
//     batches.ExpectBatched();

#include <QElapsedTimer>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "controls/simple/run_log.h"

namespace tarvix::test {

class LogBatches {
public:
    explicit LogBatches(QPlainTextEdit *log) : log_(log)
    {
        QObject::connect(log->document(), &QTextDocument::contentsChange, &context_, [this] { ++changes_; });
        run_.start();
    }
    // The changes the run may make to its log: its clearing (the document announces it as one or
    // two changes), one per interval it lasted and its end.
    void ExpectBatched() const
    {
        const qint64 allowed = run_.elapsed() / TRunLog::kIntervalMs + 3;
        const int lines = log_->document()->blockCount();
        EXPECT_LE(changes_, allowed)
            << lines << " lines in " << changes_ << " changes over " << run_.elapsed() << " ms";
    }

private:
    QPlainTextEdit *log_;
    QObject context_;
    QElapsedTimer run_;
    int changes_ = 0;
};

} // namespace tarvix::test
