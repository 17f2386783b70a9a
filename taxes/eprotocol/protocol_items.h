#pragma once
// The e-Protocol's value types: what one protocol to generate carries, the taxes and portal
// users a client offers for the month, and the sums and texts every e-Protocol window shows.

#include <QDate>
#include <QList>
#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

// One tax of a protocol: its IMPOSTO_DISPONIVEL row and attached guide (ANEXOID, 0 = none).
struct TImpostoItem {
    int ImpostoDisponivelID = 0;
    int AnexoID = 0;
};

// One protocol to generate; ProtocoloID and Emissao are filled by the generation.
struct TProtocoloItem {
    QList<TImpostoItem> Impostos;
    QList<int> Usuarios;  // TARVIX_USUARIO ids of the portal users who may sign
    int ProtocoloID = 0;
    QDate Emissao;
    int ClienteID = 0;
    QString Codigo;
    QString Nome;
    QString Titulo;  // "code - name", as messages name the client
    int Ano = 0;
    int Mes = 0;
};

// The most taxes with an attached guide one protocol may carry.
constexpr int kMaxImpostosComAnexo = 19;

// The consistency errors of the protocols to generate, in item order; empty when all may be
// generated (and one error when there is no item at all).
QStringList ValidaProtocolos(const QList<TProtocoloItem> &items);

// IDMD5 of a protocol: lower-case hexadecimal MD5 of the protocol id, the client id, the
// emission date "yyyy/mm/dd" and the office user's login, joined without separators.
QString ProtocoloIDMD5(int protocoloId, int clienteId, const QDate &emissao, const QString &login);

// The amount of a tax row as the protocol shows it: VALOR_TOTAL when paid late; otherwise
// VALOR + RESIDUO_ANTERIOR, plus BASE_CALCULO for the GPS's other entities (SomaBase) and the
// interest of taxes 6 and 7 paid in quotas.
struct TValorImposto {
    int ImpostoID = 0;
    bool Atrasado = false;
    bool SomaBase = false;
    Currency Valor, ValorTotal, Residuo, Base, Juros;
    bool ClienteUsaQuota = false;
    QString Quota;
};
Currency ValorImposto(const TValorImposto &v);

// "Importador:", "Digitador:", "Capturador:" or "Sem origem:" and the user's name.
QString OrigemImposto(const QString &origem, const QString &primeiroNome, const QString &ultimoNome);

} // namespace tarvix
