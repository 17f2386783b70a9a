#pragma once
// A script file read statement by statement, for scripts that come from outside and may be as
// large as their bound: the file is read in blocks and split as it is read, so that no more
// than one line and one statement are held at a time, whatever the file's size. The text is
// UTF-8 when the whole file is valid UTF-8, else the Windows code page. A line or a statement
// longer than the reader's bound is refused (no statement such a script may hold comes near).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "framework/schema/isql_script.h"

namespace tarvix {

class TIsqlScriptFile {
public:
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;
    static constexpr qsizetype kMaxStatementChars = 1024 * 1024;

    explicit TIsqlScriptFile(QString fileName);

    // Opens the file and decides its encoding; false with Why() when it cannot be read.
    bool Open();
    // Back to the first statement.
    bool Rewind();
    // The next statement; false at the end, or on a failure (Failed() and Why() then tell).
    bool Next(QString *statement);
    bool Failed() const { return failed_; }
    const QString &Why() const { return why_; }

private:
    bool Fail(const QString &reason);
    void ReadBlock();
    bool TakeLine(QString *line, bool *have);

    QString fileName_;
    QFile file_;
    bool utf8_ = true;
    QByteArray block_;
    qsizetype at_ = 0;
    bool atEnd_ = false;
    bool finished_ = false;
    TIsqlStatementSplitter splitter_;
    QStringList ready_;
    bool failed_ = false;
    QString why_;
};

// Whether the file holds these bytes (read in blocks, never whole); false when unreadable.
bool FileContainsBytes(const QString &fileName, const QByteArray &needle);

} // namespace tarvix
