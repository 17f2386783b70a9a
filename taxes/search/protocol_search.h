#pragma once
// The e-Protocol search: the filter the window's controls make, the select it builds (every
// value bound), the rows found with their calculated texts, and the three lists of one
// protocol (its authorised taxes, the client's portal users, its cancelled taxes).

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include "platform/core/currency.h"

namespace tarvix {

class FbTransaction;

struct TFiltroProtocolo {
    int Periodo = 2;  // 0 last month, 1 two months, 2 three months, 3 every month
    bool Assinado = false;
    bool NaoAssinado = true;
    bool Cancelado = false;
    bool NaoEnviado = false;  // excludes the other three
    int ClienteID = 0;        // 0: every client
    int ImpostoID = 0;        // 0: every tax
    QString Obs;              // words of the taxes' remarks, any of them
    QDate DataServidor;
};

struct TSqlPesquisa {
    QString Sql;
    QList<QPair<QString, QVariant>> Params;
};

// The first day the period shows: the server date moved back by Periodo + 1 months (the day
// cut to the month's length); invalid for every month.
QDate InicioPeriodoProtocolo(int periodo, const QDate &dataServidor);
// The remark's words: upper-cased, split at blanks, empty words dropped.
QStringList PalavrasObs(const QString &obs);
// The select of the search; with no state box ticked the not-signed one counts.
TSqlPesquisa MontarSQL(const TFiltroProtocolo &filtro);

struct TProtocoloPesquisa {
    int ID = 0;
    QDate Emissao;
    int ClienteID = 0;
    QString Codigo, Nome, Endereco, Telefone;
    int Mes = 0, Ano = 0;
    int Celulares = 0, QtdDoc = 0, QtdExpirando = 0, QtdExpirou = 0;
    QDate PrimeiroVencimento;
    bool Assinado = false;
    QDate AssinaturaData;
    QTime AssinaturaHora;
    QString AssinaturaIP, AssinadoPor, IDMD5, Tudo;
    QDate EnvioData;
    QString GeradoPor, CanceladoPor, CanceladoMotivo;
    QDate CanceladoEm;

    QString Status() const;  // "Cancelado", "Assinado", "Não Assinado"
    bool Cancelado() const { return QtdDoc == 0; }
    // Whether the portal sent the protocol's e-mail (ENVIO_DATA set).
    bool EmailEnviado() const;
    QString EnviadoTexto() const;
    QString VencimentoTexto(const QDate &dataServidor) const;
};

QList<TProtocoloPesquisa> PesquisaProtocolos(FbTransaction &transaction, const TFiltroProtocolo &filtro);

// The client's id by its code, 0 when none; the tax id when it exists, else 0.
int ClientePorCodigo(FbTransaction &transaction, const QString &codigo);
int ImpostoExistente(FbTransaction &transaction, const QString &id);

// The protocol's authorised taxes (CONTEM).
struct TImpostoProtocolo {
    int ID = 0, ImpostoID = 0, Guia = 0, AnexoID = 0;
    QString Titulo, Usuario, Obs, Origem, Periodo;
    QString AnexoNome;  // the attachment's FILENAME.EXTENSION
    QDate Vencimento;
    Currency Valor;
};
QList<TImpostoProtocolo> ImpostosDoProtocolo(FbTransaction &transaction, int protocoloId);

// The client's portal users and whether each may sign the protocol.
struct TUsuarioProtocolo {
    int TarvixUsuarioID = 0;
    int VinculoID = 0;  // PROTOCOLO_USUARIO.ID, 0 when none
    int Usuarios = 0;   // links of the protocol
    QString Usuario, Email;
    QString Pais1, DDD1, Tel1, Pais2, DDD2, Tel2;
    bool Permitido = false;
    QString Celular1() const;
    QString Celular2() const;
};
QList<TUsuarioProtocolo> UsuariosDoProtocolo(FbTransaction &transaction, int protocoloId);

// The protocol's cancelled taxes.
struct TImpostoCancelado {
    int ImpostoID = 0;
    QString Titulo, CanceladoPor;
    QDate Referencia, Vencimento;
    Currency Valor;
};
QList<TImpostoCancelado> ImpostosCancelados(FbTransaction &transaction, int protocoloId);

} // namespace tarvix
