/*
 * Loads, checks and saves a client portal user together with its tree of rights and its copies in
 * other companies. TRightsTree::Load reads the routines and stored rights, the screen changes the
 * ticks, ValidarUsuarioCliente gathers messages, and GravaUsuarioCliente writes the row, the
 * changed rights and the other companies' copies. The tree holds the current ticks beside the
 * state seen at load, which is how the user's edits are told apart from those of another
 * workstation. Statements run on the caller's transaction, started when it is not active yet; this
 * code does not commit it, so saved data waits for the caller.
 */
#include "registry/clientcfg/portal_users.h"

#include "registry/clientcfg/country_codes.h"

#include <QRegularExpression>
#include <QSet>

#include "framework/crypto/orvcrypt.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/sql_text.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "platform/core/exceptions.h"
#include "registry/core/options.h"

namespace tarvix {

namespace {

const QString kUserTag = QStringLiteral("< USUÁRIO > - ");
// Put in front of the encrypted text by PortalPasswordToStored.
const QString kPasswordMark = QStringLiteral("RC5:");
// Routine IDs as found in TARVIX_ROTINA, compared through StateOf: a user with routine 4 must also
// have routine 2.
constexpr int kFaturaBoleto = 4;
constexpr int kArquivos = 2;

// Gives back a statement that is ready but not run: the caller binds the parameters and calls
// ExecQuery. It starts the transaction when needed, so the helpers below work whether or not the
// caller did.
std::unique_ptr<TCmIBSQL> UserStatement(TOrvIBTransaction *transaction, const QString &sql)
{
    auto st = std::make_unique<TCmIBSQL>();
    st->SetDatabase(transaction->DefaultDatabase());
    st->SetTransaction(transaction);
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    st->SetSQL(sql);
    return st;
}

// Meant for count(*) queries with one integer parameter. Such a query gives exactly one row, so
// field 0 is read without testing Eof.
int CountOf(TOrvIBTransaction *transaction, const QString &sql, const QString &param, int value)
{
    auto st = UserStatement(transaction, sql);
    st->ParamByName(param).SetAsInteger(value);
    st->ExecQuery();
    return st->Fields(0).AsInteger();
}

// Loads the children of a routine (by its CTRL_INDEX) in name order under the index.
void LoadChildren(TOrvIBTransaction *transaction, TRightsNode &parent, int ctrlIndex, int depth)
{
    // Load enters at depth 0, so at most 17 levels are read under a top routine before the
    // recursion stops.
    if (depth > 16)
        return; // a cycle in CTRL_INDEX_OWNER
    auto st = UserStatement(transaction, QStringLiteral("select ID, CTRL_INDEX, NOME from TARVIX_ROTINA where "
                                                        "CTRL_INDEX_OWNER = :OWNER and ATIVO = 1 order by CTRL_INDEX, NOME"));
    st->ParamByName(QStringLiteral("OWNER")).SetAsInteger(ctrlIndex);
    // The rows are gathered and the cursor closed before going deeper, so one query is open at a
    // time instead of one per level.
    QList<QPair<TRightsNode, int>> found;
    for (st->ExecQuery(); !st->Eof(); st->Next()) {
        // A routine without a positive ID cannot hold a right. Skipping it also leaves out the
        // branch under it.
        if (st->FieldByName(QStringLiteral("ID")).AsInteger() <= 0)
            continue;
        TRightsNode node;
        node.RoutineId = st->FieldByName(QStringLiteral("ID")).AsInteger();
        node.Name = st->FieldByName(QStringLiteral("NOME")).AsString();
        found.append({node, st->FieldByName(QStringLiteral("CTRL_INDEX")).AsInteger()});
    }
    st->Close();
    for (auto &[node, index] : found) {
        // The children go in before the append because append stores a copy; filling the node
        // afterwards would not reach the tree.
        LoadChildren(transaction, node, index, depth + 1);
        parent.Children.append(node);
    }
}

void SetSubtree(TRightsNode &node, int state)
{
    node.Checked = state;
    for (TRightsNode &child : node.Children)
        SetSubtree(child, state);
}

// Works from the bottom up, so each parent is judged by children already settled. A node without
// children keeps its own tick, and any state a parent had before is overwritten.
void Recompute(TRightsNode &node)
{
    if (node.Children.isEmpty())
        return;
    int full = 0, none = 0;
    for (TRightsNode &child : node.Children) {
        Recompute(child);
        full += child.Checked == 1;
        none += child.Checked == 0;
    }
    // States are 0 unticked, 1 fully ticked and 2 partly ticked. Children 1, 1, 0 give full = 2
    // and none = 1 out of 3, so the parent becomes 2. A child in state 2 counts in neither sum and
    // so makes its parent 2 as well.
    node.Checked = full == node.Children.size() ? 1 : none == node.Children.size() ? 0 : 2;
}

// Turns the ticks into (routine, status) pairs, parents before their children. An unticked routine
// yields no pair, since a missing row is how "no right" is stored.
void CollectRows(const QList<TRightsNode> &nodes, QList<QPair<int, int>> &rows)
{
    for (const TRightsNode &n : nodes) {
        if (n.Checked != 0 && n.RoutineId > 0)
            rows.append({n.RoutineId, n.Checked == 1 ? 1 : 2});
        CollectRows(n.Children, rows);
    }
}

// Searches depth first. The result -1 means the routine is not in the tree, which must stay
// distinct from 0 (found but unticked) so that the search goes on in the next branch.
int FindState(const QList<TRightsNode> &nodes, int routineId)
{
    for (const TRightsNode &n : nodes) {
        if (n.RoutineId == routineId)
            return n.Checked;
        const int inner = FindState(n.Children, routineId);
        if (inner >= 0)
            return inner;
    }
    return -1;
}

std::unique_ptr<TCmIBSQL> RightInsertStatement(TOrvIBTransaction *transaction)
{
    return UserStatement(transaction, QStringLiteral("insert into TARVIX_USUARIO_ROTINA ( TARVIX_USUARIOID, "
                                                     "TARVIX_ROTINAID, STATUS ) values ( :TARVIX_USUARIOID, "
                                                     ":TARVIX_ROTINAID, :STATUS )"));
}

// Takes a statement made by RightInsertStatement so that one can serve many rows. The three
// parameters are bound again on each call, so nothing carries over from the row before.
void InsertRight(TCmIBSQL &ins, int userId, int routine, int status)
{
    ins.ParamByName(QStringLiteral("TARVIX_USUARIOID")).SetAsInteger(userId);
    ins.ParamByName(QStringLiteral("TARVIX_ROTINAID")).SetAsInteger(routine);
    ins.ParamByName(QStringLiteral("STATUS")).SetAsInteger(status);
    ins.ExecQuery();
}

// Replaces every right of the user (a mirrored copy takes the rights of the one saved).
void WriteRights(TOrvIBTransaction *transaction, int userId, const QList<QPair<int, int>> &rows)
{
    // Clears first, since rights that `rows` does not mention would otherwise remain.
    DeleteUserRights(transaction, userId);
    auto ins = RightInsertStatement(transaction);
    for (const auto &[routine, status] : rows)
        InsertRight(*ins, userId, routine, status);
}

QList<QPair<int, int>> ReadRights(TOrvIBTransaction *transaction, int userId)
{
    auto st = UserStatement(transaction, QStringLiteral("select TARVIX_ROTINAID, STATUS from TARVIX_USUARIO_ROTINA "
                                                        "where TARVIX_USUARIOID = :TARVIX_USUARIOID order by ID"));
    st->ParamByName(QStringLiteral("TARVIX_USUARIOID")).SetAsInteger(userId);
    QList<QPair<int, int>> rows;
    for (st->ExecQuery(); !st->Eof(); st->Next())
        rows.append({st->Fields(0).AsInteger(), st->Fields(1).AsInteger()});
    return rows;
}

// Keyed by routine. Should a routine have two rows, the one with the higher ID wins, because
// ReadRights sorts by ID and a later insert replaces the earlier value.
QHash<int, int> StoredRightsOf(TOrvIBTransaction *transaction, int userId)
{
    QHash<int, int> rows;
    for (const auto &[routine, status] : ReadRights(transaction, userId))
        rows.insert(routine, status);
    return rows;
}

// Deleting before inserting works whether or not the user had a row, and leaves one row per
// routine. Status 0 stops after the delete: the right is then gone.
void SetRight(TCmIBSQL &del, TCmIBSQL &ins, int userId, int routine, int status)
{
    del.ParamByName(QStringLiteral("TARVIX_USUARIOID")).SetAsInteger(userId);
    del.ParamByName(QStringLiteral("TARVIX_ROTINAID")).SetAsInteger(routine);
    del.ExecQuery();
    if (status != 0)
        InsertRight(ins, userId, routine, status);
}

// The rows of the routines that have routines under them follow what is stored under them.
void SyncParentRights(TOrvIBTransaction *transaction, int userId, const TRightsTree &shape, TCmIBSQL &del, TCmIBSQL &ins)
{
    // Must be read after the changed leaves were written, since the parents are worked out from
    // it.
    const QHash<int, int> stored = StoredRightsOf(transaction, userId);
    // Only the shape of the tree is used; its ticks are replaced by the stored ones. Leaves that
    // another workstation changed meanwhile therefore count in their parents too.
    TRightsTree now = shape;
    const std::function<void(QList<TRightsNode> &)> leaves = [&](QList<TRightsNode> &nodes) {
        for (TRightsNode &n : nodes) {
            // A leaf is either on or off, so any stored status other than 0 counts as 1.
            if (n.Children.isEmpty())
                n.Checked = stored.value(n.RoutineId, 0) != 0 ? 1 : 0;
            leaves(n.Children);
        }
    };
    leaves(now.Roots());
    for (TRightsNode &root : now.Roots())
        Recompute(root);
    const std::function<void(const QList<TRightsNode> &)> parents = [&](const QList<TRightsNode> &nodes) {
        for (const TRightsNode &n : nodes) {
            // Touches only the parents whose row disagrees. With one leaf stored and its sibling
            // not, the parent works out as 2; if its row says 1, that row is replaced, and if both
            // leaves are gone the state 0 removes the row.
            if (!n.Children.isEmpty() && n.RoutineId > 0 && stored.value(n.RoutineId, 0) != n.Checked)
                SetRight(del, ins, userId, n.RoutineId, n.Checked);
            parents(n.Children);
        }
    };
    parents(now.Roots());
}

// Writes only the rights the user changed since the load. A user loaded without rows whose
// ticks came from TUDO = 'S' gets every tick written, since TUDO stops standing for them.
void WriteChangedRights(TOrvIBTransaction *transaction, int userId, const TRightsTree &tree)
{
    // ChangedRights alone would miss these ticks: they were 1 at load and are still 1, so they do
    // not count as changed, and the user would end up without rows. If rows have appeared since,
    // only the differences are written.
    if (tree.LoadedFromTudo() && StoredRightsOf(transaction, userId).isEmpty()) {
        WriteRights(transaction, userId, tree.RightsRows());
        return;
    }
    const QList<QPair<int, int>> changed = tree.ChangedRights();
    if (changed.isEmpty())
        return;
    auto del = UserStatement(transaction, QStringLiteral("delete from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = "
                                                         ":TARVIX_USUARIOID and TARVIX_ROTINAID = :TARVIX_ROTINAID"));
    auto ins = RightInsertStatement(transaction);
    for (const auto &[routine, status] : changed)
        SetRight(*del, *ins, userId, routine, status);
    // Comes after the loop because it reads back what the loop has just stored.
    SyncParentRights(transaction, userId, tree, *del, *ins);
}

// Binds the columns every copy of the user shares.
void BindUserValues(TCmIBSQL &st, const TUsuarioCliente &u, const QString &storedPassword, const QString &desativado)
{
    // The names must match the parameters in kUserValues and kUserSet. The password arrives
    // already in its stored form, and the deactivation comes separately because each company's
    // copy can have its own.
    const auto set = [&](const char *name, const QString &value) {
        st.ParamByName(QString::fromLatin1(name)).SetAsString(value);
    };
    set("USUARIO", u.USUARIO);
    set("SENHA", storedPassword);
    set("EMAIL", u.EMAIL.toLower());
    set("FORCAR_SENHA", u.FORCAR_SENHA);
    set("TUDO", u.TUDO);
    set("DESATIVADO", desativado);
    set("SMS_COD_PAIS_1", u.SMS_COD_PAIS_1);
    set("SMS_DDD_1", u.SMS_DDD_1);
    set("SMS_TEL_1", u.SMS_TEL_1);
    set("SMS_COD_PAIS_2", u.SMS_COD_PAIS_2);
    set("SMS_DDD_2", u.SMS_DDD_2);
    set("SMS_TEL_2", u.SMS_TEL_2);
}

// The column list, the value list and the update list name the same twelve columns that
// BindUserValues binds. A new column has to be added in all four places, or a statement and its
// parameters no longer agree.
const QString kUserColumns = QStringLiteral("USUARIO, SENHA, EMAIL, FORCAR_SENHA, TUDO, DESATIVADO, SMS_COD_PAIS_1, "
                                            "SMS_DDD_1, SMS_TEL_1, SMS_COD_PAIS_2, SMS_DDD_2, SMS_TEL_2");
const QString kUserValues = QStringLiteral(":USUARIO, :SENHA, :EMAIL, :FORCAR_SENHA, :TUDO, :DESATIVADO, "
                                           ":SMS_COD_PAIS_1, :SMS_DDD_1, :SMS_TEL_1, :SMS_COD_PAIS_2, :SMS_DDD_2, :SMS_TEL_2");
const QString kUserSet = QStringLiteral("USUARIO = :USUARIO, SENHA = :SENHA, EMAIL = :EMAIL, FORCAR_SENHA = :FORCAR_SENHA, "
                                        "TUDO = :TUDO, DESATIVADO = :DESATIVADO, SMS_COD_PAIS_1 = :SMS_COD_PAIS_1, "
                                        "SMS_DDD_1 = :SMS_DDD_1, SMS_TEL_1 = :SMS_TEL_1, SMS_COD_PAIS_2 = :SMS_COD_PAIS_2, "
                                        "SMS_DDD_2 = :SMS_DDD_2, SMS_TEL_2 = :SMS_TEL_2");

// Compares the name exactly as given and returns 0 when the company has no such user, which
// callers take as "no copy yet".
int UserIdIn(TOrvIBTransaction *transaction, int clientId, const QString &name)
{
    auto st = UserStatement(transaction, QStringLiteral("select ID from TARVIX_USUARIO where CLIENTEID = :CLIENTEID "
                                                        "and USUARIO = :USUARIO"));
    st->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clientId);
    st->ParamByName(QStringLiteral("USUARIO")).SetAsString(name);
    st->ExecQuery();
    return st->Eof() ? 0 : st->Fields(0).AsInteger();
}

void AutorizaClientePortal(TOrvIBTransaction *transaction, int clientId)
{
    // The condition limits the update to a client not yet released, so RowsAffected shows whether
    // this call made the change and the log gets no entry on later saves. The null test is needed
    // because in SQL a null compared with <> is not true.
    auto st = UserStatement(transaction, QStringLiteral("update CLIENTE set IMPORTAR_DADOS = '1' where ID = :CLIENTEID "
                                                        "and (IMPORTAR_DADOS is null or IMPORTAR_DADOS <> '1')"));
    st->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clientId);
    st->ExecQuery();
    if (st->RowsAffected() > 0)
        ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Cadastro de Configurações Clientes"),
                                       QStringLiteral("frmCadConfiguracaoCliente"),
                                       QStringLiteral("Cliente foi autorizado automaticamente através da tela de "
                                                      "Cadastro de Usuários."),
                                       clientId);
}

} // namespace

QString PortalPasswordToStored(const QString &plain)
{
    // An empty password stays empty, so "no password" remains recognisable in the stored column.
    if (plain.isEmpty())
        return plain;
    return kPasswordMark + EncryptText(plain);
}

QString PortalPasswordFromStored(const QString &stored)
{
    // Reads through the options' own reader, under the name SENHA_EXP, instead of decrypting here.
    return OptionValueFromStored(QStringLiteral("SENHA_EXP"), stored, QString());
}

TRightsTree TRightsTree::Load(TOrvIBTransaction *transaction, int userId, const QString &tudo)
{
    TRightsTree tree;
    auto st = UserStatement(transaction, QStringLiteral("select ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO from "
                                                        "TARVIX_ROTINA order by CTRL_INDEX"));
    // Top routines are collected first and their branches loaded once this cursor is closed, the
    // same two steps as in LoadChildren.
    QList<QPair<TRightsNode, int>> top;
    for (st->ExecQuery(); !st->Eof(); st->Next()) {
        const int owner = st->FieldByName(QStringLiteral("CTRL_INDEX_OWNER")).AsInteger();
        // A top routine has owner 0. One that is inactive or without a positive ID is left out
        // together with its branch.
        if (st->FieldByName(QStringLiteral("ID")).AsInteger() <= 0 || owner != 0 ||
            st->FieldByName(QStringLiteral("ATIVO")).AsInteger() != 1)
            continue;
        TRightsNode node;
        node.RoutineId = st->FieldByName(QStringLiteral("ID")).AsInteger();
        node.Name = st->FieldByName(QStringLiteral("NOME")).AsString();
        top.append({node, st->FieldByName(QStringLiteral("CTRL_INDEX")).AsInteger()});
    }
    st->Close();
    for (auto &[node, index] : top) {
        LoadChildren(transaction, node, index, 0);
        tree.roots_.append(node);
    }
    // A new user (ID 0) has no rows to read, so its ticks come from TUDO alone.
    const QHash<int, int> status = userId > 0 ? StoredRightsOf(transaction, userId) : QHash<int, int>();
    const int fallback = tudo == u"S" ? 1 : 0;
    const std::function<void(QList<TRightsNode> &)> apply = [&](QList<TRightsNode> &nodes) {
        for (TRightsNode &n : nodes) {
            // A stored row beats TUDO, routine by routine. With TUDO = 'S' and a single row giving
            // routine 7 status 2, routine 7 shows 2 and the others show 1. Parents take their own
            // row here and are not worked out from their children.
            n.Checked = status.value(n.RoutineId, fallback);
            // An unknown status is shown as unticked rather than passed on to code that expects 0,
            // 1 or 2.
            if (n.Checked != 1 && n.Checked != 2)
                n.Checked = 0;
            // Keeps the state as shown, TUDO included. This is the base that ChangedRights and
            // Reload compare with, while loadedRows_ below holds only what was really stored.
            tree.loadedStates_.insert(n.RoutineId, n.Checked);
            apply(n.Children);
        }
    };
    apply(tree.roots_);
    tree.loadedRows_ = status;
    // True only when there was not a single row. WriteChangedRights and CheckRightsUnchanged treat
    // such a user apart, because its ticks have nothing stored behind them.
    tree.loadedFromTudo_ = status.isEmpty() && fallback == 1;
    return tree;
}

QList<QPair<int, int>> TRightsTree::ChangedRights() const
{
    QList<QPair<int, int>> changed;
    const std::function<void(const QList<TRightsNode> &)> walk = [&](const QList<TRightsNode> &nodes) {
        for (const TRightsNode &n : nodes) {
            // Parents are left out since their state follows from the leaves and SyncParentRights
            // writes it. A pair with state 0 means the right is to be removed: loaded 1 and now 0
            // gives (routine, 0).
            if (n.Children.isEmpty() && n.RoutineId > 0 && n.Checked != loadedStates_.value(n.RoutineId, 0))
                changed.append({n.RoutineId, n.Checked});
            walk(n.Children);
        }
    };
    walk(roots_);
    return changed;
}

// Merges what is stored now into the ticks on screen, keeping the edits that do not collide. The
// tree keeps its own set of routines; only states are taken over.
void TRightsTree::Reload(TOrvIBTransaction *transaction, int userId, const QString &tudo)
{
    const TRightsTree stored = Load(transaction, userId, tudo);
    const std::function<void(QList<TRightsNode> &)> merge = [&](QList<TRightsNode> &nodes) {
        for (TRightsNode &n : nodes) {
            const int theirs = stored.loadedStates_.value(n.RoutineId, 0);
            // Three states meet here: at load, on screen and stored now. Loaded 0, ticked to 1 and
            // still stored as 0 keeps the user's 1. Loaded 0, left alone and now stored as 1
            // becomes 1. If both sides changed the routine, the stored state wins.
            if (theirs != loadedStates_.value(n.RoutineId, 0))
                n.Checked = theirs;
            merge(n.Children);
        }
    };
    merge(roots_);
    for (TRightsNode &root : roots_)
        Recompute(root);
    // Replaced only after the merge, which still needed the old base. From here on, the edits that
    // were kept count as changes against the fresh state.
    loadedRows_ = stored.loadedRows_;
    loadedStates_ = stored.loadedStates_;
    loadedFromTudo_ = stored.loadedFromTudo_;
}

// With nothing remembered, each leaf is compared with 0, so ChangedRights then reports every
// ticked leaf.
void TRightsTree::ForgetLoaded()
{
    loadedRows_.clear();
    loadedStates_.clear();
    loadedFromTudo_ = false;
}

// The path holds zero-based positions: "0:2:1" is the first root, its third child and that child's
// second child. An empty path, a part that is not a number or a position out of range gives null.
// The pointer leads into the tree's own lists, so do not keep it once they change.
TRightsNode *TRightsTree::Node(const QString &path)
{
    QList<TRightsNode> *level = &roots_;
    TRightsNode *node = nullptr;
    for (const QString &part : path.split(QLatin1Char(':'))) {
        bool ok = false;
        const int i = part.toInt(&ok);
        if (!ok || i < 0 || i >= level->size())
            return nullptr;
        node = &(*level)[i];
        level = &node->Children;
    }
    return node;
}

void TRightsTree::SetChecked(const QString &path, bool checked)
{
    TRightsNode *node = Node(path);
    if (!node)
        return;
    // The tick goes down first, to the whole branch, and then the parents are worked out again. An
    // unknown path changes nothing.
    SetSubtree(*node, checked ? 1 : 0);
    for (TRightsNode &root : roots_)
        Recompute(root);
}

// No Recompute is needed: with every node in the same state, the parents already agree with their
// children.
void TRightsTree::CheckAll(bool checked)
{
    for (TRightsNode &root : roots_)
        SetSubtree(root, checked ? 1 : 0);
}

int TRightsTree::StateOf(int routineId) const
{
    // Turns the -1 of a routine that is not in the tree into 0, so callers treat it as not
    // granted.
    return std::max(0, FindState(roots_, routineId));
}

QString TRightsTree::NameOf(int routineId) const
{
    QStringList path;
    const std::function<bool(const QList<TRightsNode> &)> find = [&](const QList<TRightsNode> &nodes) {
        for (const TRightsNode &n : nodes) {
            // The list works as a stack: a name is added on the way down and removed when its
            // branch fails, so on success it holds the way from the root to the routine, such as
            // "A > B". A routine not found gives its number as text.
            path << n.Name.trimmed();
            if (n.RoutineId == routineId || find(n.Children))
                return true;
            path.removeLast();
        }
        return false;
    };
    return find(roots_) ? path.join(QStringLiteral(" > ")) : QString::number(routineId);
}

QList<QPair<int, int>> TRightsTree::RightsRows() const
{
    QList<QPair<int, int>> rows;
    CollectRows(roots_, rows);
    return rows;
}

bool CodigoPaisValido(const QString &codigo)
{
    return CountryCodeKnown(codigo);
}

bool TelefoneValido(const QString &pais, const QString &ddd, const QString &telefone)
{
    // Only numbers of country 55 are matched against patterns; for other countries at least 7
    // characters are enough.
    if (pais.trimmed() != u"55")
        return telefone.size() > 6;
    // Both patterns test area code and number joined, with brackets, separator and hyphen
    // optional. "(11)" with "98765-4321" passes here: 9, then 8765, then 4321. "(11)" with
    // "3456-7890" passes below, as its first digit lies from 2 to 8. "11" with "12345678" fails
    // both.
    static const QRegularExpression mobile(QStringLiteral(R"(^\(?\d{2}\)?[\s-]?[\s9]\d{4}-?\d{4}$)"));
    static const QRegularExpression landline(QStringLiteral(R"(^\(?\d{2}\)?[\s-]?[\s2-8]\d{3}-?\d{4}$)"));
    const QString number = ddd + telefone;
    return mobile.match(number).hasMatch() || landline.match(number).hasMatch();
}

QString TelefoneExibido(const QString &pais, const QString &ddd, const QString &telefone)
{
    // Without a number nothing is shown, even if country or area code is filled in. Otherwise 55,
    // "(11)" and "3456-7890" give "+55 (11)3456-7890".
    if (telefone.trimmed().isEmpty())
        return {};
    return QLatin1Char('+') + pais + QLatin1Char(' ') + ddd + telefone;
}

QList<TUserMessage> ValidarUsuarioCliente(const TUsuarioCliente &u, const TUsuarioCliente *anterior,
                                          const TRightsTree &tree, const TUserChecks &checks)
{
    // Problems are collected rather than stopping at the first, each with the control it belongs
    // to. The last value tells warnings (true) from errors (false). `anterior` is null for a new
    // user, and a check left unset is skipped.
    QList<TUserMessage> messages;
    const auto error = [&](const QString &text, const char *control) {
        messages.append({kUserTag + text, QString::fromLatin1(control), false});
    };
    const auto warning = [&](const QString &text, const char *control) {
        messages.append({kUserTag + text, QString::fromLatin1(control), true});
    };
    const QString name = u.USUARIO.trimmed();
    // The database is asked only when the name is new or differs from the previous one.
    if (name.isEmpty())
        error(QStringLiteral("Falta informar o usuário.!"), "edtUsuario");
    else if ((!anterior || anterior->USUARIO.trimmed() != name) && checks.NomeExiste && checks.NomeExiste(name))
        error(QStringLiteral("Este usuário já existe!"), "edtUsuario");
    // Comparing two characters with the trimmed name reveals the space: " ana" gives " a" against
    // "an", and "ana " gives "a " against "na".
    if (u.USUARIO.left(2) != name.left(2))
        error(QStringLiteral("O usuário possui um espaço no início!"), "edtUsuario");
    else if (u.USUARIO.right(2) != name.right(2))
        error(QStringLiteral("O usuário possui um espaço no final!"), "edtUsuario");
    // A partly ticked routine (state 2) counts as granted on both sides of this rule.
    if (tree.StateOf(kFaturaBoleto) != 0 && tree.StateOf(kArquivos) == 0)
        error(QStringLiteral("Para permissão em Fatura/Boleto é necessário permissão ao módulo Arquivos."), "VitualTree");
    if (u.SENHA.trimmed().isEmpty())
        error(QStringLiteral("Falta informar a senha.!"), "edtSenha");
    // A repeated e-mail is only a warning. It is looked up in lower case because BindUserValues
    // stores it that way.
    if (u.EMAIL.trimmed().isEmpty()) {
        error(QStringLiteral("Falta informar o email.!"), "edtEmail");
    } else if ((!anterior || anterior->EMAIL != u.EMAIL) && checks.EmailExiste && checks.EmailExiste(u.EMAIL.toLower())) {
        warning(QStringLiteral("Este email já existe!"), "edtEmail");
    }
    // Lets one loop check both phones. The references point into `u` and `before` into `anterior`,
    // so the array is good only within this call; `other` is the number of the opposite phone.
    struct Phone {
        const QString &pais, &ddd, &tel, &other;
        const QString *before;
        const char *n, *ddiEdit, *dddEdit, *telEdit, *missingTel;
    };
    const Phone phones[] = {
        {u.SMS_COD_PAIS_1, u.SMS_DDD_1, u.SMS_TEL_1, u.SMS_TEL_2, anterior ? &anterior->SMS_TEL_1 : nullptr, "1",
         "edDDI1", "edDDD1", "edTel1", "Falta informar o celular 1!"},
        {u.SMS_COD_PAIS_2, u.SMS_DDD_2, u.SMS_TEL_2, u.SMS_TEL_1, anterior ? &anterior->SMS_TEL_2 : nullptr, "2",
         "edDDI2", "edDDD2", "edTel2", "Falta informar o Tel 2 DDI !"},
    };
    for (const Phone &p : phones) {
        const QString n = QString::fromLatin1(p.n);
        if (p.pais.trimmed().isEmpty() && (!p.ddd.trimmed().isEmpty() || !p.tel.trimmed().isEmpty()))
            error(QStringLiteral("Falta informar o Código País %1 DDI !").arg(n), p.ddiEdit);
        if (!CodigoPaisValido(p.pais))
            error(QStringLiteral("Falta informar o Código País %1 correto DDI !").arg(n), p.ddiEdit);
        // The area code is required only for country 55, and only when there is a number.
        if (p.ddd.trimmed().isEmpty() && p.pais.trimmed() == u"55" && !p.tel.trimmed().isEmpty())
            error(QStringLiteral("Falta informar o DDD %1!").arg(n), p.dddEdit);
        if (p.tel.trimmed().isEmpty() && !p.ddd.trimmed().isEmpty())
            error(QString::fromUtf8(p.missingTel), p.telEdit);
        // The checks below need a number. An area code left without one was reported just above.
        if (p.tel.trimmed().isEmpty())
            continue;
        if (!TelefoneValido(p.pais, p.ddd, p.tel))
            error(QStringLiteral("Número do celular %1 inválido!").arg(n), p.telEdit);
        // Compared only while on phone 1, so equal numbers are reported once, on the second
        // phone's field.
        if (n == u"1" && p.tel.trimmed() == p.other.trimmed())
            error(QStringLiteral("Número do celular 2 não pode ser igual ao celular 1!"), "edTel2");
        if ((!p.before || *p.before != p.tel) && checks.TelefoneExiste && checks.TelefoneExiste(p.tel))
            warning(QStringLiteral("Este telefone de usuário já existe!"), p.telEdit);
    }
    return messages;
}

// The returned checks hold the bare transaction pointer and copies of the two IDs. The transaction
// must outlive them, and a later change to the user's ID or company does not reach them.
TUserChecks UserChecksOn(TOrvIBTransaction *transaction, const TUsuarioCliente &u)
{
    TUserChecks checks;
    // The user being saved (ID 0 while new) never holds a value "already".
    const int clientId = u.CLIENTEID, id = u.ID;
    // Looks in every company and ignores case, folding the column and the searched text alike.
    checks.NomeExiste = [transaction, id](const QString &name) {
        auto st = UserStatement(transaction, QStringLiteral("select count(*) from TARVIX_USUARIO where ") +
                                                 CaseBlindSql(QStringLiteral("USUARIO")) +
                                                 QStringLiteral(" = :N and ID <> :ID"));
        st->ParamByName(QStringLiteral("N")).SetAsString(CaseBlindText(name));
        st->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        st->ExecQuery();
        return st->Fields(0).AsInteger() > 0;
    };
    checks.EmailExiste = [transaction, id](const QString &email) {
        auto st = UserStatement(transaction,
                                QStringLiteral("select count(*) from TARVIX_USUARIO where EMAIL = :E and ID <> :ID"));
        st->ParamByName(QStringLiteral("E")).SetAsString(email);
        st->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        st->ExecQuery();
        return st->Fields(0).AsInteger() > 0;
    };
    // Limited to the user's own company, and matches a number held as either the first or the
    // second phone.
    checks.TelefoneExiste = [transaction, clientId, id](const QString &tel) {
        auto st = UserStatement(transaction, QStringLiteral("select count(*) from TARVIX_USUARIO where CLIENTEID = :C "
                                                            "and ID <> :ID and (SMS_TEL_1 = :T or SMS_TEL_2 = :T)"));
        st->ParamByName(QStringLiteral("C")).SetAsInteger(clientId);
        st->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        st->ParamByName(QStringLiteral("T")).SetAsString(tel);
        st->ExecQuery();
        return st->Fields(0).AsInteger() > 0;
    };
    return checks;
}

// A user can go only if no protocol, protocol reading or attachment refers to it. The counts run
// in turn and stop at the first table that has a row.
bool UsuarioPodeSerExcluido(TOrvIBTransaction *transaction, int userId)
{
    const QString p = QStringLiteral("TARVIX_USUARIOID");
    return CountOf(transaction, QStringLiteral("select count(*) from PROTOCOLO where TARVIX_USUARIOID = :TARVIX_USUARIOID"), p, userId) == 0 &&
           CountOf(transaction, QStringLiteral("select count(*) from PROTOCOLO_USUARIO where TARVIX_USUARIOID = :TARVIX_USUARIOID"), p, userId) == 0 &&
           CountOf(transaction, QStringLiteral("select count(*) from ANEXO where LAST_TARVIX_USUARIOID = :TARVIX_USUARIOID"), p, userId) == 0;
}

void DeleteUserRights(TOrvIBTransaction *transaction, int userId)
{
    auto del = UserStatement(transaction,
                             QStringLiteral("delete from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = :TARVIX_USUARIOID"));
    del->ParamByName(QStringLiteral("TARVIX_USUARIOID")).SetAsInteger(userId);
    del->ExecQuery();
}

bool ExcluiUsuarioCliente(TOrvIBTransaction *transaction, int userId)
{
    if (!UsuarioPodeSerExcluido(transaction, userId))
        return false;
    // Rights go before the user row, so none is left pointing to a user that no longer exists.
    // When the test above refuses, nothing has been deleted.
    DeleteUserRights(transaction, userId);
    auto st = UserStatement(transaction, QStringLiteral("delete from TARVIX_USUARIO where ID = :ID"));
    st->ParamByName(QStringLiteral("ID")).SetAsInteger(userId);
    st->ExecQuery();
    return true;
}

QList<TEmpresaUsuario> EmpresasDoUsuario(TOrvIBTransaction *transaction, const QString &usuario, int clienteAtual)
{
    // Lists the released companies and also the current one, released or not. The fields are read
    // by position below, so the order of the columns matters.
    auto st = UserStatement(transaction,
                            QStringLiteral("select C.ID, C.CODIGO, C.NOME, (select count(*) from TARVIX_USUARIO NU where "
                                           "NU.CLIENTEID = C.ID and NU.USUARIO = :USUARIO) as QTD_USER, (select "
                                           "max(NU.DESATIVADO) from TARVIX_USUARIO NU where NU.CLIENTEID = C.ID and "
                                           "NU.USUARIO = :USUARIO) as MARCA, C.TIPOPESSOA, C.CNPJ_CPF from CLIENTE C where C.IMPORTAR_DADOS = '1' "
                                           "or C.ID = :ATUAL order by C.NOME"));
    st->ParamByName(QStringLiteral("USUARIO")).SetAsString(usuario);
    st->ParamByName(QStringLiteral("ATUAL")).SetAsInteger(clienteAtual);
    QList<TEmpresaUsuario> list;
    for (st->ExecQuery(); !st->Eof(); st->Next()) {
        TEmpresaUsuario e;
        e.ClienteId = st->Fields(0).AsInteger();
        e.Codigo = st->Fields(1).AsString();
        e.Nome = st->Fields(2).AsString();
        e.QtdUser = st->Fields(3).AsInteger();
        // The current company is ticked even with no user stored there, as happens with a new
        // user.
        e.Marcada = e.QtdUser > 0 || e.ClienteId == clienteAtual;
        // max() gives 'T' if any copy there is deactivated. A company without a copy gives null,
        // which ends up as "F".
        e.Marca = st->Fields(4).AsString() == u"T" ? QStringLiteral("T") : QStringLiteral("F");
        e.TipoPessoa = st->Fields(5).AsInteger();
        e.CnpjCpf = st->Fields(6).AsString();
        list.append(e);
    }
    return list;
}

// Guards only the rights this user is about to change; another workstation's changes to other
// routines are let through and kept.
void CheckRightsUnchanged(TOrvIBTransaction *transaction, int userId, const TRightsTree &tree)
{
    if (userId <= 0)
        return;
    const QList<QPair<int, int>> changed = tree.ChangedRights();
    if (changed.isEmpty())
        return;
    const QHash<int, int> stored = StoredRightsOf(transaction, userId);
    // Loaded from TUDO without rows and still without rows: nobody else wrote any.
    if (tree.LoadedFromTudo() && stored.isEmpty())
        return;
    for (const QPair<int, int> &right : changed) {
        const int routine = right.first;
        const int now = stored.value(routine, 0);
        // Compared with the rows read at load, not with the ticks shown, since ticks from TUDO
        // have no row. A missing row counts as 0 on both sides: none at load and status 1 now
        // raises the error.
        if (now != tree.LoadedRows().value(routine, 0))
            throw ERecordChanged(RecordChangedMessage(),
                                 QStringLiteral("TARVIX_USUARIO_ROTINA: right %1 of user %2 changed by another "
                                                "transaction since it was read")
                                     .arg(routine)
                                     .arg(userId));
    }
}

int GravaUsuarioCliente(TOrvIBTransaction *transaction, const TSaveUsuario &save, const TRightsTree &tree)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    // A stored user another workstation deleted is said so, before its rights (gone with it) read
    // as changed.
    if (!save.NomeAnterior.isEmpty() && save.Usuario.ID > 0 &&
        CountOf(transaction, QStringLiteral("select count(*) from TARVIX_USUARIO where ID = :ID"), QStringLiteral("ID"),
                save.Usuario.ID) == 0)
        throw EDatabaseError(QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."),
                             QStringLiteral("TARVIX_USUARIO %1 deleted by another transaction").arg(save.Usuario.ID));
    // Runs before anything is written and outside the try, so a refusal here does not roll back
    // the caller's transaction.
    CheckRightsUnchanged(transaction, save.Usuario.ID, tree);
    try {
        TUsuarioCliente u = save.Usuario;
        if (u.ID == 0)
            u.USUARIO = u.USUARIO.trimmed();
        // From now on the rows alone decide. Left at 'S', TUDO would make Load tick every routine
        // that has no row.
        if (!tree.Roots().isEmpty())
            u.TUDO = QStringLiteral("N");
        // Encrypted once, so the row and its copies all receive the same stored text.
        const QString stored = PortalPasswordToStored(u.SENHA);
        int marked = 0;
        bool multi = false;
        for (const TEmpresaUsuario &e : save.Empresas)
            marked += e.Marcada;
        // The count includes the current company when ticked: that one plus two others gives 3. A
        // count of 1 is an ordinary user of one company.
        multi = marked > 1;
        QString desativado = u.DESATIVADO;
        // With several companies, the deactivation of the edited row comes from its company's line
        // in the list. With one company the record's own field stands.
        for (const TEmpresaUsuario &e : save.Empresas)
            if (e.ClienteId == u.CLIENTEID && multi)
                desativado = e.Marca == u"T" ? QStringLiteral("T") : QStringLiteral("F");

        // The edited row itself (unless the caller's data set posts it).
        if (!save.GravaProprio) {
        } else if (u.ID == 0) {
            // The ID is drawn before the insert because the rights rows and the return value need
            // it.
            auto id = UserStatement(transaction, QStringLiteral("select gen_id(GEN_TARVIX_USUARIO_ID, 1) from RDB$DATABASE"));
            id->ExecQuery();
            u.ID = id->Fields(0).AsInteger();
            auto ins = UserStatement(transaction, QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, ") + kUserColumns +
                                                      QStringLiteral(") values (:ID, :CLIENTEID, ") + kUserValues +
                                                      QLatin1Char(')'));
            BindUserValues(*ins, u, stored, desativado);
            ins->ParamByName(QStringLiteral("ID")).SetAsInteger(u.ID);
            ins->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(u.CLIENTEID);
            ins->ExecQuery();
        } else {
            auto upd = UserStatement(transaction, QStringLiteral("update TARVIX_USUARIO set ") + kUserSet +
                                                      QStringLiteral(" where ID = :ID"));
            BindUserValues(*upd, u, stored, desativado);
            upd->ParamByName(QStringLiteral("ID")).SetAsInteger(u.ID);
            upd->ExecQuery();
        }
        // Needs the final user ID. Where the caller's data set posts the row, save.Usuario must
        // already carry it.
        WriteChangedRights(transaction, u.ID, tree);

        // The copies still bear the name from before this save, so a user renamed from "ana" to
        // "bia" is found elsewhere as "ana" and receives "bia" through the update.
        const QString oldName = save.NomeAnterior.isEmpty() ? u.USUARIO : save.NomeAnterior;
        for (const TEmpresaUsuario &e : save.Empresas) {
            if (e.ClienteId == u.CLIENTEID)
                continue;
            if (e.Marcada) {
                // Each copy keeps its own company's deactivation, while the other columns are
                // taken from the edited user.
                const QString mark = e.Marca == u"T" ? QStringLiteral("T") : QStringLiteral("F");
                const int copy = UserIdIn(transaction, e.ClienteId, oldName);
                if (copy > 0) {
                    auto upd = UserStatement(transaction, QStringLiteral("update TARVIX_USUARIO set ") + kUserSet +
                                                              QStringLiteral(" where ID = :ID"));
                    BindUserValues(*upd, u, stored, mark);
                    upd->ParamByName(QStringLiteral("ID")).SetAsInteger(copy);
                    upd->ExecQuery();
                } else {
                    // The insert leaves ID out, so the new copy's ID is not known here. Its rights
                    // are not written in this loop either; only the mirroring further down gives
                    // it any.
                    auto ins = UserStatement(transaction, QStringLiteral("insert into TARVIX_USUARIO (CLIENTEID, ") +
                                                              kUserColumns + QStringLiteral(") values (:CLIENTEID, ") +
                                                              kUserValues + QLatin1Char(')'));
                    BindUserValues(*ins, u, stored, mark);
                    ins->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(e.ClienteId);
                    ins->ExecQuery();
                }
                // Logged once per ticked company, under the ID of the edited user rather than that
                // of the copy.
                ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Usuário Cliente"), save.FormName,
                                               QStringLiteral("Confirmação de dados usuário multi-empresa Cód.:\"") +
                                                   e.Codigo + QStringLiteral("\"|") + save.AlteracoesLog +
                                                   QStringLiteral("|Desativado fixado com: ") + mark,
                                               u.ID);
            } else if (e.QtdUser > 0) {
                // Looked up again because QtdUser dates from when the list was read, and the copy
                // may have gone since.
                const int copy = UserIdIn(transaction, e.ClienteId, oldName);
                if (copy > 0)
                    ExcluiUsuarioCliente(transaction, copy); // kept when it signed or viewed something
            }
        }

        // Has to follow the loop, which creates the copies and gives them the current name.
        if (save.Espelhar && multi) {
            // Read back from the database, because the rows stored after a partial write are the
            // full set, parents included.
            const QList<QPair<int, int>> rows = ReadRights(transaction, u.ID);
            // Finds the copies by name in whatever company they are, not only in those of
            // save.Empresas.
            auto others = UserStatement(transaction, QStringLiteral("select ID from TARVIX_USUARIO where USUARIO = :USUARIO "
                                                                    "and ID <> :ID"));
            others->ParamByName(QStringLiteral("USUARIO")).SetAsString(u.USUARIO);
            others->ParamByName(QStringLiteral("ID")).SetAsInteger(u.ID);
            QList<int> ids;
            for (others->ExecQuery(); !others->Eof(); others->Next())
                ids << others->Fields(0).AsInteger();
            // The IDs are complete and the cursor closed before WriteRights starts changing rows.
            others->Close();
            for (int other : ids)
                WriteRights(transaction, other, rows);
        }
        AutorizaClientePortal(transaction, u.CLIENTEID);
        return u.ID;
    } catch (...) {
        // Saved as a data set's record rows, the caller undoes the row with them.
        if (save.GravaProprio && transaction->InTransaction())
            transaction->Rollback();
        throw;
    }
}

QString AlteracoesUsuario(const TUsuarioCliente *antes, const TUsuarioCliente &depois)
{
    // Stands in for the missing earlier record, so for a new user each field that is not empty is
    // listed as a change.
    const TUsuarioCliente empty;
    const TUsuarioCliente &a = antes ? *antes : empty;
    // Pairs each logged name with its member, so one loop covers them all. A field has to be
    // listed here to appear in the log.
    const std::pair<const char *, QString TUsuarioCliente::*> fields[] = {
        {"USUARIO", &TUsuarioCliente::USUARIO},       {"SENHA", &TUsuarioCliente::SENHA},
        {"EMAIL", &TUsuarioCliente::EMAIL},           {"FORCAR_SENHA", &TUsuarioCliente::FORCAR_SENHA},
        {"DESATIVADO", &TUsuarioCliente::DESATIVADO}, {"SMS_COD_PAIS_1", &TUsuarioCliente::SMS_COD_PAIS_1},
        {"SMS_DDD_1", &TUsuarioCliente::SMS_DDD_1},   {"SMS_TEL_1", &TUsuarioCliente::SMS_TEL_1},
        {"SMS_COD_PAIS_2", &TUsuarioCliente::SMS_COD_PAIS_2}, {"SMS_DDD_2", &TUsuarioCliente::SMS_DDD_2},
        {"SMS_TEL_2", &TUsuarioCliente::SMS_TEL_2}};
    QString text = antes ? QStringLiteral("Modificado:") : QStringLiteral("Registro Inserido");
    for (const auto &[name, member] : fields) {
        // Copies, so that masking the password below leaves both records as they are.
        QString before = a.*member, now = depois.*member;
        if (before == now)
            continue;
        // Masked only after the comparison: a changed password is still noted, as
        // "SENHA:****>>****", without showing either value.
        if (QLatin1String(name) == QLatin1String("SENHA")) {
            before = before.isEmpty() ? QString() : QStringLiteral("****");
            now = now.isEmpty() ? QString() : QStringLiteral("****");
        }
        // Changing the first area code from 11 to 21 gives "Modificado:|SMS_DDD_1:11>>21".
        text += QLatin1Char('|') + QString::fromLatin1(name) + QLatin1Char(':') + before + QStringLiteral(">>") + now;
    }
    return text;
}

QString PerguntaEspelhamento(int empresas, const QString &codigo, const QString &nome)
{
    // Code and name are filled in by a single arg call, so a percent sign followed by a digit
    // inside the code is not taken for another placeholder. With 3, "12" and "Alfa" the text
    // speaks of (3) companies and of "12-Alfa".
    return QStringLiteral("Este usuário está associado em (%1) empresas.\n\nEspelhar o mesmo padrão de permissão da "
                          "empresa \"%2-%3\" em todas as outras empresas?")
        .arg(empresas)
        .arg(codigo, nome);
}

} // namespace tarvix
