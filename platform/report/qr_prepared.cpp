#include "platform/report/qr_prepared.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace tarvix {

namespace {

// Items are drawn in hundredths of a millimetre, so that fonts sized in whole pixels of
// that unit keep their point size within a fraction of a percent on every device.
constexpr double kUnitsPerMm = 100.0;

QFont DeviceFont(const QFont &font)
{
    QFont f(font);
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    f.setPixelSize(std::max(1, int(std::lround(points * 25.4 / 72.0 * kUnitsPerMm))));
    return f;
}

QRectF Units(const QRectF &mm)
{
    return {mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm};
}

QPen MakePen(const TQRPageItem &item)
{
    if (item.PenWidth <= 0)
        return Qt::NoPen;
    QPen pen(item.PenColor);
    pen.setWidthF(item.PenWidth * kUnitsPerMm);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void DrawImage(QPainter &painter, const TQRPageItem &item)
{
    if (item.Image.isNull())
        return;
    const QRectF box = Units(item.Rect);
    const QSizeF natural(item.Image.width() * 25.4 / 96.0 * kUnitsPerMm,
                         item.Image.height() * 25.4 / 96.0 * kUnitsPerMm);
    QRectF target;
    if (item.Stretch) {
        target = box;
    } else {
        target = QRectF(box.topLeft(), natural);
        if (item.Center)
            target.moveCenter(box.center());
    }
    painter.save();
    painter.setClipRect(box);
    painter.drawImage(target, item.Image);
    painter.restore();
}

TDrawnTextRecorder &DrawnTextRecorder()
{
    static TDrawnTextRecorder recorder;
    return recorder;
}

QRectF Millimetres(const QRectF &units)
{
    return {units.x() / kUnitsPerMm, units.y() / kUnitsPerMm, units.width() / kUnitsPerMm,
            units.height() / kUnitsPerMm};
}

} // namespace

TDrawnTextRecorder SetDrawnTextRecorder(TDrawnTextRecorder recorder)
{
    TDrawnTextRecorder old = std::move(DrawnTextRecorder());
    DrawnTextRecorder() = std::move(recorder);
    return old;
}

bool operator==(const TQRPageItem &a, const TQRPageItem &b)
{
    return a.Kind == b.Kind && a.Rect == b.Rect && a.Line == b.Line && a.Text == b.Text && a.Font == b.Font &&
           a.Color == b.Color && a.Flags == b.Flags && a.PenColor == b.PenColor && a.PenWidth == b.PenWidth &&
           a.BrushColor == b.BrushColor && a.Image == b.Image && a.Stretch == b.Stretch && a.Center == b.Center;
}

quint16 TQRPageItems::LookOf(const TQRPageItem &item)
{
    // A page holds few looks; the one asked for is most often the last or one of the last.
    for (size_t i = looks_.size(); i-- > 0;) {
        const TLook &look = looks_[i];
        if (look.Flags == item.Flags && look.PenWidth == item.PenWidth && look.Color == item.Color &&
            look.PenColor == item.PenColor && look.BrushColor == item.BrushColor && look.Stretch == item.Stretch &&
            look.Center == item.Center && look.Font == item.Font)
            return quint16(i);
    }
    looks_.push_back({item.Font, item.Color, item.PenColor, item.BrushColor, item.PenWidth, item.Flags, item.Stretch,
                      item.Center});
    return quint16(looks_.size() - 1);
}

quint16 TQRPageItems::ValueOf(double value)
{
    // By its bits, so that a value reads back as it was given, -0 and all.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Most often one of the last few given (a row's top, a column's width): no hashing for those.
    for (size_t i = values_.size(), last = values_.size() > 8 ? values_.size() - 8 : 0; i-- > last;)
        if (std::memcmp(&values_[i], &value, sizeof value) == 0)
            return quint16(i);
    const auto found = valueIndex_.constFind(bits);
    if (found != valueIndex_.cend())
        return found.value();
    const quint16 index = quint16(values_.size());
    values_.push_back(value);
    valueIndex_.insert(bits, index);
    return index;
}

void TQRPageItems::StoreText(TPacked &packed, const QString &text)
{
    packed.Bits &= quint8(~(WideBit | NullTextBit));
    if (text.isNull())
        packed.Bits |= NullTextBit;
    packed.TextLength = quint16(text.size());
    // Copied a byte a letter while its letters are looked at, in one pass; taken back where one is
    // beyond Latin-1.
    const qsizetype at = narrow_.size();
    narrow_.resize(at + text.size());
    char *to = narrow_.data() + at;
    const auto *from = reinterpret_cast<const char16_t *>(text.constData());
    char16_t high = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        high |= from[i];
        to[i] = char(from[i]);
    }
    if (high > 0xFF) {
        narrow_.resize(at);
        packed.Bits |= WideBit;
        packed.TextAt = quint32(wide_.size());
        wide_ += text;
        return;
    }
    packed.TextAt = quint32(at);
}

namespace {
TPageItemRecorder &PageItemRecorder()
{
    static TPageItemRecorder recorder;
    return recorder;
}
} // namespace

TPageItemRecorder SetPageItemRecorder(TPageItemRecorder recorder)
{
    TPageItemRecorder old = std::move(PageItemRecorder());
    PageItemRecorder() = std::move(recorder);
    return old;
}

void TQRPageItems::push_back(const TQRPageItem &item)
{
    if (PageItemRecorder())
        PageItemRecorder()(item);
    if (Kept())
        TakeBack();
    TPacked packed;
    packed.Kind = quint8(item.Kind);
    const bool hasBox = item.Rect.x() != 0 || item.Rect.y() != 0 || item.Rect.width() != 0 || item.Rect.height() != 0;
    const bool hasLine = item.Line.x1() != 0 || item.Line.y1() != 0 || item.Line.x2() != 0 || item.Line.y2() != 0;
    // Pictures, the rare item with both a box and a line, and what numbers of 16 bits cannot hold
    // are kept whole.
    if (item.Kind == TQRPageItem::TKind::Image || !item.Image.isNull() || (hasBox && hasLine) ||
        looks_.size() >= 0xFFFF || values_.size() + 4 > 0xFFFF || item.Text.size() > 0xFFFF) {
        packed.Bits = Whole;
        packed.TextAt = quint32(whole_.size());
        whole_.push_back(item);
        items_.push_back(packed);
        return;
    }
    if (hasLine) {
        packed.Bits = LineOnly | NullTextBit;
        packed.A = ValueOf(item.Line.x1());
        packed.B = ValueOf(item.Line.y1());
        packed.C = ValueOf(item.Line.x2());
        packed.D = ValueOf(item.Line.y2());
    } else {
        packed.A = ValueOf(item.Rect.x());
        packed.B = ValueOf(item.Rect.y());
        packed.C = ValueOf(item.Rect.width());
        packed.D = ValueOf(item.Rect.height());
    }
    packed.Look = LookOf(item);
    StoreText(packed, item.Text);
    items_.push_back(packed);
}

const TQRPageItem TQRPageItems::operator[](size_t index) const
{
    const TPacked &packed = PackedAt(index);
    const auto changed = std::find_if(changed_.cbegin(), changed_.cend(),
                                      [index](const std::pair<size_t, QString> &c) { return c.first == index; });
    if ((packed.Bits & FormMask) == Whole) {
        TQRPageItem item = whole_[packed.TextAt];
        if (changed != changed_.cend())
            item.Text = changed->second;
        return item;
    }
    TQRPageItem item;
    item.Kind = TQRPageItem::TKind(packed.Kind);
    if ((packed.Bits & FormMask) == LineOnly)
        item.Line = QLineF(ValueAt(packed.A), ValueAt(packed.B), ValueAt(packed.C), ValueAt(packed.D));
    else
        item.Rect = QRectF(ValueAt(packed.A), ValueAt(packed.B), ValueAt(packed.C), ValueAt(packed.D));
    const TLook &look = LookAt(packed.Look);
    item.Font = look.Font;
    item.Color = look.Color;
    item.Flags = look.Flags;
    item.PenColor = look.PenColor;
    item.PenWidth = look.PenWidth;
    item.BrushColor = look.BrushColor;
    item.Stretch = look.Stretch;
    item.Center = look.Center;
    if (changed != changed_.cend()) {
        item.Text = changed->second;
    } else if (!(packed.Bits & NullTextBit)) {
        if (packed.Bits & WideBit)
            item.Text = QString((Kept() ? keptWide_ : wide_.constData()) + packed.TextAt, packed.TextLength);
        else
            item.Text = QString::fromLatin1((Kept() ? keptNarrow_ : narrow_.constData()) + packed.TextAt,
                                            packed.TextLength);
        if (item.Text.isNull())
            item.Text = QLatin1String("");
    }
    return item;
}

void TQRPageItems::SetText(size_t index, const QString &text)
{
    // A kept page's block is shared by its copies and never written: the text is kept beside it.
    if (Kept()) {
        for (auto &c : changed_)
            if (c.first == index) {
                c.second = text;
                return;
            }
        changed_.emplace_back(index, text);
        return;
    }
    changed_.erase(std::remove_if(changed_.begin(), changed_.end(),
                                  [index](const std::pair<size_t, QString> &c) { return c.first == index; }),
                   changed_.end());
    TPacked &packed = items_[index];
    if ((packed.Bits & FormMask) == Whole)
        whole_[packed.TextAt].Text = text;
    else if (text.size() > 0xFFFF)
        changed_.emplace_back(index, text);
    else
        StoreText(packed, text);
}

void TQRPageItems::Squeeze()
{
    items_.shrink_to_fit();
    values_.shrink_to_fit();
    looks_.shrink_to_fit();
    whole_.shrink_to_fit();
    narrow_.squeeze();
    wide_.squeeze();
}

namespace {
size_t Aligned(size_t bytes) { return (bytes + 7) & ~size_t(7); }
} // namespace

void TQRPageItems::KeepIn(TQRPageStore &store)
{
    if (Kept())
        return;
    valueIndex_ = QHash<quint64, quint16>();
    const size_t valuesBytes = Aligned(values_.size() * sizeof(double));
    const size_t itemsBytes = Aligned(items_.size() * sizeof(TPacked));
    const size_t wideBytes = Aligned(size_t(wide_.size()) * sizeof(QChar));
    const size_t narrowBytes = Aligned(size_t(narrow_.size()));
    auto [block, at] = store.Take(valuesBytes + itemsBytes + wideBytes + narrowBytes);
    // Doubles first, then the items (of 4-byte fields), then the letters: each stays aligned.
    std::memcpy(at, values_.data(), values_.size() * sizeof(double));
    keptValues_ = reinterpret_cast<const double *>(at);
    at += valuesBytes;
    TPacked *items = reinterpret_cast<TPacked *>(at);
    std::memcpy(at, items_.data(), items_.size() * sizeof(TPacked));
    keptItems_ = items;
    at += itemsBytes;
    std::memcpy(at, wide_.constData(), size_t(wide_.size()) * sizeof(QChar));
    keptWide_ = reinterpret_cast<const QChar *>(at);
    at += wideBytes;
    std::memcpy(at, narrow_.constData(), size_t(narrow_.size()));
    keptNarrow_ = at;
    keptCount_ = quint32(items_.size());
    keptValueCount_ = quint32(values_.size());
    keptWideLength_ = quint32(wide_.size());
    keptNarrowLength_ = quint32(narrow_.size());
    block_ = std::move(block);

    // The page's looks numbered in the store's table, while it stays small enough to search.
    if (!store.looks_)
        store.looks_ = std::make_shared<std::vector<TLook>>();
    std::vector<TLook> &shared = *store.looks_;
    if (shared.size() + looks_.size() <= 4096) {
        std::vector<quint16> number(looks_.size());
        for (size_t l = 0; l < looks_.size(); ++l) {
            const TLook &look = looks_[l];
            const auto found = std::find_if(shared.cbegin(), shared.cend(), [&look](const TLook &other) {
                return other.Flags == look.Flags && other.PenWidth == look.PenWidth && other.Color == look.Color &&
                       other.PenColor == look.PenColor && other.BrushColor == look.BrushColor &&
                       other.Stretch == look.Stretch && other.Center == look.Center && other.Font == look.Font;
            });
            number[l] = quint16(found - shared.cbegin());
            if (found == shared.cend())
                shared.push_back(look);
        }
        for (quint32 i = 0; i < keptCount_; ++i)
            if ((items[i].Bits & FormMask) != Whole)
                items[i].Look = number[items[i].Look];
        sharedLooks_ = store.looks_;
        looks_ = std::vector<TLook>();
    } else {
        looks_.shrink_to_fit();
    }
    items_ = std::vector<TPacked>(); // "= {}" would keep the capacity
    values_ = std::vector<double>();
    narrow_ = QByteArray();
    wide_ = QString();
    whole_.shrink_to_fit();
}

void TQRPageItems::TakeBack()
{
    items_.assign(keptItems_, keptItems_ + keptCount_);
    values_.assign(keptValues_, keptValues_ + keptValueCount_);
    valueIndex_.clear();
    for (size_t i = 0; i < values_.size(); ++i) {
        quint64 bits = 0;
        std::memcpy(&bits, &values_[i], sizeof bits);
        valueIndex_.insert(bits, quint16(i));
    }
    narrow_ = QByteArray(keptNarrow_, qsizetype(keptNarrowLength_));
    wide_ = QString(keptWide_, qsizetype(keptWideLength_));
    if (sharedLooks_)
        looks_ = *sharedLooks_;
    sharedLooks_.reset();
    block_.reset();
    keptItems_ = nullptr;
    keptValues_ = nullptr;
    keptNarrow_ = nullptr;
    keptWide_ = nullptr;
    keptCount_ = keptValueCount_ = keptNarrowLength_ = keptWideLength_ = 0;
    // Texts changed while kept go back into the buffers.
    std::vector<std::pair<size_t, QString>> changed;
    changed.swap(changed_);
    for (const auto &c : changed)
        SetText(c.first, c.second);
}

std::pair<std::shared_ptr<const void>, char *> TQRPageStore::Take(size_t bytes)
{
    // Large blocks filled in order: a kept page allocates nothing of its own among the layout's
    // freed memory, so nothing of it keeps that memory's system pages resident.
    constexpr size_t kBlockBytes = size_t(8) << 20;
    bytes = std::max<size_t>(Aligned(bytes), 8);
    if (!block_ || size_ - used_ < bytes) {
        const size_t size = std::max(kBlockBytes, bytes);
        block_ = std::shared_ptr<char>(new char[size], std::default_delete<char[]>());
        size_ = size;
        used_ = 0;
    }
    char *at = block_.get() + used_;
    used_ += bytes;
    return {block_, at};
}

size_t TQRPageItems::HeldBytes() const
{
    size_t bytes = items_.capacity() * sizeof(TPacked) + values_.capacity() * sizeof(double) +
                   looks_.capacity() * sizeof(TLook) + size_t(narrow_.capacity()) +
                   size_t(wide_.capacity()) * sizeof(QChar) + whole_.capacity() * sizeof(TQRPageItem) +
                   size_t(valueIndex_.capacity()) * (sizeof(quint64) + sizeof(quint16));
    for (const auto &c : changed_)
        bytes += sizeof c + size_t(c.second.capacity()) * sizeof(QChar);
    if (Kept())
        bytes += Aligned(keptValueCount_ * sizeof(double)) + Aligned(keptCount_ * sizeof(TPacked)) +
                 Aligned(keptWideLength_ * sizeof(QChar)) + Aligned(keptNarrowLength_);
    return bytes;
}

QSizeF TQRPreparedReport::PaperSizeMm() const
{
    const QSizeF size = PageSize.size(QPageSize::Millimeter);
    return Orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QStringList TQRPreparedReport::PageTexts(int pageIndex) const
{
    QStringList texts;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return texts;
    const TQRPageItems &items = Pages[size_t(pageIndex)].Items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items.KindAt(i) == TQRPageItem::TKind::Text)
            texts << items[i].Text;
    }
    return texts;
}

namespace {

// A font's metrics at the device's size, kept for the last fonts measured (a report measures the
// same few fonts for every record, and making the metrics looks the font up each time), with
// what lets most texts skip shaping: each Latin-1 character's own advance and the height of one
// wrapped line.
class TFontMeasures {
public:
    explicit TFontMeasures(const QFont &font) : font_(font), metrics_(DeviceFont(font))
    {
        advances_.fill(-1);
        // one line as the wrapped measure finds it
        lineHeight_ = std::max(metrics_.boundingRect(QRectF(0, 0, 1e6, 1e9),
                                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("M"))
                                   .height(),
                               metrics_.height());
        slack_ = metrics_.horizontalAdvance(QLatin1Char('M'));
    }
    const QFont &Font() const { return font_; }
    const QFontMetricsF &Metrics() const { return metrics_; }
    double LineHeight() const { return lineHeight_; }
    // The height of `count` lines as the wrapped measure finds them: every line of the font as high
    // as the first, each one after it adding what a second line adds.
    double LinesHeight(qsizetype count)
    {
        if (count <= 1)
            return lineHeight_;
        if (secondLine_ < 0)
            secondLine_ = std::max(metrics_.boundingRect(QRectF(0, 0, 1e6, 1e9), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                         QStringLiteral("M\nM"))
                                       .height(),
                                   metrics_.height()) -
                          lineHeight_;
        return lineHeight_ + double(count - 1) * secondLine_;
    }

    // More than the text takes on one line (device units), or -1 where that is not known
    // without shaping it (a line break, a character beyond Latin-1). The characters' own
    // advances with room for what kerning may add. Past `limit` the rest of a long text is not
    // summed: what comes back is then over the limit too.
    double WidthBound(QStringView text, double limit)
    {
        double sum = 0;
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t u = text[i].unicode();
            if (u >= advances_.size() || u == u'\n' || u == u'\r' || u == u'\t')
                return -1;
            double &advance = advances_[u];
            if (advance < 0)
                advance = metrics_.horizontalAdvance(QChar(u));
            sum += advance;
            // (the bound only grows: once over, it stays over)
            if ((i & 63) == 63 && sum * 1.05 + slack_ > limit)
                return sum * 1.05 + slack_;
        }
        return sum * 1.05 + slack_;
    }

    // A line's sums, carried on as the line grows (a word put on the line is judged without going
    // over the line again or making it as a string): its letters' own advances, and those with the
    // kerning of each pair of neighbours, which is the line's width wherever the font's shaping
    // reaches no further than a letter's neighbour.
    struct TRun {
        double Advances = 0;
        double Pairs = 0;
        float LastKerning = 0; // between the last two letters
        char16_t BeforeLast = 0;
        char16_t Last = 0;
        bool Plain = true; // Latin-1 with no line break or tab
        bool Exact = true; // no three of its letters differ from their pairs' sums
    };
    void Extend(TRun &run, QStringView text)
    {
        if (!run.Plain)
            return;
        if (pairKerning_.empty())
            pairKerning_.assign(256 * 256, std::nanf(""));
        // One pass in locals: what is not yet known of the font (a letter's advance, a pair's
        // kerning, a three's check, each once per font) is learnt out of the loop, so that the
        // sums stay in registers instead of being stored and read back at every letter.
        double advances = run.Advances, pairs = run.Pairs;
        float lastKerning = run.LastKerning;
        char16_t beforeLast = run.BeforeLast, last = run.Last;
        bool exact = run.Exact;
        const double *advance = advances_.data();
        const float *kerningOf = pairKerning_.data();
        const char16_t *at = text.utf16();
        const char16_t *const end = at + text.size();
        for (; at != end; ++at) {
            const char16_t u = *at;
            if (u > 0xFF || u == u'\n' || u == u'\r' || u == u'\t') {
                run.Plain = false;
                break;
            }
            double a = advance[u];
            float kerning = last ? kerningOf[size_t(last) * 256 + u] : 0.0f;
            if (a < 0 || std::isnan(kerning)) {
                Learn(last, u);
                a = advance[u];
                kerning = last ? kerningOf[size_t(last) * 256 + u] : 0.0f;
            }
            // A letter whose both neighbours move it is where a ligature of three letters or a
            // context beyond the pair shows: such a three is shaped once per font.
            if (kerning != 0 && lastKerning != 0 && !ThreeExact(beforeLast, last, u, lastKerning, kerning))
                exact = false;
            advances += a;
            pairs += a;
            if (last)
                pairs += kerning;
            beforeLast = last;
            lastKerning = kerning;
            last = u;
        }
        run.Advances = advances;
        run.Pairs = pairs;
        run.LastKerning = lastKerning;
        run.BeforeLast = beforeLast;
        run.Last = last;
        run.Exact = exact;
    }
    // FitsWithin's answer where the sums give it (1 or 0), else -1: the text must be shaped.
    int RunFits(const TRun &run, double width)
    {
        if (!run.Plain)
            return -1;
        if (run.Advances * 1.05 + slack_ <= width)
            return 1;
        // In a font where no three letters shaped have differed from their pairs, the sums are the
        // shaped width to the last bit (advances in 64ths of a unit): no shaping.
        if (pairsExact_)
            return run.Pairs <= width ? 1 : 0;
        // In a font where some three differ (ligatures of "ffi", "ffl"), a text holding one is
        // shaped; another where less than a tenth of a letter decides.
        if (!run.Exact)
            return -1;
        if (run.Pairs + slack_ / 10 < width)
            return 1;
        if (run.Pairs - slack_ / 10 > width)
            return 0;
        return -1;
    }

    // Whether the text takes at most `width` (device units) on one line, shaping as little as the
    // answer needs: the characters' own advances where they surely fit, else the line's sums
    // (above); a text that extends the last one shaped by a blank and more (a line growing by a
    // word) from that one's width and its own part's, unless what a kerning across the blank could
    // change decides it; else the whole text shaped.
    bool FitsWithin(QStringView text, double width)
    {
        const double bound = WidthBound(text, width);
        if (bound >= 0 && bound <= width)
            return true;
        TRun run;
        Extend(run, text);
        if (const int fits = RunFits(run, width); fits >= 0)
            return fits == 1;
        if (!measured_.isEmpty() && text.size() > measured_.size() && text.startsWith(measured_) &&
            text.at(measured_.size()) == u' ') {
            const double estimate = measuredWidth_ + metrics_.horizontalAdvance(text.mid(measured_.size()).toString());
            if (estimate + slack_ / 4 < width)
                return true;
            if (estimate - slack_ / 4 > width)
                return false;
        }
        measured_ = text.toString();
        measuredWidth_ = metrics_.horizontalAdvance(measured_);
        return measuredWidth_ <= width;
    }

private:
    // A letter's advance and its kerning after `last` (0: none), shaped once per font.
    [[gnu::noinline]] void Learn(char16_t last, char16_t u)
    {
        if (advances_[u] < 0)
            advances_[u] = metrics_.horizontalAdvance(QChar(u));
        if (last)
            PairKerning(last, u);
    }
    // What two neighbours take beyond the two apart, shaped once per pair.
    float PairKerning(char16_t first, char16_t second)
    {
        if (pairKerning_.empty())
            pairKerning_.assign(256 * 256, std::nanf(""));
        float &kerning = pairKerning_[size_t(first) * 256 + second];
        if (std::isnan(kerning)) {
            const QChar pair[2] = {QChar(first), QChar(second)};
            kerning = float(metrics_.horizontalAdvance(QString(pair, 2)) - metrics_.horizontalAdvance(QChar(first)) -
                            metrics_.horizontalAdvance(QChar(second)));
        }
        return kerning;
    }
    [[gnu::noinline]] bool ThreeExact(char16_t a, char16_t b, char16_t c, float ab, float bc)
    {
        const quint32 key = quint32(a) << 16 | quint32(b) << 8 | quint32(c);
        const auto [at, made] = checkedThrees_.emplace(key, true);
        if (made) {
            const QChar three[3] = {QChar(a), QChar(b), QChar(c)};
            const double sum = advances_[a] + advances_[b] + advances_[c] + double(ab) + double(bc);
            at->second = metrics_.horizontalAdvance(QString(three, 3)) == sum;
            if (!at->second)
                pairsExact_ = false;
        }
        return at->second;
    }

    QFont font_;
    QFontMetricsF metrics_;
    std::vector<float> pairKerning_; // 256 x 256, made on first use
    std::unordered_map<quint32, bool> checkedThrees_;
    bool pairsExact_ = true; // no three letters shaped have differed from their pairs' sums
    QString measured_; // the last text shaped whole by FitsWithin, and its width
    double measuredWidth_ = 0;
    std::array<double, 256> advances_{};
    double lineHeight_ = 0;
    double slack_ = 0;
    double secondLine_ = -1;
};

TFontMeasures &MeasuresOf(const QFont &font)
{
    thread_local std::vector<std::unique_ptr<TFontMeasures>> kept;
    for (const std::unique_ptr<TFontMeasures> &m : kept)
        if (m->Font() == font)
            return *m;
    if (kept.size() >= 8)
        kept.erase(kept.begin());
    kept.push_back(std::make_unique<TFontMeasures>(font));
    return *kept.back();
}

} // namespace

QSizeF MeasureText(const QFont &font, const QString &text, double widthMm, bool wordWrap)
{
    TFontMeasures &measures = MeasuresOf(font);
    const QFontMetricsF &metrics = measures.Metrics();
    if (!wordWrap) {
        double width = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString &line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        return {width / kUnitsPerMm, metrics.height() * lines.size() / kUnitsPerMm};
    }
    // A text that surely fits its width takes one line: no layout needed to know it.
    const double width = std::max(1.0, widthMm * kUnitsPerMm);
    if (const double bound = measures.WidthBound(text, width); bound >= 0 && bound <= width)
        return {bound / kUnitsPerMm, measures.LineHeight() / kUnitsPerMm};
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e9),
                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return {bounds.width() / kUnitsPerMm, std::max(bounds.height(), metrics.height()) / kUnitsPerMm};
}

double BrokenTextHeight(const QFont &font, const QString &text, double widthMm)
{
    TFontMeasures &measures = MeasuresOf(font);
    // One pass with no branch a letter (a log's entry of 2,048 letters is counted for every row).
    qsizetype lines = 1;
    char16_t high = 0;
    bool other = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        lines += u == u'\n';
        high |= u;
        other |= (u == u'\r') | (u == u'\t');
    }
    if (high > 0xFF || other)
        return MeasureText(font, text, widthMm, true).height();
    return measures.LinesHeight(lines) / kUnitsPerMm;
}

namespace {

// How strongly a character separates what stands before it from what follows, as a place to
// break a word wider than what is left of its line: between entries of a list, inside a value
// (an e-mail's parts, a path's folders, a phone's groups), between a name and its value or
// inside a word's hyphen; 0 where no break belongs.
int SeparatorStrength(QChar c)
{
    switch (c.unicode()) {
    case u'|': case u';': case u',':
        return 3;
    case u'@': case u'.': case u'/': case u'\\': case u'_': case u'&': case u'?': case u'+': case u')': case u']':
        return 2;
    case u':': case u'>': case u'=': case u'-':
        return 1;
    default:
        return 0;
    }
}

// One paragraph's lines (no line breaks inside it) at a width, by the blanks and separators. A line
// is always a stretch of the paragraph (the blanks it breaks at dropped): it is kept as where it
// starts and ends, and every text judged is a view of the paragraph, none made as a string.
class TLineBreaker {
public:
    TLineBreaker(TFontMeasures &measures, double width) : measures_(measures), width_(width) {}

    void Paragraph(QStringView text, QString &out)
    {
        text_ = text;
        lineFrom_ = lineTo_ = 0;
        lineRun_ = {};
        qsizetype at = 0;
        while (at < text.size()) {
            // The blanks before the next word, and the word: up to a blank, save the blanks after a
            // label's colon, which hold the label to its value.
            const qsizetype blanks = at;
            while (at < text.size() && text.at(at) == u' ')
                ++at;
            const qsizetype start = at;
            while (at < text.size()) {
                if (text.at(at) != u' ') {
                    ++at;
                    continue;
                }
                qsizetype next = at;
                while (next < text.size() && text.at(next) == u' ')
                    ++next;
                if (at == start || text.at(at - 1) != u':' || next == text.size())
                    break;
                at = next;
            }
            Place(blanks, start, at, out);
        }
        out += Span(lineFrom_, lineTo_);
    }

private:
    QStringView Span(qsizetype from, qsizetype to) const { return text_.mid(from, to - from); }
    bool Fits(QStringView text) { return measures_.FitsWithin(text, width_); }
    // How many of the word's first characters (the word from `word` to `end`) fit on one line after
    // the paragraph's characters from `head`, whose sums `headRun` holds: the word's letters added
    // to the sums one by one while the sums decide, so that a word of any length costs its line's
    // length for each line it takes.
    qsizetype FitCount(qsizetype head, qsizetype word, qsizetype end, TFontMeasures::TRun run)
    {
        for (qsizetype count = 0; count < end - word; ++count) {
            TFontMeasures::TRun next = run;
            measures_.Extend(next, Span(word + count, word + count + 1));
            const int fits = measures_.RunFits(next, width_);
            if (fits < 0)
                return FitCountShaped(head, word, end);
            if (fits == 0)
                return count;
            run = next;
        }
        return end - word;
    }
    // The same where the text must be shaped. The probes grow from one character by doubling and
    // then halve the last step, so they never measure more than twice what fits.
    qsizetype FitCountShaped(qsizetype head, qsizetype word, qsizetype end)
    {
        const qsizetype size = end - word;
        qsizetype low = 0; // fits
        qsizetype high = size;
        for (qsizetype probe = 1;; probe *= 2) {
            const qsizetype count = std::min(probe, size);
            if (!Fits(Span(head, word + count))) {
                high = count - 1;
                break;
            }
            low = count;
            if (count == size)
                return count;
        }
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (Fits(Span(head, word + mid)))
                low = mid;
            else
                high = mid - 1;
        }
        return low;
    }
    // The strongest break among the word's first `count` characters, its last one: the number of
    // characters before it and its strength (0: none).
    static std::pair<qsizetype, int> BestBreak(QStringView word, qsizetype count)
    {
        std::pair<qsizetype, int> best{0, 0};
        for (qsizetype i = 1; i <= count && i < word.size(); ++i)
            if (word.at(i) != u' ')
                if (const int strength = SeparatorStrength(word.at(i - 1)); strength && strength >= best.second)
                    best = {i, strength};
        return best;
    }

    // Whether the paragraph's characters from `from` to `to`, whose sums the run holds, fit.
    bool RunFits(const TFontMeasures::TRun &run, qsizetype from, qsizetype to)
    {
        if (const int fits = measures_.RunFits(run, width_); fits >= 0)
            return fits == 1;
        return Fits(Span(from, to));
    }

    // Puts the blanks from `blanks` and the word from `word` to `end` on the lines.
    void Place(qsizetype blanks, qsizetype word, qsizetype end, QString &out)
    {
        if (lineFrom_ == lineTo_)
            lineFrom_ = lineTo_ = blanks; // an empty line starts with the blanks
        if (word == end) {
            measures_.Extend(lineRun_, Span(blanks, end));
            lineTo_ = end;
            return;
        }
        TFontMeasures::TRun joined = lineRun_;
        measures_.Extend(joined, Span(blanks, end));
        if (RunFits(joined, lineFrom_, end)) {
            lineTo_ = end;
            lineRun_ = joined;
            return;
        }
        if (lineTo_ > lineFrom_) {
            TFontMeasures::TRun alone;
            measures_.Extend(alone, Span(word, end));
            if (RunFits(alone, word, end)) {
                out += Span(lineFrom_, lineTo_);
                out += QLatin1Char('\n');
                lineFrom_ = word;
                lineTo_ = end;
                lineRun_ = alone;
                return;
            }
        }
        // What the word may follow on its line: the line and the blanks, or nothing once the line
        // is written.
        bool lineHeld = lineTo_ > lineFrom_;
        qsizetype head = lineFrom_;
        TFontMeasures::TRun headRun = lineRun_;
        measures_.Extend(headRun, Span(blanks, word));
        // Wider than a line: broken after the strongest separator what is left of the line holds,
        // unless a line of its own would hold a stronger one; inside its letters only where no
        // line holds a separator.
        for (qsizetype fit = FitCount(head, word, end, headRun); fit < end - word; fit = FitCount(head, word, end, headRun)) {
            const QStringView rest = Span(word, end);
            const auto [here, hereStrength] = BestBreak(rest, fit);
            const qsizetype whole = std::max<qsizetype>(1, FitCount(word, word, end, {}));
            const int ownStrength = BestBreak(rest, whole).second;
            if (head < word && (hereStrength == 0 || hereStrength < ownStrength)) {
                if (lineHeld) {
                    out += Span(lineFrom_, lineTo_);
                    out += QLatin1Char('\n');
                }
                lineHeld = false;
                head = word;
                headRun = {};
                continue;
            }
            const qsizetype cut = hereStrength > 0 ? here : whole;
            out += Span(head, word + cut);
            out += QLatin1Char('\n');
            word += cut;
            lineHeld = false;
            head = word;
            headRun = {};
        }
        lineFrom_ = head;
        lineTo_ = end;
        lineRun_ = {};
        measures_.Extend(lineRun_, Span(lineFrom_, lineTo_));
    }

    TFontMeasures &measures_;
    double width_;
    QStringView text_;     // the paragraph
    qsizetype lineFrom_ = 0; // the line being filled, in the paragraph
    qsizetype lineTo_ = 0;
    TFontMeasures::TRun lineRun_; // its sums
};

} // namespace

QString BreakLines(const QFont &font, const QString &text, double widthMm)
{
    TFontMeasures &measures = MeasuresOf(font);
    const double width = std::max(1.0, widthMm * kUnitsPerMm);
    // Most texts surely fit on one line: they come back without measuring each word.
    if (const double bound = measures.WidthBound(text, width); bound >= 0 && bound <= width)
        return text;
    TLineBreaker breaker(measures, width);
    QString result;
    result.reserve(text.size() + 8);
    const QStringView all(text);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = all.indexOf(u'\n', start);
        breaker.Paragraph(all.mid(start, (end < 0 ? all.size() : end) - start), result);
        if (end < 0)
            break;
        result += QLatin1Char('\n');
        start = end + 1;
    }
    return result;
}

namespace {

// The lines of a text as the painter's layout wraps it at `width` on its device.
QStringList LaidOutLines(const QPainter &painter, const QString &text, double width, int flags)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, painter.font(), painter.device());
        QTextOption option;
        option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

void RenderPage(QPainter &painter, const TQRPreparedPage &page, double pixelsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    for (const TQRPageItem &item : page.Items) {
        switch (item.Kind) {
        case TQRPageItem::TKind::Text: {
            const QRectF rect = Units(item.Rect);
            if (item.BrushColor.isValid())
                painter.fillRect(rect, item.BrushColor);
            painter.setFont(DeviceFont(item.Font));
            painter.setPen(item.Color);
            QRectF lines;
            painter.drawText(rect, item.Flags, item.Text, &lines);
            if (DrawnTextRecorder()) {
                // A unit's fraction of rounding is no cut.
                const bool clipped = !(item.Flags & Qt::TextDontClip) && !rect.adjusted(-1, -1, 1, 1).contains(lines);
                DrawnTextRecorder()({item.Text, item.Rect, Millimetres(lines), clipped,
                                     LaidOutLines(painter, item.Text, rect.width(), item.Flags)});
            }
            break;
        }
        case TQRPageItem::TKind::Line:
            painter.setPen(MakePen(item));
            painter.drawLine(QLineF(item.Line.p1() * kUnitsPerMm, item.Line.p2() * kUnitsPerMm));
            break;
        case TQRPageItem::TKind::Rectangle:
        case TQRPageItem::TKind::Ellipse: {
            painter.setPen(MakePen(item));
            painter.setBrush(item.BrushColor.isValid() ? QBrush(item.BrushColor) : QBrush(Qt::NoBrush));
            const QRectF rect = Units(item.Rect);
            if (item.Kind == TQRPageItem::TKind::Rectangle)
                painter.drawRect(rect);
            else
                painter.drawEllipse(rect);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case TQRPageItem::TKind::Image:
            DrawImage(painter, item);
            break;
        }
    }
    painter.restore();
}

} // namespace tarvix
