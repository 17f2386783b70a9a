#include "platform/fb/fb_sql_params_p.h"

namespace tarvix::fb {
namespace {

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('$');
}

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

} // namespace

ParsedSql ParseSqlParams(const QString &sql)
{
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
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
            while (end < n && !(sql[end] == close && end + 1 < n && sql[end + 1] == QLatin1Char('\'')))
                ++end;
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
        }
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace tarvix::fb
