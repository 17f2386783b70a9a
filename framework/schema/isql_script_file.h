#pragma once
// A script file read statement by statement, for scripts that come from outside and may be as
// large as their bound: the file is read in blocks and split as it is read, so that no more
// than one line and one statement are held at a time, whatever the file's size. Each statement
// is decoded on its own: UTF-8 when its bytes are valid UTF-8, else the Windows code page, so a
// byte of the code page in one statement changes no accent of another; a statement holding
// both (UTF-8 accents beside bytes that are no UTF-8) cannot be read without changing a value
// and fails the file, naming the statement. A line or a statement longer than the reader's
// bound is refused (no statement such a script may hold comes near).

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

    // Opens the file; false with Why() when it cannot be read.
    bool Open();
    // Back to the first statement.
    bool Rewind();
    // The next statement; false at the end, or on a failure (Failed() and Why() then tell).
    bool Next(QString *statement);
    bool Failed() const { return failed_; }
    const QString &Why() const { return why_; }
    // The statement the failure is about, as far as it could be read; empty when none.
    const QString &FailedStatement() const { return failedStatement_; }

private:
    struct TDecoded {
        QString Text;
        bool Sure = true; // false: UTF-8 accents beside bytes of the code page
    };
    // A statement as the splitter gave it (a byte of 0x80 or more as a private-use character).
    static TDecoded DecodeStatement(const QString &bytesAsText);
    bool Fail(const QString &reason);
    void ReadBlock();
    bool TakeLine(QString *line, bool *have);

    QString fileName_;
    QFile file_;
    QByteArray block_;
    qsizetype at_ = 0;
    bool atEnd_ = false;
    bool finished_ = false;
    TIsqlStatementSplitter splitter_;
    QStringList ready_;
    bool failed_ = false;
    QString why_;
    QString failedStatement_;
};

// Whether the file holds these bytes (read in blocks, never whole); false when unreadable.
bool FileContainsBytes(const QString &fileName, const QByteArray &needle);

} // namespace tarvix
