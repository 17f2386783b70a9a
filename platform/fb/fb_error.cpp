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

// The name a sentence gives a column: the caller's label for it where it has one.
QString ColumnText(const QString &table, const QString &column, const TColumnLabels &labels)
{
    const QString label = labels ? labels(table, column) : QString();
    return label.isEmpty() ? column : label;
}

// "CODIGO_GRUPO_CAE igual a 5", "Cód. Grupo CAE igual a 5 e Descrição igual a \"x\"".
QString KeyValuesText(const QString &table, const QList<QPair<QString, QString>> &columns, const TColumnLabels &labels)
{
    QStringList parts;
    for (const auto &[column, value] : columns)
        parts << QStringLiteral("%1 igual a %2").arg(ColumnText(table, column, labels), ShownKeyValue(value));
    return parts.join(QStringLiteral(" e "));
}

// " em Grupos CAE": where the user knows the table; nothing for a table of no title.
QString InTable(const QString &table)
{
    const QString title = OfficeTableTitle(table);
    return title.isEmpty() ? QString() : QStringLiteral(" em ") + title;
}

// " de Grupos CAE", or nothing.
QString OfTable(const QString &table)
{
    const QString title = OfficeTableTitle(table);
    return title.isEmpty() ? QString() : QStringLiteral(" de ") + title;
}

QString DuplicateKeyText(const TDuplicateKey &key, const TColumnLabels &labels)
{
    if (key.Columns.isEmpty())
        return QStringLiteral("Não foi possível gravar%1: já existe um registro com o mesmo valor em um campo que não "
                              "pode se repetir. Nada foi gravado.")
            .arg(InTable(key.Table));
    const QString values = KeyValuesText(key.Table, key.Columns, labels);
    const QString fields = key.Columns.size() == 1 ? QStringLiteral("o campo ") + values
                                                   : QStringLiteral("os campos ") + values;
    return QStringLiteral("Não foi possível gravar%1: já existe um registro com %2. O valor não pode se repetir; "
                          "nada foi gravado.")
        .arg(InTable(key.Table), fields);
}

QString MissingReferenceText(const TForeignKeyRefusal &key, const TColumnLabels &labels)
{
    const QString values = KeyValuesText(key.Table, key.Columns, labels);
    return QStringLiteral("Não foi possível gravar%1: %2 não corresponde a nenhum registro cadastrado; ele pode ter "
                          "sido excluído em outra estação de trabalho. Nada foi gravado.")
        .arg(InTable(key.Table), values.isEmpty() ? QStringLiteral("a referência") : values);
}

QString RowCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 registro") : QStringLiteral("%1 registros").arg(count);
}

// "ele é usado em Clientes (3 registros) e em Vencimentos dos Grupos CAE (1 registro)": every
// kind of record that holds it, by the titles the user knows; rows of tables of no title are
// counted together.
QString HeldRecordText(const TForeignKeyRefusal &key, const QList<TRecordHolder> &holders, bool changingKey)
{
    QStringList named;
    qint64 untitled = 0;
    for (const TRecordHolder &holder : holders) {
        const QString title = OfficeTableTitle(holder.Table);
        if (title.isEmpty())
            untitled += holder.Count;
        else
            named << QStringLiteral("%1 (%2)").arg(title, RowCountText(holder.Count));
    }
    if (untitled > 0)
        named << QStringLiteral("outros registros (%1)").arg(RowCountText(untitled));
    if (named.isEmpty() && !OfficeTableTitle(key.Table).isEmpty())
        named << OfficeTableTitle(key.Table);
    QString users = QStringLiteral("outros registros o usam");
    if (!named.isEmpty()) {
        const QString last = named.takeLast();
        users = QStringLiteral("ele é usado em ") +
                (named.isEmpty() ? last : named.join(QStringLiteral(", em ")) + QStringLiteral(" e em ") + last);
    }
    return QStringLiteral("O registro não pode ser %1: %2. Exclua ou altere esses registros antes; nada foi %3.")
        .arg(changingKey ? QStringLiteral("alterado") : QStringLiteral("excluído"), users,
             changingKey ? QStringLiteral("gravado") : QStringLiteral("excluído"));
}

QString ValueText(const EFbError::TValueRefusal &refusal, const TColumnLabels &labels)
{
    const QString column = ColumnText(refusal.Table, refusal.Column, labels);
    if (refusal.Empty)
        return QStringLiteral("Não foi possível gravar: o campo %1%2 não pode ficar vazio. Nada foi gravado.")
            .arg(column, OfTable(refusal.Table));
    return QStringLiteral("Não foi possível gravar: o valor \"%1\" não é aceito no campo %2%3. Nada foi gravado.")
        .arg(refusal.Value, column, OfTable(refusal.Table));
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

// The refusals of a value that are not about keys; empty when the codes hold none. A refusal
// of one column's value is also given in `column`.
QString ValueRefusalText(const QList<qint64> &codes, const QList<QStringList> &texts, const QList<QList<qint64>> &numbers,
                         EFbError::TValueRefusal &column)
{
    for (int c = 0; c < codes.size(); ++c) {
        const QStringList &args = texts[c];
        if ((codes[c] == isc_not_valid_for && args.size() >= 3) || (codes[c] == isc_not_valid && args.size() >= 2)) {
            const bool variable = codes[c] == isc_not_valid_for && args[0] != u"column";
            if (variable)
                continue;
            const auto [table, name] = TableAndColumn(codes[c] == isc_not_valid ? args[0] : args[1]);
            const QString value = args.last();
            column = {table, name, value == u"*** null ***" ? QString() : value, value == u"*** null ***"};
            return ValueText(column, {});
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
    Told told = Told::Engine;
    EFbError::TValueRefusal valueRefusal;
    if (HasAnyCode(codes, kConnectionLostCodes) || HasAnyCode(codes, kLockConflictCodes)) {
        engineLines = message;
        message = situation;
    } else if (isDuplicate) {
        engineLines = message;
        message = DuplicateKeyText(duplicate, {});
        told = Told::Duplicate;
    } else if (isForeign) {
        engineLines = message;
        message = foreign.ReferencesPresent ? HeldRecordText(foreign, {}, false) : MissingReferenceText(foreign, {});
        told = foreign.ReferencesPresent ? Told::HeldRecord : Told::MissingReference;
    } else if (const QString refusal = ValueRefusalText(codes, texts, numbers, valueRefusal); !refusal.isEmpty()) {
        engineLines = message;
        message = refusal;
        if (!valueRefusal.Column.isEmpty())
            told = Told::Value;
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
    error.valueRefusal_ = valueRefusal;
    error.told_ = told;
    return error;
}

EFbError EFbError::Retold(const QString &message) const
{
    EFbError error(message, sqlCode_, gdsCode_, gdsCodes_, sqlState_, Detail());
    error.systemCodes_ = systemCodes_;
    error.duplicateKey_ = duplicateKey_;
    error.foreignKey_ = foreignKey_;
    error.holders_ = holders_;
    error.changingKey_ = changingKey_;
    error.valueRefusal_ = valueRefusal_;
    error.told_ = told_;
    return error;
}

EFbError EFbError::WithHolders(const QList<TRecordHolder> &holders, bool changingKey) const
{
    if (told_ != Told::HeldRecord)
        return *this;
    EFbError error = Retold(HeldRecordText(foreignKey_, holders, changingKey));
    error.holders_ = holders;
    error.changingKey_ = changingKey;
    return error;
}

EFbError EFbError::NamingColumns(const TColumnLabels &labels) const
{
    switch (told_) {
    case Told::Duplicate:
        return Retold(DuplicateKeyText(duplicateKey_, labels));
    case Told::MissingReference:
        return Retold(MissingReferenceText(foreignKey_, labels));
    case Told::Value:
        return Retold(ValueText(valueRefusal_, labels));
    default:
        return *this;
    }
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
