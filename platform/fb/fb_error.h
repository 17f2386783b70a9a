#pragma once
// Errors reported by the Firebird engine. Message() is the engine's full text (every line of
// the status vector), so what the user and the logs see is what Firebird said; a lock conflict,
// a lost connection to the server and every refusal of a value or a deletion the user can meet
// (a duplicate key, a record other rows still use, a reference to a record that does not exist,
// an empty required field, a check, a trigger's exception, a text too long for its column) get
// a Portuguese sentence for the user in its place, naming the office's tables as the user knows
// them (office_tables.h) and never by their own names; the engine's lines stay in the detail.

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/core/exceptions.h"

namespace tarvix {

// The key a unique or primary key found taken, as the engine names it: the constraint, its
// table, and each of its columns with the value refused (in the engine's notation: text quoted).
struct TDuplicateKey {
    QString Constraint, Table;
    QList<QPair<QString, QString>> Columns;
};

// A foreign key the statement broke, as the engine names it: the constraint and the table whose
// rows hold the reference. With ReferencesPresent rows of that table still use the record being
// deleted (or whose key was changed) and Columns are the record's key; otherwise the row being
// written refers to a record that does not exist and Columns are its referring columns.
struct TForeignKeyRefusal {
    QString Constraint, Table;
    bool ReferencesPresent = false;
    QList<QPair<QString, QString>> Columns;
};

// A table whose rows use a record that cannot be deleted, and how many of them do.
struct TRecordHolder {
    QString Table;
    qint64 Count = 0;
};

// The label a caller gives a table's column in its window ("Cód. Grupo CAE"), or empty when it
// has none.
using TColumnLabels = std::function<QString(const QString &table, const QString &column)>;

class EFbError : public EDatabaseError {
public:
    EFbError(QString message, int sqlCode, qint64 gdsCode, QList<qint64> gdsCodes = {},
             QString sqlState = {}, QString detail = {});

    // Builds the error from a Firebird status vector (ISC_STATUS[20]).
    static EFbError FromStatus(const intptr_t *status, const QString &context = {});
    // Throws when the status vector holds an error; does nothing otherwise.
    static void Check(const intptr_t *status, const QString &context = {});
    // A lost connection found without a call to the server (a transaction it had ended);
    // `consequence` follows the Portuguese sentence.
    static EFbError ConnectionLost(const QString &consequence = {}, const QString &context = {});

    int SqlCode() const { return sqlCode_; }
    // The first engine code of the status vector (isc_... number), 0 when none.
    qint64 GdsCode() const { return gdsCode_; }
    // Every engine code of the status vector, in order.
    const QList<qint64> &GdsCodes() const { return gdsCodes_; }
    QString SqlState() const { return sqlState_; }
    bool HasGdsCode(qint64 code) const { return gdsCodes_.contains(code); }
    // The operating system's error numbers the status vector carries (the server's, for a file
    // it could not open there: 2 for a file that does not exist).
    const QList<qint64> &SystemCodes() const { return systemCodes_; }
    // Another transaction holds the row or table: update conflicts, deadlocks, lock time-outs.
    bool IsLockConflict() const;
    // A unique or primary key already holds the value (stored, or held by another transaction).
    bool IsDuplicateKey() const;
    // What a duplicate key refused (empty names for any other error).
    const TDuplicateKey &DuplicateKey() const { return duplicateKey_; }
    // A foreign key refused the statement (a deletion of a record in use, or a reference to a
    // record that does not exist).
    bool IsForeignKeyViolation() const;
    // What the foreign key refused (empty names for any other error).
    const TForeignKeyRefusal &ForeignKey() const { return foreignKey_; }
    // The same refusal of a deletion (or of a key's change, `changingKey`) naming every kind of
    // record that still uses the record, as found in the database (record_holders.h).
    EFbError WithHolders(const QList<TRecordHolder> &holders, bool changingKey) const;
    const QList<TRecordHolder> &Holders() const { return holders_; }
    // The same refusal naming the columns it is about by the caller's labels, where it names any
    // (a duplicate key, a reference to nothing, an empty or refused value); itself otherwise.
    EFbError NamingColumns(const TColumnLabels &labels) const;
    bool NamesColumns() const { return told_ == Told::Duplicate || told_ == Told::MissingReference || told_ == Told::Value; }

    // An insert met a key another transaction holds or has stored: the same row given elsewhere.
    bool IsKeyTakenElsewhere() const { return IsLockConflict() || IsDuplicateKey(); }
    // The server went away or ended the attachment: network errors, shutdowns.
    bool IsConnectionLost() const;
    // The call was ended by FbAttachment::CancelOperation.
    bool IsCancelled() const;

    QString ClassName() const override { return QStringLiteral("EFbError"); }

    // An empty or refused value of a column: its table and column, and the value refused
    // (empty for a null one).
    struct TValueRefusal {
        QString Table, Column, Value;
        bool Empty = false;
    };

private:
    // Which of the user's sentences the message is, so that it can be told again.
    enum class Told { Engine, Duplicate, HeldRecord, MissingReference, Value };
    EFbError Retold(const QString &message) const;

    int sqlCode_;
    qint64 gdsCode_;
    QList<qint64> gdsCodes_;
    QList<qint64> systemCodes_;
    QString sqlState_;
    TDuplicateKey duplicateKey_;
    TForeignKeyRefusal foreignKey_;
    QList<TRecordHolder> holders_;
    bool changingKey_ = false;
    TValueRefusal valueRefusal_;
    Told told_ = Told::Engine;
};

} // namespace tarvix
