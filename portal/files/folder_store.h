#pragma once
// The file manager's folders (CATEGORIA), shared by every client: the tree as the window shows
// it, and the changes made to it. Folders are made and moved here at most three levels below the
// root "Arquivos Cliente" (NIVEL 0 to 2), while the tree shows every level the table holds (the
// portal makes deeper ones); DONOID is the parent (0 under the root). A protected folder has a
// ROTINA row; USUARIO_ROTINA rows of STATUS 1 or 2 give users access to it.
//
// The store writes in the caller's transaction and never commits: the window logs and
// commits retaining, or rolls back.

#include <functional>

#include <QList>
#include <QString>

namespace tarvix {

class TOrvIBTransaction;

struct TFolderRow {
    int ID = 0;
    QString TITULO;
    int ROTINAID = 0;
    int DONOID = 0;
    int NIVEL = 0;
};

// How the logged-in user sees a folder: open, protected with access, or locked.
enum class TFolderAccess { Open, Protected, Locked };

// One node of the tree below the root, in tree order (a node follows its parent).
struct TFolderNode {
    TFolderRow Row;
    int Parent = -1;  // index of the parent node in the list; -1 under the root
    int Level = 1;    // tree level: 1 directly under the root
    TFolderAccess Access = TFolderAccess::Open;
};

// The deepest tree level a folder may be added or moved to here.
inline constexpr int kMaxFolderLevel = 3;
inline const QString kFolderRootText = QStringLiteral("Arquivos Cliente");

// The tree from the folder rows: siblings in case-insensitive order of their titles; a row is
// placed only where its NIVEL and DONOID both fit. `hasAccess` tells whether the user may use a
// protected folder's routine.
QList<TFolderNode> BuildFolderTree(const QList<TFolderRow> &rows, const std::function<bool(int rotinaId)> &hasAccess);
// The levels below node `index` (0 for a node without children).
int LevelsBelow(const QList<TFolderNode> &tree, int index);
// Whether folder node `dragged` may be dropped on `target` (-1: the root): not on itself, not on
// its parent, and nothing may end deeper than three levels.
bool CanDropFolder(const QList<TFolderNode> &tree, int dragged, int target);
// "\\Arquivos Cliente\A\B" for node `index` (-1: the root alone).
QString FolderPath(const QList<TFolderNode> &tree, int index);

class TFolderStore {
public:
    explicit TFolderStore(TOrvIBTransaction *transaction) : transaction_(transaction) {}

    QList<TFolderRow> Load();
    bool Find(int id, TFolderRow &row);
    // The user has a USUARIO_ROTINA row of the routine with STATUS 1 or 2 (full rights do not count).
    bool AcessoPastaProtegida(int userId, int rotinaId);
    // The folder holds a file of any client or a subfolder.
    bool PastaEmUso(int id);
    // Returns the new folder's ID. Only while the parent `ownerId` is still stored (held until
    // the commit): a parent another workstation deleted refuses it with ERecordChanged.
    int Add(const QString &title, int ownerId, int nivel);
    // Only while the folder is still titled `readTitle`: another workstation's rename meanwhile,
    // or its deletion of the folder, refuses it with ERecordChanged.
    void Rename(int id, const QString &readTitle, const QString &title);
    // Only while the folder is still empty, in the one statement that deletes it (a file another
    // workstation put in it meanwhile would go with it): false, nothing deleted, otherwise.
    bool Delete(int id);
    // The ROTINA row, access for the protector (STATUS 1) and a row without access (STATUS 0)
    // for every other active user of module 8 but user 1. Returns the routine's ID; 0, nothing
    // written, when another workstation protected the folder meanwhile.
    int Protect(int id, int protectorId);
    // Removes the routine's user rows, keeps the ROTINA row inactive and frees the folder.
    void Unprotect(int id);
    // The folder goes under `targetId` (0: the root) at `nivel`; its subfolders follow. Only
    // while it is still under `readOwnerId` and `targetId` is still stored: another
    // workstation's move or deletion meanwhile refuses it with ERecordChanged.
    void Move(int id, int readOwnerId, int targetId, int nivel);

private:
    // Refuses (ERecordChanged) unless folder `ownerId` (0: the root) is stored, and keeps it
    // from being deleted until the transaction ends.
    void HoldOwner(int ownerId);
    // Refuses a change of folder `id` that met no row: deleted or changed meanwhile.
    [[noreturn]] void RefuseChanged(int id, const QString &detail);
    void SetSubfolderLevels(int ownerId, int nivel, int depth);

    TOrvIBTransaction *transaction_;
};

} // namespace tarvix
