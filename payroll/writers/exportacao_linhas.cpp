#include "payroll/writers/exportacao_linhas.h"

namespace tarvix {

void TExportacaoLinhas::ExportarCliente()
{
    Preparar();
    if (NomeArquivo.isEmpty())
        NomeArquivo = NomeInicial();
    QStringList linhas = Cabecalho();
    for (const TLinhaApontamento &linha : Apontamentos())
        Escrever(linha, linhas);
    Gravar(linhas);
}

void TExportacaoLinhas::Gravar(const QStringList &linhas)
{
    // Checked before the folder is made: an empty month leaves no folder behind.
    ExigirMovimento(linhas);
    GravarArquivo(Pasta(), NomeArquivo, linhas);
}

} // namespace tarvix
