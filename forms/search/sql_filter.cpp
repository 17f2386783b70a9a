/*
 * Narrows a select by the user's criteria, working on positions in its text rather than on a full
 * SQL parse. scanWords turns the text into words with position and nesting depth, AnalyseSelect
 * picks the clauses and the select list's items out of them, and ColumnExpression looks up the
 * expression behind a field. BuildFilteredSelect turns each criterion that applies into one
 * parenthesised condition on bound parameters and splices the conditions in. A layout is valid
 * only for the exact string it was made from.
 */
#include "forms/search/sql_filter.h"

#include "framework/data/sql_text.h"

#include <QRegularExpression>

#include "platform/core/exceptions.h"
#include "platform/core/formats.h"
#include "platform/data/dataset.h"

namespace tarvix {
namespace {

struct Word {
    QString text; // upper case
    int pos;
    // Parentheses open around the word; 0 is the outer select, so the words of a subquery or a
    // function call carry 1 or more.
    int depth;
};

// The words of the text with their nesting depth; strings, quoted names and comments skipped.
// Commas at depth 0 come out as the word ",".
QList<Word> scanWords(const QString &s)
{
    QList<Word> words;
    int depth = 0;
    const int n = int(s.size());
    int i = 0;
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const QChar quote = c;
            ++i;
            while (i < n) {
                if (s[i] == quote) {
                    if (i + 1 < n && s[i + 1] == quote) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            --depth;
            ++i;
        } else if (c == u',') {
            // Commas inside parentheses are added too, with their depth, and AnalyseSelect passes
            // over them: in COALESCE(A, B), C only the second comma separates columns.
            words.append({QStringLiteral(","), i, depth});
            ++i;
        } else if (isWordChar(c)) {
            const int start = i;
            // A dot continues a word but cannot start one, so C.ORDER stays a single word and does
            // not match the keyword ORDER.
            while (i < n && (isWordChar(s[i]) || s[i] == u'.'))
                ++i;
            words.append({s.mid(start, i - start).toUpper(), start, depth});
        } else {
            ++i;
        }
    }
    return words;
}

// Accepts upper case only: standard SQL folds an unquoted name to upper case, so a column created
// as "Nome" would not be found without its quotes.
bool isPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(name).hasMatch();
}

QString quoteName(const QString &name)
{
    if (isPlainName(name))
        return name;
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Puts a backslash before the LIKE wildcards and before the backslash itself, so that typed
// characters match literally: 10%_A becomes 10\%\_A. This works only together with the ESCAPE
// clause that BuildFilteredSelect writes after the same test.
QString escapeLike(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The expression in the field's shown form, for "contém" on columns that are not text.
QString textExpression(const TField *field, const QString &e)
{
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
        return e;
    case ftDate:
    case ftDateTime:
        // The single arg call fills all three places. Day and month are padded to two digits, so 5
        // March 2024 gives 05/03/2024 and a typed 03/2024 finds the whole month. The time of day
        // of a ftDateTime is not part of the text.
        return QStringLiteral("LPAD(EXTRACT(DAY FROM %1), 2, '0') || '/' || LPAD(EXTRACT(MONTH FROM %1), 2, '0')"
                              " || '/' || EXTRACT(YEAR FROM %1)")
            .arg(e);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return QStringLiteral("REPLACE(CAST(%1 AS VARCHAR(40)), '.', ',')").arg(e);
    default:
        return QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(e);
    }
}

} // namespace

bool TFieldFilter::Applies() const
{
    if (!Added || Kind == FilterNone || Values.isEmpty())
        return false;
    // A range needs exactly two entries, at least one of them not blank. BuildFilteredSelect reads
    // Values[0] and Values[1] without checking again and relies on this test, which also keeps it
    // from writing an empty pair of parentheses.
    if (Kind == FilterRange)
        return Values.size() == 2 && !(Values[0].trimmed().isEmpty() && Values[1].trimmed().isEmpty());
    return true;
}

QString FilterDescription(const TFieldFilter &f, const QString &displayName)
{
    if (!f.Added || f.Values.isEmpty())
        return {};
    switch (f.Kind) {
    case FilterEqual:
        return displayName + QStringLiteral(" igual a ") + f.Values.join(QStringLiteral(" ou "));
    case FilterNotEqual:
        return displayName + QStringLiteral(" diferente de ") + f.Values.join(QStringLiteral(" e "));
    case FilterRange: {
        const QString lower = f.Values.value(0), upper = f.Values.value(1);
        if (lower.isEmpty() && upper.isEmpty())
            return {};
        // A range with one bound says only that bound, as it filters only by it.
        if (upper.isEmpty())
            return displayName + QStringLiteral(" maior que ") + lower;
        if (lower.isEmpty())
            return displayName + QStringLiteral(" menor que ") + upper;
        return displayName + QStringLiteral(" maior que ") + lower + QStringLiteral(" e menor que ") + upper;
    }
    case FilterContains:
        return displayName + QStringLiteral(" contém ") + f.Values.join(QStringLiteral(" ou "));
    default:
        return {};
    }
}

QVariant FilterValue(const TField *field, const QString &raw)
{
    const QString text = raw.trimmed();
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
        bool ok = false;
        // An empty text leaves ok false as well, so a blank value raises instead of being searched
        // as 0.
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("Valor inválido"), raw);
        return v;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double v = 0;
        if (!TryStrToFloat(text, v))
            throw EConvertError(QStringLiteral("Valor inválido"), raw);
        return v;
    }
    case ftDate: {
        QDate d;
        if (!TryStrToDate(text, d))
            throw EConvertError(QStringLiteral("Data inválida"), raw);
        return d;
    }
    case ftTime: {
        QTime t;
        if (!TryStrToTime(text, t))
            throw EConvertError(QStringLiteral("Hora inválida"), raw);
        return t;
    }
    case ftDateTime: {
        QDateTime dt;
        if (!TryStrToDateTime(text, dt))
            throw EConvertError(QStringLiteral("Data e hora inválida"), raw);
        return dt;
    }
    default:
        // Text keeps the spaces typed around it, unlike the types parsed above.
        return raw;
    }
}

// One pass over the words at depth 0, taking the first hit of each clause keyword. Until FROM is
// found, words other than SELECT are ignored, so a name in the select list is not mistaken for a
// later clause.
TSelectLayout AnalyseSelect(const QString &s)
{
    TSelectLayout layout;
    const QList<Word> words = scanWords(s);
    int selectWord = -1, fromWord = -1;
    for (int i = 0; i < words.size(); ++i) {
        const Word &w = words[i];
        if (w.depth != 0)
            continue;
        if (w.text == QLatin1String("SELECT") && layout.Select < 0) {
            layout.Select = w.pos;
            selectWord = i;
        } else if (w.text == QLatin1String("FROM") && layout.Select >= 0 && layout.From < 0) {
            layout.From = w.pos;
            fromWord = i;
        } else if (layout.From < 0) {
            continue;
        } else if (w.text == QLatin1String("UNION")) {
            layout.Union = true;
        } else if (w.text == QLatin1String("WHERE") && layout.Where < 0 && layout.TailStart < 0) {
            layout.Where = w.pos;
        } else if ((w.text == QLatin1String("GROUP") || w.text == QLatin1String("HAVING") ||
                    w.text == QLatin1String("PLAN") || w.text == QLatin1String("ROWS") ||
                    w.text == QLatin1String("FOR")) &&
                   layout.TailStart < 0 && layout.Order < 0) {
            // Where the conditions must end when such a clause comes before ORDER. In WHERE A = 1
            // GROUP BY B ORDER BY C this is the position of GROUP; in ORDER BY C ROWS 10 it stays
            // -1, because ROWS already belongs to the text that starts at Order.
            layout.TailStart = w.pos;
        } else if (w.text == QLatin1String("ORDER") && layout.Order < 0) {
            layout.Order = w.pos;
        }
    }
    if (selectWord >= 0 && fromWord > selectWord) {
        // 6 is the length of SELECT. In SELECT A, B FROM T the comma is at 8, so the first item is
        // cut from 6 up to 8, start moves to 9, and FROM at 12 closes the second item.
        int start = words[selectWord].pos + 6;
        for (int i = selectWord + 1; i <= fromWord; ++i) {
            if (words[i].depth == 0 && (words[i].text == QLatin1String(",") || i == fromWord)) {
                layout.Columns << s.mid(start, words[i].pos - start).trimmed();
                start = words[i].pos + 1;
            }
        }
        // Leading FIRST n / SKIP n / DISTINCT / ALL belong to the select, not to the column.
        if (!layout.Columns.isEmpty()) {
            // The group repeats, so FIRST 10 SKIP 20 DISTINCT C.NOME is reduced to C.NOME; left in
            // place, those words would end up inside a condition.
            static const QRegularExpression lead(QStringLiteral("^(?:(?:FIRST|SKIP)\\s+\\S+\\s+|DISTINCT\\s+|ALL\\s+)+"),
                                                 QRegularExpression::CaseInsensitiveOption);
            layout.Columns[0].remove(lead);
        }
    }
    return layout;
}

QString ColumnExpression(const TSelectLayout &layout, const QString &fieldName)
{
    const QString wanted = fieldName.toUpper();
    // The alias must close the item, so CAST(X AS INTEGER) is not taken for an aliased column: it
    // ends in a parenthesis. The dot also matches line breaks, for expressions written over
    // several lines.
    static const QRegularExpression aliased(QStringLiteral("^(.*\\S)\\s+AS\\s+\"?([A-Za-z0-9_$]+)\"?$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression qualified(QStringLiteral("^[A-Za-z0-9_$]+\\.([A-Za-z0-9_$]+)$"));
    for (const QString &column : layout.Columns) {
        if (const auto m = aliased.match(column); m.hasMatch()) {
            if (m.captured(2).toUpper() == wanted)
                return m.captured(1).trimmed();
            // An aliased item is known by its alias alone: C.NOME AS CLIENTE is not found under
            // NOME.
            continue;
        }
        if (const auto m = qualified.match(column); m.hasMatch() && m.captured(1).toUpper() == wanted)
            return column;
    }
    return {};
}

TFilteredSelect BuildFilteredSelect(const QString &selectText, const QList<TFieldFilter> &filters,
                                    const TDataSet *dataSet)
{
    TFilteredSelect result;
    result.SelectText = selectText;
    const TSelectLayout layout = AnalyseSelect(selectText);

    // Parameter numbers go on from those an earlier filter left in the text.
    int serial = 0;
    static const QRegularExpression used(QStringLiteral(":TVX_F(\\d+)\\b"), QRegularExpression::CaseInsensitiveOption);
    // With :TVX_F1 and :TVX_F3 in the text, the next name is TVX_F4. Params receives just the
    // values bound in this call, not those of the earlier parameters.
    for (auto it = used.globalMatch(selectText); it.hasNext();)
        serial = std::max(serial, it.next().captured(1).toInt());
    auto bind = [&](const QVariant &value) {
        const QString name = QStringLiteral("TVX_F%1").arg(++serial);
        result.Params.append({name, value});
        return QLatin1Char(':') + name;
    };

    QStringList conditions;
    for (const TFieldFilter &f : filters) {
        if (!f.Applies())
            continue;
        const TField *field = dataSet ? dataSet->FindField(f.FieldName) : nullptr;
        if (!field)
            throw EDatabaseError(QStringLiteral("Campo não encontrado: %1").arg(f.FieldName));
        QString e;
        if (layout.Union) {
            // Outside the derived table the table aliases of the original select are out of reach,
            // so the field is addressed by its result name.
            e = QStringLiteral("TVX_FILTRO.") + quoteName(field->FieldName());
        } else {
            const QString expression = ColumnExpression(layout, field->FieldName());
            e = expression.isEmpty() ? quoteName(field->FieldName()) : QLatin1Char('(') + expression + QLatin1Char(')');
        }
        QStringList tests;
        switch (f.Kind) {
        case FilterEqual:
        case FilterNotEqual: {
            // Several values of an equality are alternatives, giving ( X = :TVX_F1 OR X = :TVX_F2
            // ). For an inequality all of them must differ, hence AND: X <> 1 OR X <> 2 would let
            // every non-null X through.
            const QString op = f.Kind == FilterEqual ? QStringLiteral(" = ") : QStringLiteral(" <> ");
            for (const QString &v : f.Values)
                tests << e + op + bind(FilterValue(field, v));
            conditions << QStringLiteral("( ") +
                              tests.join(f.Kind == FilterEqual ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) +
                              QStringLiteral(" )");
            break;
        }
        case FilterRange:
            // Both bounds are inclusive, and a blank one writes no test.
            if (!f.Values[0].trimmed().isEmpty())
                tests << e + QStringLiteral(" >= ") + bind(FilterValue(field, f.Values[0]));
            if (!f.Values[1].trimmed().isEmpty())
                tests << e + QStringLiteral(" <= ") + bind(FilterValue(field, f.Values[1]));
            conditions << QStringLiteral("( ") + tests.join(QStringLiteral(" AND ")) + QStringLiteral(" )");
            break;
        case FilterContains:
            // The value is matched as text and does not pass through FilterValue, so a partial
            // entry such as 12/20 on a date column raises nothing. The outer wildcards are added
            // after the escaping, which would otherwise neutralise them too.
            for (const QString &v : f.Values)
                tests << CaseBlindSql(textExpression(field, e)) + QStringLiteral(" LIKE ") +
                             bind(QLatin1Char('%') + escapeLike(CaseBlindText(v)) + QLatin1Char('%')) +
                             QStringLiteral(" ESCAPE '\\'");
            conditions << QStringLiteral("( ") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(" )");
            break;
        default:
            break;
        }
    }
    if (conditions.isEmpty())
        return result;
    const QString joined = conditions.join(QStringLiteral(" AND "));

    if (layout.Union) {
        // Conditions cannot go inside one branch of a union: the whole select becomes a
        // derived table, its ordering kept outside.
        const QString body = layout.Order >= 0 ? selectText.left(layout.Order) : selectText;
        const QString order = layout.Order >= 0 ? selectText.mid(layout.Order) : QString();
        result.SelectText = QStringLiteral("SELECT * FROM (") + body.trimmed() + QStringLiteral(") TVX_FILTRO WHERE ") +
                            joined + (order.isEmpty() ? QString() : QLatin1Char(' ') + order);
        return result;
    }
    // TailStart is tried before Order because AnalyseSelect sets it only for a clause that
    // precedes ORDER; with neither, the conditions go at the end of the text.
    int end = int(selectText.size());
    if (layout.TailStart >= 0)
        end = layout.TailStart;
    else if (layout.Order >= 0)
        end = layout.Order;
    const QString tail = selectText.mid(end);
    if (layout.Where >= 0) {
        // 5 is the length of WHERE. An existing WHERE A = 1 OR B = 2 with one new condition gives
        // WHERE (A = 1 OR B = 2) AND ( X = :TVX_F1 ).
        const QString existing = selectText.mid(layout.Where + 5, end - layout.Where - 5).trimmed();
        result.SelectText = selectText.left(layout.Where) + QStringLiteral("WHERE (") + existing +
                            QStringLiteral(") AND ") + joined;
    } else {
        result.SelectText = selectText.left(end).trimmed() + QStringLiteral(" WHERE ") + joined;
    }
    if (!tail.isEmpty())
        result.SelectText += QLatin1Char('\n') + tail;
    return result;
}

} // namespace tarvix
