/*
 * Supplies the icon and the legend text for each protocol, e-mail, attachment and upload state.
 * Icons come from three sources: the application style, small painters in this unit and the shared
 * upload pictures. A request goes first to a cache keyed by the enum value, and only a miss
 * reaches the drawing switch. The legend has its own switch, so a new state needs an entry in
 * both.
 */
#include "taxes/common/protocol_icons.h"

#include "controls/pictures/upload_pictures.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace tarvix {

namespace {

// A clock face: the due date is near (orange) or gone (red).
QIcon clock(const QColor &face)
{
    QPixmap pixmap(24, 24);
    // A new pixmap has undefined contents, so it is cleared before anything is painted over it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(face.darker(150), 1.5));
    p.setBrush(face);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Both hands start at the centre (12, 12) of the face, whose circle spans 2 to 22 on each
    // axis.
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.drawLine(QPointF(12, 12), QPointF(16.5, 14));
    return QIcon(pixmap);
}

// An envelope, crossed out when the message did not go.
QIcon envelope(bool sent)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = sent ? QColor(40, 110, 200) : QColor(130, 130, 130);
    p.setPen(QPen(colour, 1.5));
    p.setBrush(sent ? QColor(225, 238, 255) : QColor(240, 240, 240));
    const QRectF body(2, 5, 18, 12);
    p.drawRect(body);
    QPainterPath flap;
    flap.moveTo(body.topLeft());
    // The flap's tip lies at x = 2 + 18 / 2 = 11 and y = 5 + 7 = 12, just below the middle of the
    // body.
    flap.lineTo(body.center().x(), body.top() + 7);
    flap.lineTo(body.topRight());
    // Without clearing the brush, drawPath would fill the flap's triangle as well as stroke its
    // lines.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
    if (!sent) {
        p.setPen(QPen(QColor(210, 40, 40), 2));
        p.drawLine(QPointF(3, 19), QPointF(19, 3));
    }
    return QIcon(pixmap);
}

// A paper clip: the line has its guide attached.
QIcon paperClip()
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 110), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The origin moves to the middle of the 22 x 22 pixmap before the rotation, so the clip turns
    // about its own centre; in the other order the offset itself would be rotated and the clip
    // would land off centre.
    p.translate(11, 11);
    p.rotate(35);
    p.drawRoundedRect(QRectF(-4, -9, 8, 18), 4, 4);
    p.drawLine(QPointF(0, -5), QPointF(0, 6));
    return QIcon(pixmap);
}

} // namespace

namespace {

// Every enum value returns from its case; a number cast from outside the enum falls through to a
// null icon.
QIcon drawIconeProtocolo(TIconeProtocolo kind)
{
    QStyle *style = QApplication::style();
    switch (kind) {
    case TIconeProtocolo::Assinado:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case TIconeProtocolo::NaoAssinado:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TIconeProtocolo::Vencendo:
        return clock(QColor(245, 150, 20));
    case TIconeProtocolo::Vencido:
        return clock(QColor(210, 30, 30));
    case TIconeProtocolo::Cancelado:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TIconeProtocolo::EmailEnviado:
        return envelope(true);
    case TIconeProtocolo::EmailNaoEnviado:
        return envelope(false);
    case TIconeProtocolo::Anexo:
        return paperClip();
    // The upload states: the pictures every upload window shows.
    case TIconeProtocolo::EnvioAguardando:
        return UploadPicture(TUploadPicture::Fila);
    case TIconeProtocolo::EnvioEnviando:
        return UploadPicture(TUploadPicture::Enviando);
    case TIconeProtocolo::EnvioCompletado:
        return UploadPicture(TUploadPicture::Enviado);
    case TIconeProtocolo::EnvioFalha:
        return UploadPicture(TUploadPicture::Falha);
    }
    return QIcon();
}

} // namespace

QIcon IconeProtocolo(TIconeProtocolo kind)
{
    // Drawn once each: a list of an office's protocols asks for them on every row.
    static QHash<int, QIcon> drawn;
    const auto found = drawn.constFind(int(kind));
    if (found != drawn.cend())
        return *found;
    const QIcon icon = drawIconeProtocolo(kind);
    drawn.insert(int(kind), icon);
    return icon;
}

QString LegendaIcone(TIconeProtocolo kind)
{
    switch (kind) {
    case TIconeProtocolo::Assinado: return QStringLiteral("Assinado");
    case TIconeProtocolo::NaoAssinado: return QStringLiteral("Não Assinado");
    // The three days are only wording here; the caller decides when a tax counts as near its due
    // date.
    case TIconeProtocolo::Vencendo: return QStringLiteral("Menos 3 dias p/ vencer");
    case TIconeProtocolo::Vencido: return QStringLiteral("Vencido");
    case TIconeProtocolo::Cancelado: return QStringLiteral("Cancelado");
    case TIconeProtocolo::EmailEnviado: return QStringLiteral("Email enviado");
    case TIconeProtocolo::EmailNaoEnviado: return QStringLiteral("Email não enviado");
    case TIconeProtocolo::Anexo: return QStringLiteral("Anexo");
    case TIconeProtocolo::EnvioAguardando: return QStringLiteral("Aguardando na fila...");
    case TIconeProtocolo::EnvioEnviando: return QStringLiteral("Enviando...");
    case TIconeProtocolo::EnvioCompletado: return QStringLiteral("Completado");
    case TIconeProtocolo::EnvioFalha: return QStringLiteral("Falha");
    }
    return QString();
}

} // namespace tarvix
