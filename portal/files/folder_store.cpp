/*
 * Reads and changes the folders kept in CATEGORIA and arranges their rows as a tree for display.
 * Rows from Load go through BuildFolderTree into a flat list; LevelsBelow, CanDropFolder and
 * FolderPath take positions in that list, while the store's methods take database IDs. The store's
 * statements share one transaction and nothing here commits it, so the caller ends it. Rename and
 * Move put the value the user read into their where clause, so a change made elsewhere shows as
 * zero affected rows and is refused.
 */
#include "portal/files/folder_store.h"

#include <algorithm>

#include "framework/data/row_set_changes.h"
#include "portal/files/file_sql.h"
#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

// Appends the folders owned by ownerId depth first, each followed at once by its own subtree, so a
// parent stands before its children. A (ID 5, NIVEL 0) holding B (DONOID 5, NIVEL 1) gives A with
// Parent -1 and Level 1, then B with Parent 0 and Level 2.
void addFolderChildren(const QList<TFolderRow> &sorted, int nivel, int ownerId, int parent, int level,
                       const std::function<bool(int)> &hasAccess, QList<TFolderNode> &tree)
{
    // Every level the table holds is shown (folders made on the portal may lie deeper than new
    // ones may be made here); each level asks for NIVEL one above its parent's, so the walk ends.
    for (const TFolderRow &row : sorted) {
        // Both owner and NIVEL must fit: a row whose NIVEL is not one above its parent's is never
        // reached, which is why a move also renumbers the subfolders.
        if (row.NIVEL != nivel || row.DONOID != ownerId)
            continue;
        TFolderNode node;
        node.Row = row;
        node.Parent = parent;
        node.Level = level;
        // A folder without a routine keeps the default Access. With no hasAccess function a
        // protected folder counts as locked; its subfolders are still added.
        if (row.ROTINAID >= 1)
            node.Access = hasAccess && hasAccess(row.ROTINAID) ? TFolderAccess::Protected : TFolderAccess::Locked;
        tree << node;
        addFolderChildren(sorted, nivel + 1, row.ID, int(tree.size()) - 1, level + 1, hasAccess, tree);
    }
}

} // namespace

QList<TFolderNode> BuildFolderTree(const QList<TFolderRow> &rows, const std::function<bool(int)> &hasAccess)
{
    QList<TFolderRow> sorted = rows;
    // The sort is stable, so titles that differ only in case keep the order in which the rows came
    // in. Siblings share NIVEL and thus come out by title.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TFolderRow &a, const TFolderRow &b) {
        if (a.NIVEL != b.NIVEL)
            return a.NIVEL < b.NIVEL;
        return a.TITULO.compare(b.TITULO, Qt::CaseInsensitive) < 0;
    });
    QList<TFolderNode> tree;
    // Top folders have NIVEL 0 and DONOID 0. Parent -1 stands for the root, which has no node, and
    // Level runs one above NIVEL.
    addFolderChildren(sorted, 0, 0, -1, 1, hasAccess, tree);
    return tree;
}

// Gives the height of the subtree under a node: 0 without children, 2 for a folder whose child has
// a child. Each call scans the whole list for nodes naming index as Parent.
int LevelsBelow(const QList<TFolderNode> &tree, int index)
{
    int deepest = 0;
    for (int i = 0; i < tree.size(); ++i)
        if (tree[i].Parent == index)
            deepest = std::max(deepest, 1 + LevelsBelow(tree, i));
    return deepest;
}

bool CanDropFolder(const QList<TFolderNode> &tree, int dragged, int target)
{
    // A top folder's Parent is -1, the same value that means the root as target, so this also
    // refuses dropping a top folder where it already is.
    if (dragged < 0 || dragged >= tree.size() || target == dragged || target == tree[dragged].Parent)
        return false;
    const int targetLevel = target < 0 ? 0 : tree[target].Level;
    // The dragged folder lands one level below the target and its deepest subfolder LevelsBelow
    // further down; that level may not pass kMaxFolderLevel. A folder with one level of children
    // dropped on a Level 2 target gives 1 + 2 = 3, so the maximum must be at least 4.
    return LevelsBelow(tree, dragged) + targetLevel <= kMaxFolderLevel - 1;
}

// Climbs from the node through Parent to the top, putting each title in front, then the root text.
// An index of -1 yields the root alone; B inside A yields two backslashes, the root text, A and B,
// parted by single backslashes.
QString FolderPath(const QList<TFolderNode> &tree, int index)
{
    QStringList parts;
    for (int i = index; i >= 0 && i < tree.size(); i = tree[i].Parent)
        parts.prepend(tree[i].Row.TITULO);
    parts.prepend(kFolderRootText);
    return QStringLiteral("\\\\") + parts.join(QLatin1Char('\\'));
}

QList<TFolderRow> TFolderStore::Load()
{
    auto sql = FileStatement(transaction_, QStringLiteral("select * from CATEGORIA order by TITULO"));
    QList<TFolderRow> rows;
    // The values fill TFolderRow by position, here and in Find, so their order has to follow that
    // of its fields.
    for (sql->ExecQuery(); !sql->Eof(); sql->Next())
        rows << TFolderRow{sql->FieldByName(QStringLiteral("ID")).AsInteger(),
                           sql->FieldByName(QStringLiteral("TITULO")).AsString(),
                           sql->FieldByName(QStringLiteral("ROTINAID")).AsInteger(),
                           sql->FieldByName(QStringLiteral("DONOID")).AsInteger(),
                           sql->FieldByName(QStringLiteral("NIVEL")).AsInteger()};
    sql->Close();
    return rows;
}

// Fills row only when the folder exists; otherwise the caller's row stays as it was and the result
// is false.
bool TFolderStore::Find(int id, TFolderRow &row)
{
    auto sql = FileStatement(transaction_, QStringLiteral("select * from CATEGORIA where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    sql->ExecQuery();
    const bool found = !sql->Eof();
    if (found)
        row = TFolderRow{sql->FieldByName(QStringLiteral("ID")).AsInteger(),
                         sql->FieldByName(QStringLiteral("TITULO")).AsString(),
                         sql->FieldByName(QStringLiteral("ROTINAID")).AsInteger(),
                         sql->FieldByName(QStringLiteral("DONOID")).AsInteger(),
                         sql->FieldByName(QStringLiteral("NIVEL")).AsInteger()};
    sql->Close();
    return found;
}

// Access needs a row for this user and routine with STATUS 1 or 2. Protect writes 1 for the
// protector and 0 for the other users, so a newly protected folder opens only for the protector
// until a status changes.
bool TFolderStore::AcessoPastaProtegida(int userId, int rotinaId)
{
    auto sql = FileStatement(transaction_, QStringLiteral("select * from USUARIO_ROTINA where USUARIOID = :USUARIOID "
                                                          "and ROTINAID = :ROTINAID"));
    sql->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(userId);
    sql->ParamByName(QStringLiteral("ROTINAID")).SetAsInteger(rotinaId);
    sql->ExecQuery();
    const int status = sql->FieldByName(QStringLiteral("STATUS")).AsInteger();
    const bool access = !sql->Eof() && sql->FieldByName(QStringLiteral("ID")).AsInteger() > 0
                        && (status == 1 || status == 2);
    sql->Close();
    return access;
}

// Adds the files in the folder to its direct subfolders, so 3 files and 2 subfolders give 5 and
// true. The answer holds only for the moment of reading; Delete repeats both conditions itself.
bool TFolderStore::PastaEmUso(int id)
{
    auto sql = FileStatement(transaction_, QStringLiteral("select count(*) as QTD, ( select count(*) from CATEGORIA "
                                                          "where DONOID = :DONOID) as QTDC from ARQUIVO where "
                                                          "CATEGORIAID = :CATEGORIAID"));
    sql->ParamByName(QStringLiteral("DONOID")).SetAsInteger(id);
    sql->ParamByName(QStringLiteral("CATEGORIAID")).SetAsInteger(id);
    sql->ExecQuery();
    const int used = sql->FieldByName(QStringLiteral("QTD")).AsInteger() + sql->FieldByName(QStringLiteral("QTDC")).AsInteger();
    sql->Close();
    return used > 0;
}

// Add and Move call this before they write a row pointing at the parent. The lock lasts until the
// transaction ends, so the parent cannot vanish between this check and the commit.
void TFolderStore::HoldOwner(int ownerId)
{
    if (ownerId <= 0)
        return; // the root
    // Read with a lock: a deletion of the parent by another workstation waits for this save or
    // fails, and one committed before it is seen here.
    auto sql = FileStatement(transaction_, QStringLiteral("select ID from CATEGORIA where ID = :ID with lock"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(ownerId);
    sql->ExecQuery();
    const bool there = !sql->Eof();
    sql->Close();
    if (!there)
        RaiseRowDeletedElsewhere(QStringLiteral("CATEGORIA %1: deleted by another transaction since it was read").arg(ownerId));
}

// Called when a guarded update touched no row: reads the folder again to tell one that is gone
// from one whose value differs, and raises the matching error.
void TFolderStore::RefuseChanged(int id, const QString &detail)
{
    TFolderRow row;
    if (!Find(id, row))
        RaiseRowDeletedElsewhere(QStringLiteral("CATEGORIA %1: deleted by another transaction since it was read").arg(id));
    RaiseRowChanged(detail);
}

// The caller supplies nivel, which must be one above the owner's (0 under the root), or
// BuildFolderTree will not show the folder. The new folder starts unprotected, with ROTINAID null.
int TFolderStore::Add(const QString &title, int ownerId, int nivel)
{
    HoldOwner(ownerId);
    // The ID is drawn before the insert so that it can be returned. Generators stand outside
    // transactions, so a rollback leaves a gap in the numbers.
    const int id = FileScalar(transaction_, QStringLiteral("select gen_id(GEN_CATEGORIA_ID, 1) from RDB$DATABASE"));
    auto sql = FileStatement(transaction_, QStringLiteral("insert into CATEGORIA (ID, TITULO, ROTINAID, DONOID, NIVEL) "
                                                          "values (:ID, :TITULO, null, :DONOID, :NIVEL)"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    sql->ParamByName(QStringLiteral("TITULO")).SetAsString(title);
    sql->ParamByName(QStringLiteral("DONOID")).SetAsInteger(ownerId);
    sql->ParamByName(QStringLiteral("NIVEL")).SetAsInteger(nivel);
    sql->ExecQuery();
    return id;
}

void TFolderStore::Rename(int id, const QString &readTitle, const QString &title)
{
    TFolderRow row;
    // This read also supplies the ROTINAID needed further down, when the folder's routine is
    // renamed with it.
    if (!Find(id, row))
        RaiseRowDeletedElsewhere(QStringLiteral("CATEGORIA %1: deleted by another transaction since it was read").arg(id));
    // The title the user saw is part of the condition. If it was "Notas" and another workstation
    // has committed "Recibos", no row matches and RefuseChanged raises instead of overwriting.
    auto sql = FileStatement(transaction_, QStringLiteral("update CATEGORIA set TITULO = :TITULO where ID = :ID and "
                                                          "TITULO is not distinct from :LIDO"));
    sql->ParamByName(QStringLiteral("TITULO")).SetAsString(title);
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    sql->ParamByName(QStringLiteral("LIDO")).SetAsString(readTitle);
    sql->ExecQuery();
    if (sql->RowsAffected() == 0)
        RefuseChanged(id, QStringLiteral("CATEGORIA %1: TITULO changed by another transaction since it was read").arg(id));
    // The routine of a protected folder carries the title in its NOME, with the prefix Protect
    // gave it, so both change in the same transaction.
    if (row.ROTINAID > 0) {
        sql->SetSQL(QStringLiteral("update ROTINA set NOME = :NOME where ID = :ROTINAID"));
        sql->ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Pasta Protegida - ") + title);
        sql->ParamByName(QStringLiteral("ROTINAID")).SetAsInteger(row.ROTINAID);
        sql->ExecQuery();
    }
}

// The emptiness checks sit inside the delete, so no separate count has to be trusted. False means
// that the folder still holds files or subfolders, or no longer exists.
bool TFolderStore::Delete(int id)
{
    auto sql = FileStatement(transaction_, QStringLiteral("delete from CATEGORIA where ID = :OLD_ID and not exists "
                                                          "(select 1 from ARQUIVO A where A.CATEGORIAID = :ARQUIVOS) "
                                                          "and not exists (select 1 from CATEGORIA C where C.DONOID = "
                                                          ":SUBPASTAS)"));
    sql->ParamByName(QStringLiteral("OLD_ID")).SetAsInteger(id);
    sql->ParamByName(QStringLiteral("ARQUIVOS")).SetAsInteger(id);
    sql->ParamByName(QStringLiteral("SUBPASTAS")).SetAsInteger(id);
    sql->ExecQuery();
    return sql->RowsAffected() > 0;
}

// Creates a routine for the folder, links the folder to it, then writes one access row per user
// concerned. Returns the routine's ID, or 0 if the folder could not be claimed.
int TFolderStore::Protect(int id, int protectorId)
{
    TFolderRow row;
    if (!Find(id, row))
        throw Exception(QStringLiteral("A pasta %1 não existe mais.").arg(id));
    const int rotinaId = FileScalar(transaction_, QStringLiteral("select gen_id(GEN_ROTINA_ID,1) as NEWID from RDB$DATABASE"));
    auto sql = FileStatement(transaction_, QStringLiteral("insert into ROTINA (ID, MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, "
                                                          "NOME, ATIVO ) values ( :ID, :MODULOID, :CTRL_INDEX, "
                                                          ":CTRL_INDEX_OWNER, :NOME, :ATIVO )"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(rotinaId);
    // The user query below selects on the same module number, 8.
    sql->ParamByName(QStringLiteral("MODULOID")).SetAsInteger(8);
    sql->ParamByName(QStringLiteral("CTRL_INDEX")).SetAsInteger(-1);
    sql->ParamByName(QStringLiteral("CTRL_INDEX_OWNER")).SetAsInteger(7);
    sql->ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Pasta Protegida - ") + row.TITULO);
    sql->ParamByName(QStringLiteral("ATIVO")).SetAsInteger(1);
    sql->ExecQuery();
    // The folder is claimed before any access row: a folder another workstation protected
    // meanwhile keeps its one protection, and this transaction is rolled back by the caller.
    sql->SetSQL(QStringLiteral("update CATEGORIA set ROTINAID = :ROTINAID where ID = :ID and coalesce(ROTINAID, 0) = 0"));
    sql->ParamByName(QStringLiteral("ROTINAID")).SetAsInteger(rotinaId);
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    sql->ExecQuery();
    // The routine inserted above is still pending in the transaction at this point; only a
    // rollback removes it.
    if (sql->RowsAffected() == 0)
        return 0;

    auto access = FileStatement(transaction_, QStringLiteral("insert into USUARIO_ROTINA ( USUARIOID, ROTINAID, STATUS ) "
                                                             "values ( :USUARIOID, :ROTINAID, :STATUS )"));
    // One statement serves all the grants, run again with new parameters for each user.
    const auto grant = [&](int userId, int status) {
        access->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(userId);
        access->ParamByName(QStringLiteral("ROTINAID")).SetAsInteger(rotinaId);
        access->ParamByName(QStringLiteral("STATUS")).SetAsInteger(status);
        access->ExecQuery();
    };
    grant(protectorId, 1);

    // The join can return a user once per matching module row, hence distinct: each user should
    // get one access row. The protector is left out, having been granted above. The null test is
    // needed because a null DESATIVADO compared with 'T' is neither true nor false and would drop
    // the user.
    auto users = FileStatement(transaction_, QStringLiteral("select distinct U.ID, U.USUARIO from USUARIO U left outer join "
                                                            "USUARIO_MODULO MU on ( MU.USUARIOID = U.ID ) where (U.ID <> 1 ) "
                                                            "and (U.ID <> :USUARIOID) and ( MU.MODULOID = 8) and ( "
                                                            "U.DESATIVADO <> 'T' or U.DESATIVADO is null )"));
    users->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(protectorId);
    QList<int> others;
    for (users->ExecQuery(); !users->Eof(); users->Next())
        others << users->FieldByName(QStringLiteral("ID")).AsInteger();
    users->Close();
    // These users get a row with status 0, which AcessoPastaProtegida refuses.
    for (int other : others)
        if (other > 0)
            grant(other, 0);
    return rotinaId;
}

// Does nothing for a folder that is gone or unprotected, so a repeated call has no effect.
// Otherwise the access rows are deleted, the routine is kept but switched off, and the folder's
// link is cleared.
void TFolderStore::Unprotect(int id)
{
    TFolderRow row;
    if (!Find(id, row) || row.ROTINAID < 1)
        return;
    auto sql = FileStatement(transaction_, QStringLiteral("delete from USUARIO_ROTINA where ROTINAID = :ROTINAID"));
    sql->ParamByName(QStringLiteral("ROTINAID")).SetAsInteger(row.ROTINAID);
    sql->ExecQuery();
    sql->SetSQL(QStringLiteral("update ROTINA set ATIVO = :ATIVO where ID = :ID"));
    sql->ParamByName(QStringLiteral("ATIVO")).SetAsInteger(0);
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(row.ROTINAID);
    sql->ExecQuery();
    sql->SetSQL(QStringLiteral("update CATEGORIA set ROTINAID = null where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    sql->ExecQuery();
}

void TFolderStore::Move(int id, int readOwnerId, int targetId, int nivel)
{
    // The new parent is locked before the folder is pointed at it; a target of 0 is the root and
    // needs no lock.
    HoldOwner(targetId);
    // A null DONOID counts as 0, so a readOwnerId of 0 matches a top folder stored either way. Any
    // other owner found here means the folder was moved meanwhile.
    auto sql = FileStatement(transaction_, QStringLiteral("update CATEGORIA set DONOID = :DONOID, NIVEL = :NIVEL where "
                                                          "ID = :ID and coalesce(DONOID, 0) = :LIDO"));
    sql->ParamByName(QStringLiteral("DONOID")).SetAsInteger(targetId);
    sql->ParamByName(QStringLiteral("NIVEL")).SetAsInteger(nivel);
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    sql->ParamByName(QStringLiteral("LIDO")).SetAsInteger(readOwnerId);
    sql->ExecQuery();
    if (sql->RowsAffected() == 0)
        RefuseChanged(id, QStringLiteral("CATEGORIA %1: DONOID changed by another transaction since it was read").arg(id));
    // The subtree follows its folder: one moved to NIVEL 2 has its children set to 3 and their
    // children to 4.
    SetSubfolderLevels(id, nivel + 1, 1);
}

// Sets NIVEL for the direct children of ownerId, then calls itself for each child with the next
// value. Depth counts the calls, starting at 1 in Move, and is independent of nivel.
void TFolderStore::SetSubfolderLevels(int ownerId, int nivel, int depth)
{
    if (depth > kMaxFolderLevel)
        return;  // a cycle in the stored rows must not recurse for ever
    auto sql = FileStatement(transaction_, QStringLiteral("select ID from CATEGORIA where DONOID = :DONOID"));
    sql->ParamByName(QStringLiteral("DONOID")).SetAsInteger(ownerId);
    // The IDs are gathered and the query closed first, so no cursor stays open on CATEGORIA during
    // the updates and the recursion.
    QList<int> children;
    for (sql->ExecQuery(); !sql->Eof(); sql->Next())
        children << sql->FieldByName(QStringLiteral("ID")).AsInteger();
    sql->Close();
    for (int child : children) {
        // A row that names itself as owner would otherwise be renumbered as its own child.
        if (child == ownerId)
            continue;
        auto update = FileStatement(transaction_, QStringLiteral("update CATEGORIA set NIVEL = :NIVEL where ID = :ID"));
        update->ParamByName(QStringLiteral("NIVEL")).SetAsInteger(nivel);
        update->ParamByName(QStringLiteral("ID")).SetAsInteger(child);
        update->ExecQuery();
        SetSubfolderLevels(child, nivel + 1, depth + 1);
    }
}

} // namespace tarvix
