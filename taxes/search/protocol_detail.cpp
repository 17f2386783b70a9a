/*
 * Decides what the e-Protocol detail shows and accepts, working only on values passed in, with no
 * query and no window. Two functions map a guide kind or a due date to a result. The cellphone
 * check gathers its errors in one list, each tied to an edit, and a thinner function reduces that
 * list to its texts, so both give the same verdict.
 */
#include "taxes/search/protocol_detail.h"

#include <QRegularExpression>

#include "registry/clientcfg/portal_users.h"

namespace tarvix {

TAvisoVencimento AvisoVencimento(bool naoAssinado, const QDate &vencimento, const QDate &dataServidor)
{
    if (!naoAssinado || !vencimento.isValid() || !dataServidor.isValid())
        return TAvisoVencimento::Nenhum;
    // With a due date of the 10th, a server date of the 7th gives 3 (Vencendo), the 6th gives 4
    // (Nenhum), and the 10th itself gives 0, which already counts as Vencido.
    const qint64 dias = dataServidor.daysTo(vencimento);
    if (dias <= 0)
        return TAvisoVencimento::Vencido;
    return dias <= 3 ? TAvisoVencimento::Vencendo : TAvisoVencimento::Nenhum;
}

QString PaginaGuia(int guia, bool temAnexo)
{
    if (temAnexo)
        return QStringLiteral("tvx_guia_anexo.php");
    switch (guia) {
    case 1: return QStringLiteral("tvx_guia_darf.php");
    case 2: return QStringLiteral("tvx_guia_gare.php");
    case 3: return QStringLiteral("tvx_guia_simples.php");
    case 4: return QStringLiteral("tvx_guia_iss.php");
    case 5: return QStringLiteral("tvx_guia_gps.php");
    default: return QString();
    }
}

QList<TItemConsistencia> ErrosCelulares(const TCelulares &c)
{
    // Both patterns run on DDD and number joined without a separator: "11" and "98765-4321" become
    // "1198765-4321", which this one accepts; "11" and "3456-7890" fit only the eight-digit
    // pattern.
    static const QRegularExpression nove(QStringLiteral("^\\(?\\d{2}\\)?[\\s-]?[\\s9]\\d{4}-?\\d{4}$"));
    static const QRegularExpression oito(QStringLiteral("^\\(?\\d{2}\\)?[\\s-]?[\\s2-8]\\d{3}-?\\d{4}$"));
    const QString p = QStringLiteral("< CELULARES > - ");
    QList<TItemConsistencia> errors;
    const auto add = [&](const char *control, const QString &text) { errors.append({QLatin1String(control), p + text, true}); };
    const QString pais1 = c.Pais1.trimmed(), ddd1 = c.DDD1.trimmed(), tel1 = c.Tel1.trimmed();
    const QString pais2 = c.Pais2.trimmed(), ddd2 = c.DDD2.trimmed(), tel2 = c.Tel2.trimmed();
    // A blank country code is an error only when DDD or number is filled, so a wholly blank
    // cellphone passes.
    if (pais1.isEmpty() && (!ddd1.isEmpty() || !tel1.isEmpty()))
        add("edDDI1", QStringLiteral("Falta informar o celular 1!"));
    else if (!pais1.isEmpty() && !CodigoPaisValido(pais1))
        add("edDDI1", QStringLiteral("Falta informar o Código País 1 correto DDI!"));
    if (ddd1.isEmpty() && !tel1.isEmpty())
        add("edDDD1", QStringLiteral("Falta informar o celular 1!"));
    if (tel1.isEmpty() && !ddd1.isEmpty())
        add("edTel1", QStringLiteral("Falta informar o celular 1!"));
    if (!tel1.isEmpty() && !nove.match(ddd1 + tel1).hasMatch() && !oito.match(ddd1 + tel1).hasMatch())
        add("edTel1", QStringLiteral("Número do celular 1 inválido!"));
    if (!tel1.isEmpty() && tel1 == tel2)
        add("edTel2", QStringLiteral("Número do celular 2 não pode ser igual ao celular 1!"));
    if (pais2.isEmpty() && (!ddd2.isEmpty() || !tel2.isEmpty()))
        add("edDDI2", QStringLiteral("Falta informar o Tel 2!"));
    else if (!pais2.isEmpty() && !CodigoPaisValido(pais2))
        add("edDDI2", QStringLiteral("Falta informar o Código País 2 correto!"));
    if (ddd2.isEmpty() && !tel2.isEmpty())
        add("edDDD2", QStringLiteral("Falta informar o celular 2!"));
    if (tel2.isEmpty() && !ddd2.isEmpty())
        add("edTel2", QStringLiteral("Falta informar o celular 2!"));
    // Cellphone 2 must fit the nine-digit pattern; the eight-digit form is accepted for cellphone
    // 1 alone.
    if (!tel2.isEmpty() && !nove.match(ddd2 + tel2).hasMatch())
        add("edTel2", QStringLiteral("Número do celular 2 inválido!"));
    if (!tel2.isEmpty() && tel2 == tel1)
        add("edTel2", QStringLiteral("Número do celular 2 não pode ser igual ao celular 1!"));
    return errors;
}

QStringList ValidarCelulares(const TCelulares &c)
{
    QStringList texts;
    for (const TItemConsistencia &e : ErrosCelulares(c))
        texts << e.Texto;
    return texts;
}

} // namespace tarvix
