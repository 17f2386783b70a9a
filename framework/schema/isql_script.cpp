/*
 * Turns script lines into statements and then reads single statements. The splitter is a small
 * state machine walked one character position at a time: the current terminator, the open quote or
 * comment and the text gathered so far carry over from one AddLine to the next, so lines must
 * arrive in order and Finish must come last to give out an unterminated tail. The remaining
 * functions keep no state: each takes one statement's text, matches its opening words without
 * regard to case, and cuts names and values out of the original spelling.
 */
#include "framework/schema/isql_script.h"

#include <QRegularExpression>

namespace tarvix {

namespace {

bool StartsWithAt(const QString &line, qsizetype at, QLatin1StringView what)
{
    // Works on a view, so testing at one position after another copies no text.
    return QStringView(line).mid(at).startsWith(what);
}

bool StartsWithAt(const QString &line, qsizetype at, const QString &what)
{
    return QStringView(line).mid(at).startsWith(what);
}

// "SET TERM" followed by a blank or the end, at the start of a statement.
bool IsSetTerm(QStringView rest)
{
    if (!rest.startsWith(u"SET TERM", Qt::CaseInsensitive))
        return false;
    // SET TERM is 8 characters, so index 8 is the one after it. The size test comes first because
    // startsWith only guarantees 8 characters. "SET TERMX" is not a match and stays ordinary text.
    return rest.size() == 8 || rest.at(8).isSpace();
}

} // namespace

TIsqlStatementSplitter::TIsqlStatementSplitter(QString terminator) : term_(std::move(terminator)) {}

bool TIsqlStatementSplitter::Fail(const QString &reason)
{
    // Sticky: AddLine and Finish both return false from here on. The constant false result lets
    // callers write `return Fail(...)`.
    failed_ = true;
    why_ = reason;
    return false;
}

void TIsqlStatementSplitter::FinishStatement(QStringList *out)
{
    const QString text = cur_.trimmed();
    // Two terminators in a row, or a last terminator followed only by blanks, give no empty
    // statement.
    if (!text.isEmpty())
        out->append(text);
    cur_.clear();
    started_ = false;
}

bool TIsqlStatementSplitter::AddLine(QString line, QStringList *out)
{
    if (failed_)
        return false;
    // A line cut at LF from a CR LF file still ends in CR. It goes here because the end of the
    // line adds its own CR LF.
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const qsizetype lineStart = cur_.size();
    // Remembered because the literal may close on this same line, and the state at the end of the
    // line would no longer show it.
    const bool startedInLiteral = state_ == kLiteral;
    const qsizetype len = line.size();
    qsizetype i = 0;
    while (i < len) {
        if (state_ == kComment) {
            const qsizetype end = line.indexOf(QLatin1String("*/"), i);
            const qsizetype stop = end < 0 ? len : end + 2;
            // The text is gathered piece by piece, so a comment over several lines is either kept
            // whole or dropped whole, as decided where it opened.
            if (keepComment_)
                cur_ += QStringView(line).mid(i, stop - i);
            i = stop;
            if (end >= 0)
                state_ = kNormal;
            continue;
        }
        if (state_ == kLiteral) {
            const qsizetype end = line.indexOf(quote_, i);
            const qsizetype stop = end < 0 ? len : end + 1;
            // Copied up to and including the closing quote without looking for the terminator: in
            // 'a;b' the semicolon is plain text.
            cur_ += QStringView(line).mid(i, stop - i);
            i = stop;
            if (end >= 0)
                state_ = kNormal; // a doubled quote simply opens the literal again
            continue;
        }
        if (!started_) {
            // Between statements: blanks and comments are dropped, SET TERM is handled here.
            while (i < len && line.at(i).isSpace())
                ++i;
            if (i >= len)
                break;
            if (StartsWithAt(line, i, QLatin1String("/*"))) {
                state_ = kComment;
                keepComment_ = false;
                i += 2;
                continue;
            }
            if (StartsWithAt(line, i, QLatin1String("--")))
                break;
            // Recognised only while no statement has begun, and it must fit on one line, since the
            // rest of that line is consumed with it. With ";" current, "SET TERM ^ ;" leaves "^
            // ;", loses the ";" and makes "^" the terminator; "SET TERM ; ^" turns it back the
            // same way.
            if (IsSetTerm(QStringView(line).mid(i))) {
                QString next = line.mid(i + 8).trimmed();
                const qsizetype at = next.indexOf(term_);
                if (at >= 0)
                    next.remove(at, term_.size());
                next = next.trimmed();
                if (next.isEmpty())
                    return Fail(QStringLiteral("SET TERM sem terminador"));
                term_ = next;
                i = len;
                break;
            }
        }
        // Tested before the character counts as statement text, so a lone terminator starts
        // nothing. The whole terminator is skipped, as it may be longer than one character.
        if (StartsWithAt(line, i, term_)) {
            FinishStatement(out);
            i += term_.size();
            continue;
        }
        const QChar c = line.at(i);
        // From here until the terminator, comments are kept and SET TERM is no longer looked for.
        started_ = true;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            state_ = kLiteral;
            quote_ = c;
            cur_ += c;
            ++i;
            continue;
        }
        if (StartsWithAt(line, i, QLatin1String("/*"))) {
            state_ = kComment;
            keepComment_ = true;
            cur_ += QLatin1String("/*");
            i += 2;
            continue;
        }
        if (StartsWithAt(line, i, QLatin1String("--"))) {
            // The rest of the line is copied unread, so a terminator or quote inside a "--"
            // comment has no effect.
            cur_ += QStringView(line).mid(i);
            break;
        }
        cur_ += c;
        ++i;
    }
    // End of the line: inside a literal every line counts; elsewhere a line that added
    // nothing but blanks is left out of the statement.
    if (state_ == kLiteral || startedInLiteral) {
        // A line break between quotes is part of the value, so it is kept even when the line is
        // empty.
        cur_ += QLatin1String("\r\n");
    } else if (QStringView(cur_).mid(lineStart).trimmed().isEmpty()) {
        cur_.truncate(lineStart);
    } else if (!(state_ == kComment && !keepComment_)) {
        cur_ += QLatin1String("\r\n");
    }
    return true;
}

bool TIsqlStatementSplitter::Finish(QStringList *out)
{
    if (failed_)
        return false;
    // An open comment or literal has probably swallowed later terminators, so the gathered text is
    // reported as a failure and not handed out as a statement.
    if (state_ == kComment)
        return Fail(QStringLiteral("comentário não fechado"));
    if (state_ == kLiteral)
        return Fail(QStringLiteral("texto entre aspas não fechado"));
    FinishStatement(out);
    return true;
}

bool SplitIsqlStatements(const QStringList &lines, QStringList *statements, const QString &terminator, QString *why)
{
    statements->clear();
    TIsqlStatementSplitter splitter(terminator);
    // Gathered apart from the caller's list, which stays empty if a later line fails after earlier
    // statements were already split.
    QStringList out;
    bool ok = true;
    for (const QString &line : lines)
        if (!(ok = splitter.AddLine(line, &out)))
            break;
    if (ok)
        ok = splitter.Finish(&out);
    if (!ok) {
        if (why)
            *why = splitter.Why();
        return false;
    }
    *statements = out;
    return true;
}

TIsqlCommand ClassifyIsqlCommand(const QString &statement)
{
    // Prefixes are tested on the upper-case copy, but arguments are cut from this one, so a file
    // name keeps its case.
    const QString text = statement.trimmed();
    const QString up = text.toUpper();
    TIsqlCommand cmd;
    auto begins = [&](const char *prefix) { return up.startsWith(QLatin1String(prefix)); };

    if (begins("BLOBDUMP") || begins("EDIT") || begins("EXIT") || begins("HELP") || begins("QUIT") ||
        begins("SHOW ")) {
        cmd.Kind = TIsqlCommandKind::Ignored;
    } else if (begins("IN ") || begins("INPUT")) {
        cmd.Kind = TIsqlCommandKind::Input;
        static const QRegularExpression pattern(QStringLiteral("\\s"));
        const qsizetype blank = text.indexOf(pattern);
        cmd.Argument = blank < 0 ? QString() : text.mid(blank).trimmed();
        // A quoted file name, as the tool accepts it.
        if (cmd.Argument.size() >= 2 &&
            (cmd.Argument.startsWith(QLatin1Char('\'')) || cmd.Argument.startsWith(QLatin1Char('"'))) &&
            cmd.Argument.endsWith(cmd.Argument.at(0)))
            cmd.Argument = cmd.Argument.mid(1, cmd.Argument.size() - 2);
    } else if (begins("OUT ") || begins("OUTPUT")) {
        cmd.Kind = TIsqlCommandKind::Sql;
    } else if (begins("SET COUNT") || begins("SET ECHO") || begins("SET LIST") || begins("SET PLAN") ||
               begins("SET STATS") || begins("SET TIME")) {
        cmd.Kind = TIsqlCommandKind::Ignored;
    } else if (begins("SET NAMES")) {
        cmd.Kind = TIsqlCommandKind::SetNames;
        cmd.Argument = text.mid(9).trimmed();
    } else if (begins("SET SQL DIALECT")) {
        cmd.Kind = TIsqlCommandKind::SetDialect;
        cmd.Argument = text.mid(15).trimmed();
    } else if (begins("SET AUTO")) {
        cmd.Kind = TIsqlCommandKind::SetAutoDDL;
        // "SET AUTODDL" is 11 characters and "SET AUTO" 8; the longer form is tried first so that
        // "DDL" is not read as the value.
        const QString rest = up.mid(begins("SET AUTODDL") ? 11 : 8).trimmed();
        static const QRegularExpression pattern(QStringLiteral("\\s+"));
        const QString word = rest.section(pattern, 0, 0);
        // Anything but OFF turns it on, a missing word included: "SET AUTODDL" alone gives true.
        cmd.On = word != QLatin1String("OFF");
    } else {
        cmd.Kind = TIsqlCommandKind::Sql;
    }
    return cmd;
}

namespace {

// A quoted name starting at text[0]: runs to the next quote followed by a blank or the end;
// quotes in between are dropped. Returns the index after the closing quote, -1 when unclosed.
qsizetype ReadQuotedName(const QString &text, QString *name)
{
    // The text must not be empty. The index returned counts in the text as written, not in the
    // name: 'a'b' x gives the name ab and 5. On -1 the name already holds what was read.
    const QChar q = text.at(0);
    name->clear();
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == q) {
            if (i + 1 == text.size() || text.at(i + 1).isSpace())
                return i + 1;
            continue;
        }
        name->append(c);
    }
    return -1;
}

// Blank-separated words; a quoted word runs to its closing quote, blanks included.
QStringList Words(const QString &text)
{
    QStringList words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = text.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the text as one word. The quotes stay on the
            // word, for Unquote to remove.
            end = end < 0 ? text.size() : end + 1;
        } else {
            while (end < text.size() && !text.at(end).isSpace())
                ++end;
        }
        words.append(text.mid(i, end - i));
        i = end;
    }
    return words;
}

QString Unquote(const QString &value)
{
    // The size test keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('\'')) || value.startsWith(QLatin1Char('"'))) &&
        value.endsWith(value.at(0)))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

bool ParseIsqlCreateDatabase(const QString &statement, QString *name, QString *params)
{
    const QString text = statement.trimmed();
    const QString up = text.toUpper();
    qsizetype skip = 0;
    if (up.startsWith(QLatin1String("CREATE DATABASE")))
        skip = 15;
    else if (up.startsWith(QLatin1String("CREATE SCHEMA")))
        skip = 13;
    else
        return false;
    const QString rest = text.mid(skip).trimmed();
    // Also guards ReadQuotedName, which reads the first character unchecked.
    if (rest.isEmpty() || (rest.at(0) != QLatin1Char('\'') && rest.at(0) != QLatin1Char('"')))
        return false;
    const qsizetype after = ReadQuotedName(rest, name);
    if (after < 0)
        return false;
    QString tail = rest.mid(after);
    // Only the clauses after the name are changed: for 'x.fdb' USER "u" the params become " USER
    // 'u'", with a leading blank that is there even when no clause follows.
    tail.replace(QLatin1Char('"'), QLatin1Char('\''));
    *params = QLatin1Char(' ') + tail.trimmed();
    return true;
}

bool ParseIsqlConnect(const QString &statement, QString *name, QStringList *params)
{
    params->clear();
    // Drops CONNECT and the character after it without checking them, so the caller must already
    // know the statement is a CONNECT.
    const QString rest = statement.trimmed().mid(8).trimmed();
    if (rest.isEmpty())
        return false;
    QString tail;
    if (rest.at(0) == QLatin1Char('\'') || rest.at(0) == QLatin1Char('"')) {
        const qsizetype after = ReadQuotedName(rest, name);
        if (after < 0)
            return false;
        tail = rest.mid(after);
    } else {
        static const QRegularExpression pattern(QStringLiteral("\\s"));
        const qsizetype blank = rest.indexOf(pattern);
        *name = blank < 0 ? rest : rest.left(blank);
        tail = blank < 0 ? QString() : rest.mid(blank);
    }
    const QStringList words = Words(tail);
    // Words are taken as keyword and value pairs. An unknown keyword is dropped with its value,
    // and a last keyword without a value is ignored. "USER u CACHE 50" gives USER_NAME=u and
    // NUM_BUFFERS=50. A role keeps its quotes, the other values lose theirs.
    for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
        const QString key = words.at(i).toUpper();
        const QString &value = words.at(i + 1);
        if (key == QLatin1String("USER") || key == QLatin1String("USERNAME"))
            params->append(QStringLiteral("USER_NAME=") + Unquote(value));
        else if (key == QLatin1String("PASS") || key == QLatin1String("PASSWORD"))
            params->append(QStringLiteral("PASSWORD=") + Unquote(value));
        else if (key == QLatin1String("ROLE"))
            params->append(QStringLiteral("SQL_ROLE_NAME=") + value);
        else if (key == QLatin1String("CACHE"))
            params->append(QStringLiteral("NUM_BUFFERS=") + Unquote(value));
    }
    return true;
}

} // namespace tarvix
