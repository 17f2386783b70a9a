/*
 * Builds a worksheet in memory and saves it as one file for the client and month. A first pass
 * over the rows fixes the event columns, a second fills the cells, and the finished bytes go to
 * GravarDados. The cell records gather in planilha_, so the begin record must come first and the
 * end record last.
 */
#include "payroll/writers/escritor_easy_system.h"

#include <QStringList>

#include "payroll/writers/leituras_valor.h"
#include "platform/export/xls_writer.h"

namespace tarvix {

void TExportaEasySystem::GravarCelulaTexto(int row, int col, const QString &text)
{
    planilha_ += XlsLabelRecord(row, col, text);
}

void TExportaEasySystem::ExportarCliente()
{
    // The event's own code heads its column, whatever its export code.
    QStringList codigos;
    // Columns follow the order in which the codes first appear in the rows, without repeats.
    for (const TLinhaApontamento &l : Apontamentos())
        if (!codigos.contains(l.CODIGO))
            codigos << l.CODIGO;

    planilha_ = XlsBeginRecord();
    GravarCelulaTexto(0, 0, QStringLiteral("MATRICULA"));
    for (int i = 0; i < codigos.size(); ++i)
        GravarCelulaTexto(0, i + 1, QStringLiteral("COD_") + codigos[i]);
    int row = 0;
    QString anterior;
    for (const TLinhaApontamento &l : Apontamentos()) {
        // A new line opens when the registration number changes, so an employee's rows must be
        // adjacent. The row == 0 test opens the first line even if its number is empty, like the
        // initial anterior.
        if (l.MATRICULA != anterior || row == 0) {
            anterior = l.MATRICULA;
            ++row;
            GravarCelulaTexto(row, 0, l.MATRICULA);
        }
        // The 1 skips the registration column. indexOf finds the code because the list was
        // gathered from these same rows.
        GravarCelulaTexto(row, 1 + int(codigos.indexOf(l.CODIGO)),
                          FormataMascara(QStringLiteral("0.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true)));
    }
    planilha_ += XlsEndRecord();
    GravarDados(PastaPadrao(QStringLiteral("EasySystem")),
                QStringLiteral("ApontamentosFolha_%1%2.xls")
                    .arg(Competencia().month(), 2, 10, QLatin1Char('0'))
                    .arg(Competencia().year(), 4, 10, QLatin1Char('0')),
                planilha_);
    planilha_.clear();
}

} // namespace tarvix
