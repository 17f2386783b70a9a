#pragma once
// The texts the two payroll reports compute: the entry and kind labels, the place name, the
// dates line of a value of kind 5 and the observation split into printed lines.

#include <QString>
#include <QStringList>

namespace tarvix {

// "Provento" / "Desconto" by the first character of TIPO_LANCAMENTO; empty otherwise.
QString RotuloLancamentoValor(const QString &tipoLancamento);
// "Proventos" / "Descontos" (the catalogue's labels).
QString RotuloLancamentoEvento(const QString &tipoLancamento);
// "(R$)", "(Horas)", "(Quantidade)", "(%)", "(Datas)"; empty for other kinds.
QString RotuloParametroValor(int tipoParametro);
// "Valor", "Horas", "Quantidade", "Percentual", "Datas"; empty for other kinds.
QString RotuloParametroEvento(int tipoParametro);
// "Padrão" for the default place "0", else the place's name.
QString NomeLocal(const QString &local, const QString &descricao);
// "05/03, 12/03, " from "20240305;20240312".
QString LinhaDatas(const QString &valor);
// The observation without its line breaks' carriage returns, as printed lines: words are added
// with a blank after each, and a line is closed as soon as it passes 120 characters; a word is
// never cut.
QStringList LinhasObservacao(const QString &observacao);

} // namespace tarvix
