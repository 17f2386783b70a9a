/*
 * Runs SQL scripts against a Firebird database, either with the full set of script commands or
 * restricted to what a gate accepts. Unrestricted text is split into statements, and RunStatement
 * handles script commands itself and sends the rest to RunSql, where the statement's type picks
 * the default or the DDL transaction. Restricted text goes to ExecuteRestricted, which reads it
 * twice: the first pass only checks, the second executes in one private transaction. Failures are
 * mostly raised as EISQLException with the step that failed. A Run holds the connection state of
 * an unrestricted run, which CONNECT and CREATE DATABASE replace midway.
 */
#include "framework/schema/cmibsqlobj.h"

#include <memory>

#include <QHash>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/log/orv_log.h"
#include "framework/schema/isql_script.h"
#include "framework/schema/isql_script_file.h"
#include "platform/core/exception_message.h"
#include "platform/core/outside_text.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

namespace {

// The script runs on the main thread during start-up: keep the window alive between statements.
void ProcessPendingEvents()
{
    // Events are pumped only on the application's own thread; a script run from a worker thread
    // skips this. Window handlers can therefore run between two statements, so they must not
    // change the members a running script depends on.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// Splits milliseconds into hours, minutes, seconds and rest, the rest padded to four digits. For
// example 3723045 ms with '.' gives "01:02:03.0045". Hours are not wrapped at 24.
QString FormatDuration(qint64 ms, QChar msSeparator)
{
    const qint64 h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, r = ms % 1000;
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(msSeparator)
        .arg(r, 4, 10, QLatin1Char('0'));
}

// The lines of a script file, read as UTF-8 or, failing that, as Windows-1252. A file that
// cannot be read raises naming it as `shownName`.
QStringList ReadScriptLines(const QString &path, const QString &shownName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EISQLException(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(shownName, file.errorString()),
                             EISQLException::kCodeFile, EISQLException::kInputFile, shownName);
    const QByteArray bytes = file.readAll();
    // The whole file is decoded as UTF-8 first, because Windows-1252 text with accents is rarely
    // valid UTF-8, while the opposite test would tell almost nothing. On an error the partial
    // result is dropped and all the bytes are decoded again.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = FromWin1252(bytes);
    // Only the line feed is removed, so lines of a CRLF file keep their carriage return. An empty
    // file gives one empty line, not an empty list.
    return text.split(QLatin1Char('\n'));
}

} // namespace

// What one unrestricted run knows about its connection. It has no destructor of its own for the
// transactions in `own`, so ExecuteScript must free them on every way out.
struct TCmIBSQLObj::Run {
    TOrvIBDatabase *db = nullptr;
    // Used by RunSql only to prepare a statement and learn its type. It is tied to the database's
    // attachment, so it is reset before the database is closed and built again after a new
    // connection.
    std::unique_ptr<FbTransaction> probe;
    QList<TOrvIBTransaction *> own; // made by CONNECT / CREATE DATABASE; freed at the end
    QString connectedName;          // the name the script's last CONNECT or CREATE gave
    // Set by SET NAMES and read at the next CONNECT; "None" means no character set is sent with
    // the connection.
    QString charset = QStringLiteral("None");
    int dialect = 3;

    // Finds a transaction by its position in the database's list at this moment. A missing
    // database or a position outside the list gives null, which the callers test.
    TOrvIBTransaction *Transaction(int index) const
    {
        const QList<TOrvIBTransaction *> list = db ? db->Transactions() : QList<TOrvIBTransaction *>();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
};

TCmIBSQLObj::TCmIBSQLObj(QObject *owner) : TComponent(owner) {}

TCmIBSQLObj::~TCmIBSQLObj() = default;

// Runs the statements of query_. The unrestricted path works in the transactions the caller placed
// at defaultTransIdx_ and ddlTransIdx_ and does not commit them at the end: data changes stay
// pending there until the script says COMMIT or the caller does. Only transactions the script
// opened itself are committed here.
void TCmIBSQLObj::ExecuteScript()
{
    QStringList statements;
    QString why;
    const bool split = SplitIsqlStatements(query_, &statements, QStringLiteral(";"), &why);
    // The restricted path shares nothing with Run: it has its own transaction and does not know
    // CONNECT, INPUT or the other script commands. Results of an earlier run are cleared first, so
    // that refusals_ and the changed values describe this script alone.
    if (restricted_) {
        refusals_.clear();
        changedValues_.clear();
        changedValueCount_ = 0;
        if (!split) {
            // The script cannot be read as statements: none of it is trusted.
            refusals_.append({query_.join(QLatin1Char('\n')), why});
            LogRefusal(refusals_.last());
            throw EISQLException(QStringLiteral("O script recebido não foi executado: %1.").arg(why),
                                 EISQLException::kCodeStatement, EISQLException::kRefused, refusals_.last().Statement);
        }
        // The index of the last statement, not the count: three statements give 2, and an empty
        // script gives -1.
        statements_ = int(statements.size()) - 1;
        qsizetype next = 0;
        // The list is served through the same reader interface as a file. The second callback puts
        // the index back to 0, since ExecuteRestricted reads the statements once to check and once
        // to run.
        ExecuteRestricted([&](QString *statement, QString *) {
            if (next >= statements.size())
                return TStatementRead::End;
            *statement = statements.at(next++);
            return TStatementRead::Statement;
        }, [&] { next = 0; });
        return;
    }
    if (!split)
        throw EISQLException(QStringLiteral("Unable to parse script"), EISQLException::kCodeStatement,
                             EISQLException::kParse, {});
    statements_ = int(statements.size()) - 1;

    Run run;
    run.db = database_;
    try {
        // A database that is not connected yet is accepted, because the script may begin with
        // CONNECT or CREATE DATABASE. When it is connected, both positions must name a transaction
        // before the first statement runs.
        if (run.db && run.db->Connected()) {
            if (!run.Transaction(defaultTransIdx_) || !run.Transaction(ddlTransIdx_))
                throw EISQLException(QStringLiteral("Transação do script não encontrada (posições %1 e %2).")
                                         .arg(defaultTransIdx_)
                                         .arg(ddlTransIdx_),
                                     EISQLException::kCodeStatement, EISQLException::kSetup, {});
            try {
                run.probe = std::make_unique<FbTransaction>(&run.db->Attachment(), ReadCommittedParams());
            } catch (const std::exception &e) {
                throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kSetup, {});
            }
        }
        RunStatements(run, statements);
        AppendStatistics();
    } catch (...) {
        // The caller's transactions are left as they are, with whatever the statements before the
        // failure did; only those made by the script are ended here.
        for (TOrvIBTransaction *t : run.own)
            delete t; // an active one ends by its default action: rollback
        run.own.clear();
        throw;
    }
    // Transactions the script opened with CONNECT or CREATE DATABASE end with the run, as the
    // tool ends its own at the end of the input.
    for (TOrvIBTransaction *t : run.own) {
        // The transactions are committed in the order they were made. When one commit fails, the
        // earlier ones stay committed, and deleting the list ends the remaining ones before the
        // error is raised.
        try {
            if (t->InTransaction())
                t->Commit();
        } catch (const std::exception &e) {
            qDeleteAll(run.own);
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kCommit, {});
        }
    }
    qDeleteAll(run.own);
}

// An unrestricted file is loaded whole into query_, replacing the text that was there. A
// restricted file is read statement by statement through TIsqlScriptFile instead, so its size does
// not decide the memory used.
void TCmIBSQLObj::ExecuteScriptFile(const QString &fileName)
{
    if (!restricted_) {
        query_ = ReadScriptLines(fileName, fileName);
        ExecuteScript();
        return;
    }
    refusals_.clear();
    changedValues_.clear();
    changedValueCount_ = 0;
    TIsqlScriptFile script(fileName);
    if (!script.Open())
        throw EISQLException(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(fileName, script.Why()),
                             EISQLException::kCodeFile, EISQLException::kInputFile, fileName);
    // The number of statements is not known until the checking pass has read the file;
    // ExecuteRestricted then sets the real value.
    statements_ = -1;
    ExecuteRestricted(
        [&](QString *statement, QString *why) {
            // Next answers false both at the end of the file and on a failure, so Failed must be
            // asked before the end is reported. Otherwise a script broken in the middle would pass
            // for a shorter one.
            if (script.Next(statement))
                return TStatementRead::Statement;
            if (!script.Failed())
                return TStatementRead::End;
            *statement = script.FailedStatement();
            *why = script.Why();
            return TStatementRead::Unreadable;
        },
        [&] {
            // Called after the checking pass. A failure here is raised inside ExecuteRestricted's
            // try block, so the transaction already started is rolled back and the error is
            // logged.
            if (!script.Rewind())
                throw EISQLException(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(fileName, script.Why()),
                                     EISQLException::kCodeFile, EISQLException::kInputFile, fileName);
        });
}

// Checks and then runs a restricted script, all or nothing. `next` delivers one statement per call
// and `rewind` takes it back to the first one. Refusals are collected for the whole script before
// raising, so the caller can show all of them in refusals_, while the exception carries the first.
// The caller must have cleared refusals_, because this method only appends.
void TCmIBSQLObj::ExecuteRestricted(const std::function<TStatementRead(QString *, QString *)> &next,
                                    const std::function<void()> &rewind)
{
    // First every statement is checked, holding only the refusals; then, when none was
    // refused, the statements are read again and run: a script as large as its bound never
    // sits in memory whole.
    QString statement;
    TBoundSqlStatement bound;
    QString reason;
    int count = 0;
    for (;;) {
        QString why;
        const TStatementRead read = next(&statement, &why);
        if (read == TStatementRead::End)
            break;
        if (read == TStatementRead::Unreadable) {
            // The script cannot be read as statements: none of it is trusted.
            refusals_.append({statement, why});
            LogRefusal(refusals_.last());
            throw EISQLException(QStringLiteral("O script recebido não foi executado: %1.").arg(why),
                                 EISQLException::kCodeStatement, EISQLException::kRefused, statement);
        }
        // Refused statements count too, so statements_ covers the whole script even when nothing
        // is run.
        ++count;
        if (gate_.Check(statement, &bound, &reason) == TSqlStatementGate::TVerdict::Refused) {
            refusals_.append({statement, reason});
            // The first few tell what the script was; a script of refused statements must not
            // fill the log.
            if (refusals_.size() <= kLoggedRefusals)
                LogRefusal(refusals_.last());
        }
    }
    // The index of the last statement, as in ExecuteScript.
    statements_ = count - 1;
    // One closing line tells how many refusals were not logged singly; refusals_ itself holds them
    // all.
    if (refusals_.size() > kLoggedRefusals)
        TOrvLogSingleton::GetInstance()->LogText(
            QStringLiteral("cmibsqlobj"), QStringLiteral("ScriptRecusado"), kLogWarning,
            QStringLiteral("Mais %1 comando(s) recusado(s) no mesmo script externo, não registrados um a um.")
                .arg(refusals_.size() - kLoggedRefusals));
    if (!refusals_.isEmpty())
        throw EISQLException(QStringLiteral("O script recebido contém comandos não permitidos e não foi executado "
                                            "(%1 recusado(s); o primeiro: %2).")
                                 .arg(refusals_.size())
                                 .arg(refusals_.first().Reason),
                             EISQLException::kCodeStatement, EISQLException::kRefused, refusals_.first().Statement);

    // The statement being run, kept for the error log. It is emptied before the commit, so a
    // failed commit is not blamed on the last statement.
    QString current;
    TReplacedChars replaced;
    // Declared before `prepared` because the statements are built with a raw pointer to this
    // transaction; the reverse order of destruction then frees them first.
    std::unique_ptr<FbTransaction> tr;
    // The allowed forms give few distinct statements: each is prepared once per run.
    QHash<QString, std::shared_ptr<FbStatement>> prepared;
    try {
        if (!database_ || !database_->Connected())
            throw EISQLException(QStringLiteral("Nenhuma conexão ativa com o banco de dados."),
                                 EISQLException::kCodeStatement, EISQLException::kPrepare, {});
        // The script gets a transaction of its own, so its commit or rollback does not touch work
        // pending in the transactions of the database's list.
        try {
            tr = std::make_unique<FbTransaction>(&database_->Attachment(), ReadCommittedParams());
            tr->Start();
        } catch (const std::exception &e) {
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kSetup, {});
        }
        rewind();
        QString unused;
        while (next(&statement, &unused) == TStatementRead::Statement) {
            current = statement;
            ProcessPendingEvents();
            if (OnQueryProgress)
                OnQueryProgress();
            // The gate is asked again because the first pass keeps neither the statements nor
            // their bound values. This call fills `bound` for the statement about to run.
            switch (gate_.Check(statement, &bound, &reason)) {
            case TSqlStatementGate::TVerdict::Bound:
                try {
                    // Statements that differ only in their values share one SQL text, and so one
                    // prepared statement. Two inserts of the same columns, for example, are
                    // prepared once and executed twice.
                    std::shared_ptr<FbStatement> &st = prepared[bound.Sql];
                    if (!st) {
                        if (prepared.size() > kPreparedStatements) {
                            prepared.clear();
                            st = prepared[bound.Sql];
                        }
                        st = std::make_shared<FbStatement>(tr.get());
                        st->Prepare(bound.Sql);
                    }
                    // Both calls need the values before they are bound: the first logs characters
                    // the code page lacks, the second may rewrite the values in `bound`, and the
                    // loop below then sends the rewritten ones.
                    NoteCharsOutsideWin1252(statement, bound.Values, &replaced);
                    TakeValuesAsTyped(statement, bound, &replaced);
                    // Parameters are named from 1 and values are indexed from 0, so Values[0] goes
                    // to P1.
                    for (int i = 0; i < bound.Values.size(); ++i)
                        st->SetVariant(QStringLiteral("P%1").arg(i + 1), bound.Values.at(i));
                    // Closing at once leaves the statement ready for its next set of values.
                    st->Execute();
                    st->Close();
                } catch (const std::exception &e) {
                    throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kDml,
                                         statement);
                }
                break;
            case TSqlStatementGate::TVerdict::Rollback:
                // What the script did so far is discarded; the rest goes on in a fresh start.
                try {
                    // The prepared statements belong to the work being ended, so they are dropped
                    // before the rollback and prepared again when next needed.
                    prepared.clear();
                    tr->Rollback();
                    tr->Start();
                } catch (const std::exception &e) {
                    throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kRollback,
                                         statement);
                }
                break;
            // Because COMMIT does nothing here, a later ROLLBACK reaches back past it. In the
            // order insert A, COMMIT, ROLLBACK, insert B, only B is stored.
            case TSqlStatementGate::TVerdict::Commit:  // the whole script commits at its end
            case TSqlStatementGate::TVerdict::Ignored:
            case TSqlStatementGate::TVerdict::Refused: break;
            }
        }
        current.clear();
        prepared.clear();
        try {
            tr->Commit();
        } catch (const std::exception &e) {
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kCommit, {});
        }
        // Reported only after the commit succeeded, since the messages say the values were stored.
        // A script that failed leaves changedValues_ empty and changedValueCount_ at 0.
        LogReplacedChars(replaced);
        changedValues_ = replaced.Changed;
        changedValueCount_ = replaced.Values;
    } catch (const std::exception &e) {
        // The statements go before the rollback, as they do before the commit. The rollback's own
        // failure is swallowed so that the first error, which tells what went wrong, is the one
        // logged and raised again with its type unchanged.
        prepared.clear();
        if (tr && tr->InTransaction()) {
            try {
                tr->Rollback();
            } catch (...) {
            }
        }
        TOrvLogSingleton::GetInstance()->LogText(
            QStringLiteral("cmibsqlobj"), QStringLiteral("ScriptErro"), kLogError,
            QStringLiteral("Erro em script externo, nada foi gravado: %1%2")
                .arg(ExceptionMessage(e), current.isEmpty() ? QString() : QStringLiteral(" (comando: %1)").arg(current.left(500))));
        throw;
    }
    AppendStatistics();
}

// Logs, for one statement, the characters in its text values that Windows-1252 cannot hold. Values
// of other types are skipped, and nothing in the values is changed. Each distinct character is
// listed once, however often it occurs.
void TCmIBSQLObj::NoteCharsOutsideWin1252(const QString &statement, const QVariantList &values,
                                          TReplacedChars *replaced)
{
    QStringList chars;
    for (const QVariant &value : values) {
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString text = value.toString();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (InWin1252(text.at(i)))
                continue;
            // A character beyond U+FFFF takes two QChars. Both are taken together and `i` moves
            // one further, so it is shown once with its full code instead of as two halves.
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const QString one = text.mid(i, pair ? 2 : 1);
            i += pair ? 1 : 0;
            // The code is padded to at least four digits: the Greek capital omega is shown as
            // U+03A9, while a longer code such as 1F600 stays as it is.
            const QString shown = QStringLiteral("\"%1\" (U+%2)")
                                      .arg(one, QString::number(one.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            if (!chars.contains(shown))
                chars.append(shown);
        }
    }
    if (chars.isEmpty())
        return;
    // Counted even when the line is no longer kept, so that LogReplacedChars can tell how many
    // were held back.
    ++replaced->Statements;
    if (replaced->Logged.size() < kLoggedRefusals)
        replaced->Logged.append(QStringLiteral("Comando de script externo gravado com o(s) caractere(s) %1 trocado(s) "
                                               "por \"?\", que o banco de dados (WIN1252) não guarda: %2")
                                    .arg(chars.join(QStringLiteral(", ")), statement.left(500)));
}

namespace {

// The column each parameter of a bound statement goes to (":P3" -> its column), and the row it
// picks ("ID 15"), for telling which value changed.
QStringList BoundColumnsOf(const TBoundSqlStatement &bound)
{
    // One entry for each value, empty where no column is found; callers then show a message
    // without the column name.
    QStringList columns(bound.Values.size());
    if (bound.Verb == TSqlVerb::Insert) {
        // An insert pairs its two lists by position. From "(ID, NOME, TIPO) values (:P1, null,
        // :P2)" entry 0 becomes ID and entry 1 becomes TIPO; the null has no parameter and is
        // passed over. This relies on the gate writing the lists with ", " between items and
        // numbering parameters from 1.
        static const QRegularExpression lists(QStringLiteral("\\(([^)]*)\\) values \\((.*)\\)$"));
        const QRegularExpressionMatch m = lists.match(bound.Sql);
        const QStringList names = m.captured(1).split(QStringLiteral(", "));
        const QStringList values = m.captured(2).split(QStringLiteral(", "));
        for (qsizetype i = 0; i < values.size() && i < names.size(); ++i)
            if (values.at(i).startsWith(QStringLiteral(":P")))
                columns[values.at(i).mid(2).toInt() - 1] = names.at(i);
        return columns;
    }
    // The other verbs name each column beside its parameter, in the set part as well as in the
    // condition. "set NOME = :P1 where ID = :P2" gives NOME and ID.
    static const QRegularExpression assignment(QStringLiteral("([A-Z0-9_$]+) = :P([0-9]+)"));
    for (auto it = assignment.globalMatch(bound.Sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int index = m.captured(2).toInt() - 1;
        if (index >= 0 && index < columns.size())
            columns[index] = m.captured(1);
    }
    return columns;
}

// Names the row by the parameters after " where ". With the condition "ID = :P1" and the value 15
// on table PEDIDO, the result is "PEDIDO (ID 15)".
QString BoundRowOf(const TBoundSqlStatement &bound, const QStringList &columns)
{
    const qsizetype where = bound.Sql.indexOf(QStringLiteral(" where "));
    QStringList keys;
    static const QRegularExpression parameter(QStringLiteral(":P([0-9]+)"));
    // Without a condition, as in an insert, the search starts at the end of the text and finds
    // nothing, so the table's name stands alone.
    for (auto it = parameter.globalMatch(bound.Sql, where < 0 ? bound.Sql.size() : where); it.hasNext();) {
        const int index = it.next().captured(1).toInt() - 1;
        if (index >= 0 && index < columns.size())
            keys << columns.at(index) + QLatin1Char(' ') + bound.Values.at(index).toString();
    }
    return keys.isEmpty() ? bound.Table : QStringLiteral("%1 (%2)").arg(bound.Table, keys.join(QStringLiteral(", ")));
}

} // namespace

// Brings the text values of one statement to what a user could have typed, writing the result back
// into `bound`. It must run before the values are bound. What was changed is described for the
// user in Changed and, where characters were dropped, for the log in Logged.
void TCmIBSQLObj::TakeValuesAsTyped(const QString &statement, TBoundSqlStatement &bound, TReplacedChars *replaced)
{
    QStringList changes;
    QStringList dropped;
    QStringList columns;
    for (qsizetype v = 0; v < bound.Values.size(); ++v) {
        if (bound.Values.at(v).typeId() != QMetaType::QString)
            continue;
        const QString text = bound.Values.at(v).toString();
        // As typing takes it: what cannot be typed is left out. What the database has no form for
        // is kept as "?" (a script's value is the portal's record of what happened there, which
        // refusing would lose whole), and said.
        TOutsideText taken;
        QStringList unstorable;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Three outcomes for each character. One outside Windows-1252 stays in the text and is
            // noted, one that typing keeps is copied, and the rest are dropped. If the second of
            // four characters is outside the code page and TypedTextKeeps refuses the third,
            // characters 1, 2 and 4 remain. No "?" is written here.
            if (c.isSurrogate() || !InWin1252(c)) {
                const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
                const QString one = text.mid(i, pair ? 2 : 1);
                taken.Text += one;
                i += pair ? 1 : 0;
                if (const QString shown = CharacterName(one); !unstorable.contains(shown))
                    unstorable << shown;
            } else if (TypedTextKeeps(c)) {
                taken.Text += c;
            } else if (!taken.Dropped.contains(c)) {
                taken.Dropped += c;
            }
        }
        if (unstorable.isEmpty() && !taken.Changed())
            continue;
        // The columns are worked out from the SQL only when the first changed value turns up, as
        // the usual statement needs no message.
        if (columns.isEmpty())
            columns = BoundColumnsOf(bound);
        QStringList what;
        if (taken.Changed()) {
            what << QStringLiteral("gravado ") + taken.Note();
            dropped << QStringLiteral("%1: %2").arg(columns.value(v), taken.Note());
        }
        if (!unstorable.isEmpty())
            what << QStringLiteral("%1 gravado(s) como \"?\", que o banco de dados não guarda")
                        .arg(unstorable.join(QStringLiteral(", ")));
        changes << QStringLiteral("%1: %2").arg(columns.value(v), what.join(QStringLiteral("; ")));
        bound.Values[v] = taken.Text;
    }
    if (changes.isEmpty())
        return;
    const QString row = BoundRowOf(bound, columns);
    for (const QString &change : changes) {
        // Values counts each changed value, while Changed keeps only the first few texts. The
        // difference is what a message has to add as "and more".
        ++replaced->Values;
        if (replaced->Changed.size() < kLoggedRefusals)
            replaced->Changed << row + QStringLiteral(", ") + change + QLatin1Char('.');
    }
    // Characters outside the code page were already logged by NoteCharsOutsideWin1252 for this
    // statement, so only dropped characters add a log line.
    if (dropped.isEmpty())
        return;
    ++replaced->Statements;
    if (replaced->Logged.size() < kLoggedRefusals)
        replaced->Logged.append(QStringLiteral("Comando de script externo gravado sem os caracteres que não se digitam "
                                               "(%1): %2")
                                    .arg(dropped.join(QStringLiteral("; ")), statement.left(500)));
}

void TCmIBSQLObj::LogReplacedChars(const TReplacedChars &replaced)
{
    for (const QString &line : replaced.Logged)
        TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("cmibsqlobj"), QStringLiteral("ScriptCaracteres"),
                                                 kLogWarning, line);
    // Each increment of Statements goes with one line offered to Logged, so the difference is the
    // number of lines that were not kept.
    if (replaced.Statements > replaced.Logged.size())
        TOrvLogSingleton::GetInstance()->LogText(
            QStringLiteral("cmibsqlobj"), QStringLiteral("ScriptCaracteres"), kLogWarning,
            QStringLiteral("Mais %1 comando(s) do mesmo script externo gravado(s) com caracteres trocados por \"?\" "
                           "ou retirados, não registrados um a um.")
                .arg(replaced.Statements - replaced.Logged.size()));
}

// The statement is cut to 500 characters, as it comes from outside and may be very long; refusals_
// keeps it whole.
void TCmIBSQLObj::LogRefusal(const TScriptRefusal &refusal)
{
    TOrvLogSingleton::GetInstance()->LogText(
        QStringLiteral("cmibsqlobj"), QStringLiteral("ScriptRecusado"), kLogWarning,
        QStringLiteral("Comando recusado em script externo (%1): %2").arg(refusal.Reason, refusal.Statement.left(500)));
}

// Stops at the first statement that raises; the ones after it are not run.
void TCmIBSQLObj::RunStatements(Run &run, const QStringList &statements)
{
    for (const QString &statement : statements) {
        ProcessPendingEvents();
        if (OnQueryProgress)
            OnQueryProgress();
        RunStatement(run, statement);
    }
}

// Carries out script commands here and passes on what the server must execute. The commands change
// state that later statements use: the character set and dialect in `run`, and autoDDL_ in the
// object itself, where it outlasts the script.
void TCmIBSQLObj::RunStatement(Run &run, const QString &statement)
{
    const TIsqlCommand cmd = ClassifyIsqlCommand(statement);
    const QString up = statement.trimmed().toUpper();
    switch (cmd.Kind) {
    case TIsqlCommandKind::Ignored: return;
    case TIsqlCommandKind::SetNames: run.charset = cmd.Argument; return;
    case TIsqlCommandKind::SetAutoDDL: autoDDL_ = cmd.On; return;
    case TIsqlCommandKind::SetDialect: {
        bool ok = false;
        const int dialect = cmd.Argument.toInt(&ok);
        // A dialect that is not a number raises EConvertError, not EISQLException, so a caller
        // catching only the latter will miss it.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' não é um número inteiro válido.").arg(cmd.Argument));
        if (dialect < 1 || dialect > 3)
            throw EISQLException(QStringLiteral("Dialeto SQL inválido: %1").arg(dialect),
                                 EISQLException::kCodeStatement, EISQLException::kDialect, cmd.Argument);
        // Kept in `run` for a later CONNECT or CREATE DATABASE, and also given to the present
        // database.
        run.dialect = dialect;
        if (run.db)
            run.db->SetSQLDialect(dialect);
        return;
    }
    case TIsqlCommandKind::Input: RunInput(run, cmd.Argument); return;
    case TIsqlCommandKind::Sql: break;
    }
    if (up.startsWith(QLatin1String("DROP DATABASE"))) {
        try {
            if (!run.db || !run.db->Connected())
                throw EDatabaseError(QStringLiteral("No active connection"));
            run.db->Attachment().DropDatabase();
        } catch (const std::exception &e) {
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kCreateDatabase,
                                 run.db ? run.db->DatabaseName() : QString());
        }
        // The probe was made for the attachment that has just gone. Without it RunSql raises "No
        // active connection" until the script connects again.
        run.probe.reset();
        return;
    }
    if (up.startsWith(QLatin1String("CREATE DATABASE")) || up.startsWith(QLatin1String("CREATE SCHEMA"))) {
        RunCreateDatabase(run, statement);
        return;
    }
    if (up.startsWith(QLatin1String("CONNECT"))) {
        RunConnect(run, statement);
        return;
    }
    RunSql(run, statement);
}

void TCmIBSQLObj::RunSql(Run &run, const QString &statement)
{
    // Looked up for each statement, because a CONNECT or CREATE DATABASE earlier in the script
    // changes both positions.
    TOrvIBTransaction *def = run.Transaction(defaultTransIdx_);
    TOrvIBTransaction *ddl = run.Transaction(ddlTransIdx_);
    if (!run.db || !run.db->Connected() || !run.probe || !def || !ddl)
        throw EISQLException(QStringLiteral("No active connection"), EISQLException::kCodeStatement,
                             EISQLException::kPrepare, statement);

    // The statement's type decides its transaction: learn it on a private transaction first.
    FbStatement st;
    // Colons in the text, as before variables in a procedure or trigger body, must reach the
    // server unchanged and not be read as parameters.
    st.SetParamCheck(false);
    QElapsedTimer clock;
    if (statistics_) {
        // The figures start afresh for each statement, so at the end of the script they describe
        // the last one, not a sum.
        stats_ = TQueryStats();
        stats_.Sql = statement;
        clock.start();
    }
    try {
        // The probe is committed again right after the preparation, so it holds nothing open while
        // the statement runs. As it is a read-committed transaction of its own, a table created
        // with autoDDL_ off can be used by later statements only after a COMMIT.
        if (run.probe->InTransaction())
            run.probe->Commit();
        run.probe->Start();
        st.Prepare(run.probe.get(), statement);
        run.probe->Commit();
    } catch (const std::exception &e) {
        try {
            if (run.probe->InTransaction())
                run.probe->Commit();
        } catch (...) {
        }
        throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kPrepare, statement);
    }
    if (statistics_) {
        // Reading the preparation time also restarts the clock, so the execution time does not
        // include it.
        stats_.PrepareMs = clock.restart();
    }

    auto measure = [&](qint64 rows) {
        if (statistics_) {
            stats_.ExecuteMs = clock.elapsed();
            stats_.RecordsFetched = rows;
        }
    };

    switch (st.StatementType()) {
    case FbStatementType::Select:
    case FbStatementType::SelectForUpdate:
    case FbStatementType::ExecProcedure:
        try {
            if (!def->InTransaction())
                def->StartTransaction();
            // The statement was prepared on the probe and is now moved to the transaction it must
            // run in. Rows of a select are not fetched: it is executed and closed, and 0 is
            // recorded.
            st.SetTransaction(&def->Handle());
            st.Execute();
            st.Close();
            measure(0);
        } catch (const std::exception &e) {
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kSelect, statement);
        }
        break;
    case FbStatementType::Insert:
    case FbStatementType::Update:
    case FbStatementType::Delete:
        try {
            if (!def->InTransaction())
                def->StartTransaction();
            st.SetTransaction(&def->Handle());
            st.Execute();
            // The affected rows are read before the statement is closed. The change stays in the
            // default transaction until a COMMIT.
            measure(st.RowsAffected());
            st.Close();
        } catch (const std::exception &e) {
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kDml, statement);
        }
        break;
    case FbStatementType::Ddl:
    case FbStatementType::SetGenerator:
        try {
            if (!ddl->InTransaction())
                ddl->StartTransaction();
            st.SetTransaction(&ddl->Handle());
            st.Execute();
            // With autoDDL_ on, each definition is committed at once and becomes visible to the
            // next statement's preparation. With it off, definitions gather in the DDL transaction
            // until COMMIT or ROLLBACK.
            if (autoDDL_)
                ddl->Commit();
        } catch (const std::exception &e) {
            st.Close();
            // Rolled back only when each definition stands alone. With autoDDL_ off, the earlier
            // definitions in the transaction are left for the script or the caller to decide.
            if (autoDDL_ && ddl->InTransaction()) {
                try {
                    ddl->Rollback();
                } catch (...) {
                }
            }
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kDdl, statement);
        }
        break;
    case FbStatementType::Commit:
        try {
            // COMMIT is not sent as a statement: it is released and both transactions are ended
            // through their own objects, which therefore know they are no longer active. Data is
            // committed first, then definitions.
            st.Unprepare();
            if (def->InTransaction())
                def->Commit();
            if (ddl->InTransaction())
                ddl->Commit();
        } catch (const std::exception &e) {
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kCommit, statement);
        }
        break;
    case FbStatementType::Rollback:
        try {
            st.Unprepare();
            if (def->InTransaction())
                def->Rollback();
            if (ddl->InTransaction())
                ddl->Rollback();
        } catch (const std::exception &e) {
            throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kRollback, statement);
        }
        break;
    default:
        // SET TRANSACTION, savepoints and the like: the transactions here are the caller's.
        break;
    }
}

// Runs another script file in place of the INPUT command, through a nested object on the same
// database and transaction positions. The nested run has its own Run and autoDDL_, so its SET
// NAMES and SET AUTODDL do not carry back to this script.
void TCmIBSQLObj::RunInput(Run &run, const QString &fileName)
{
    QString path = fileName;
    if (QFileInfo(path).isRelative())
        path = QDir(inputFolder_.isEmpty() ? QDir::currentPath() : inputFolder_).filePath(path);
    const QStringList lines = ReadScriptLines(path, fileName);

    TCmIBSQLObj nested(this);
    nested.SetDatabase(run.db);
    nested.SetDefaultTransIDX(defaultTransIdx_);
    nested.SetDDLTransIDX(ddlTransIdx_);
    nested.SetAutoDDL(autoDDL_);
    // Relative names inside the file are resolved against that file's folder. If "sub/a.sql" is
    // found under /scripts and asks for "b.sql", /scripts/sub/b.sql is read.
    nested.SetInputFolder(QFileInfo(path).absolutePath());
    nested.OnQueryProgress = OnQueryProgress;
    nested.SetQuery(lines);
    nested.ExecuteScript();
}

// Gives a new connection the transactions RunSql needs. The script's later statements use these
// instead of the caller's. They are added to run.own, so ExecuteScript commits and frees them at
// the end, also when the script connects several times.
void TCmIBSQLObj::AttachOwnTransactions(Run &run)
{
    // Three fresh transactions: default, DDL and the private probe.
    auto *def = new TOrvIBTransaction();
    auto *ddl = new TOrvIBTransaction();
    def->SetParams(ReadCommittedParams());
    ddl->SetParams(ReadCommittedParams());
    def->SetDefaultDatabase(run.db);
    ddl->SetDefaultDatabase(run.db);
    run.own << def << ddl;
    // The positions are read after both transactions have been given their database. One missing
    // from the list would give -1, which Run::Transaction turns into null.
    const QList<TOrvIBTransaction *> list = run.db->Transactions();
    defaultTransIdx_ = int(list.indexOf(def));
    ddlTransIdx_ = int(list.indexOf(ddl));
    run.probe = std::make_unique<FbTransaction>(&run.db->Attachment(), ReadCommittedParams());
}

void TCmIBSQLObj::RunCreateDatabase(Run &run, const QString &statement)
{
    QString name, params;
    if (!ParseIsqlCreateDatabase(statement, &name, &params))
        throw EISQLException(QStringLiteral("An error occured parsing CREATE statement."),
                             EISQLException::kCodeStatement, EISQLException::kParse, {});
    if (!run.db)
        throw EISQLException(QStringLiteral("No active connection"), EISQLException::kCodeStatement,
                             EISQLException::kCreateDatabase, name);
    TOrvIBTransaction *def = run.Transaction(defaultTransIdx_);
    // The open database is closed first, and this is refused while the default transaction is
    // active, so pending changes are not lost without a word. The probe goes before the attachment
    // it uses.
    if (run.db->Connected()) {
        if (def && def->InTransaction())
            throw EISQLException(QStringLiteral("Transação ativa.\r\nCommit or Rollback the current transaction"),
                                 EISQLException::kCodeStatement, EISQLException::kConnect, name);
        run.probe.reset();
        run.db->Close();
    }
    try {
        // USER, PASSWORD and PAGE_SIZE are the clauses the engine's create call takes here.
        static const QRegularExpression kClause(
            QStringLiteral("\\b(USER|PASSWORD|PAGE_SIZE)\\s*(=\\s*)?('([^']*)'|(\\S+))"),
            QRegularExpression::CaseInsensitiveOption);
        QString user = QStringLiteral("SYSDBA"), password;
        int pageSize = 8192;
        for (auto it = kClause.globalMatch(params); it.hasNext();) {
            const auto m = it.next();
            // Group 4 is a quoted value and group 5 a bare one, and the equals sign is optional.
            // From "USER 'APP' PAGE_SIZE = 4096" come the user APP and the page size 4096; clauses
            // not given keep the defaults above.
            const QString value = m.captured(4).isEmpty() ? m.captured(5) : m.captured(4);
            const QString key = m.captured(1).toUpper();
            if (key == QLatin1String("USER"))
                user = value;
            else if (key == QLatin1String("PASSWORD"))
                password = value;
            else
                pageSize = value.toInt();
        }
        run.db->SetDatabaseName(name);
        run.db->SetSQLDialect(run.dialect);
        // A page size that is not a positive number falls back to 8192; toInt gives 0 for text.
        run.db->Attachment().CreateDatabase(name, user, password, pageSize > 0 ? pageSize : 8192);
        run.connectedName = name;
        AttachOwnTransactions(run);
    } catch (const EISQLException &) {
        throw;
    } catch (const std::exception &e) {
        throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kCreateDatabase, name);
    }
}

// Connects the run's database object to the database the script names, closing the present
// connection under the same condition as RunCreateDatabase. When opening fails after that, the old
// connection is not restored.
void TCmIBSQLObj::RunConnect(Run &run, const QString &statement)
{
    QString name;
    QStringList params;
    if (!ParseIsqlConnect(statement, &name, &params))
        throw EISQLException(QStringLiteral("An error occured parsing CONNECT statement."),
                             EISQLException::kCodeStatement, EISQLException::kParse, {});
    if (!run.db)
        throw EISQLException(QStringLiteral("No active connection"), EISQLException::kCodeStatement,
                             EISQLException::kConnect, name);
    TOrvIBTransaction *def = run.Transaction(defaultTransIdx_);
    if (run.db->Connected()) {
        if (def && def->InTransaction())
            throw EISQLException(QStringLiteral("Transação ativa.\r\nCommit or Rollback the current transaction"),
                                 EISQLException::kCodeStatement, EISQLException::kConnect, name);
        run.probe.reset();
        run.db->Close();
    }
    try {
        QStringList lines;
        // Only the key is put in lower case, and the value is everything after the first equals
        // sign, so a value may contain the sign itself: "KEY=a=B" becomes "key=a=B".
        for (const QString &p : params)
            lines.append(p.section(QLatin1Char('='), 0, 0).toLower() + QLatin1Char('=') +
                         p.section(QLatin1Char('='), 1));
        // The database's own character set unless the script names one.
        if (!run.charset.isEmpty() && run.charset.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0)
            lines.append(QStringLiteral("lc_ctype=") + run.charset);
        lines.append(QStringLiteral("sql_dialect=%1").arg(run.dialect));
        // Name, parameters and dialect must be in place before Open, which uses them to connect.
        // The new transactions come after it, as the probe needs the attachment.
        run.db->SetDatabaseName(name);
        run.db->SetParams(lines);
        run.db->SetSQLDialect(run.dialect);
        run.db->Open();
        run.connectedName = name;
        AttachOwnTransactions(run);
    } catch (const std::exception &e) {
        throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kConnect, name);
    }
}

// Adds ten "label~|value" lines for the last measured statement. statisticsList_ is not cleared
// here, so lines of successive runs follow one another.
void TCmIBSQLObj::AppendStatistics()
{
    const QString sep = QStringLiteral("~|");
    try {
        statisticsList_ << QStringLiteral("Execution Time (hh:mm:ss.ssss)%1%2")
                               .arg(sep, FormatDuration(stats_.ExecuteMs, QLatin1Char('.')))
                        << QStringLiteral("Prepare Time (hh:mm:ss.ssss)%1%2")
                               .arg(sep, FormatDuration(stats_.PrepareMs, QLatin1Char(':')))
                        << QStringLiteral("Starting Memory%1%2").arg(sep).arg(stats_.StartingMemory)
                        << QStringLiteral("Current Memory%1%2").arg(sep).arg(stats_.CurrentMemory)
                        << QStringLiteral("Delta Memory%1%2").arg(sep).arg(stats_.CurrentMemory - stats_.StartingMemory)
                        << QStringLiteral("Number of Buffers%1%2").arg(sep).arg(stats_.Buffers)
                        << QStringLiteral("Reads%1%2").arg(sep).arg(stats_.Reads)
                        << QStringLiteral("Writes%1%2").arg(sep).arg(stats_.Writes)
                        << QStringLiteral("Plan%1%2")
                               .arg(sep, stats_.Plan.isEmpty() ? QStringLiteral("Not Available") : stats_.Plan)
                        << QStringLiteral("Records Fetched%1%2").arg(sep).arg(stats_.RecordsFetched);
    } catch (const std::exception &e) {
        throw EISQLException(ExceptionMessage(e), EISQLException::kCodeStatement, EISQLException::kStatistics, {});
    }
}

} // namespace tarvix
