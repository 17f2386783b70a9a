/*
 * Turns stored payroll values into the wording the two reports print. The functions keep no state
 * and work only from their arguments; an unknown type or kind gives an empty text, so its column
 * prints blank.
 */
#include "payroll/reports/textos_relatorio.h"

namespace tarvix {

QString RotuloLancamentoValor(const QString &tipoLancamento)
{
    if (tipoLancamento.startsWith(QLatin1Char('D')))
        return QStringLiteral("Desconto");
    if (tipoLancamento.startsWith(QLatin1Char('P')))
        return QStringLiteral("Provento");
    return {};
}

QString RotuloLancamentoEvento(const QString &tipoLancamento)
{
    // The whole text must match here, while the label for values looks only at the first
    // character.
    if (tipoLancamento == u"P")
        return QStringLiteral("Proventos");
    if (tipoLancamento == u"D")
        return QStringLiteral("Descontos");
    return {};
}

QString RotuloParametroValor(int tipoParametro)
{
    static const char *const labels[] = {"(R$)", "(Horas)", "(Quantidade)", "(%)", "(Datas)"};
    // Kinds count from 1 and the array from 0, so kind 5 reads labels[4]; the range test comes
    // before the access.
    return tipoParametro >= 1 && tipoParametro <= 5 ? QString::fromLatin1(labels[tipoParametro - 1]) : QString();
}

QString RotuloParametroEvento(int tipoParametro)
{
    static const char *const labels[] = {"Valor", "Horas", "Quantidade", "Percentual", "Datas"};
    return tipoParametro >= 1 && tipoParametro <= 5 ? QString::fromLatin1(labels[tipoParametro - 1]) : QString();
}

QString NomeLocal(const QString &local, const QString &descricao)
{
    return local.trimmed() == u"0" ? QStringLiteral("Padrão") : descricao;
}

QString LinhaDatas(const QString &valor)
{
    QString line;
    for (const QString &item : valor.split(QLatin1Char(';')))
        line += item.mid(6, 2) + QLatin1Char('/') + item.mid(4, 2) + QStringLiteral(", ");
    return line;
}

QStringList LinhasObservacao(const QString &observacao)
{
    QStringList lines;
    QString text = observacao;
    text.remove(QLatin1Char('\r'));
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            current += word + QLatin1Char(' ');
            // The added blank counts: at 120 characters the line stays open, at 121 it closes.
            if (current.size() > 120) {
                lines << current;
                current.clear();
            }
        }
        // Blank paragraphs leave no line.
        if (!current.trimmed().isEmpty())
            lines << current;
    }
    return lines;
}

} // namespace tarvix
