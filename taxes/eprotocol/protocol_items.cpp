/*
 * Gathers the stateless rules of a protocol: the check made before generation, the MD5 identifier,
 * and the amount and origin text of a tax. The results depend on the arguments alone.
 */
#include "taxes/eprotocol/protocol_items.h"

#include "framework/crypto/md5.h"

namespace tarvix {

QStringList ValidaProtocolos(const QList<TProtocoloItem> &items)
{
    QStringList errors;
    if (items.isEmpty())
        return {QStringLiteral("Não há clientes selecionados para a geração de e-Protocolos.")};
    for (const TProtocoloItem &item : items) {
        // A client without users and without taxes gets a single error, the one about users. The
        // guide count is then skipped, as such an item is refused anyway.
        if (item.Impostos.isEmpty() || item.Usuarios.isEmpty()) {
            errors << (item.Usuarios.isEmpty() ? QStringLiteral("Não há usuários:") : QStringLiteral("Não há impostos:")) +
                          item.Titulo;
            continue;
        }
        int comAnexo = 0;
        for (const TImpostoItem &tax : item.Impostos)
            if (tax.AnexoID > 0)
                ++comAnexo;
        // Taxes without a guide do not count: 19 with a guide plus any number without pass, while
        // 20 with a guide are refused.
        if (comAnexo > kMaxImpostosComAnexo)
            errors << QStringLiteral("Desculpe o máximo permitido de impostos com anexo é %1:%2")
                          .arg(kMaxImpostosComAnexo)
                          .arg(item.Titulo);
    }
    return errors;
}

QString ProtocoloIDMD5(int protocoloId, int clienteId, const QDate &emissao, const QString &login)
{
    // Protocol 12, client 3, 5 March 2024 and login "X" give "1232024/03/05X". Any change of order
    // or date format changes the identifier.
    const QString text = QString::number(protocoloId) + QString::number(clienteId) +
                         emissao.toString(QStringLiteral("yyyy/MM/dd")) + login;
    return MD5DigestToHex(MD5String(text)).toLower();
}

Currency ValorImposto(const TValorImposto &v)
{
    if (v.Atrasado)
        return v.ValorTotal;
    // For a tax not late, VALOR 100 and residue 5 give 105; with SomaBase and a base of 20 the
    // result is 125.
    Currency total = v.Valor + v.Residuo;
    if (v.SomaBase)
        total = total + v.Base;
    // Interest needs all three: tax 6 or 7, a client using quotas, and a quota that is not blank.
    if ((v.ImpostoID == 6 || v.ImpostoID == 7) && v.ClienteUsaQuota && !v.Quota.trimmed().isEmpty())
        total = total + v.Juros;
    return total;
}

QString OrigemImposto(const QString &origem, const QString &primeiroNome, const QString &ultimoNome)
{
    QString head;
    if (origem == QLatin1String("I"))
        head = QStringLiteral("Importador:");
    else if (origem == QLatin1String("D"))
        head = QStringLiteral("Digitador:");
    else if (origem == QLatin1String("C"))
        head = QStringLiteral("Capturador:");
    else
        head = QStringLiteral("Sem origem:");
    return head + primeiroNome.trimmed() + QLatin1Char(' ') + ultimoNome.trimmed();
}

} // namespace tarvix
