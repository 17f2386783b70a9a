#pragma once
// The employee register's rules (FUNCIONARIO): the validation of a record, what a save sets and
// the origin label.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvix {

struct TDadosFuncionario {
    int CLIENTEID = 0;
    QString MATRICULA, NOME, NUMERO_CTPS, SERIE_CTPS, PIS_PASEP, CATEGORIA_TRAB;
};

// Whether another row of FUNCIONARIO has these values of the named columns.
using TExisteRegistro = std::function<bool(const QStringList &campos, const QVariantList &valores)>;

// The rules of one field: the message, or empty when the value passes.
QString ValidarMatriculaFuncionario(const TDadosFuncionario &novo, bool inserindo, const TDadosFuncionario &anterior,
                                    const TExisteRegistro &existe);
QString ValidarPisFuncionario(const TDadosFuncionario &novo, bool inserindo, const TDadosFuncionario &anterior,
                              const TExisteRegistro &existe);
// NOME, NUMERO_CTPS and SERIE_CTPS must not be empty.
QString ValidarObrigatorioFuncionario(const QString &campo, const QString &valor);

// The messages of the register's rules in field order; the uniqueness rules run on insert, and
// on edit when the checked values changed (`anterior` holds the values before the edit).
QStringList ValidarFuncionario(const TDadosFuncionario &novo, bool inserindo, const TDadosFuncionario &anterior,
                               const TExisteRegistro &existe);

// What a save writes: the client, the category from its group and the old category, the
// trimmed registration number; ORIGEM becomes "D" once the rules allow the save.
void PrepararFuncionario(TDadosFuncionario &dados, int clienteId, const QString &categoriaAnterior,
                         const QString &grupo);

// The label shown for ORIGEM ("I", "D", "M", "A"; empty for any other).
QString RotuloOrigem(const QString &origem, const QDate &atualizacao);

} // namespace tarvix
