#pragma once
// What a month offers for e-Protocols: every client with authorised taxes of the month that
// are in no protocol yet, each with those taxes and the portal users who may sign.

#include <QDate>
#include <QList>
#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

class FbTransaction;

struct TImpostoCandidato {
    int ID = 0;  // IMPOSTO_DISPONIVEL.ID
    int ImpostoID = 0;
    QString Titulo;
    int AnexoID = 0;
    QString Obs;
    QDate Vencimento;
    Currency Valor;
    QString Origem;  // "Importador:" and the user's name...
};

struct TUsuarioPortal {
    int ID = 0;  // TARVIX_USUARIO.ID
    QString Usuario;
    QString Email;
    QString Descricao() const;  // "Usuário: (u) E-mail: (e)"
};

struct TClienteCandidato {
    int ClienteID = 0;
    QString Codigo;
    QString Nome;
    QString Titulo() const { return Codigo + QStringLiteral(" - ") + Nome; }
    QList<TImpostoCandidato> Impostos;
    QList<TUsuarioPortal> Usuarios;
};

// The clients of the month (ordered by code) with their free authorised taxes (ordered by tax
// id) and their active portal users with every routine or the taxes' routine. With
// `somenteUsuarioId` > 0, only taxes that office user entered.
QList<TClienteCandidato> CarregaCandidatosProtocolo(FbTransaction &transaction, int ano, int mes,
                                                    int somenteUsuarioId);

} // namespace tarvix
