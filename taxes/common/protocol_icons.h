#pragma once
// The pictures of the e-Protocol windows: the state of a protocol, the due-date warnings of its
// taxes and whether its e-mail went out (the search grid, its legend and the detail's tax grid
// draw the same ones), a tax line's attached guide, and the state of a queued upload.

#include <QIcon>
#include <QString>

namespace tarvix {

enum class TIconeProtocolo {
    Assinado, NaoAssinado, Vencendo, Vencido, Cancelado, EmailEnviado, EmailNaoEnviado,
    Anexo,
    EnvioAguardando, EnvioEnviando, EnvioCompletado, EnvioFalha
};

QIcon IconeProtocolo(TIconeProtocolo kind);
// The legend's text of the picture.
QString LegendaIcone(TIconeProtocolo kind);

} // namespace tarvix
