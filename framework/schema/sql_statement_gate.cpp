/*
 * Decides whether one SQL statement may run and, for the allowed data changes, rebuilds it with
 * its literals pulled out as parameters. The text is first cut into tokens, with comments dropped;
 * a parser then walks them left to right, stepping forward on a match and never going back. Check
 * tries the SET headers, then COMMIT or ROLLBACK, then INSERT, UPDATE or DELETE against the form
 * found for that verb and table. Values gather in one list in reading order, and its size gives
 * each placeholder its number. Text that fits nowhere ends the check as Refused with a reason.
 */
#include "framework/schema/sql_statement_gate.h"

#include <QSet>

namespace tarvix {

namespace {

// A scan that reaches the end of the text closes the list with End, which the parser relies on as
// its stop mark. Bad stands for text that could not be read and makes Check refuse before any
// parsing.
enum class TokKind { Name, QuotedName, String, Number, Punct, End, Bad };

// Keeping the kind beside the text is what tells the literal 'SET' from the keyword SET: both
// carry the same text, but only a Name token can match a keyword.
struct Token {
    TokKind kind = TokKind::End;
    QString text; // names upper-cased; strings without quotes; punctuation as is; Bad: the reason
};

// Words that begin a statement. A comment holding one of them, or a terminator, may hide a
// second statement from whoever reads the script; the allowed forms never carry such comments.
bool HidesStatement(QStringView comment)
{
    // Whole words are looked up, upper-cased, so case does not matter and longer words do not trip
    // it: "-- set x" is caught, "-- settings" and "-- updated_at" are not.
    static const QSet<QString> kStatementWords{
        QStringLiteral("ALTER"),   QStringLiteral("COMMIT"),  QStringLiteral("CONNECT"), QStringLiteral("CREATE"),
        QStringLiteral("DECLARE"), QStringLiteral("DELETE"),  QStringLiteral("DROP"),    QStringLiteral("EXECUTE"),
        QStringLiteral("GRANT"),   QStringLiteral("INPUT"),   QStringLiteral("INSERT"),  QStringLiteral("MERGE"),
        QStringLiteral("RECREATE"), QStringLiteral("REVOKE"), QStringLiteral("ROLLBACK"), QStringLiteral("SELECT"),
        QStringLiteral("SET"),     QStringLiteral("UPDATE"),  QStringLiteral("UPSERT"),
    };
    // A semicolon anywhere in the comment is enough, whatever words surround it.
    if (comment.contains(QLatin1Char(';')))
        return true;
    qsizetype i = 0;
    while (i < comment.size()) {
        if (!comment.at(i).isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        // Digits and underscores belong to the word, so UPDATE_2 is looked up as one word and does
        // not match UPDATE.
        while (j < comment.size() && (comment.at(j).isLetterOrNumber() || comment.at(j) == QLatin1Char('_')))
            ++j;
        if (kStatementWords.contains(comment.mid(i, j - i).toString().toUpper()))
            return true;
        i = j;
    }
    return false;
}

Token BadToken(const QString &reason)
{
    return Token{TokKind::Bad, reason};
}

// Statement text -> tokens; comments are skipped. Anything the forms never need (operators,
// parameters, unknown characters) becomes Bad and refuses the statement.
QList<Token> Tokenize(const QString &s)
{
    // A semicolon outside comments and quotes is itself a character not permitted, so the
    // statement has to arrive without its terminator.
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            // Returning here replaces the tokens read so far with a single Bad one, so this reason
            // is the one reported even if an earlier character was already refused.
            if (end < 0)
                return {BadToken(QStringLiteral("comentário não fechado"))};
            if (HidesStatement(QStringView(s).mid(i + 2, end - i - 2)))
                return {BadToken(QStringLiteral("comentário com outro comando dentro"))};
            i = end + 2;
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            // A line comment on the last line has no newline after it; it then runs to the end of
            // the text.
            const qsizetype stop = end < 0 ? n : end;
            if (HidesStatement(QStringView(s).mid(i + 2, stop - i - 2)))
                return {BadToken(QStringLiteral("comentário com outro comando dentro"))};
            i = end < 0 ? n : end + 1;
        } else if (c.isLetter() && c.unicode() < 128) {
            // Names are limited to ASCII, and an accented letter ends one: "AÇÃO" gives the name A
            // and then a Bad token for Ç.
            qsizetype j = i;
            while (j < n && ((s.at(j).isLetterOrNumber() && s.at(j).unicode() < 128) || s.at(j) == QLatin1Char('_') ||
                             s.at(j) == QLatin1Char('$')))
                ++j;
            out.append({TokKind::Name, s.mid(i, j - i).toUpper()});
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s.at(j) == c) {
                    // A doubled quote is one quote character of the content, not the end: 'a''b'
                    // becomes a'b. This has to be tested before closing, or the literal would stop
                    // at a.
                    if (j + 1 < n && s.at(j + 1) == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += s.at(j++);
            }
            if (!closed)
                return {BadToken(c == QLatin1Char('\'') ? QStringLiteral("texto entre aspas não fechado")
                                                        : QStringLiteral("nome entre aspas não fechado"))};
            out.append({c == QLatin1Char('\'') ? TokKind::String : TokKind::QuotedName, text});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && s.at(j).isDigit())
                ++j;
            // One decimal point belongs to the number, and digits after it are optional. The sign
            // does not: "-1.5" gives the tokens "-" and "1.5", joined again in Parser::Value. A
            // number cannot start with a point, so ".5" is no value there.
            if (j < n && s.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            out.append({TokKind::Number, s.mid(i, j - i)});
            i = j;
        } else if (QStringLiteral("(),=.-+").contains(c)) {
            out.append({TokKind::Punct, QString(c)});
            ++i;
        } else {
            // Scanning goes on after the character, but the one Bad token is enough for the whole
            // statement to be refused.
            out.append(BadToken(QStringLiteral("caractere não permitido: %1").arg(c)));
            ++i;
        }
    }
    out.append({TokKind::End, {}});
    return out;
}

// A cursor over the tokens. The small tests move it only when they match, so callers can try
// alternatives in turn; Column and Value may fail halfway with the cursor already moved, so a
// false from them must end the check.
class Parser {
public:
    explicit Parser(QList<Token> tokens) : t_(std::move(tokens)) {}

    // Why the text cannot be read at all (empty when it can).
    QString Unreadable() const
    {
        for (const Token &tok : t_)
            if (tok.kind == TokKind::Bad)
                return tok.text;
        return {};
    }

    // Positions past the end give the last token, End, so looking ahead needs no bounds test. This
    // holds because Tokenize returns at least one token in each case.
    const Token &Peek(int ahead = 0) const { return t_.at(qMin<qsizetype>(pos_ + ahead, t_.size() - 1)); }
    bool IsWord(const char *word, int ahead = 0) const
    {
        return Peek(ahead).kind == TokKind::Name && Peek(ahead).text == QLatin1String(word);
    }
    // The word must be given in upper case, since names were upper-cased by the tokenizer.
    bool Accept(const char *word)
    {
        if (!IsWord(word))
            return false;
        ++pos_;
        return true;
    }
    bool AcceptPunct(QChar p)
    {
        if (Peek().kind != TokKind::Punct || Peek().text != p)
            return false;
        ++pos_;
        return true;
    }
    bool AtEnd() const { return Peek().kind == TokKind::End; }

    // A table or column name. Quoted names are never taken: they would let a name differ from
    // the allowed one by case or blanks and still reach the same object.
    bool Name(QString *name)
    {
        const Token &tok = Peek();
        if (tok.kind != TokKind::Name)
            return false;
        *name = tok.text;
        ++pos_;
        return true;
    }

    // A column, optionally qualified by the table or its alias.
    bool Column(const QString &table, const QString &alias, QString *column)
    {
        QString first;
        if (!Name(&first))
            return false;
        if (!AcceptPunct(QLatin1Char('.'))) {
            *column = first;
            return true;
        }
        // The qualifier is checked and then dropped: with "update T c", both c.A and T.A come back
        // as A, and X.A fails. The rebuilt statement can therefore leave the alias out.
        if (first != table && (alias.isEmpty() || first != alias))
            return false;
        return Name(column);
    }

    // A literal value: its SQL text for the rebuilt statement (a parameter or, unless
    // literalOnly, one of the fixed words NULL and CURRENT_...).
    bool Value(QString *sqlText, QVariantList *values, bool literalOnly = false)
    {
        static const QSet<QString> kFixed{QStringLiteral("NULL"), QStringLiteral("CURRENT_DATE"),
                                          QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_TIMESTAMP")};
        const Token &tok = Peek();
        if (tok.kind == TokKind::Name && kFixed.contains(tok.text)) {
            // Key conditions ask for literalOnly. In SQL "KEY = NULL" is never true, and the
            // CURRENT_ words are not literals.
            if (literalOnly)
                return false;
            *sqlText = tok.text.toLower();
            ++pos_;
            return true;
        }
        if (tok.kind == TokKind::String) {
            // Appending comes before the placeholder is made from the list's size, so numbering
            // starts at :P1. Fixed words add nothing here and use up no number.
            values->append(tok.text);
            ++pos_;
        } else {
            QString sign;
            if (AcceptPunct(QLatin1Char('-')))
                sign = QStringLiteral("-");
            else
                AcceptPunct(QLatin1Char('+'));
            // A sign must be followed by a number; "-A" or "- 'x'" fails. The plus sign is
            // accepted and dropped.
            if (Peek().kind != TokKind::Number)
                return false;
            const QString number = sign + Peek().text;
            ++pos_;
            bool ok = false;
            // Whole numbers that fit 64 bits are bound as integers, "-12" as -12. Decimals such as
            // "1.50", and whole numbers too large, keep their digits as text, so nothing is
            // rounded here.
            const qlonglong whole = number.toLongLong(&ok);
            values->append(ok ? QVariant(whole) : QVariant(number));
        }
        *sqlText = QStringLiteral(":P%1").arg(values->size());
        return true;
    }

private:
    QList<Token> t_;
    qsizetype pos_ = 0;
};

// Brings the caller's names to the shape of the tokens, which are upper-cased and without blanks,
// so that plain contains() calls can compare them.
QStringList Upper(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out.append(n.trimmed().toUpper());
    return out;
}

// "KEY = value [AND KEY = value]..." up to the end of the statement: every key column exactly
// once, each with a literal value, so that the statement reaches one row and never a group.
bool KeyCondition(Parser &p, const QString &table, const QString &alias, const QStringList &keys,
                  QString *sql, QVariantList *values, QString *reason)
{
    // Without key columns the checks below would have nothing to demand. An Insert form may leave
    // them empty, since inserts do not come through here.
    if (keys.isEmpty()) {
        *reason = QStringLiteral("forma sem colunas-chave");
        return false;
    }
    QStringList given;
    QStringList parts;
    do {
        QString column, value;
        if (!p.Column(table, alias, &column) || !p.AcceptPunct(QLatin1Char('='))) {
            *reason = QStringLiteral("condição diferente de igualdade por chave");
            return false;
        }
        if (!keys.contains(column)) {
            *reason = QStringLiteral("coluna %1 não é chave permitida").arg(column);
            return false;
        }
        // A repeated key is refused even with the same value, so "ID = 1 and ID = 1" does not
        // pass.
        if (given.contains(column)) {
            *reason = QStringLiteral("chave %1 informada mais de uma vez").arg(column);
            return false;
        }
        if (!p.Value(&value, values, true)) {
            *reason = QStringLiteral("chave %1 sem valor literal").arg(column);
            return false;
        }
        given.append(column);
        // Conditions keep the order of the script, not of the form: with keys ID and SEQ, "SEQ = 2
        // and ID = 7" gives "SEQ = :P1 and ID = :P2" when no values came before.
        parts.append(column + QStringLiteral(" = ") + value);
    } while (p.Accept("AND"));
    if (p.IsWord("RETURNING")) {
        *reason = QStringLiteral("RETURNING não permitido");
        return false;
    }
    // An OR, a further operator or a closing clause stops the loop above and is refused here,
    // because the condition must reach the end of the text.
    if (!p.AtEnd()) {
        *reason = QStringLiteral("texto a mais após a condição");
        return false;
    }
    // The loop has shown that what was given is allowed; this shows that nothing is lacking. With
    // keys ID and SEQ, "ID = 7" alone could reach several rows and is refused.
    for (const QString &key : keys) {
        if (!given.contains(key)) {
            *reason = QStringLiteral("chave %1 não informada").arg(key);
            return false;
        }
    }
    *sql = parts.join(QStringLiteral(" and "));
    return true;
}

// "[AS] alias" after a table name, when it is not the next keyword.
QString Alias(Parser &p, const char *nextKeyword)
{
    p.Accept("AS");
    QString alias;
    // Without the keyword test, "update T set A = 1" would take SET as the alias and then find no
    // SET.
    if (p.Peek().kind == TokKind::Name && !p.IsWord(nextKeyword))
        p.Name(&alias);
    return alias;
}

// The header lines of the interactive tool that a script may carry: they change nothing here,
// since the runner keeps the connection's character set and runs in dialect 3.
TSqlStatementGate::TVerdict CheckSetCommand(Parser &p, QString *reason)
{
    using TVerdict = TSqlStatementGate::TVerdict;
    if (p.Accept("NAMES")) {
        QString charset;
        // The name of the character set is not compared with anything; one plain name and then the
        // end is all that is asked.
        if (p.Name(&charset) && p.AtEnd())
            return TVerdict::Ignored;
        *reason = QStringLiteral("SET NAMES sem conjunto de caracteres");
        return TVerdict::Refused;
    }
    if (p.Accept("SQL")) {
        // Looking one token ahead for the end keeps the number unread, so it can still be quoted
        // in the message. The text must be exactly "3"; "3.0" is refused.
        if (p.Accept("DIALECT") && p.Peek().kind == TokKind::Number && p.Peek(1).kind == TokKind::End) {
            if (p.Peek().text == QLatin1String("3"))
                return TVerdict::Ignored;
            *reason = QStringLiteral("dialeto SQL %1 não permitido (o script roda no dialeto 3)").arg(p.Peek().text);
            return TVerdict::Refused;
        }
        *reason = QStringLiteral("forma de SET SQL DIALECT não permitida");
        return TVerdict::Refused;
    }
    if (p.Accept("AUTODDL")) {
        // OFF is tried only when ON is absent, so "ON OFF" leaves a word over and fails the end
        // test.
        if (!p.Accept("ON"))
            p.Accept("OFF");
        if (p.AtEnd())
            return TVerdict::Ignored;
        *reason = QStringLiteral("forma de SET AUTODDL não permitida");
        return TVerdict::Refused;
    }
    *reason = QStringLiteral("comando SET não permitido");
    return TVerdict::Refused;
}

} // namespace

// The tests run from general to specific: unreadable text, quoted names, SET, transaction
// commands, then the forms. An empty statement reaches the verb test and is refused there. On any
// verdict but Bound, bound is left as the caller passed it; on any but Refused, reason ends up
// empty.
TSqlStatementGate::TVerdict TSqlStatementGate::Check(const QString &statement, TBoundSqlStatement *bound,
                                                     QString *reason) const
{
    const QList<Token> tokens = Tokenize(statement);
    Parser p(tokens);
    reason->clear();
    *reason = p.Unreadable();
    if (!reason->isEmpty())
        return TVerdict::Refused;
    for (const Token &tok : tokens) {
        if (tok.kind == TokKind::QuotedName) {
            *reason = QStringLiteral("nome entre aspas não permitido");
            return TVerdict::Refused;
        }
    }
    if (p.Accept("SET"))
        return CheckSetCommand(p, reason);
    if (p.IsWord("COMMIT") || p.IsWord("ROLLBACK")) {
        // Remembered before the word is consumed, because the verdict below still needs to know
        // which of the two it was.
        const bool commit = p.IsWord("COMMIT");
        p.Accept(commit ? "COMMIT" : "ROLLBACK");
        p.Accept("WORK");
        if (p.AtEnd())
            return commit ? TVerdict::Commit : TVerdict::Rollback;
        *reason = QStringLiteral("forma de COMMIT/ROLLBACK não permitida");
        return TVerdict::Refused;
    }

    TSqlVerb verb;
    if (p.Accept("UPDATE")) {
        verb = TSqlVerb::Update;
    } else if (p.Accept("INSERT")) {
        verb = TSqlVerb::Insert;
        if (!p.Accept("INTO")) {
            *reason = QStringLiteral("INSERT sem INTO");
            return TVerdict::Refused;
        }
    } else if (p.Accept("DELETE")) {
        verb = TSqlVerb::Delete;
        if (!p.Accept("FROM")) {
            *reason = QStringLiteral("DELETE sem FROM");
            return TVerdict::Refused;
        }
    } else {
        *reason = QStringLiteral("tipo de comando não permitido");
        return TVerdict::Refused;
    }

    QString table;
    if (!p.Name(&table)) {
        *reason = QStringLiteral("tabela não informada");
        return TVerdict::Refused;
    }
    const TSqlAllowedForm *form = nullptr;
    // The first form with this verb and table wins and later ones for the same pair are not looked
    // at, so the columns allowed for a pair must all stand in one form.
    for (const TSqlAllowedForm &f : forms_) {
        if (f.Verb == verb && f.Table.trimmed().toUpper() == table) {
            form = &f;
            break;
        }
    }
    if (!form) {
        *reason = QStringLiteral("comando não permitido na tabela %1").arg(table);
        return TVerdict::Refused;
    }
    const QStringList columns = Upper(form->Columns);
    const QStringList keys = Upper(form->KeyColumns);

    // Built apart and copied to the caller only after the whole statement has passed, so a refusal
    // halfway leaves no partial values behind.
    TBoundSqlStatement out;
    out.Verb = verb;
    out.Table = table;
    QString where;
    switch (verb) {
    case TSqlVerb::Update: {
        const QString alias = Alias(p, "SET");
        if (!p.Accept("SET")) {
            *reason = QStringLiteral("UPDATE sem SET");
            return TVerdict::Refused;
        }
        QStringList sets;
        QStringList seen;
        do {
            QString column, value;
            // Expressions do not pass: in "A = A + 1" the second A is no value. In "A = 5 + 1" the
            // 5 is taken, and the plus sign then fails the WHERE test below.
            if (!p.Column(table, alias, &column) || !p.AcceptPunct(QLatin1Char('=')) ||
                !p.Value(&value, &out.Values)) {
                *reason = QStringLiteral("atribuição que não é de valor literal");
                return TVerdict::Refused;
            }
            // Key columns are not accepted here unless the form also lists them in Columns, so by
            // default a row's key cannot be changed.
            if (!columns.contains(column) || seen.contains(column)) {
                *reason = QStringLiteral("coluna %1 não permitida").arg(column);
                return TVerdict::Refused;
            }
            seen.append(column);
            sets.append(column + QStringLiteral(" = ") + value);
        } while (p.AcceptPunct(QLatin1Char(',')));
        if (!p.Accept("WHERE")) {
            *reason = QStringLiteral("UPDATE sem WHERE");
            return TVerdict::Refused;
        }
        // The condition adds to the same value list, so its numbers follow on from the
        // assignments: "update T set A = 'x', B = null where ID = 5" becomes "update T set A =
        // :P1, B = null where ID = :P2" with the values x and 5.
        if (!KeyCondition(p, table, alias, keys, &where, &out.Values, reason))
            return TVerdict::Refused;
        out.Sql = QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), where);
        break;
    }
    case TSqlVerb::Delete: {
        const QString alias = Alias(p, "WHERE");
        if (!p.Accept("WHERE")) {
            *reason = QStringLiteral("DELETE sem WHERE");
            return TVerdict::Refused;
        }
        if (!KeyCondition(p, table, alias, keys, &where, &out.Values, reason))
            return TVerdict::Refused;
        out.Sql = QStringLiteral("delete from %1 where %2").arg(table, where);
        break;
    }
    case TSqlVerb::Insert: {
        QStringList names;
        if (!p.AcceptPunct(QLatin1Char('('))) {
            *reason = QStringLiteral("INSERT sem lista de colunas");
            return TVerdict::Refused;
        }
        do {
            QString column;
            // Key columns may be filled but are not required: an insert that leaves one out still
            // passes.
            if (!p.Name(&column) || (!columns.contains(column) && !keys.contains(column)) || names.contains(column)) {
                *reason = QStringLiteral("coluna %1 não permitida").arg(column);
                return TVerdict::Refused;
            }
            names.append(column);
        } while (p.AcceptPunct(QLatin1Char(',')));
        // Demanding VALUES right after the column list rules out INSERT ... SELECT.
        if (!p.AcceptPunct(QLatin1Char(')')) || !p.Accept("VALUES") || !p.AcceptPunct(QLatin1Char('('))) {
            *reason = QStringLiteral("INSERT fora da forma VALUES");
            return TVerdict::Refused;
        }
        QStringList values;
        do {
            QString value;
            if (!p.Value(&value, &out.Values)) {
                *reason = QStringLiteral("valor que não é literal");
                return TVerdict::Refused;
            }
            values.append(value);
        } while (p.AcceptPunct(QLatin1Char(',')));
        // Counts the value texts, not out.Values, since fixed words are not bound: "(A, B, C)
        // values (1, null, 'x')" has three texts but two parameters, :P1 and :P2. The end test
        // also refuses a second row of values.
        if (!p.AcceptPunct(QLatin1Char(')')) || !p.AtEnd() || values.size() != names.size()) {
            *reason = QStringLiteral("lista de valores não confere com as colunas");
            return TVerdict::Refused;
        }
        out.Sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        break;
    }
    }
    *bound = out;
    return TVerdict::Bound;
}

} // namespace tarvix
