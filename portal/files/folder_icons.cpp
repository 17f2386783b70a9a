#include "portal/files/folder_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTreeWidgetItem>

namespace tarvix {

namespace {

constexpr int kSize = 16;

// The folder picture with a padlock in its lower right corner (none for an open folder).
QPixmap folderPicture(QStyle::StandardPixmap folder, TFolderAccess access)
{
    QPixmap picture = QApplication::style()->standardIcon(folder).pixmap(kSize, kSize);
    if (picture.isNull()) {
        picture = QPixmap(kSize, kSize);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setPen(QColor(150, 110, 20));
        painter.setBrush(QColor(240, 200, 80));
        painter.drawRect(1, 4, kSize - 3, kSize - 6);
    }
    if (access == TFolderAccess::Open)
        return picture;
    const QColor colour = access == TFolderAccess::Locked ? QColor(200, 0, 0) : QColor(0, 140, 0);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shackle: closed on a locked folder, lifted on one the user may open.
    QPainterPath shackle;
    const double lift = access == TFolderAccess::Locked ? 0 : 2;
    shackle.moveTo(9.5, 11 - lift);
    shackle.lineTo(9.5, 8.5 - lift);
    shackle.arcTo(9.5, 6 - lift, 4, 5, 180, -180);
    shackle.lineTo(13.5, access == TFolderAccess::Locked ? 11 : 8.5 - lift);
    painter.setPen(QPen(colour, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    painter.setPen(QPen(Qt::white, 0.8));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(8, 10.5, 7, 5), 1, 1);
    return picture;
}

} // namespace

QIcon FolderIcon(TFolderAccess access)
{
    QIcon icon;
    icon.addPixmap(folderPicture(QStyle::SP_DirClosedIcon, access), QIcon::Normal);
    icon.addPixmap(folderPicture(QStyle::SP_DirOpenIcon, access), QIcon::Selected);
    return icon;
}

void ShowFolderPicture(QTreeWidgetItem *item, TFolderAccess access)
{
    if (!item)
        return;
    item->setIcon(0, FolderIcon(access));
    // The folder's whole name first: a long one is read there when the pane cuts it.
    const QString name = item->text(0);
    if (access == TFolderAccess::Protected)
        item->setToolTip(0, name + QStringLiteral("\nPasta protegida por um supervisor"));
    else if (access == TFolderAccess::Locked)
        item->setToolTip(0, name + QStringLiteral("\nPasta protegida por um supervisor: sem acesso"));
    else
        item->setToolTip(0, name);
}

} // namespace tarvix
