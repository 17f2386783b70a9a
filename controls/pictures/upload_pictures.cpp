#include "controls/pictures/upload_pictures.h"

#include <array>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>

namespace tarvix {

namespace {

// Drawn on a 16-pixel grid and scaled to the size asked for, so each picture stays sharp.
QPixmap paint(TUploadPicture picture, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    switch (picture) {
    case TUploadPicture::Fila: {
        // An hourglass: waiting for its turn.
        p.setPen(QPen(QColor(110, 80, 20), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(3.5, 1.5), QPointF(12.5, 1.5));
        p.drawLine(QPointF(3.5, 14.5), QPointF(12.5, 14.5));
        QPainterPath glass;
        glass.moveTo(4.5, 2);
        glass.lineTo(11.5, 2);
        glass.lineTo(8.8, 8);
        glass.lineTo(11.5, 14);
        glass.lineTo(4.5, 14);
        glass.lineTo(7.2, 8);
        glass.closeSubpath();
        p.setBrush(QColor(255, 250, 230));
        p.drawPath(glass);
        // The sand: still mostly above.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(225, 165, 40));
        const QPointF top[] = {{5.6, 3.2}, {10.4, 3.2}, {8.3, 7.4}, {7.7, 7.4}};
        p.drawPolygon(top, 4);
        const QPointF bottom[] = {{8, 11.2}, {10.6, 13.4}, {5.4, 13.4}};
        p.drawPolygon(bottom, 3);
        break;
    }
    case TUploadPicture::Enviando: {
        // A blue arrow going up from a tray: on its way to the portal.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 100, 200));
        const QPointF arrow[] = {{8, 1}, {14, 7.5}, {10.2, 7.5}, {10.2, 12}, {5.8, 12}, {5.8, 7.5}, {2, 7.5}};
        p.drawPolygon(arrow, 7);
        p.setBrush(QColor(90, 90, 100));
        p.drawRect(QRectF(2, 13.5, 12, 1.8));
        break;
    }
    case TUploadPicture::Enviado: {
        // A green disc with a white tick: accepted by the portal.
        p.setPen(QPen(QColor(20, 110, 40), 1));
        p.setBrush(QColor(50, 170, 70));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(4.5, 8.3);
        tick.lineTo(7, 10.8);
        tick.lineTo(11.5, 5.5);
        p.drawPath(tick);
        break;
    }
    case TUploadPicture::Falha: {
        // A red disc with a white cross: the send failed.
        p.setPen(QPen(QColor(140, 20, 20), 1));
        p.setBrush(QColor(210, 40, 40));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
        p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
        break;
    }
    }
    return pixmap;
}

} // namespace

QString UploadPictureName(TUploadPicture picture)
{
    switch (picture) {
    case TUploadPicture::Fila: return QStringLiteral("imgFila");
    case TUploadPicture::Enviando: return QStringLiteral("imgEnviando");
    case TUploadPicture::Enviado: return QStringLiteral("imgEnviado");
    case TUploadPicture::Falha: return QStringLiteral("imgFalha");
    }
    return QString();
}

QIcon UploadPicture(TUploadPicture picture)
{
    // Painted once per state (a queue of thousands shows the same four), on the window thread;
    // kept until the end of the process.
    static auto *icons = new std::array<QIcon, 4>;
    QIcon &icon = (*icons)[size_t(picture)];
    if (icon.isNull())
        for (int size : {kUploadPictureSize, 2 * kUploadPictureSize})
            icon.addPixmap(paint(picture, size));
    return icon;
}

void ShowUploadPicture(QLabel *label, TUploadPicture picture)
{
    if (!label || label->property(kUploadPictureName).toString() == UploadPictureName(picture))
        return;
    label->setPixmap(UploadPicture(picture).pixmap(kUploadPictureSize, kUploadPictureSize));
    label->setProperty(kUploadPictureName, UploadPictureName(picture));
}

void ShowUploadPicture(QTableWidgetItem *item, TUploadPicture picture)
{
    if (!item || item->data(kUploadPictureRole).toString() == UploadPictureName(picture))
        return;
    item->setIcon(UploadPicture(picture));
    item->setData(kUploadPictureRole, UploadPictureName(picture));
}

void ShowUploadPicture(QTreeWidgetItem *item, int column, TUploadPicture picture)
{
    if (!item || item->data(column, kUploadPictureRole).toString() == UploadPictureName(picture))
        return;
    item->setIcon(column, UploadPicture(picture));
    item->setData(column, kUploadPictureRole, UploadPictureName(picture));
}

void ClearUploadPicture(QLabel *label)
{
    if (!label)
        return;
    label->clear();
    label->setProperty(kUploadPictureName, QString());
}

} // namespace tarvix
