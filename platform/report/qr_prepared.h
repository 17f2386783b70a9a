#pragma once
// A prepared graphic report: its pages as lists of drawing items in millimetres from the
// paper's top-left corner, ready to be drawn on any device (screen, printer, PDF) at its
// own resolution.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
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
#include <memory>
#include <utility>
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

class TQRPageStore;

// A page's drawing items kept compactly, since a printout of an office's log holds every page of
// 100,000 entries: each text in one buffer of the page (a byte a letter where every letter is
// Latin-1), each look (font, colours, flags, pen) once, each coordinate once per page, and an item
// as the numbers of its four coordinates, where its text lies and the number of its look (20
// bytes). An item is made whole again when read. A finished page is moved into its report's store
// (KeepIn), one block among the blocks of the pages before it, its looks numbered in the store's.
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
    size_t size() const { return Kept() ? keptCount_ : items_.size(); }
    bool empty() const { return size() == 0; }
    // A copy, made const so that a change to it (which would change nothing kept) does not compile:
    // SetText changes a kept text.
    const TQRPageItem operator[](size_t index) const;
    TQRPageItem::TKind KindAt(size_t index) const { return TQRPageItem::TKind(PackedAt(index).Kind); }
    void SetText(size_t index, const QString &text);
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // Gives back what growing left unused: called once the page is laid out.
    void Squeeze();
    // Moves the finished page's items into the store, leaving nothing of the page's growth behind;
    // items given afterwards bring the page back into buffers of its own.
    void KeepIn(TQRPageStore &store);
    // The bytes the page holds (its buffers and looks, fonts and pictures shared with others left out).
    size_t HeldBytes() const;

private:
    friend class TQRPageStore;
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
    // An item's form (box, line or whole) in its two low bits, then whether its text is wide or null.
    enum TBits : quint8 { BoxOnly = 0, LineOnly = 1, Whole = 2, FormMask = 3, WideBit = 4, NullTextBit = 8 };
    struct TPacked {
        // The box (x, y, width, height) or the line (x1, y1, x2, y2), by their numbers in the page's
        // coordinates.
        quint16 A = 0, B = 0, C = 0, D = 0;
        quint32 TextAt = 0; // in the narrow or wide letters; for a whole item, its place in whole_
        quint16 TextLength = 0;
        quint16 Look = 0;
        quint8 Kind = 0;
        quint8 Bits = NullTextBit;
    };
    bool Kept() const { return bool(block_); }
    const TPacked &PackedAt(size_t index) const { return Kept() ? keptItems_[index] : items_[index]; }
    double ValueAt(quint16 index) const { return Kept() ? keptValues_[index] : values_[index]; }
    const TLook &LookAt(quint16 index) const { return sharedLooks_ ? (*sharedLooks_)[index] : looks_[index]; }
    quint16 LookOf(const TQRPageItem &item);
    quint16 ValueOf(double value);
    void StoreText(TPacked &packed, const QString &text);
    // Brings a kept page back into buffers of its own.
    void TakeBack();

    std::vector<TPacked> items_;
    std::vector<double> values_;
    QHash<quint64, quint16> valueIndex_; // while the page is laid out
    std::vector<TLook> looks_;
    QByteArray narrow_;
    QString wide_;
    std::vector<TQRPageItem> whole_; // pictures, and items with both a box and a line
    // Texts changed after the page was kept (the pages' count), by item.
    std::vector<std::pair<size_t, QString>> changed_;
    // A page kept in a store: its items, coordinates and letters in one of the store's blocks, held
    // here without an allocation of the page's own (one left among the layout's freed memory keeps
    // the system's page it lies on resident), and its looks in the store's table.
    std::shared_ptr<const void> block_;
    const TPacked *keptItems_ = nullptr;
    const double *keptValues_ = nullptr;
    const char *keptNarrow_ = nullptr;
    const QChar *keptWide_ = nullptr;
    quint32 keptCount_ = 0, keptValueCount_ = 0, keptNarrowLength_ = 0, keptWideLength_ = 0;
    std::shared_ptr<const std::vector<TLook>> sharedLooks_;
};

// Where a report's finished pages keep their items: large blocks filled in order, so that what the
// layout allocates and frees between two pages lies between none of them. A copy starts blocks of
// its own.
class TQRPageStore {
public:
    TQRPageStore() = default;
    TQRPageStore(const TQRPageStore &) {}
    TQRPageStore &operator=(const TQRPageStore &)
    {
        block_.reset();
        looks_.reset();
        used_ = size_ = 0;
        return *this;
    }
    TQRPageStore(TQRPageStore &&) noexcept = default;
    TQRPageStore &operator=(TQRPageStore &&) noexcept = default;
    ~TQRPageStore() = default;

    // Room for `bytes` (aligned to 8) in the current block, or in a new one.
    std::pair<std::shared_ptr<const void>, char *> Take(size_t bytes);

private:
    friend class TQRPageItems;
    std::shared_ptr<char> block_;
    size_t used_ = 0, size_ = 0;
    // The looks of the report's kept pages, each once.
    std::shared_ptr<std::vector<TQRPageItems::TLook>> looks_;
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
    TQRPageStore Store; // where finished pages keep their items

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
