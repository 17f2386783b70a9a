#pragma once
// A prepared graphic report: its pages as lists of drawing items in millimetres from the
// paper's top-left corner, ready to be drawn on any device (screen, printer, PDF) at its
// own resolution.

#include <QByteArray>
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

#include <cstddef>
#include <functional>
#include <iterator>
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

bool operator==(const TQRPageItem &a, const TQRPageItem &b);

// A page's drawing items kept compactly, since a printout of an office's log holds every page of
// 100,000 entries: each text in one buffer of the page (a byte a letter where every letter is
// Latin-1), each look (font, colours, flags, pen) once per page, and an item as its box, where
// its text lies and the number of its look. An item is made whole again when read.
class TQRPageItems {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TQRPageItem;
        using difference_type = std::ptrdiff_t;
        using reference = const TQRPageItem;
        struct pointer {
            TQRPageItem item;
            const TQRPageItem *operator->() const { return &item; }
        };
        const_iterator() = default;
        const_iterator(const TQRPageItems *items, size_t at) : items_(items), at_(at) {}
        const TQRPageItem operator*() const { return (*items_)[at_]; }
        pointer operator->() const { return {(*items_)[at_]}; }
        const_iterator &operator++()
        {
            ++at_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator &other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator &other) const { return at_ != other.at_; }

    private:
        const TQRPageItems *items_ = nullptr;
        size_t at_ = 0;
    };

    void push_back(const TQRPageItem &item);
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // A copy, made const so that a change to it (which would change nothing kept) does not compile:
    // SetText changes a kept text.
    const TQRPageItem operator[](size_t index) const;
    TQRPageItem::TKind KindAt(size_t index) const { return TQRPageItem::TKind(items_[index].Kind); }
    void SetText(size_t index, const QString &text);
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, items_.size()}; }
    // Gives back what growing left unused: called once the page is laid out.
    void Squeeze();
    // The bytes the page holds (its buffers and looks, fonts and pictures shared with others left out).
    size_t HeldBytes() const;

private:
    struct TLook {
        QFont Font;
        QColor Color;
        QColor PenColor;
        QColor BrushColor;
        double PenWidth = 0;
        int Flags = 0;
        bool Stretch = false;
        bool Center = false;
    };
    enum TForm : quint8 { BoxOnly, LineOnly, Whole };
    struct TPacked {
        double A = 0, B = 0, C = 0, D = 0; // the box (x, y, width, height) or the line (x1, y1, x2, y2)
        quint32 TextAt = 0;                // in narrow_ or wide_; for a whole item, its place in whole_
        quint32 TextLength = 0;
        quint16 Look = 0;
        quint8 Kind = 0;
        quint8 Form = BoxOnly;
        bool Wide = false;
        bool NullText = true;
    };
    quint16 LookOf(const TQRPageItem &item);
    void StoreText(TPacked &packed, const QString &text);

    std::vector<TPacked> items_;
    std::vector<TLook> looks_;
    QByteArray narrow_;
    QString wide_;
    std::vector<TQRPageItem> whole_; // pictures, and items with both a box and a line
};

struct TQRPreparedPage {
    TQRPageItems Items;
};

// Receives every item a page is given, as it is given (before it is packed); tests compare what the
// pages give back with it.
using TPageItemRecorder = std::function<void(const TQRPageItem &)>;
// Installs a recorder (empty: none); returns the previous one.
TPageItemRecorder SetPageItemRecorder(TPageItemRecorder recorder);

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
