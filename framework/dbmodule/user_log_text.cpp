#include "framework/dbmodule/user_log_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvix {

namespace {

constexpr qsizetype kLogLength = 2048;

// The columns (and their labels) that hold secrets; a name that merely mentions one, as the
// flag FORCAR_SENHA, is logged as any other. The office's connection passwords end in "_PASS"
// (or "_PASS_IB").
bool IsSecretName(const QString &name)
{
    static const QStringList secrets{QStringLiteral("SENHA"),      QStringLiteral("SENHA_EXP"),
                                     QStringLiteral("SENHA_PORTAL"), QStringLiteral("NOVA_SENHA"),
                                     QStringLiteral("PASSWORD"),   QStringLiteral("PASSWD"),
                                     QStringLiteral("PWD"),        QStringLiteral("PASS"),
                                     QStringLiteral("SECRET"),     QStringLiteral("CIPHER_KEY")};
    // A record's change text quotes its labels ("Senha": "a" >> "b").
    QString key = name.trimmed().toUpper();
    key.remove(QLatin1Char('"'));
    key = key.trimmed();
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    return secrets.contains(key) || key.endsWith(QLatin1String("_PASS")) || key.endsWith(QLatin1String("_PASS_IB"));
}

// "name=value" and "name: value" inside free text; the value ends at a blank, a list
// separator or the arrow of a change text.
QString MaskNamedValues(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b(\w*(?:password|passwd|senha|pwd|secret|cipher_key)\w*)(\s*[=:]\s*)()"
                       R"("[^"]*"|'[^']*'|[^\s;,&|>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(pattern, QStringLiteral("\\1\\2****"));
    return result;
}

} // namespace

QString MaskUserLogSecrets(const QString &text)
{
    // A change text is "Modificado:<suffix>|<label>:<old>>><new>|...": a secret label hides
    // both values, whatever they hold.
    QStringList segments = text.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString &segment = segments[i];
        const qsizetype colon = segment.indexOf(QLatin1Char(':'));
        if (i > 0 && colon > 0 && IsSecretName(segment.left(colon))) {
            bool change = segment.indexOf(QStringLiteral(">>"), colon) >= 0;
            // An old value holding "|" runs on into the next segments, up to the arrow.
            qsizetype end = i;
            if (!change) {
                for (qsizetype j = i + 1; j < segments.size(); ++j)
                    if (segments[j].contains(QStringLiteral(">>"))) {
                        end = j;
                        change = true;
                        break;
                    }
            }
            const bool last = end == segments.size() - 1;
            QString masked = segment.left(colon + 1) + (change ? QStringLiteral("****>>****") : QStringLiteral("****"));
            if (last && segments[end].endsWith(QLatin1Char('.')))
                masked += QLatin1Char('.');
            segments.remove(i + 1, end - i);
            segments[i] = masked;
        } else if (i > 0 && colon > 0 && segment.indexOf(QStringLiteral(">>"), colon) >= 0) {
            // the change of a column that is no secret: only what its values say is looked at
            segment = segment.left(colon + 1) + MaskNamedValues(segment.mid(colon + 1));
        } else {
            segment = MaskNamedValues(segment);
        }
    }
    return segments.join(QLatin1Char('|'));
}

QString UserLogText(const QString &text)
{
    const QString log = MaskUserLogSecrets(text).trimmed().left(kLogLength);
    return log.isEmpty() ? QStringLiteral("(Mensagem não especificada)") : log;
}

QString UserLogScreen(const QString &screen)
{
    const qsizetype dash = screen.indexOf(QStringLiteral(" - "));
    return dash < 0 ? screen : screen.left(dash);
}

} // namespace tarvix
