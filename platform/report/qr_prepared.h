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
#include <QStringList>

#include <functional>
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

    TQRPageItem() = default;
    TQRPageItem(const TQRPageItem &) = default;
    TQRPageItem &operator=(const TQRPageItem &) = default;
    // Moved, not copied, as a page's list of items grows (the font's copy is a count's increase
    // that never throws, though not declared so).
    TQRPageItem(TQRPageItem &&) noexcept = default;
    TQRPageItem &operator=(TQRPageItem &&) noexcept = default;
    ~TQRPageItem() = default;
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

// A text as drawing a page laid it out on its device: the box it was given and where its lines
// went (mm), whether the box cut it (a clipping box narrower or lower than its lines), and the
// text of each line as the device's layout wrapped it.
struct TQRDrawnText {
    QString Text;
    QRectF Box;
    QRectF Lines;
    bool Clipped = false;
    QStringList LineTexts;
};
// Receives every text RenderPage draws, on any device; tests read what a printout shows with it.
using TDrawnTextRecorder = std::function<void(const TQRDrawnText &)>;
// Installs a recorder (empty: none); returns the previous one.
TDrawnTextRecorder SetDrawnTextRecorder(TDrawnTextRecorder recorder);

// Draws the page with its top-left corner at the painter's origin, `pixelsPerMm` device
// pixels to the millimetre.
void RenderPage(QPainter &painter, const TQRPreparedPage &page, double pixelsPerMm);

// The size (mm) a text needs in the font: on one line, or wrapped at widthMm.
QSizeF MeasureText(const QFont &font, const QString &text, double widthMm, bool wordWrap);
// The height (mm) a text laid out by BreakLines at widthMm takes when drawn wrapped at that width:
// its lines as written, none wrapped again. Counted, not laid out, where every character is the
// font's own (Latin-1); measured as MeasureText does otherwise.
double BrokenTextHeight(const QFont &font, const QString &text, double widthMm);
// The text laid out in lines no wider than widthMm, each line break written in (a blank it
// replaces, or after a separator inside a word), so that drawing it wraps nowhere else. Words go
// on a line while they fit; a blank after a label's colon holds the label to its value ("EMAIL:
// x", "NOME: y"). A word wider than what is left of its line (an e-mail, a file's name, a log's
// entries joined by "|") breaks after the last of the strongest separators that rest of the line
// holds (between entries, then inside a value: '@', '.', '/', '_', ')'; then after a name's ':'
// or '>' or a '-'), or starts a line of its own where that line would hold a stronger one; inside
// its letters only where no line holds a separator. A text that fits on one line comes back as
// it is.
QString BreakLines(const QFont &font, const QString &text, double widthMm);

} // namespace tarvix
