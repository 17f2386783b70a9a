/*
 * Paints a bevel from one-pixel strokes in the palette's light and dark colours. The style decides
 * which colour comes first, the shape decides where the strokes run, and the setters store a value
 * and ask for a repaint. The double border is a separate step laid over whatever the shape drew,
 * the empty spacer included. A callback then lets the owner draw on top.
 */
#include "controls/buttons/cm_bevel.h"

#include <QPainter>

namespace tarvix {

TCmBevel::TCmBevel(QWidget *parent) : QFrame(parent), commonProperties_(new TCommonProperties(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void TCmBevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QColor first = style_ == bsLowered ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    const QColor second = style_ == bsLowered ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    const int w = width();
    const int h = height();
    auto line = [&](const QColor &c, int x1, int y1, int x2, int y2) {
        p.setPen(c);
        p.drawLine(x1, y1, x2, y2);
    };
    switch (shape_) {
    case bsBox:
        line(first, 0, 0, w - 1, 0);
        line(first, 0, 0, 0, h - 1);
        line(second, w - 1, 0, w - 1, h - 1);
        line(second, 0, h - 1, w - 1, h - 1);
        break;
    case bsFrame:
        // Two rectangles one pixel apart: at 100 wide the first spans columns 0 to 98, the second
        // 1 to 99.
        p.setPen(first);
        p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(second);
        p.drawRect(1, 1, w - 2, h - 2);
        break;
    case bsTopLine:
        line(first, 0, 0, w - 1, 0);
        line(second, 0, 1, w - 1, 1);
        break;
    case bsBottomLine:
        line(first, 0, h - 2, w - 1, h - 2);
        line(second, 0, h - 1, w - 1, h - 1);
        break;
    case bsLeftLine:
        line(first, 0, 0, 0, h - 1);
        line(second, 1, 0, 1, h - 1);
        break;
    case bsRightLine:
        line(first, w - 2, 0, w - 2, h - 1);
        line(second, w - 1, 0, w - 1, h - 1);
        break;
    case bsSpacer:
        break;
    }
    if (ctl3DStyle_ == csDoubleBorder) {
        line(pal.color(QPalette::Shadow), 1, h - 3, 1, 1);
        line(pal.color(QPalette::Shadow), 1, 1, w - 2, 1);
        line(pal.color(QPalette::Midlight), 1, h - 2, w - 2, h - 2);
        line(pal.color(QPalette::Midlight), w - 2, h - 2, w - 2, 0);
        p.setPen(pal.color(QPalette::Light));
        p.drawPoint(0, h - 1);
    }
    // Qt allows one active painter on a widget, so this one ends before the handler, which may
    // open its own.
    p.end();
    if (OnPaint)
        OnPaint(this);
}

} // namespace tarvix
