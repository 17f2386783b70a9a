/*
 * Scans and rewrites SQL as plain text, without a full parser. SqlParamNames walks the statement
 * character by character, while the COUNT functions share two regular expressions:
 * NeedsCountRewrite compares their match counts and RewriteCount edits the matches.
 * OrderedSelectText splits the order fields and passes each to ResolveOrderByEntry, which looks
 * for a table alias in the select. Identifiers have a separate check, meant to run before a name
 * is joined into a statement.
 */
#include "framework/data/sql_text.h"

#include <QRegularExpression>

#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

// Wider than IsPlainIdentifier: accented and other Unicode letters count as part of a parameter
// name here.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

const QRegularExpression &countExpression()
{
    // Four groups, from which RewriteCount puts the call together again: the word with its
    // trailing blanks, the opening parenthesis, the argument and the closing parenthesis. The
    // letter pairs make it case-blind.
    static const QRegularExpression re(QStringLiteral(R"(([cC][oO][uU][nN][tT][\s]{0,99})(\()(.*?)(\)))"));
    return re;
}

const QRegularExpression &castCountExpression()
{
    // Matches only a CAST whose parenthesis opens directly onto COUNT, with nothing but blanks
    // between them.
    static const QRegularExpression re(QStringLiteral(
        R"(([cC][aA][sS][tT][\s]{0,99})(\()([\s]{0,99})([cC][oO][uU][nN][tT][\s]{0,99})(\()(.*?)(\)))"));
    return re;
}

int countMatches(const QRegularExpression &re, const QString &text)
{
    int n = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Letters A-Z, digits, "_" and double quotes only.
bool isAliasWord(const QString &upper)
{
    if (upper.isEmpty())
        return false;
    for (QChar c : upper) {
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '"'))
            return false;
    }
    return true;
}

QString firstWord(const QString &text)
{
    // A comma or line break ends the word as a blank does, so "C, PEDIDO P" gives "C".
    qsizetype end = 0;
    while (end < text.size()) {
        const QChar c = text[end];
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        ++end;
    }
    return text.left(end);
}

} // namespace

QStringList SqlParamNames(const QString &sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote needs no special case: 'it''s' is skipped as two literals side by
            // side. A literal that is never closed ends the scan.
            const qsizetype close = sql.indexOf(c, i + 1);
            i = close < 0 ? n : close + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype eol = sql.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1])) {
            // Reached only when a name character follows the colon; a lone colon is stepped over
            // like ordinary text.
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            bool seen = false;
            // Names differing only in case are one parameter, and the first spelling is kept: ":Id
            // ... :ID" gives "Id".
            for (const QString &s : names)
                seen = seen || s.compare(name, Qt::CaseInsensitive) == 0;
            if (!seen)
                names.append(name);
            i = end;
        } else {
            ++i;
        }
    }
    return names;
}

bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    const ushort first = name[0].unicode();
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return false;
    for (QChar c : name) {
        // Compared by code, not with isLetter, so that accented letters are refused.
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '$'))
            return false;
    }
    return true;
}

void CheckPlainIdentifier(const QString &name, const QString &what)
{
    if (!IsPlainIdentifier(name))
        throw EDatabaseError(QStringLiteral("Nome inválido para %1: \"%2\"").arg(what, name));
}

// Built once, on the first call, so the returned reference stays valid. Entries must be upper
// case, because ResolveOrderByEntry looks up the upper-cased word.
const QStringList &OrderByReservedWords()
{
    static const QStringList words = {
        QStringLiteral("SELECT"),   QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),  QStringLiteral("AS"),
        QStringLiteral("FROM"),     QStringLiteral("LEFT"),      QStringLiteral("OUTER"),   QStringLiteral("JOIN"),
        QStringLiteral("ON"),       QStringLiteral("INNER"),     QStringLiteral("RIGHT"),   QStringLiteral("LEFT"),
        QStringLiteral("WHERE"),    QStringLiteral("ORDER"),     QStringLiteral("BY"),      QStringLiteral("ASC"),
        QStringLiteral("DESC"),     QStringLiteral("MONTH"),     QStringLiteral("YEAR"),    QStringLiteral("DISTINCT"),
        QStringLiteral("BETWEEN"),  QStringLiteral("SUM"),       QStringLiteral("GENERATOR"), QStringLiteral("PROCEDURE"),
        QStringLiteral("TRIGGER"),  QStringLiteral("BEFORE"),    QStringLiteral("AFTER"),   QStringLiteral("INSERT"),
        QStringLiteral("EXTRACT"),  QStringLiteral("IN"),        QStringLiteral("DATABASE"), QStringLiteral("CREATE"),
        QStringLiteral("TABLE"),    QStringLiteral("SET"),       QStringLiteral("COMMIT"),  QStringLiteral("WORK"),
        QStringLiteral("POSITION"), QStringLiteral("BEGIN"),     QStringLiteral("END"),     QStringLiteral("DECLARE"),
        QStringLiteral("DEC"),      QStringLiteral("COUNT"),     QStringLiteral("SUSPEND"),
    };
    return words;
}

QString ResolveOrderByEntry(const QString &selectText, const QString &entry)
{
    // A column position with its direction ("2 desc") stays as written.
    const QString head = entry.section(QLatin1Char(' '), 0, 0);
    // "2 desc" has the head "2" and is returned whole; "0" or a negative number is no column
    // position and goes on as a field name.
    bool isNumber = false;
    const qint64 position = head.toLongLong(&isNumber);
    if (isNumber && position >= 1)
        return entry;

    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    QString qualifier = dot < 0 ? QString() : entry.left(dot);
    // All that follows the dot is kept, so a direction survives: "CLIENTE.NOME desc" gives the
    // field "NOME desc".
    QString field = dot < 0 ? entry : entry.mid(dot + 1);
    qualifier.remove(QLatin1Char('"'));
    field.remove(QLatin1Char('"'));

    // Starting from the qualifier gives the fallback: if the table isn't found, or a reserved word
    // follows it, as in "from CLIENTE where", the entry keeps the name it was written with. It
    // also makes the loop stop after the first match.
    QString result = qualifier;
    QString text = selectText;
    // The table's name as a whole word (never the tail of another name such as an alias
    // NOME_CLIENTE for the table CLIENTE), in any case, quoted or not, followed by a space.
    // Without a qualifier, the first blank starts the search.
    const QRegularExpression tableName(qualifier.isEmpty()
                                           ? QStringLiteral(" ")
                                           : QStringLiteral("(?<![A-Za-z0-9_$\"])\"?%1\"? ")
                                                 .arg(QRegularExpression::escape(qualifier)),
                                       QRegularExpression::CaseInsensitiveOption);
    for (;;) {
        const QRegularExpressionMatch found = tableName.match(text);
        if (!found.hasMatch())
            break;
        // Each pass drops the text up to the end of the match, so the search always advances.
        // Without a qualifier it moves blank by blank to the first word that can be an alias: in
        // "select * from CLIENTE", "*" and "from" are passed over and NOME becomes CLIENTE.NOME.
        text = text.mid(found.capturedEnd()).trimmed();
        const QString word = firstWord(text);
        const QString upper = word.toUpper();
        if (isAliasWord(upper) && !OrderByReservedWords().contains(upper))
            result = word;
        if (!result.isEmpty() || text.isEmpty())
            break;
    }
    return result.isEmpty() ? QString() : result + QLatin1Char('.') + field;
}

QString OrderedSelectText(const QString &selectText, const QString &orderByFields)
{
    QString base = selectText;
    const qsizetype cut = base.indexOf(QStringLiteral("ORDER BY"), 0, Qt::CaseInsensitive);
    if (cut >= 0)
        base.truncate(cut);
    base = base.trimmed();
    QStringList resolved;
    for (const QString &entry : orderByFields.split(QLatin1Char(';'))) {
        if (entry.trimmed().isEmpty())
            continue;
        // Resolved against the text already cut, so words of the old ORDER BY are not taken for
        // aliases. "select * from CLIENTE C" with "CLIENTE.NOME;2 desc" ends in "order by C.NOME,
        // 2 desc".
        resolved.append(ResolveOrderByEntry(base, entry.trimmed()));
    }
    if (resolved.isEmpty())
        return base;
    return base + QStringLiteral(" order by ") + resolved.join(QStringLiteral(", "));
}

bool NeedsCountRewrite(const QString &sql)
{
    // Equal totals mean that each COUNT found already sits in a CAST. "select count(*),
    // cast(count(ID) as integer)" has two against one, so it needs the rewrite.
    const int counts = countMatches(countExpression(), sql);
    return counts > 0 && counts != countMatches(castCountExpression(), sql);
}

QString RewriteCount(const QString &sql)
{
    QString out;
    qsizetype last = 0;
    auto it = countExpression().globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between matches unchanged; the tail after the last match is added behind
        // the loop. Every match is wrapped, including a COUNT that already stands in a CAST.
        out += sql.mid(last, m.capturedStart() - last);
        // One arg call with four strings fills all places in a single pass, so a "%2" inside the
        // COUNT argument is not taken for a placeholder.
        out += QStringLiteral("CAST( %1 %2 %3 %4 as INTEGER )")
                   .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
        last = m.capturedEnd();
    }
    out += sql.mid(last);
    return out;
}

QString CaseBlindSql(const QString &expression)
{
    return QStringLiteral("LOWER(") + expression + QLatin1Char(')');
}

QString CaseBlindText(const QString &text)
{
    // Qt's conversion follows Unicode and not the user's locale, so the bound value is the same on
    // every workstation.
    return text.toLower();
}

} // namespace tarvix
