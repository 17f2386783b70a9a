/*
 * Scans SQL text once, copying literals, quoted identifiers and comments through and putting a "?"
 * where a named parameter stood. The leading words are read first, because a module's DDL is
 * returned untouched and an EXECUTE BLOCK is searched for parameters only up to its AS. What
 * remains goes through one loop whose branches find the end of the token at i; parameters go to
 * addMarker, the rest is appended as it stands.
 */
#include "platform/fb/fb_sql_params_p.h"

namespace tarvix::fb {
namespace {

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

// Digits and "$" continue a name but cannot start one, so ":1" is copied as text and ":A$1" is one
// parameter.
bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('$');
}

// The delimiter that ends a q'...' literal: the mirror of an opening bracket, any other character
// itself, so q'!a!' closes on "!".
QChar closingQuote(QChar open)
{
    switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return open;
    }
}

// The first words of the text, upper-cased, comments skipped.
QStringList leadingWords(const QString &sql, int count)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < count) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment runs to the end of the text.
            i = close < 0 ? n : close + 2;
        } else if (isNameChar(sql[i])) {
            const qsizetype start = i;
            while (i < n && isNameChar(sql[i]))
                ++i;
            words.append(sql.mid(start, i - start).toUpper());
        } else {
            // A character outside names, such as a bracket, ends the leading words.
            break;
        }
    }
    return words;
}

// PSQL bodies use ":name" for their own variables: a module's DDL takes no parameters at all,
// and an EXECUTE BLOCK only in its header, before the AS that opens the body.
enum class PsqlKind { None, Module, Block };

PsqlKind psqlKind(const QString &sql)
{
    // Five words reach past CREATE OR ALTER to the kind of object, as in CREATE OR ALTER
    // PROCEDURE.
    const QStringList w = leadingWords(sql, 5);
    if (w.size() >= 2 && w[0] == QLatin1String("EXECUTE") && w[1] == QLatin1String("BLOCK"))
        return PsqlKind::Block;
    static const QStringList kVerbs{QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("RECREATE")};
    static const QStringList kModules{QStringLiteral("PROCEDURE"), QStringLiteral("TRIGGER"),
                                      QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
    if (!w.isEmpty() && kVerbs.contains(w[0]))
        for (int i = 1; i < w.size(); ++i)
            if (kModules.contains(w[i]))
                return PsqlKind::Module;
    return PsqlKind::None;
}

} // namespace

ParsedSql ParseSqlParams(const QString &sql)
{
    ParsedSql out;
    const PsqlKind psql = psqlKind(sql);
    if (psql == PsqlKind::Module) {
        out.sql = sql;
        return out;
    }
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    // Records one marker and writes its "?". A name already met, whatever its case, shares its
    // index, while a bare "?" gets a new unnamed entry each time: ":A, :a, ?" gives the names A
    // and "", and the markers 0, 0, 1.
    auto addMarker = [&](const QString &name) {
        int index = -1;
        if (!name.isEmpty())
            for (int i = 0; i < out.names.size(); ++i)
                if (out.names[i].compare(name, Qt::CaseInsensitive) == 0) {
                    index = i;
                    break;
                }
        if (index < 0) {
            index = int(out.names.size());
            out.names.append(name);
        }
        out.markers.push_back(index);
        out.sql += QLatin1Char('?');
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && next == QLatin1Char('\'') &&
            i + 2 < n && (i == 0 || !isNameChar(sql[i - 1]))) {
            // q'{...}' literal: ends at the closing delimiter followed by an apostrophe.
            const QChar close = closingQuote(sql[i + 2]);
            end = i + 3;
            // Both characters are needed to end it, so in q'{it's}' the apostrophe after "it"
            // stays inside.
            while (end < n && !(sql[end] == close && end + 1 < n && sql[end + 1] == QLatin1Char('\'')))
                ++end;
            // An unclosed literal stops at n.
            end = qMin(n, end + 2);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays inside.
            while (end < n) {
                if (sql[end] == c) {
                    if (end + 1 < n && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (end < n && sql[end] != QLatin1Char('\n'))
                ++end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            end = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char(':') && isNameStart(next)) {
            end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            addMarker(sql.mid(i + 1, end - i - 1));
            i = end;
            continue;
        } else if (c == QLatin1Char('?')) {
            addMarker(QString());
            i = end;
            continue;
        } else if (isNameChar(c)) {
            // Words are consumed whole, so the AS inside CAST is not taken for the start of a
            // block's body, and a "q" that ends a word opens no literal.
            while (end < n && isNameChar(sql[end]))
                ++end;
            if (psql == PsqlKind::Block && end - i == 2 &&
                QStringView(sql).mid(i, 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
                end = n; // the block's body
        }
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace tarvix::fb
