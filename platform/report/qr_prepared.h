#pragma once
// A prepared graphic report: its pages as lists of drawing items in millimetres from the
// paper's top-left corner, ready to be drawn on any device (screen, printer, PDF) at its
// own resolution.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace tarvix {

struct TQRPageItem {
    enum class TKind { Text, Line, Rectangle, Ellipse, Image };
    TKind Kind = TKind::Text;
    QRectF Rect;                 // mm
    QLineF Line;                 // mm, for lines
    // Text.
    QString Text;
    QFont Font;                  // its point size counts
    QColor Color = Qt::black;
    int Flags = Qt::AlignLeft | Qt::AlignTop; // Qt alignment and text flags
    // Shapes and lines.
    QColor PenColor = Qt::black;
    double PenWidth = 0.2;       // mm; 0 draws no outline
    QColor BrushColor;           // invalid: no fill (also the text background)
    // Images.
    QImage Image;
    bool Stretch = false;
    bool Center = false;
};

struct TQRPreparedPage {
    std::vector<TQRPageItem> Items;
};

struct TQRPreparedReport {
    QString Title;
    QPageSize PageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    // The page's margins (mm): everything prints inside them.
    QMarginsF MarginsMm;
    std::vector<TQRPreparedPage> Pages;

    int PageCount() const { return int(Pages.size()); }
    QSizeF PaperSizeMm() const;
    // Every text item of a page, in the order drawn (for searching and tests).
    QStringList PageTexts(int pageIndex) const;
};

// Draws the page with its top-left corner at the painter's origin, `pixelsPerMm` device
// pixels to the millimetre.
void RenderPage(QPainter &painter, const TQRPreparedPage &page, double pixelsPerMm);

// The size (mm) a text needs in the font: on one line, or wrapped at widthMm.
QSizeF MeasureText(const QFont &font, const QString &text, double widthMm, bool wordWrap);
// The text with a line break inside each word wider than widthMm (an e-mail, a file's name),
// so that wrapping at blanks keeps every line inside the width; other texts come back as they are.
QString BreakOverlongWords(const QFont &font, const QString &text, double widthMm);

} // namespace tarvix
