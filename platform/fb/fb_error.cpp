#include "platform/fb/fb_error.h"

#include <QStringList>

#include <ibase.h>

#include "platform/core/win1252.h"

namespace tarvix {

namespace {

// Another transaction holds the row or table: update conflicts, deadlocks, lock time-outs.
constexpr qint64 kLockConflictCodes[] = {isc_lock_conflict, isc_update_conflict, isc_deadlock, isc_lock_timeout};
// The server went away or ended the attachment.
constexpr qint64 kConnectionLostCodes[] = {isc_network_error, isc_net_read_err,       isc_net_write_err,
                                           isc_conn_lost,     isc_lost_db_connection, isc_att_shutdown,
                                           isc_shutdown,      isc_net_server_shutdown};

template <size_t N>
bool HasAnyCode(const QList<qint64> &codes, const qint64 (&wanted)[N])
{
    for (qint64 code : codes)
        for (qint64 w : wanted)
            if (code == w)
                return true;
    return false;
}

// The conditions of an office with several workstations get a sentence the user understands
// ahead of the engine's own (English) lines, which stay for the logs.
QString SituationText(const QList<qint64> &codes)
{
    if (HasAnyCode(codes, kLockConflictCodes))
        return QStringLiteral("O registro está sendo alterado por outro usuário ou em outra estação de trabalho. "
                              "A alteração não foi gravada: tente novamente quando a outra alteração terminar.");
    if (HasAnyCode(codes, kConnectionLostCodes))
        return QStringLiteral("A comunicação com o servidor do banco de dados falhou: a conexão foi perdida ou o "
                              "servidor não responde.");
    return {};
}

// The columns of the engine's "Problematic key value is (...)" text: `"NAME" = value`
// joined by ", ", a text value in single quotes.
QList<QPair<QString, QString>> KeyColumns(const QString &text)
{
    QList<QPair<QString, QString>> columns;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && (text[i] == QLatin1Char(',') || text[i] == QLatin1Char(' ')))
            ++i;
        if (i >= n || text[i] != QLatin1Char('"'))
            break;
        QString name;
        for (++i; i < n; ++i) {
            if (text[i] == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    name += QLatin1Char('"');
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            name += text[i];
        }
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('=')))
            ++i;
        const int start = i;
        if (i < n && text[i] == QLatin1Char('\'')) {
            // A quoted text ends at a quote that ends the list or comes before the next column:
            // the text itself may hold quotes and commas.
            for (++i; i < n; ++i) {
                if (text[i] == QLatin1Char('\'') &&
                    (i + 1 == n || QStringView(text).mid(i + 1).startsWith(QLatin1String(", \"")))) {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && text[i] != QLatin1Char(','))
                ++i;
        }
        columns.append({name, text.mid(start, i - start).trimmed()});
    }
    return columns;
}

// A key's value as the sentence shows it: text in double quotes, without the engine's quoting.
QString ShownKeyValue(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        return QLatin1Char('"') + value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")) +
               QLatin1Char('"');
    return value;
}

QString DuplicateKeyText(const TDuplicateKey &key)
{
    if (key.Columns.isEmpty())
        return QStringLiteral("Não foi possível gravar: já existe um registro com o mesmo valor em um campo que não "
                              "pode se repetir%1.")
            .arg(key.Constraint.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(key.Constraint));
    QStringList parts;
    for (const auto &[column, value] : key.Columns)
        parts << QStringLiteral("%1 igual a %2").arg(column, ShownKeyValue(value));
    const QString fields = parts.size() == 1 ? QStringLiteral("o campo ") + parts.first()
                                             : QStringLiteral("os campos ") + parts.join(QStringLiteral(" e "));
    return QStringLiteral("Não foi possível gravar: já existe um registro com %1%2. O valor não pode se repetir; "
                          "nada foi gravado.")
        .arg(fields, key.Table.isEmpty() ? QString() : QStringLiteral(" (tabela %1)").arg(key.Table));
}

} // namespace

EFbError::EFbError(QString message, int sqlCode, qint64 gdsCode, QList<qint64> gdsCodes,
                   QString sqlState, QString detail)
    : EDatabaseError(std::move(message), std::move(detail)),
      sqlCode_(sqlCode),
      gdsCode_(gdsCode),
      gdsCodes_(std::move(gdsCodes)),
      sqlState_(std::move(sqlState))
{
    if (gdsCodes_.isEmpty() && gdsCode_ != 0)
        gdsCodes_.append(gdsCode_);
}

EFbError EFbError::FromStatus(const intptr_t *status, const QString &context)
{
    // fb_interpret advances the pointer, so it works on a copy of the vector.
    ISC_STATUS copy[ISC_STATUS_LENGTH * 2] = {};
    for (int i = 0; i < ISC_STATUS_LENGTH; ++i)
        copy[i] = status[i];

    QList<qint64> codes, systemCodes;
    // The text arguments of each engine code, for the duplicate key's names and values.
    QList<QStringList> texts;
    for (int i = 0; i < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
        const ISC_STATUS arg = status[i];
        if (arg == isc_arg_gds) {
            if (status[i + 1] != 0) {
                codes.append(status[i + 1]);
                texts.append(QStringList());
            }
            i += 2;
        } else if (arg == isc_arg_unix || arg == isc_arg_win32) {
            systemCodes.append(status[i + 1]);
            i += 2;
        } else if (arg == isc_arg_cstring) {
            if (!texts.isEmpty() && status[i + 2])
                texts.last() << FromWin1252(QByteArray(reinterpret_cast<const char *>(status[i + 2]), int(status[i + 1])));
            i += 3;
        } else if (arg == isc_arg_string) {
            if (!texts.isEmpty() && status[i + 1])
                texts.last() << FromWin1252(QByteArray(reinterpret_cast<const char *>(status[i + 1])));
            i += 2;
        } else {
            i += 2;
        }
    }
    TDuplicateKey duplicate;
    for (int c = 0; c < codes.size(); ++c) {
        if (codes[c] == isc_unique_key_violation && texts[c].size() >= 2) {
            duplicate.Constraint = texts[c][0];
            duplicate.Table = texts[c][1];
        } else if (codes[c] == isc_idx_key_value && !texts[c].isEmpty()) {
            QString value = texts[c][0].trimmed();
            if (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')))
                value = value.mid(1, value.size() - 2);
            duplicate.Columns = KeyColumns(value);
        }
    }
    const bool isDuplicate = codes.contains(isc_unique_key_violation) || codes.contains(isc_no_dup);

    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *cursor = copy;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines.append(FromWin1252(QByteArray(buffer)));
    QString message = lines.join(QLatin1Char('\n'));
    if (message.isEmpty())
        message = QStringLiteral("Erro desconhecido do banco de dados.");
    const QString situation = SituationText(codes);
    // A lost connection or a row another transaction holds says nothing more to the user than
    // the sentence: the engine's (English) lines about sockets, packets and transaction numbers
    // stay in the detail, for the error window's "Detalhes" and the logs.
    QString engineLines;
    if (HasAnyCode(codes, kConnectionLostCodes) || HasAnyCode(codes, kLockConflictCodes)) {
        engineLines = message;
        message = situation;
    } else if (isDuplicate) {
        engineLines = message;
        message = DuplicateKeyText(duplicate);
    } else if (!situation.isEmpty()) {
        message = situation + QStringLiteral("\n\n") + message;
    }

    const int sqlCode = isc_sqlcode(status);
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, status);
    const qint64 gds = codes.isEmpty() ? 0 : codes.first();

    QString detail = QStringLiteral("SQLCODE %1, GDS %2").arg(sqlCode).arg(gds);
    if (!engineLines.isEmpty())
        detail = engineLines + QLatin1Char('\n') + detail;
    if (!context.isEmpty())
        detail += QLatin1Char('\n') + context;
    EFbError error(message, sqlCode, gds, codes, QString::fromLatin1(state), detail);
    error.systemCodes_ = systemCodes;
    error.duplicateKey_ = duplicate;
    return error;
}

EFbError EFbError::ConnectionLost(const QString &consequence, const QString &context)
{
    QString message = SituationText({isc_network_error});
    if (!consequence.isEmpty())
        message += QStringLiteral("\n\n") + consequence;
    return EFbError(message, -902, isc_network_error, {isc_network_error}, QStringLiteral("08006"), context);
}

void EFbError::Check(const intptr_t *status, const QString &context)
{
    if (status[0] == isc_arg_gds && status[1] != 0)
        throw FromStatus(status, context);
}

bool EFbError::IsLockConflict() const
{
    return HasAnyCode(gdsCodes_, kLockConflictCodes);
}

bool EFbError::IsDuplicateKey() const
{
    return HasGdsCode(isc_unique_key_violation) || HasGdsCode(isc_no_dup);
}

bool EFbError::IsConnectionLost() const
{
    return HasAnyCode(gdsCodes_, kConnectionLostCodes);
}

} // namespace tarvix
