#include "platform/report/qr_prepared.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <array>
#include <cmath>
#include <memory>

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
    for (const TQRPageItem &item : Pages[size_t(pageIndex)].Items) {
        if (item.Kind == TQRPageItem::TKind::Text)
            texts << item.Text;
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

    // More than the text takes on one line (device units), or -1 where that is not known
    // without shaping it (a line break, a character beyond Latin-1). The characters' own
    // advances with room for what kerning may add.
    double WidthBound(QStringView text)
    {
        double sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= advances_.size() || u == u'\n' || u == u'\r' || u == u'\t')
                return -1;
            double &advance = advances_[u];
            if (advance < 0)
                advance = metrics_.horizontalAdvance(c);
            sum += advance;
        }
        return sum * 1.05 + slack_;
    }

private:
    QFont font_;
    QFontMetricsF metrics_;
    std::array<double, 256> advances_{};
    double lineHeight_ = 0;
    double slack_ = 0;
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
    if (const double bound = measures.WidthBound(text); bound >= 0 && bound <= width)
        return {bound / kUnitsPerMm, measures.LineHeight() / kUnitsPerMm};
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e9),
                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return {bounds.width() / kUnitsPerMm, std::max(bounds.height(), metrics.height()) / kUnitsPerMm};
}

namespace {

// How strongly a character separates what stands before it from what follows, as a place to
// break a word wider than its line: between entries of a list, between a name and its value,
// inside a value (an e-mail's parts, a path's folders); 0 where no break belongs.
int SeparatorStrength(QChar c)
{
    switch (c.unicode()) {
    case u'|': case u';': case u',':
        return 3;
    case u':': case u'>': case u'=': case u')': case u']':
        return 2;
    case u'@': case u'.': case u'/': case u'\\': case u'-': case u'_': case u'&': case u'?': case u'+':
        return 1;
    default:
        return 0;
    }
}

} // namespace

QString BreakOverlongWords(const QFont &font, const QString &text, double widthMm)
{
    TFontMeasures &measures = MeasuresOf(font);
    const QFontMetricsF &metrics = measures.Metrics();
    const double width = std::max(1.0, widthMm * kUnitsPerMm);
    // Most texts hold no word near the width: they come back without measuring each word.
    if (const double bound = measures.WidthBound(text); bound >= 0 && bound <= width)
        return text;
    QString result;
    result.reserve(text.size() + 8);
    qsizetype start = 0;
    while (start < text.size()) {
        // One word: up to the next blank or line break, which stay as they are.
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        QStringView word = QStringView(text).mid(start, end - start);
        const double bound = measures.WidthBound(word);
        while ((bound < 0 || bound > width) && metrics.horizontalAdvance(word.toString()) > width && word.size() > 1) {
            qsizetype fits = 1;
            while (fits < word.size() && metrics.horizontalAdvance(word.left(fits + 1).toString()) <= width)
                ++fits;
            // After the strongest separator the line holds, its last one; inside a value only
            // where the line holds none.
            qsizetype cut = fits;
            int strongest = 0;
            for (qsizetype i = fits; i-- > 0;)
                if (const int strength = SeparatorStrength(word.at(i)); strength > strongest) {
                    strongest = strength;
                    cut = i + 1;
                }
            result += word.left(cut);
            result += QLatin1Char('\n');
            word = word.mid(cut);
        }
        result += word;
        if (end < text.size())
            result += text.at(end);
        start = end + 1;
    }
    return result;
}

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
                DrawnTextRecorder()({item.Text, item.Rect, Millimetres(lines), clipped});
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
