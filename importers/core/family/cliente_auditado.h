#pragma once
// One client of a client import written into CLIENTE by its CODIGO, touching only the columns
// the importer names, as the client register would: the audit text of what changed
// ("Registro Inserido.(importação)." or "Modificado:(importação)|NOME:A>>B."), the user-log
// row "Cadastro de Clientes" of the importer's form name (a row also when nothing changed),
// and the client in the dialog's list when something changed. Everything goes in the
// importer's transaction. Columns outside the list (IMPORTAR_DADOS among them) keep their value
// on an existing client and their default on a new one.
//
//     TClienteAuditado gravador(Database(), Transacao(), {"CODIGO", "NOME", "TIPOPESSOA", ...});
//     gravador.Grava({{"CODIGO", codigo}, {"NOME", nome}, {"TIPOPESSOA", "2"}, ...});

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tarvix {

class TField;
class TOrvIBDatabase;
class TOrvIBTransaction;
class TOrvMemoryData;

// The widths of CLIENTE's text columns as the office database declares them.
QHash<QString, int> LargurasColunasCliente(TOrvIBDatabase *database, TOrvIBTransaction *transaction);
// Cuts each value wider than its column (by `larguras`) to the column; returns the audit note
// naming each cut column with the value as given, or an empty text when nothing was cut.
QString CortaColunasCliente(const QHash<QString, int> &larguras, QList<QPair<QString, QString>> &valores);
// Leaves out each character that cannot be typed (a TAB, a line break, a BEL: what typing leaves
// out), replaces each character the office database cannot store (outside Windows-1252) with "?", as
// the database would, and cuts what is wider than its column (CortaColunasCliente); returns
// the audit notes naming each changed column with its value as stored and the characters
// replaced, or an empty text when nothing changed. Applied before comparing with the stored
// row, so that the next import of the same value sees no change.
QString AjustaTextosCliente(const QHash<QString, int> &larguras, QList<QPair<QString, QString>> &valores);

class TClienteAuditado {
public:
    // `colunas` must hold CODIGO; TIPOPESSOA and DESATIVACAO_PORID are written as numbers,
    // DESATIVACAO_DATA as a date (given as "yyyy-mm-dd"), the rest as text. `formulario` is the
    // form name of the user-log rows.
    TClienteAuditado(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QStringList &colunas,
                     const QString &formulario = QStringLiteral("frmCadCliente"));
    ~TClienteAuditado();

    // Where the user-log rows go (screen, form, text, record id); the connection module's log
    // in the transaction given when not set.
    std::function<void(const QString &, const QString &, const QString &, int)> RegistraAcao;
    // A value given as empty text is written as NULL; when false, as empty text.
    bool VazioComoNulo = true;

    // Writes the row of `valores` (columns of the list only; CODIGO among them): updates the
    // client with that CODIGO, or inserts it with a new ID. Returns the row's ID. A text wider
    // than its CLIENTE column is cut to the column; the user-log row names the column and the
    // value as given. A row the database still refuses raises a message naming the client and,
    // when it can be found, the column.
    int Grava(const QList<QPair<QString, QString>> &valores);

private:
    struct Comando;
    // The column whose leaving out lets the write pass (empty when none does).
    QString ColunaRecusada(const std::function<void(const QString &)> &escreve);
    // The run's statements, each prepared once on its first use: 0 look-up by CODIGO, 1 new ID,
    // 2 update, 3 insert (every column of the list), 4 whether an ID is taken.
    Comando &Prepara(int qual);

    TOrvIBDatabase *database_;
    TOrvIBTransaction *transaction_;
    QStringList colunas_;
    QHash<QString, int> indices_; // position of each column in colunas_
    QString formulario_;
    std::unique_ptr<TOrvMemoryData> row_; // the row as it was and as it becomes
    std::vector<TField *> campos_;        // row_'s field of each column, in colunas_'s order
    QHash<QString, int> larguras_;        // widths of CLIENTE's text columns
    std::array<std::unique_ptr<Comando>, 5> comandos_;
};

} // namespace tarvix
