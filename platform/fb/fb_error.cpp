#include "platform/fb/fb_error.h"

#include <QStringList>

#include <ibase.h>

#include "platform/core/win1252.h"
#include "platform/fb/office_tables.h"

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

// "Clientes (tabela CLIENTE)": the title the user knows with the table's own name.
QString TableWithTitle(const QString &table)
{
    const QString title = OfficeTableTitle(table);
    return title.isEmpty() ? QString() : QStringLiteral("%1 (tabela %2)").arg(title, table.trimmed().toUpper());
}

// "CODIGO_GRUPO_CAE igual a 5", "A igual a 1 e B igual a \"x\"".
QString KeyValuesText(const QList<QPair<QString, QString>> &columns)
{
    QStringList parts;
    for (const auto &[column, value] : columns)
        parts << QStringLiteral("%1 igual a %2").arg(column, ShownKeyValue(value));
    return parts.join(QStringLiteral(" e "));
}

QString ForeignKeyText(const TForeignKeyRefusal &key)
{
    const QString titled = TableWithTitle(key.Table);
    const QString values = KeyValuesText(key.Columns);
    if (key.ReferencesPresent) {
        const QString holders = !titled.isEmpty()       ? titled
                                : key.Table.isEmpty()   ? QStringLiteral("outros registros")
                                                        : QStringLiteral("registros da tabela %1").arg(key.Table);
        return QStringLiteral("O registro não pode ser excluído: há %1 que o usam%2. Exclua ou altere esses registros "
                              "antes; nada foi excluído.")
            .arg(holders, values.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(values));
    }
    const QString where = !titled.isEmpty()     ? QStringLiteral(" em ") + titled
                          : key.Table.isEmpty() ? QString()
                                                : QStringLiteral(" na tabela ") + key.Table;
    return QStringLiteral("Não foi possível gravar%1: %2 não corresponde a nenhum registro cadastrado (%3); ele pode ter "
                          "sido excluído em outra estação de trabalho. Nada foi gravado.")
        .arg(where, values.isEmpty() ? QStringLiteral("a referência") : values,
             key.Constraint.isEmpty() ? QStringLiteral("chave estrangeira") : key.Constraint);
}

// "de Clientes (tabela CLIENTE)", "da tabela X", or nothing.
QString OfTable(const QString &table)
{
    const QString titled = TableWithTitle(table);
    if (!titled.isEmpty())
        return QStringLiteral(" de ") + titled;
    return table.isEmpty() ? QString() : QStringLiteral(" da tabela ") + table;
}

// The engine's `"TABLE"."COLUMN"` split into its two names.
QPair<QString, QString> TableAndColumn(const QString &text)
{
    QStringList names;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char('.') && !quoted) {
            names << current;
            current.clear();
        } else {
            current += c;
        }
    }
    names << current;
    if (names.size() >= 2)
        return {names.at(names.size() - 2).trimmed(), names.last().trimmed()};
    return {QString(), names.last().trimmed()};
}

// The refusals of a value that are not about keys; empty when the codes hold none.
QString ValueRefusalText(const QList<qint64> &codes, const QList<QStringList> &texts, const QList<QList<qint64>> &numbers)
{
    for (int c = 0; c < codes.size(); ++c) {
        const QStringList &args = texts[c];
        if ((codes[c] == isc_not_valid_for && args.size() >= 3) || (codes[c] == isc_not_valid && args.size() >= 2)) {
            const bool variable = codes[c] == isc_not_valid_for && args[0] != u"column";
            if (variable)
                continue;
            const auto [table, column] = TableAndColumn(codes[c] == isc_not_valid ? args[0] : args[1]);
            const QString value = args.last();
            if (value == u"*** null ***")
                return QStringLiteral("Não foi possível gravar: o campo %1%2 não pode ficar vazio. Nada foi gravado.")
                    .arg(column, OfTable(table));
            return QStringLiteral("Não foi possível gravar: o valor \"%1\" não é aceito no campo %2%3. Nada foi gravado.")
                .arg(value, column, OfTable(table));
        }
        if (codes[c] == isc_check_constraint && !args.isEmpty()) {
            return QStringLiteral("Não foi possível gravar: um valor%1 não atende à regra %2 do banco de dados. Nada foi "
                                  "gravado.")
                .arg(OfTable(args.value(1)), args[0]);
        }
        if (codes[c] == isc_except) {
            // A trigger's exception: its name, then its text (the office's own words).
            QStringList lines;
            for (int d = c + 1; d < codes.size() && codes[d] == isc_random; ++d)
                lines << texts[d];
            const QString name = lines.isEmpty() ? QString() : lines.takeFirst().trimmed();
            const QString said = lines.join(QLatin1Char(' ')).trimmed();
            return QStringLiteral("O banco de dados recusou a gravação%1%2. Nada foi gravado.")
                .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said,
                     name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name));
        }
        if (codes[c] == isc_string_truncation) {
            for (int d = c + 1; d < codes.size(); ++d)
                if (codes[d] == isc_trunc_limits && numbers[d].size() >= 2)
                    return QStringLiteral("Não foi possível gravar: um texto tem %1 caracteres e o seu campo aceita "
                                          "%2. Nada foi gravado.")
                        .arg(numbers[d][1])
                        .arg(numbers[d][0]);
            return QStringLiteral("Não foi possível gravar: um texto é mais longo do que o seu campo aceita. Nada foi "
                                  "gravado.");
        }
    }
    return {};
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
    // The text and number arguments of each engine code, for the names and values of refusals.
    QList<QStringList> texts;
    QList<QList<qint64>> numbers;
    for (int i = 0; i < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
        const ISC_STATUS arg = status[i];
        if (arg == isc_arg_gds) {
            if (status[i + 1] != 0) {
                codes.append(status[i + 1]);
                texts.append(QStringList());
                numbers.append(QList<qint64>());
            }
            i += 2;
        } else if (arg == isc_arg_number) {
            if (!numbers.isEmpty())
                numbers.last() << status[i + 1];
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
    TForeignKeyRefusal foreign;
    for (int c = 0; c < codes.size(); ++c) {
        if (codes[c] == isc_unique_key_violation && texts[c].size() >= 2) {
            duplicate.Constraint = texts[c][0];
            duplicate.Table = texts[c][1];
        } else if (codes[c] == isc_foreign_key && texts[c].size() >= 2) {
            foreign.Constraint = texts[c][0];
            foreign.Table = texts[c][1];
        } else if (codes[c] == isc_foreign_key_references_present) {
            foreign.ReferencesPresent = true;
        } else if (codes[c] == isc_idx_key_value && !texts[c].isEmpty()) {
            QString value = texts[c][0].trimmed();
            if (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')))
                value = value.mid(1, value.size() - 2);
            duplicate.Columns = KeyColumns(value);
            foreign.Columns = duplicate.Columns;
        }
    }
    const bool isDuplicate = codes.contains(isc_unique_key_violation) || codes.contains(isc_no_dup);
    const bool isForeign = codes.contains(isc_foreign_key);
    if (!isDuplicate)
        duplicate = TDuplicateKey();
    if (!isForeign)
        foreign = TForeignKeyRefusal();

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
    } else if (isForeign) {
        engineLines = message;
        message = ForeignKeyText(foreign);
    } else if (const QString refusal = ValueRefusalText(codes, texts, numbers); !refusal.isEmpty()) {
        engineLines = message;
        message = refusal;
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
    error.foreignKey_ = foreign;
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

bool EFbError::IsForeignKeyViolation() const
{
    return HasGdsCode(isc_foreign_key);
}

bool EFbError::IsCancelled() const
{
    return HasGdsCode(isc_cancelled);
}

bool EFbError::IsConnectionLost() const
{
    return HasAnyCode(gdsCodes_, kConnectionLostCodes);
}

} // namespace tarvix
