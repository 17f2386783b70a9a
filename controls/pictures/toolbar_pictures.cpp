/*
 * Paints the toolbar icons with vector calls, so no image files are needed. PaintLit draws a
 * picture in colour on a 32-unit grid with the help of Sheet, Arrow and Folder; Lit scales that
 * grid onto a transparent pixmap, and Off derives the grey version from the result. ToolbarPicture
 * joins both in a QIcon, grey at rest and coloured when active. The painting helpers set their own
 * pen and brush and leave them changed, so each drawing step has to choose its colours again.
 */
#include "controls/pictures/toolbar_pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarvix {

namespace {

const QColor kInk(60, 60, 70);
const QColor kPaper(252, 252, 248);

// A sheet with a folded corner, the base of the tax and protocol pictures.
void Sheet(QPainter &p, const QRectF &r)
{
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    // The outline cuts the top right corner by 6 units, and the small triangle drawn below fills
    // that cut as the folded paper.
    sheet.lineTo(r.right() - 6, r.top());
    sheet.lineTo(r.right(), r.top() + 6);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    p.setBrush(QColor(220, 220, 215));
    const QPointF fold[] = {{r.right() - 6, r.top()}, {r.right() - 6, r.top() + 6}, {r.right(), r.top() + 6}};
    p.drawPolygon(fold, 3);
    p.setPen(QPen(QColor(150, 150, 160), 1.2));
    // Text lines start 9 units below the top and stop 3 short of the bottom. A sheet from y 2 to
    // 28 gets four, at 11, 15, 19 and 23.
    for (qreal y = r.top() + 9; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 4, y));
}

// A thick arrow along the vertical, its point at `tip`.
void Arrow(QPainter &p, const QPointF &tip, bool down, const QColor &colour)
{
    // y grows downwards, so the body of an arrow pointing down lies at smaller y than its tip.
    // With the tip at (16, 22), the shaft begins at y 8.
    const qreal s = down ? -1 : 1;
    const QPointF arrow[] = {tip,
                             {tip.x() + 7, tip.y() + s * 7},
                             {tip.x() + 3, tip.y() + s * 7},
                             {tip.x() + 3, tip.y() + s * 14},
                             {tip.x() - 3, tip.y() + s * 14},
                             {tip.x() - 3, tip.y() + s * 7},
                             {tip.x() - 7, tip.y() + s * 7}};
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawPolygon(arrow, 7);
}

void Folder(QPainter &p, const QRectF &r, const QColor &colour)
{
    p.setPen(QPen(colour.darker(160), 1.2));
    // The back is darker than the front so that the two stay apart where the front overlaps it.
    p.setBrush(colour.darker(115));
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 3);
    // The upper edge rises by 3 units after 40% of the width. For a folder 28 wide starting at x
    // 2, the slope runs from 13.2 to 16.2.
    back.lineTo(r.left() + r.width() * 0.4, r.top() + 3);
    back.lineTo(r.left() + r.width() * 0.4 + 3, r.top());
    back.lineTo(r.right() - 2, r.top());
    back.lineTo(r.right() - 2, r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.drawPath(back);
    // Painted after the back, covering everything from 8 units below the top.
    p.setBrush(colour);
    const QPointF front[] = {{r.left(), r.top() + 8}, {r.right(), r.top() + 8}, {r.right() - 2, r.bottom()},
                             {r.left(), r.bottom()}};
    p.drawPolygon(front, 4);
}

// Drawn on a 32-pixel grid, in colour (the lit list).
void PaintLit(QPainter &p, TToolbarPicture picture)
{
    // There is no default branch: a picture without a case here would come out fully transparent.
    // A new one needs its case here and in ToolbarPictureName.
    switch (picture) {
    case TToolbarPicture::Importar:
        // Data coming down into the office's tray.
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(120, 125, 135));
        p.drawRoundedRect(QRectF(3, 22, 26, 7), 2, 2);
        p.setBrush(QColor(200, 205, 215));
        p.drawRect(QRectF(8, 22, 16, 3));
        // Drawn last, so that the arrow lies over the tray, its tip on the upper edge at y 22.
        Arrow(p, QPointF(16, 22), true, QColor(40, 160, 70));
        break;
    case TToolbarPicture::AutorizarImpostos: {
        // A tax sheet ticked.
        Sheet(p, QRectF(5, 2, 19, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 170, 70));
        p.drawEllipse(QRectF(15, 15, 15, 15));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(18.5, 22.5);
        tick.lineTo(21.5, 25.5);
        tick.lineTo(26.5, 19);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    }
    case TToolbarPicture::LancarImpostos: {
        // A tax sheet being written on.
        Sheet(p, QRectF(4, 2, 19, 26));
        // The pencil is described upright around its own origin, then moved and turned 40 degrees
        // clockwise. Its point at (0, 11) lands near (15, 25), on the sheet. save and restore
        // confine the transform to the pencil.
        p.save();
        p.translate(22, 17);
        p.rotate(40);
        p.setPen(QPen(QColor(120, 70, 20), 1));
        p.setBrush(QColor(240, 180, 40));
        p.drawRect(QRectF(-2.5, -12, 5, 18));
        p.setBrush(QColor(240, 150, 150));
        p.drawRect(QRectF(-2.5, -15, 5, 3));
        p.setBrush(QColor(230, 200, 160));
        const QPointF nib[] = {{-2.5, 6}, {2.5, 6}, {0, 11}};
        p.drawPolygon(nib, 3);
        p.restore();
        break;
    }
    case TToolbarPicture::GerarProtocolo: {
        // A sheet under the office's round seal.
        Sheet(p, QRectF(4, 2, 19, 26));
        p.setPen(QPen(QColor(140, 20, 20), 1.2));
        p.setBrush(QColor(210, 50, 45));
        p.drawEllipse(QRectF(14, 14, 16, 16));
        p.setPen(QPen(Qt::white, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(17, 17, 10, 10));
        p.drawLine(QPointF(19.5, 22), QPointF(24.5, 22));
        break;
    }
    case TToolbarPicture::Pesquisar:
        // A magnifying glass.
        p.setPen(QPen(QColor(90, 60, 30), 5, Qt::SolidLine, Qt::RoundCap));
        // The handle goes first so that the lens covers its inner end.
        p.drawLine(QPointF(20, 20), QPointF(28, 28));
        p.setPen(QPen(QColor(70, 80, 100), 2.4));
        p.setBrush(QColor(180, 215, 245));
        p.drawEllipse(QRectF(3, 3, 19, 19));
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This
        // highlight runs from 100 to 170 degrees, at the upper left of the lens.
        p.drawArc(QRectF(7, 7, 11, 11), 100 * 16, 70 * 16);
        break;
    case TToolbarPicture::ExportarWeb: {
        // The globe with data going up to it.
        p.setPen(QPen(QColor(20, 70, 140), 1.2));
        p.setBrush(QColor(70, 140, 220));
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(220, 235, 250), 1));
        p.drawEllipse(QRectF(8, 2, 8, 20));
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
        // The circle has its centre at (12, 12) and radius 10, so at 5 units above or below the
        // centre it reaches from about x 3.3 to 20.7. Lines from 4 to 20 stay inside it.
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        Arrow(p, QPointF(24, 14), false, QColor(40, 160, 70));
        break;
    }
    case TToolbarPicture::Arquivos:
        // The office's files folder.
        Folder(p, QRectF(2, 6, 28, 22), QColor(240, 195, 60));
        break;
    case TToolbarPicture::Processos: {
        // A clipboard with its checklist.
        p.setPen(QPen(QColor(100, 60, 25), 1.2));
        p.setBrush(QColor(180, 120, 60));
        p.drawRoundedRect(QRectF(5, 4, 22, 27), 2, 2);
        p.setBrush(kPaper);
        p.setPen(QPen(kInk, 1));
        p.drawRect(QRectF(8, 8, 16, 20));
        p.setBrush(QColor(170, 175, 185));
        // The clip is painted after the paper, whose top edge it would otherwise not hold down.
        p.drawRoundedRect(QRectF(11, 2, 10, 5), 1.5, 1.5);
        p.setPen(QPen(QColor(50, 170, 70), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Each tick is two strokes around its row: down by 1.5 units, then up to 1.5 above the
        // start. The text lines below sit half a unit lower, level with the middle of the ticks.
        for (qreal y : {12.0, 17.0, 22.0}) {
            p.drawLine(QPointF(10, y), QPointF(11.5, y + 1.5));
            p.drawLine(QPointF(11.5, y + 1.5), QPointF(14, y - 1.5));
        }
        p.setPen(QPen(QColor(150, 150, 160), 1.2));
        for (qreal y : {12.5, 17.5, 22.5})
            p.drawLine(QPointF(16, y), QPointF(22, y));
        break;
    }
    }
}

QPixmap Lit(TToolbarPicture picture, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined content, so it must be cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything scales with the grid, pen widths included: at size 64 the factor is 2 and a 1.2
    // pen draws 2.4 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    PaintLit(p, picture);
    return pixmap;
}

// The same drawing in greys, a little lighter: the button at rest.
QPixmap Off(const QPixmap &lit)
{
    // This format has 32 bits per pixel, as the QRgb cast below needs, and colours not multiplied
    // by alpha. Half-transparent edge pixels therefore get the grey of their true colour.
    QImage image = lit.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Squeezes the range to 60..251: black becomes 60 and white 191 + 60 = 251. Alpha is
            // kept, so the background stays transparent.
            const int grey = qMin(255, qGray(line[x]) * 3 / 4 + 60);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

QString ToolbarPictureName(TToolbarPicture picture)
{
    switch (picture) {
    case TToolbarPicture::Importar: return QStringLiteral("imgImportar");
    case TToolbarPicture::AutorizarImpostos: return QStringLiteral("imgAutorizarImpostos");
    case TToolbarPicture::LancarImpostos: return QStringLiteral("imgLancarImpostos");
    case TToolbarPicture::GerarProtocolo: return QStringLiteral("imgGerarProtocolo");
    case TToolbarPicture::Pesquisar: return QStringLiteral("imgPesquisar");
    case TToolbarPicture::ExportarWeb: return QStringLiteral("imgExportarWeb");
    case TToolbarPicture::Arquivos: return QStringLiteral("imgArquivos");
    case TToolbarPicture::Processos: return QStringLiteral("imgProcessos");
    }
    // Reached only by a value outside the enumeration, which gets a null string.
    return QString();
}

QIcon ToolbarPicture(TToolbarPicture picture)
{
    QIcon icon;
    // With the doubled size at hand, QIcon need not enlarge the small pixmap on screens with twice
    // the pixel density.
    for (int size : {kToolbarPictureSize, 2 * kToolbarPictureSize}) {
        const QPixmap lit = Lit(picture, size);
        // `Off` is the grey conversion above, not the icon state QIcon::Off. Both pixmaps are
        // added under QIcon's default state and differ only in mode.
        icon.addPixmap(Off(lit), QIcon::Normal);
        icon.addPixmap(lit, QIcon::Active);
    }
    return icon;
}

} // namespace tarvix
