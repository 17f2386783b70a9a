#pragma once
// The writers whose file is a list of text lines: the client's run is the same for all of them
// (answers first, then the header, one or more lines per event row, then the file), and a
// writer only says what differs: its folder, its name, its header and the lines of a row.

#include "payroll/writers/exportacao_apontamento.h"

namespace tarvix {

class TExportacaoLinhas : public TExportacaoApontamento {
public:
    using TExportacaoApontamento::TExportacaoApontamento;

protected:
    void ExportarCliente() override;

    // Before any row: dialogs and the checks of the whole client.
    virtual void Preparar() {}
    // The name set when NomeArquivo is still empty.
    virtual QString NomeInicial() const { return NomePadrao(); }
    // Lines written before the rows; a file with a header is never empty.
    virtual QStringList Cabecalho() { return {}; }
    // Appends the lines of one event row to the client's lines (those written so far included).
    virtual void Escrever(const TLinhaApontamento &linha, QStringList &linhas) = 0;
    // The folder the file goes to (the standard one of the writer's folder text by default).
    virtual QString Pasta() { return PastaPadrao(Sistema()); }
    // The writer's folder under "ApontamentoFolha".
    virtual QString Sistema() const = 0;
    // Saves the client's lines.
    virtual void Gravar(const QStringList &linhas);
};

} // namespace tarvix
