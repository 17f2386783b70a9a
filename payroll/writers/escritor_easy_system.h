#pragma once
// The Easy System export: a worksheet with one row per employee and one column per event, the
// registration number first; text cells only, in the grid's bare BIFF stream.

#include <QByteArray>

#include "payroll/writers/exportacao_apontamento.h"

namespace tarvix {

class TExportaEasySystem : public TExportacaoApontamento {
public:
    using TExportacaoApontamento::TExportacaoApontamento;

protected:
    void ExportarCliente() override;

private:
    void GravarCelulaTexto(int row, int col, const QString &text);

    QByteArray planilha_;
};

} // namespace tarvix
