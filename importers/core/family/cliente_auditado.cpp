/*
 * Writes clients one row at a time and works out what changed in each. Grava loads the stored row
 * into an in-memory row, lays the adjusted values over it, takes the audit text from the
 * difference, logs it and then runs an update or an insert. Prepara keeps the prepared statements
 * from one client to the next, which works because the column list is fixed at construction. When
 * the database refuses a row, ColunaRecusada repeats the write with one column left out at a time,
 * to name the column in the error.
 */
#include "importers/core/family/cliente_auditado.h"

#include <QDate>
#include <QRegularExpression>
#include <QtGlobal>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/importer_family.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/core/outside_text.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {

namespace {

// The type of a column is decided by its name alone, here and in the two functions below. The
// field definitions, the assignment of values and the statement parameters all branch on them, so
// a further number or date column must be added here or it is handled as text.
bool Numerica(const QString &name)
{
    return name == QLatin1String("TIPOPESSOA") || name == QLatin1String("DESATIVACAO_PORID");
}
bool Data(const QString &name) { return name == QLatin1String("DESATIVACAO_DATA"); }
TFieldType Tipo(const QString &name) { return Numerica(name) ? ftInteger : Data(name) ? ftDate : ftString; }

} // namespace

QHash<QString, int> LargurasColunasCliente(TOrvIBDatabase *database, TOrvIBTransaction *transaction)
{
    TCmIBSQL sql;
    sql.SetDatabase(database);
    sql.SetTransaction(transaction);
    // The lengths are in characters and null for types that hold no text, which keeps numbers and
    // dates out of the result. The system table pads its names with blanks; without trim they
    // would not match the column names used as keys.
    sql.SetSQL(QStringLiteral("select trim(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS RF "
                              "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                              "where RF.RDB$RELATION_NAME = 'CLIENTE' and F.RDB$CHARACTER_LENGTH is not null"));
    QHash<QString, int> larguras;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next())
        larguras.insert(sql.Fields(0).AsString(), sql.Fields(1).AsInteger());
    sql.Close();
    return larguras;
}

QString CortaColunasCliente(const QHash<QString, int> &larguras, QList<QPair<QString, QString>> &valores)
{
    QStringList cortes;
    for (auto &[name, value] : valores) {
        // A column without a known width gives 0 and is left whole.
        const int largura = larguras.value(name, 0);
        if (largura > 0 && value.size() > largura) {
            // Noted before the cut, while the given value is still there: at width 5, "ABCDEFG" is
            // noted whole and stored as "ABCDE". Passing both texts to one arg call fills the
            // markers in a single pass, so a "%1" inside a value stays as it is.
            cortes << QStringLiteral("%1:\"%2\"").arg(name, value);
            value = value.left(largura);
        }
    }
    return cortes.isEmpty() ? QString()
                            : QStringLiteral("Cortado ao tamanho da coluna|") + cortes.join(QLatin1Char('|')) + QLatin1Char('.');
}

// Works in a fixed order: remove, replace, cut. The cut comes last because the other two can
// shorten the text: at width 3, "A", a TAB and "BC" become "ABC", which fits and is not cut.
QString AjustaTextosCliente(const QHash<QString, int> &larguras, QList<QPair<QString, QString>> &valores)
{
    QStringList trocas;
    QStringList retirados;
    for (auto &[name, value] : valores) {
        // As typing takes a text: what cannot be typed (a TAB, a line break, a BEL) is left out.
        QString kept;
        QStringList dropped;
        for (QChar c : value) {
            // Surrogates and characters outside Windows-1252 are kept at this point whatever
            // TypedTextKeeps says, so that the replacement below can turn them into "?" and note
            // their codes.
            if (c.isSurrogate() || !InWin1252(c) || TypedTextKeeps(c))
                kept += c;
            else if (const QString shown = CharacterName(QString(c)); !dropped.contains(shown))
                dropped << shown;
        }
        if (!dropped.isEmpty()) {
            value = kept;
            retirados << QStringLiteral("%1:\"%2\" (%3)").arg(name, value, dropped.join(QStringLiteral(", ")));
        }
        // A text that survives the round trip through Windows-1252 can be stored whole and needs
        // no replacement.
        if (FromWin1252(ToWin1252(value)) == value)
            continue;
        // one "?" a character, a pair of surrogates included
        QString stored;
        QStringList codes;
        for (const char32_t code : value.toUcs4()) {
            const QString character = QString::fromUcs4(&code, 1);
            if (FromWin1252(ToWin1252(character)) == character) {
                stored += character;
                continue;
            }
            stored += QLatin1Char('?');
            // At least four hexadecimal digits, padded with zeros: a Greek capital omega is stored
            // as "?" and noted as U+03A9. A code that repeats within the value is noted once.
            const QString codigo = QStringLiteral("U+%1").arg(QString::number(uint(code), 16).toUpper(), 4, QLatin1Char('0'));
            if (!codes.contains(codigo))
                codes << codigo;
        }
        trocas << QStringLiteral("%1:\"%2\" (%3)").arg(name, stored, codes.join(QLatin1Char(' ')));
        value = stored;
    }
    const QString cortes = CortaColunasCliente(larguras, valores);
    QStringList notas;
    if (!retirados.isEmpty())
        notas << QStringLiteral("Caracteres que não se digitam retirados|") + retirados.join(QLatin1Char('|')) +
                     QLatin1Char('.');
    if (!trocas.isEmpty())
        notas << QStringLiteral("Caracteres que o banco de dados não guarda trocados por \"?\"|") +
                     trocas.join(QLatin1Char('|')) + QLatin1Char('.');
    if (!cortes.isEmpty())
        notas << cortes;
    return notas.join(QLatin1Char(' '));
}

// A statement with the parameter positions found when it was prepared. indices runs parallel to
// colunas_ and campos_ and is filled only for the statements that write the row. In the look-up,
// id holds the parameter of CODIGO instead.
struct TClienteAuditado::Comando {
    FbStatement st;
    std::vector<int> indices; // the parameter of each column of the list (-1: not in the statement)
    int id = -1;              // the parameter of ID
};

namespace {

// The update or insert of every column of `colunas` but `omitida`.
QString TextoEscritaCliente(const QStringList &colunas, const QString &omitida, bool atualiza)
{
    QStringList names, assignments, markers;
    for (const QString &name : colunas)
        if (name != omitida) {
            names << name;
            assignments << name + QStringLiteral(" = :") + name;
            markers << QLatin1Char(':') + name;
        }
    // Parameters carry the names of their columns, so ParamIndex finds them alike in both forms.
    // CODIGO and NOME give "update CLIENTE set CODIGO = :CODIGO, NOME = :NOME where ID = :ID".
    return atualiza ? QStringLiteral("update CLIENTE set %1 where ID = :ID").arg(assignments.join(QStringLiteral(", ")))
                    : QStringLiteral("insert into CLIENTE (ID, %1) values (:ID, %2)")
                          .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
}

} // namespace

TClienteAuditado::TClienteAuditado(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QStringList &colunas,
                                   const QString &formulario)
    : database_(database), transaction_(transaction), colunas_(colunas), formulario_(formulario),
      row_(std::make_unique<TOrvMemoryData>())
{
    if (!colunas_.contains(QStringLiteral("CODIGO")))
        RaiseOrvError(QStringLiteral("A gravação de clientes importados precisa da coluna CODIGO."));
    // The names are put into the SQL text unquoted, so only plain upper-case identifiers are let
    // through.
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (const QString &name : colunas_) {
        if (!nome.match(name).hasMatch())
            RaiseOrvError(QStringLiteral("Coluna de cliente inválida: %1.").arg(name));
        // The position is the size of the hash before the insert, which follows colunas_ only as
        // long as each name occurs once in the list.
        indices_.insert(name, int(indices_.size()));
        row_->FieldDefs().Add(name, Tipo(name), Tipo(name) == ftString ? 255 : 0);
    }
    row_->Open();
    for (const QString &name : colunas_)
        campos_.push_back(row_->FieldByName(name));
    larguras_ = LargurasColunasCliente(database_, transaction_);
}

// Defined here because destroying the unique_ptr members needs the full types of Comando and
// TOrvMemoryData, which the header only declares.
TClienteAuditado::~TClienteAuditado() = default;

TClienteAuditado::Comando &TClienteAuditado::Prepara(int qual)
{
    // Comes before anything else because preparing a statement needs an active transaction.
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    std::unique_ptr<Comando> &slot = comandos_[size_t(qual)];
    if (!slot) {
        auto c = std::make_unique<Comando>();
        switch (qual) {
        case 0:
            // by the unique index CLIENTE_01 (CODIGO): one row at most
            c->st.Prepare(&transaction_->Handle(), QStringLiteral("select ID, %1 from CLIENTE where CODIGO = :CODIGO")
                                                       .arg(colunas_.join(QStringLiteral(", "))));
            c->id = c->st.ParamIndex(QStringLiteral("CODIGO"));
            break;
        case 1:
            // RDB$DATABASE holds a single row, so the generator advances once per execution. A
            // rollback does not give the number back.
            c->st.Prepare(&transaction_->Handle(), QStringLiteral("select gen_id(GEN_CLIENTE_ID, 1) from RDB$DATABASE"));
            break;
        case 4:
            c->st.Prepare(&transaction_->Handle(), QStringLiteral("select count(*) from CLIENTE where ID = :ID"));
            c->id = c->st.ParamIndex(QStringLiteral("ID"));
            break;
        default:
            // Serves both 2 and 3; the comparison with 2 picks the update text.
            c->st.Prepare(&transaction_->Handle(), TextoEscritaCliente(colunas_, QString(), qual == 2));
            c->id = c->st.ParamIndex(QStringLiteral("ID"));
            for (const QString &name : colunas_)
                c->indices.push_back(c->st.ParamIndex(name));
            break;
        }
        // Stored only when complete: if preparing raises, the slot stays empty and the next call
        // tries again.
        slot = std::move(c);
    }
    // Set on every call, since a kept statement can outlive the transaction it was prepared in.
    slot->st.SetTransaction(&transaction_->Handle());
    return *slot;
}

int TClienteAuditado::Grava(const QList<QPair<QString, QString>> &valores)
{
    QString codigo;
    std::vector<bool> vazias(size_t(colunas_.size()), false); // given as empty text, kept as such
    for (const auto &[name, value] : valores) {
        const auto at = indices_.constFind(name);
        if (at == indices_.constEnd())
            RaiseOrvError(QStringLiteral("Coluna de cliente não importável: %1.").arg(name));
        if (name == QLatin1String("CODIGO"))
            codigo = value;
        // Remembered by position because the field may read as null when the row is written, and
        // an empty text could then no longer be told from a missing one.
        if (value.isEmpty() && !VazioComoNulo && Tipo(name) == ftString)
            vazias[size_t(at.value())] = true;
    }
    Comando &busca = Prepara(0);
    busca.st.SetString(busca.id, codigo);
    busca.st.Execute();
    const bool found = busca.st.Fetch();
    int id = 0;
    row_->EmptyTable();
    row_->Append();
    if (found) {
        id = int(busca.st.AsInt64(0));
        // Column 0 of the look-up is ID, so column k of the list is at k + 1. Nulls are skipped
        // and the appended row keeps them as null.
        for (int k = 0; k < colunas_.size(); ++k)
            if (!busca.st.IsNull(k + 1))
                campos_[size_t(k)]->SetValue(busca.st.Value(k + 1));
        busca.st.Close();
        // Posting makes the stored values the old state and Edit opens them for change, so the
        // audit compares old with new. A new client stays in the appended state and is reported as
        // inserted.
        row_->Post();
        row_->Edit();
    } else {
        busca.st.Close();
        // The generator can lag behind IDs given some other way (clients written with their ID
        // by an earlier program or a copy of another office): an ID already taken is skipped,
        // where the insert would fail the whole run at the first client that reached it.
        Comando &novo = Prepara(1);
        Comando &tomado = Prepara(4);
        // Each round takes a fresh number and counts the rows that have it. With the generator at
        // 41 and the IDs 42 and 43 taken, three rounds end with 44.
        for (bool livre = false; !livre;) {
            novo.st.Execute();
            novo.st.Fetch();
            id = int(novo.st.AsInt64(0));
            novo.st.Close();
            tomado.st.SetInt64(tomado.id, id);
            tomado.st.Execute();
            tomado.st.Fetch();
            livre = tomado.st.AsInt64(0) == 0;
            tomado.st.Close();
        }
    }
    // a text the column cannot hold whole is adjusted to it, and the audit says what it was
    QList<QPair<QString, QString>> textos;
    textos.reserve(valores.size());
    for (const auto &[name, value] : valores)
        if (Tipo(name) == ftString)
            textos.append({name, value});
    const QString cortes = AjustaTextosCliente(larguras_, textos);
    // textos holds just the text columns, in the order of valores, so this index moves on only in
    // the branch that reads it. For CODIGO, TIPOPESSOA and NOME, the name is textos[1].
    qsizetype texto = 0;
    for (const auto &[name, value] : valores) {
        TField *campo = campos_[size_t(indices_.value(name))];
        if (Numerica(name))
            campo->SetAsInteger(value.toInt());
        else if (Data(name))
            campo->SetAsDate(QDate::fromString(value, Qt::ISODate));
        else
            campo->SetAsString(textos[texto++].second);
    }

    // Must be taken while the row is still being inserted or edited, when old and new values can
    // both be compared.
    const QString audit = DataSetChangeText(row_.get(), QStringLiteral("(importação)"));
    QString logText = audit;
    if (!cortes.isEmpty())
        logText += (logText.isEmpty() ? QString() : QStringLiteral(" ")) + cortes;
    // Logged even with an empty text. On the default path the log row shares the transaction with
    // the write below, so both are committed or rolled back together.
    if (RegistraAcao)
        RegistraAcao(QStringLiteral("Cadastro de Clientes"), formulario_, logText, id);
    else
        ClsDBDataModule->LogUserAction(transaction_, QStringLiteral("Cadastro de Clientes"), formulario_, logText, id);
    // Tests audit and not logText: a value that merely had to be cut to what is already stored
    // adds a note to the log but changes nothing, so the client is not listed.
    if (!audit.isEmpty())
        if (TImportacaoMonitor *monitor = ImportacaoMonitor())
            monitor->ClienteImportado(codigo, colunas_.contains(QStringLiteral("NOME"))
                                                  ? row_->FieldByName(QStringLiteral("NOME"))->AsString()
                                                  : QString());

    // `omitida`: a column left out of the statement, to find the one the database refuses
    const auto escreve = [&](const QString &omitida) {
        // the whole write stays prepared from one client to the next; a probe leaving a column
        // out runs once on a statement of its own
        Comando sonda;
        if (!omitida.isEmpty()) {
            if (!transaction_->InTransaction())
                transaction_->StartTransaction();
            sonda.st.Prepare(&transaction_->Handle(), TextoEscritaCliente(colunas_, omitida, found));
            sonda.id = sonda.st.ParamIndex(QStringLiteral("ID"));
            for (const QString &name : colunas_)
                sonda.indices.push_back(name == omitida ? -1 : sonda.st.ParamIndex(name));
        }
        Comando &escrita = omitida.isEmpty() ? Prepara(found ? 2 : 3) : sonda;
        FbStatement &st = escrita.st;
        st.SetInt64(escrita.id, id);
        // Goes through the whole column list, not just the values given. A column missing from
        // valores is written back as it was read, or as NULL for a new client.
        for (size_t k = 0; k < campos_.size(); ++k) {
            // -1 marks the column a probe leaves out, which has no parameter in its statement.
            const int at = escrita.indices[k];
            if (at < 0)
                continue;
            const QString &name = colunas_[qsizetype(k)];
            TField *f = campos_[k];
            // Must come before the plain null case, which would otherwise send NULL for a text
            // that was given as empty.
            if (f->IsNull() && vazias[k])
                st.SetString(at, QString(QLatin1String("")));
            else if (f->IsNull())
                st.SetNull(at);
            else if (Numerica(name))
                st.SetInt64(at, f->AsInteger());
            else if (Data(name))
                st.SetDate(at, f->AsDate());
            else
                st.SetString(at, f->AsString());
        }
        st.Execute();
        st.Close();
    };
    try {
        escreve(QString());
    } catch (const std::exception &e) {
        // the engine's own text names neither the client nor the column: find the column
        qWarning("Cliente %s não gravado: %s", qUtf8Printable(codigo), e.what());
        // The tries are undone, so the client stays unwritten whatever this finds; the answer only
        // decides which message is raised.
        const QString coluna = ColunaRecusada(escreve);
        if (coluna.isEmpty())
            RaiseOrvError(QStringLiteral("Não foi possível gravar o cliente %1.").arg(codigo));
        RaiseOrvError(QStringLiteral("Não foi possível gravar o cliente %1: o valor \"%2\" da coluna %3 não foi aceito.")
                          .arg(codigo, row_->FieldByName(coluna)->AsString(), coluna));
    }
    return id;
}

// Returns the first column without which the write passes. If CEP is refused among CODIGO, NOME
// and CEP, leaving out NOME still fails and leaving out CEP passes, so CEP is returned. Two
// columns refused at once give an empty result, since each try leaves out only one.
QString TClienteAuditado::ColunaRecusada(const std::function<void(const QString &)> &escreve)
{
    // each try runs inside a savepoint that is undone whether it passed or not
    TCmIBSQL ponto;
    ponto.SetDatabase(database_);
    ponto.SetTransaction(transaction_);
    const auto executa = [&ponto](const QString &text) {
        ponto.SetSQL(text);
        ponto.ExecQuery();
        ponto.Close();
    };
    for (const QString &name : colunas_) {
        // CODIGO is not tried, so a refusal caused by it ends in the message that names only the
        // client.
        if (name == QLatin1String("CODIGO"))
            continue;
        executa(QStringLiteral("savepoint TARVIX_CLIENTE_COLUNA"));
        bool passou = true;
        try {
            escreve(name);
        } catch (const std::exception &) {
            passou = false;
        }
        // Rolling back to a savepoint keeps the savepoint itself, so it is released as well before
        // the next round sets the same name again.
        executa(QStringLiteral("rollback to savepoint TARVIX_CLIENTE_COLUNA"));
        executa(QStringLiteral("release savepoint TARVIX_CLIENTE_COLUNA only"));
        if (passou)
            return name;
    }
    return QString();
}

} // namespace tarvix
