/*
 * Paints the 20 by 16 pictures of the portal users with QPainter and chooses which picture and
 * legend text suit a user. A caller first turns deactivation and company count into a kind, then
 * asks for the icon or the text of that kind. No picture is kept, so each request paints again.
 */
#include "registry/clientcfg/portal_user_icons.h"

#include <QPainter>
#include <QPixmap>

namespace tarvix {

namespace {

// A person's head and shoulders, its top-left corner at `origin`, 12 points wide.
void person(QPainter &p, const QPointF &origin, const QColor &colour)
{
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(origin.x() + 3, origin.y(), 6, 6));
    // Qt counts these angles in sixteenths of a degree: 180 * 16 is a half turn, so the chord
    // covers the upper half of its box and forms the shoulders.
    p.drawChord(QRectF(origin.x(), origin.y() + 7, 12, 12), 0, 180 * 16);
}

QIcon draw(TIconeUsuarioPortal kind)
{
    QPixmap pixmap(20, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case TIconeUsuarioPortal::Unico:
        person(p, QPointF(4, 2), QColor(40, 150, 60));
        break;
    case TIconeUsuarioPortal::MultiEmpresa:
        // The paler figure is painted first so that the darker one overlaps it.
        person(p, QPointF(7, 1), QColor(120, 170, 230));
        person(p, QPointF(1, 3), QColor(30, 100, 200));
        break;
    case TIconeUsuarioPortal::Desativado:
        person(p, QPointF(4, 2), QColor(170, 170, 170));
        p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 2), QPointF(17, 14));
        p.drawLine(QPointF(17, 2), QPointF(3, 14));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

QIcon IconeUsuarioPortal(TIconeUsuarioPortal kind) { return draw(kind); }

QString LegendaUsuarioPortal(TIconeUsuarioPortal kind)
{
    switch (kind) {
    case TIconeUsuarioPortal::Unico: return QStringLiteral("Único");
    case TIconeUsuarioPortal::MultiEmpresa: return QStringLiteral("Multi-Empresa");
    case TIconeUsuarioPortal::Desativado: return QStringLiteral("Desativado");
    }
    return QString();
}

TIconeUsuarioPortal IconeDoUsuario(bool desativado, int empresas)
{
    // Deactivation outranks the company count: a deactivated user of three companies still gets
    // Desativado.
    if (desativado)
        return TIconeUsuarioPortal::Desativado;
    return empresas > 1 ? TIconeUsuarioPortal::MultiEmpresa : TIconeUsuarioPortal::Unico;
}

} // namespace tarvix
