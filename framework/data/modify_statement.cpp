/*
 * Splits plain update and delete statements into table, assignments and condition, and builds them
 * again with extra conditions. Both parsers rely on a mask that marks the characters outside
 * quotes, comments and parentheses, so keywords, commas and equal signs inside those do not count.
 * A text that does not fit the expected shape gives nullopt rather than a partial result, and
 * callers must handle that.
 */
#include "framework/data/modify_statement.h"

#include <vector>

#include <QRegularExpression>

#include "framework/data/sql_text.h"

namespace tarvix {

namespace {

// Which characters of the text are plain code at the outermost level: outside literals,
// quoted names, comments and parentheses.
std::vector<bool> modifyTopLevelMask(const QString &sql)
{
    // Starts as all false, and only plain characters at depth 0 are set. Quotes, comment marks and
    // the parentheses themselves therefore stay false and also separate words.
    std::vector<bool> top(size_t(sql.size()), false);
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < sql.size()) {
                if (sql.at(j) == c) {
                    // A doubled quote stands for one quote inside the literal: in 'it''s' the scan
                    // steps over both and ends at the last one.
                    if (j + 1 < sql.size() && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Leaves i on the closing quote, which the loop then steps past; an unclosed literal
            // puts i at the end of the text and finishes the scan.
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < sql.size() && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // end + 1 is the slash that closes the comment; an unclosed comment takes the rest of
            // the text.
            i = end < 0 ? sql.size() : end + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // A stray closing parenthesis does not take the depth below 0, where later plain text
            // would no longer be marked.
            depth = std::max(depth - 1, 0);
        } else if (depth == 0) {
            top[size_t(i)] = true;
        }
    }
    return top;
}

struct ModifyWord {
    QString text;
    qsizetype start, end;
};

bool isModifyWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

QString TModifyStatement::Text(const QList<TModifyAssignment> &assignments, const QStringList &extraConditions) const
{
    QStringList sets;
    for (const TModifyAssignment &a : assignments)
        sets << a.Column + QStringLiteral(" = ") + a.Expression;
    // The parentheses keep the old condition whole: with "A = 1 or B = 2", an added "and C = 3"
    // would otherwise bind to B = 2 alone. The three texts go in through one arg() call, which
    // does not scan inserted text again, so a literal such as '%1' in a condition survives.
    QString text = QStringLiteral("update %1 set %2 where (%3)").arg(Table, sets.join(QStringLiteral(", ")), Where);
    // Extra conditions are added as they are, so one that contains OR must bring its own
    // parentheses.
    for (const QString &condition : extraConditions)
        text += QStringLiteral(" and ") + condition;
    return text;
}

std::optional<TModifyStatement> ParseModifyStatement(const QString &sql)
{
    const std::vector<bool> top = modifyTopLevelMask(sql);
    std::vector<ModifyWord> words;
    for (qsizetype i = 0; i < sql.size();) {
        if (!top[size_t(i)] || !isModifyWordChar(sql.at(i)) || (i > 0 && sql.at(i - 1) == QLatin1Char(':'))) {
            // Parameter names (":WHERE") are not words of the statement.
            if (i > 0 && sql.at(i - 1) == QLatin1Char(':'))
                while (i < sql.size() && isModifyWordChar(sql.at(i)))
                    ++i;
            else
                ++i;
            continue;
        }
        qsizetype j = i;
        while (j < sql.size() && top[size_t(j)] && isModifyWordChar(sql.at(j)))
            ++j;
        words.push_back({sql.mid(i, j - i), i, j});
        i = j;
    }
    const auto is = [](const ModifyWord &w, const char *keyword) {
        return w.text.compare(QLatin1StringView(keyword), Qt::CaseInsensitive) == 0;
    };
    // "update T set A = :A where ID = :ID" gives the words update, T, set, A, where, ID. A quoted
    // table name is masked out, which moves SET to the second place and fails this test.
    if (words.size() < 4 || !is(words[0], "update") || !is(words[2], "set") || !IsPlainIdentifier(words[1].text))
        return std::nullopt;
    // The table name must be followed directly by SET (no alias, no quoted name).
    if (!sql.mid(words[1].end, words[2].start - words[1].end).trimmed().isEmpty())
        return std::nullopt;
    // 0 can mean "not found", since word 0 is UPDATE. The loop stops at the first outer WHERE; one
    // inside a parenthesised subselect is not in the list.
    size_t where = 0;
    for (size_t k = 3; k < words.size() && !where; ++k)
        if (is(words[k], "where"))
            where = k;
    if (!where)
        return std::nullopt;
    // The condition is taken to the end of the text, so a clause after it would end up inside the
    // parentheses that Text adds. A column with one of these names is refused as well.
    for (size_t k = where + 1; k < words.size(); ++k)
        if (is(words[k], "returning") || is(words[k], "plan") || is(words[k], "order") || is(words[k], "rows"))
            return std::nullopt;

    TModifyStatement statement;
    statement.Table = words[1].text;
    statement.Where = sql.mid(words[where].end).trimmed();
    if (statement.Where.isEmpty())
        return std::nullopt;
    const qsizetype from = words[2].end;
    const qsizetype to = words[where].start;
    qsizetype partStart = from;
    // i runs up to and including `to`, so that WHERE closes the last assignment as a comma closes
    // the others. In "A = coalesce(B, 0), C = 1" only the second comma divides.
    for (qsizetype i = from; i <= to; ++i) {
        if (i < to && !(top[size_t(i)] && sql.at(i) == QLatin1Char(',')))
            continue;
        // Kept because partStart moves on at once, while the mask is indexed by position in the
        // whole text: character k of the part is base + k.
        const qsizetype base = partStart;
        const QString part = sql.mid(base, i - base);
        partStart = i + 1;
        // The first "=" of the part at the outermost level divides column and expression.
        qsizetype eq = -1;
        for (qsizetype k = 0; k < part.size() && eq < 0; ++k)
            if (part.at(k) == QLatin1Char('=') && top[size_t(base + k)])
                eq = k;
        // A trailing comma ends here too, as it leaves a blank part without "=".
        if (eq < 0)
            return std::nullopt;
        const QString column = part.left(eq).trimmed();
        const QString expression = part.mid(eq + 1).trimmed();
        // A qualified column such as "T.A" is not a plain name and makes the whole parse fail.
        if (!IsPlainIdentifier(column) || expression.isEmpty())
            return std::nullopt;
        statement.Assignments.append({column, expression});
    }
    if (statement.Assignments.isEmpty())
        return std::nullopt;
    return statement;
}

QString TDeleteStatement::Text(const QStringList &extraConditions) const
{
    QString text = QStringLiteral("delete from %1 where (%2)").arg(Table, Where);
    for (const QString &condition : extraConditions)
        text += QStringLiteral(" and ") + condition;
    return text;
}

std::optional<TDeleteStatement> ParseDeleteStatement(const QString &sql)
{
    // WHERE must follow the table name directly, which rules out an alias. The dot also matches
    // line breaks, so the condition may cover several lines.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*delete\\s+from\\s+([A-Za-z_][A-Za-z0-9_$]*)\\s+where\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(sql);
    if (!m.hasMatch() || !IsPlainIdentifier(m.captured(1)))
        return std::nullopt;
    const QString where = m.captured(2).trimmed();
    // Words that end the condition at the outermost level give another shape.
    const std::vector<bool> top = modifyTopLevelMask(where);
    static const QRegularExpression ending(QStringLiteral("\\b(returning|plan|order|rows)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = ending.globalMatch(where); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        // Matches in literals or parentheses are passed over, and so is a parameter such as :ROWS.
        if (top[size_t(at)] && (at == 0 || where.at(at - 1) != QLatin1Char(':')))
            return std::nullopt;
    }
    // A semicolon anywhere refuses the statement, even one inside a literal.
    if (where.isEmpty() || where.contains(QLatin1Char(';')))
        return std::nullopt;
    return TDeleteStatement{m.captured(1), where};
}

} // namespace tarvix
