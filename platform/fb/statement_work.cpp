/*
 * Decides from the text of an SQL statement whether running it may change data, without parsing
 * its grammar. The text is first cut into upper-case words, with comments and quoted parts left
 * out; CallMayWrite then walks those words and looks at their neighbours where one word alone does
 * not settle the matter. Procedure names are judged by the fixed list in OfficeProcedures.
 */
#include "platform/fb/statement_work.h"

#include <QStringList>

namespace tarvix {

namespace {

// The words of a statement, upper case, outside comments, quoted texts and quoted names.
QStringList StatementWords(const QString &sql)
{
    QStringList words;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed comment runs to the end of the text, so nothing after its start is read
            // as a word.
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            // '' inside a text is an apostrophe: the text goes on.
            for (++i; i < n; ++i)
                if (sql.at(i) == u'\'' && !(i + 1 < n && sql.at(i + 1) == u'\'' && ++i))
                    break;
            ++i;
        } else if (c == u'"') {
            // A quoted name is neither a keyword nor one of the office's procedures.
            const qsizetype end = sql.indexOf(u'"', i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c.isLetter() || c == u'_' || c == u'$') {
            const qsizetype start = i;
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'_' || sql.at(i) == u'$'))
                ++i;
            words << sql.mid(start, i - start).toUpper();
        } else {
            ++i;
        }
    }
    return words;
}

// False for an unlisted procedure too, as is KnownToWrite, so neither can stand for the opposite
// of the other.
bool KnownToOnlyRead(const QString &procedure)
{
    for (const TOfficeProcedure &p : OfficeProcedures())
        if (p.Name == procedure)
            return p.OnlyReads;
    return false;
}

bool KnownToWrite(const QString &procedure)
{
    for (const TOfficeProcedure &p : OfficeProcedures())
        if (p.Name == procedure)
            return !p.OnlyReads;
    return false;
}

} // namespace

const QList<TOfficeProcedure> &OfficeProcedures()
{
    // Names are listed in upper case because they are compared exactly with words that
    // StatementWords has already put in upper case.
    static const QList<TOfficeProcedure> procedures{
        {QStringLiteral("GETPARAMS"), true},
        {QStringLiteral("SETPARAMS"), false},
        {QStringLiteral("USUARIO_LOG_TELAS"), true},
    };
    return procedures;
}

bool CallMayWrite(const QString &sql)
{
    const QStringList words = StatementWords(sql);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w == u"INSERT" || w == u"DELETE" || w == u"MERGE")
            return true;
        // In "select ... for update" the word before is FOR, so the scan goes on; "update or
        // insert" stops here at its first word.
        if (w == u"UPDATE" && !(i > 0 && words[i - 1] == u"FOR"))
            return true;
        if (w == u"EXECUTE" && i + 1 < words.size()) {
            if (words[i + 1] == u"STATEMENT")
                return true;
            // "execute procedure getparams" lets the scan go on; an unlisted name, or no word at
            // all after PROCEDURE, counts as writing.
            if (words[i + 1] == u"PROCEDURE" && !(i + 2 < words.size() && KnownToOnlyRead(words[i + 2])))
                return true;
        }
        // Catches a writing procedure used without EXECUTE PROCEDURE, as in "select * from
        // setparams".
        if (KnownToWrite(w))
            return true;
    }
    return false;
}

} // namespace tarvix
