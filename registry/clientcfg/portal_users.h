#pragma once
// The client's users of the office's web portal: passwords enciphered at rest, the phone and
// name rules, the rights tree with its tri-state ticks, and the save that copies one user into
// several companies (with or without mirrored rights) in the caller's transaction.

#include <functional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvix {

class TOrvIBTransaction;

// ---- passwords: "RC5:" + cipher text, as the office options keep theirs
QString PortalPasswordToStored(const QString &plain);
// Reads both forms (values written before the cipher are taken as they stand).
QString PortalPasswordFromStored(const QString &stored);

// ---- the rights tree

struct TRightsNode {
    int RoutineId = 0;
    QString Name;
    int Checked = 0; // 0 none, 1 full, 2 partial
    QList<TRightsNode> Children;
};

class TRightsTree {
public:
    // The active routines of TARVIX_ROTINA (top level: CTRL_INDEX_OWNER 0 or null) with the
    // user's ticks: its TARVIX_USUARIO_ROTINA rows, or everything when it has none and TUDO is 'S'.
    static TRightsTree Load(TOrvIBTransaction *transaction, int userId, const QString &tudo);

    QList<TRightsNode> &Roots() { return roots_; }
    const QList<TRightsNode> &Roots() const { return roots_; }
    // The node at a path of 0-based positions ("1:0"); null when there is none.
    TRightsNode *Node(const QString &path);
    // Ticks or unticks a node with everything under it; its ancestors become full when every
    // child is full, empty when none is ticked and partial otherwise.
    void SetChecked(const QString &path, bool checked);
    void CheckAll(bool checked);
    // The first node of a routine; its state, 0 when absent.
    int StateOf(int routineId) const;
    // The routine's name as the tree shows it, under the names of the routines above it
    // ("Documentos > Guias"); its number when the tree has none.
    QString NameOf(int routineId) const;
    // (routine, STATUS) of every ticked node in tree order: what TARVIX_USUARIO_ROTINA holds.
    QList<QPair<int, int>> RightsRows() const;

    // What the user changed since the load: (routine, state now) of the routines without
    // routines under them whose state differs from the one loaded (a routine over others
    // follows them).
    QList<QPair<int, int>> ChangedRights() const;
    // The user's TARVIX_USUARIO_ROTINA rows (routine -> STATUS) as they were at the load.
    const QHash<int, int> &LoadedRows() const { return loadedRows_; }
    // Whether the loaded ticks came from TUDO = 'S' on a user without rows.
    bool LoadedFromTudo() const { return loadedFromTudo_; }
    // Reads the user's rows again: a routine another workstation changed since the load takes
    // the stored state, the others keep the user's; what is stored becomes the new load.
    void Reload(TOrvIBTransaction *transaction, int userId, const QString &tudo);
    // The ticks stay; nothing counts as loaded (a new user's rights compare with none).
    void ForgetLoaded();

private:
    QList<TRightsNode> roots_;
    QHash<int, int> loadedRows_;
    QHash<int, int> loadedStates_; // every routine of the tree, 0 when unticked
    bool loadedFromTudo_ = false;
};

// ---- the user and its rules

struct TUsuarioCliente {
    int ID = 0; // 0 for a new user
    int CLIENTEID = 0;
    QString USUARIO, SENHA /* plain */, EMAIL, FORCAR_SENHA, TUDO, DESATIVADO;
    QString SMS_COD_PAIS_1, SMS_DDD_1, SMS_TEL_1, SMS_COD_PAIS_2, SMS_DDD_2, SMS_TEL_2;
};

struct TUserMessage {
    QString Text;
    QString Control;
    bool Warning = false;
    bool operator==(const TUserMessage &) const = default;
};

// Whether the country code is one of the portal's list ("55", "351", "1", ...).
bool CodigoPaisValido(const QString &codigo);
// A mobile (or landline) of Brazil by area code and number; elsewhere longer than 6 characters.
bool TelefoneValido(const QString &pais, const QString &ddd, const QString &telefone);
// "+55 11987654321"; empty when there is no number.
QString TelefoneExibido(const QString &pais, const QString &ddd, const QString &telefone);

struct TUserChecks {
    std::function<bool(const QString &name)> NomeExiste;       // any company, whatever the case
    std::function<bool(const QString &email)> EmailExiste;     // any company
    std::function<bool(const QString &telefone)> TelefoneExiste; // another row of the same client
};
// The rules in their order. `anterior` is the row as stored (empty for a new user).
QList<TUserMessage> ValidarUsuarioCliente(const TUsuarioCliente &u, const TUsuarioCliente *anterior,
                                          const TRightsTree &tree, const TUserChecks &checks);
// The checks over the database; the user being saved (`u.ID`) is left out of each.
TUserChecks UserChecksOn(TOrvIBTransaction *transaction, const TUsuarioCliente &u);

// A user that signed or viewed something on the portal (PROTOCOLO, PROTOCOLO_USUARIO, ANEXO) is kept.
bool UsuarioPodeSerExcluido(TOrvIBTransaction *transaction, int userId);
// Deletes every TARVIX_USUARIO_ROTINA row of the user (the user's own deletion).
void DeleteUserRights(TOrvIBTransaction *transaction, int userId);
// Deletes a deletable user with its rights rows; false (nothing written) when it is not.
bool ExcluiUsuarioCliente(TOrvIBTransaction *transaction, int userId);

struct TEmpresaUsuario {
    int ClienteId = 0;
    QString Codigo, Nome;
    int TipoPessoa = 0;
    QString CnpjCpf; // as stored
    bool Marcada = false;
    QString Marca = QStringLiteral("F"); // "T" deactivated in that company
    int QtdUser = 0;                     // users of that company with the stored name
};

// The companies released for the portal (IMPORTAR_DADOS '1') by name, ticked where the user's
// stored name exists (and the current client always), with the marks of those rows.
QList<TEmpresaUsuario> EmpresasDoUsuario(TOrvIBTransaction *transaction, const QString &usuario, int clienteAtual);

struct TSaveUsuario {
    TUsuarioCliente Usuario;
    QString NomeAnterior; // the stored name (empty for a new user)
    QString AlteracoesLog; // the change text of the window, passwords masked by the caller
    QList<TEmpresaUsuario> Empresas;
    bool Espelhar = true;
    QString Tela, FormName;
    // False when the caller's data set posts the edited row itself and runs this as the row's
    // record rows (the user's final ID is then known, and a failure is undone by the caller
    // with the row); the rights, copies and release are written here either way.
    bool GravaProprio = true;
};

// A right the user changed in `tree` that another workstation changed as well since the tree
// was loaded raises ERecordChanged; nothing is written.
void CheckRightsUnchanged(TOrvIBTransaction *transaction, int userId, const TRightsTree &tree);

// Writes the user, only the rights the user changed (after CheckRightsUnchanged, which raises
// before anything is written), its copies in the other ticked companies (removing deletable
// copies of unticked ones), mirrors the rights when asked and releases the client for the
// portal, all in `transaction`; on another error everything is rolled back and the error
// raised. Returns the user's ID.
int GravaUsuarioCliente(TOrvIBTransaction *transaction, const TSaveUsuario &save, const TRightsTree &tree);

// The change text of a save ("Modificado:|EMAIL:a>>b|..."), the password never in clear.
QString AlteracoesUsuario(const TUsuarioCliente *antes, const TUsuarioCliente &depois);

// The mirroring question for a user ticked in several companies.
QString PerguntaEspelhamento(int empresas, const QString &codigo, const QString &nome);

} // namespace tarvix
