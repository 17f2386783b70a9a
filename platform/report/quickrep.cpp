/*
 * Lays out a banded report as pages of drawing items and hands those pages to a preview window, a
 * printer or a PDF file. Prepare starts the run; for each band placed, MeasureBand takes the
 * elements' values and the height they need, then EmitBand, or CutBand and EmitBandPart for a band
 * printed in parts, adds their items to the last page. Measuring has to come first, because
 * drawing reads the text and the printing flag that BeginPrint left in each element. The page
 * being filled is reached through building_, which is set only while Prepare runs. Page totals are
 * written in at the end, when the number of pages is known.
 */
#include "platform/report/quickrep.h"

#include <QApplication>

#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/core/formats.h"
#include "platform/report/qr_output.h"
#include "platform/report/qr_preview.h"
#include "platform/report/report_data_p.h"

namespace tarvix {

// --- elements -------------------------------------------------------------------------

TQRPrintable::TQRPrintable(TReportBand *band) : TComponent(band) {}

TReportBand *TQRPrintable::Band() const
{
    return qobject_cast<TReportBand *>(parent());
}

// Null when the element has no band or the band belongs to another kind of report; callers test
// for it and fall back to defaults.
TQuickRep *TQRPrintable::Report() const
{
    TReportBand *band = Band();
    return band ? qobject_cast<TQuickRep *>(band->Report()) : nullptr;
}

// Goes through the setters, so a negative width or height becomes 0.
void TQRPrintable::SetBounds(double left, double top, double width, double height)
{
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
}

void TQRPrintable::BeginPrint()
{
    // A disabled element never reaches BeforePrint, so the handler can leave an enabled element
    // out but cannot bring a disabled one back.
    printing_ = enabled_;
    if (printing_ && BeforePrint)
        BeforePrint(this, printing_);
}

namespace {
// Heights closer than this (mm) are one.
constexpr double kPartSlack = 1e-6;
} // namespace

// For an element from 40 to 50 and a part from 0, a cut at 45 comes back as 40. An element that
// began before this part, or that merely touches the cut, leaves the cut as it was.
double TQRPrintable::CutAbove(double from, double cut) const
{
    if (top_ >= from - kPartSlack && top_ < cut - kPartSlack && top_ + height_ > cut + kPartSlack)
        return top_;
    return cut;
}

// An element belongs to the part that holds its top, so it is drawn once and whole even if it
// reaches past the end. A top equal to `from` is in this part; one equal to `to` waits for the
// next.
void TQRPrintable::EmitPart(TQRPageItems &items, QPointF origin, double bandWidth, double from, double to)
{
    if (top_ >= from - kPartSlack && top_ < to - kPartSlack)
        Emit(items, origin, bandWidth);
}

// Each side is a Line item of its own. Callers add the element's own item before the frame, and
// NotePageCountItem relies on that order when it searches backwards for a text.
void TQRPrintable::EmitFrame(TQRPageItems &items, const QRectF &box) const
{
    auto line = [&](QPointF a, QPointF b) {
        TQRPageItem item;
        item.Kind = TQRPageItem::TKind::Line;
        item.Line = QLineF(a, b);
        item.PenColor = frame_.Color;
        item.PenWidth = frame_.Width;
        items.push_back(std::move(item));
    };
    if (frame_.DrawTop)
        line(box.topLeft(), box.topRight());
    if (frame_.DrawBottom)
        line(box.bottomLeft(), box.bottomRight());
    if (frame_.DrawLeft)
        line(box.topLeft(), box.bottomLeft());
    if (frame_.DrawRight)
        line(box.topRight(), box.bottomRight());
}

TQRCustomLabel::TQRCustomLabel(TReportBand *band) : TQRPrintable(band)
{
    TQuickRep *report = Report();
    // The font is copied here, so a later SetFont on the report does not reach labels that already
    // exist.
    font_ = report ? report->Font() : QFont(QStringLiteral("Arial"), 10);
}

// OnPrint runs at every call, and TQRSysData calls this both when measured and when drawn, so a
// handler may run more than once for one printing.
QString TQRCustomLabel::PrintText()
{
    QString value = Value();
    if (OnPrint)
        OnPrint(this, value);
    return value;
}

void TQRCustomLabel::BeginPrint()
{
    TQRPrintable::BeginPrint();
    // For an element that will not print, neither the value is read nor OnPrint called.
    text_ = Printing() ? PrintText() : QString();
    // -1 marks a figure not yet worked out for the new text; NeededBottom, LineCount and LinePitch
    // fill them in when first asked.
    neededBottom_ = -1;
    lineCount_ = -1;
    linePitch_ = -1;
    if (!wordWrap_)
        return;
    // A text printed again (a group's header, a screen's name on many lines) is laid out once.
    shownLayout_ = -1;
    for (size_t i = 0; i < layouts_.size(); ++i) {
        const TTextLayout &layout = layouts_[i];
        // The comparison is with the text before line breaking. Width and font must match too,
        // since either one moves the breaks.
        if (layout.Text == text_ && layout.Width == Width() && layout.Font == font_) {
            shownLayout_ = int(i);
            text_ = layout.Lines;
            // The kept layout may not have been measured yet; then -1 stays and NeededBottom
            // measures it. Only the text's height is kept, as Top and Height may differ from one
            // printing to the next.
            neededBottom_ = layout.Height < 0 ? -1 : Top() + std::max(Height(), layout.Height);
            return;
        }
    }
    TTextLayout layout{text_, BreakLines(font_, text_, Width()), font_, Width(), -1};
    text_ = layout.Lines;
    // Drops the layout added first, not the one least used: a match does not move an entry. The
    // index is taken after this, because erasing shifts the others.
    if (layouts_.size() >= kKeptLayouts)
        layouts_.erase(layouts_.begin());
    layouts_.push_back(std::move(layout));
    shownLayout_ = int(layouts_.size()) - 1;
}

// The box grows but never shrinks. With Top 2 and Height 5, a text 12 high gives 14, and a text 3
// high still gives 7.
double TQRCustomLabel::NeededBottom(double bandWidth) const
{
    if (!wordWrap_ || !autoStretch_)
        return Top() + Height();
    if (neededBottom_ < 0) {
        // Its lines as BreakLines wrote them: counted, not laid out again.
        const double height = BrokenTextHeight(font_, text_, Width());
        // Kept with the layout as well, so the next printing of the same text finds its height in
        // BeginPrint.
        if (shownLayout_ >= 0 && size_t(shownLayout_) < layouts_.size())
            layouts_[size_t(shownLayout_)].Height = height;
        neededBottom_ = Top() + std::max(Height(), height);
    }
    return neededBottom_;
}

// An empty text counts as one line, so LinePitch never divides by zero.
qsizetype TQRCustomLabel::LineCount() const
{
    if (lineCount_ < 0)
        lineCount_ = text_.count(QLatin1Char('\n')) + 1;
    return lineCount_;
}

// A wrapped text of a single line is not split; it moves to the next part whole, like any other
// element.
bool TQRCustomLabel::Splits() const
{
    return wordWrap_ && autoStretch_ && LineCount() > 1;
}

// The lines of a wrapped text are as high as each other: the text's height shared by its lines.
double TQRCustomLabel::LinePitch() const
{
    // Counted as the band's height was (BrokenTextHeight), not laid out again at every cut.
    if (linePitch_ < 0)
        linePitch_ = BrokenTextHeight(font_, text_, Width()) / double(LineCount());
    return linePitch_;
}

// With Top 10, a pitch of 4 and 5 lines, a cut at 25 falls 3.75 lines down, inside the line that
// starts at 22, so 22 is returned. The slack added to the quotient keeps a cut that lies on a
// line's edge from being rounded down to the line before.
double TQRCustomLabel::CutAbove(double from, double cut) const
{
    if (!Splits())
        return TQRPrintable::CutAbove(from, cut);
    const double pitch = LinePitch();
    const qsizetype lines = LineCount();
    // A cut above the text or at its end or below crosses none of its lines.
    if (pitch <= 0 || cut <= Top() + kPartSlack || cut >= Top() + pitch * double(lines) - kPartSlack)
        return cut;
    // The line the cut crosses goes to the next part, whole.
    const double line = std::floor((cut - Top()) / pitch + kPartSlack);
    const double lineTop = Top() + line * pitch;
    if (lineTop + pitch <= cut + kPartSlack)
        return cut;
    // A line that began before this part cannot be moved out of it, so the cut stays.
    return lineTop >= from - kPartSlack ? lineTop : cut;
}

void TQRCustomLabel::EmitPart(TQRPageItems &items, QPointF origin, double bandWidth, double from, double to)
{
    if (!Splits()) {
        TQRPrintable::EmitPart(items, origin, bandWidth, from, to);
        return;
    }
    const double pitch = LinePitch();
    const qsizetype lines = LineCount();
    qsizetype first = -1, end = 0;
    // A line goes with the part that holds its top, within the same slack as CutAbove, so parts
    // that meet at a cut neither repeat nor lose a line.
    for (qsizetype i = 0; i < lines; ++i) {
        const double lineTop = Top() + double(i) * pitch;
        if (lineTop >= from - kPartSlack && lineTop < to - kPartSlack) {
            if (first < 0)
                first = i;
            end = i + 1;
        }
    }
    if (first < 0)
        return;
    QRectF box = Box(origin);
    // The box covers just this part's lines. The origin already has `from` taken off, so a first
    // line at `from` lands where the part starts on the page.
    box.moveTop(origin.y() + Top() + double(first) * pitch);
    box.setHeight(double(end - first) * pitch);
    // The part's lines as they stand in the text, from the first one's start to the last one's end.
    qsizetype begin = 0, line = 0;
    for (; line < first; ++line)
        begin = text_.indexOf(QLatin1Char('\n'), begin) + 1;
    qsizetype finish = begin;
    for (; line < end; ++line) {
        const qsizetype next = text_.indexOf(QLatin1Char('\n'), finish);
        finish = next < 0 ? text_.size() + 1 : next + 1;
    }
    items.push_back(TextItem(box, text_.mid(begin, finish - 1 - begin)));
    // Each part gets the frame's sides around its own lines, so a split text is framed once per
    // part.
    EmitFrame(items, box);
}

// The reference is to the label's one shared item and holds only until the next call; callers copy
// it into the page at once.
const TQRPageItem &TQRCustomLabel::TextItem(const QRectF &box, const QString &text) const
{
    // One item of the label's, made again for each text it prints: a fresh item would look the
    // application's font up for its default font at every text of every record.
    TQRPageItem &item = item_;
    item.Kind = TQRPageItem::TKind::Text;
    item.Rect = box;
    item.Text = text;
    item.Font = font_;
    item.Color = fontColor_;
    item.Flags = int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (wordWrap_)
        item.Flags |= Qt::TextWordWrap;
    else if (autoSize_)
        item.Flags |= Qt::TextDontClip;
    item.BrushColor = transparent_ ? QColor() : color_;
    return item;
}

void TQRCustomLabel::Emit(TQRPageItems &items, QPointF origin, double bandWidth)
{
    QRectF box = Box(origin);
    // Uses the height found when the band was measured, so the drawn box agrees with the room the
    // band was given.
    if (wordWrap_ && autoStretch_)
        box.setHeight(NeededBottom(bandWidth) - Top());
    items.push_back(TextItem(box, text_));
    EmitFrame(items, box);
}

TQRMemo::TQRMemo(TReportBand *band) : TQRCustomLabel(band)
{
    SetWordWrap(true);
    SetAutoSize(false);
    SetAutoStretch(true);
}

TDataSet *TQRDBText::DataSet() const
{
    return dataSet_.data();
}

void TQRDBText::SetDataSet(TDataSet *dataSet)
{
    // Kept in a QPointer: the data set is not owned, and the pointer turns null if it is destroyed
    // first.
    dataSet_ = dataSet;
}

QString TQRDBText::Value() const
{
    return report_data::DisplayText(dataSet_.data(), dataField_);
}

TQRExpr::TQRExpr(TReportBand *band) : TQRCustomLabel(band) {}

TDataSet *TQRExpr::DataSet() const
{
    return dataSet_.data();
}

void TQRExpr::SetDataSet(TDataSet *dataSet)
{
    dataSet_ = dataSet;
}

TReportSubDetail *TQRExpr::Master() const
{
    return master_.data();
}

void TQRExpr::SetMaster(TReportSubDetail *master)
{
    master_ = master;
}

TReportSubDetail *TQRExpr::AccumulatorMaster() const
{
    return master_.data();
}

// The expression's own data set wins, then the master's, then the report's. With a master set its
// answer is final, even when that is null.
TDataSet *TQRExpr::SourceData() const
{
    if (dataSet_)
        return dataSet_.data();
    if (master_)
        return master_->DataSet();
    TQuickRep *report = Report();
    return report ? report->DataSet() : nullptr;
}

QString TQRSysData::Value() const
{
    TQuickRep *report = Report();
    if (!report)
        return prefix_;
    QString value;
    switch (data_) {
    case TQRSysDataType::qrsPageNumber:
        value = QString::number(report->PageNumber());
        break;
    case TQRSysDataType::qrsPageCount:
        // Until then the item holds the prefix alone; Prepare later replaces the whole text with
        // prefix and total.
        break; // filled in once every page is laid out
    case TQRSysDataType::qrsDate:
        // Date and time come from the start of the run, not the clock, so they agree on all pages.
        value = DateToStr(report->PrintStart().date());
        break;
    case TQRSysDataType::qrsTime:
        value = TimeToStr(report->PrintStart().time());
        break;
    case TQRSysDataType::qrsDateTime:
        value = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), report->PrintStart());
        break;
    case TQRSysDataType::qrsDetailNo:
        value = QString::number(report->RecordNumber());
        break;
    case TQRSysDataType::qrsReportTitle:
        value = report->ReportTitle();
        break;
    }
    return prefix_ + value;
}

void TQRSysData::Emit(TQRPageItems &items, QPointF origin, double bandWidth)
{
    // The page may have changed since the band was measured.
    text_ = PrintText();
    // The text was taken anew, so the line count and pitch of the old one no longer hold.
    lineCount_ = -1;
    linePitch_ = -1;
    TQRCustomLabel::Emit(items, origin, bandWidth);
    // Has to follow the base Emit, since the item to be noted is the last text on the page.
    if (data_ == TQRSysDataType::qrsPageCount) {
        if (TQuickRep *report = Report())
            report->NotePageCountItem(prefix_);
    }
}

void TQRShape::Emit(TQRPageItems &items, QPointF origin, double)
{
    const QRectF box = Box(origin);
    auto line = [&](QPointF a, QPointF b) {
        TQRPageItem item;
        item.Kind = TQRPageItem::TKind::Line;
        item.Line = QLineF(a, b);
        item.PenColor = penColor_;
        item.PenWidth = penWidth_;
        items.push_back(std::move(item));
    };
    // Only the rectangle and the ellipse are closed shapes that take the brush; the others are
    // plain lines from the same pen.
    switch (shape_) {
    case TQRShapeType::qrsRectangle:
    case TQRShapeType::qrsCircle: {
        TQRPageItem item;
        item.Kind = shape_ == TQRShapeType::qrsRectangle ? TQRPageItem::TKind::Rectangle : TQRPageItem::TKind::Ellipse;
        item.Rect = box;
        item.PenColor = penColor_;
        item.PenWidth = penWidth_;
        item.BrushColor = brushColor_;
        items.push_back(std::move(item));
        break;
    }
    // Runs through the middle of the box: for a top of 10 and a height of 5, at 12.5.
    case TQRShapeType::qrsHorLine: {
        const double y = box.center().y();
        line({box.left(), y}, {box.right(), y});
        break;
    }
    case TQRShapeType::qrsVertLine: {
        const double x = box.center().x();
        line({x, box.top()}, {x, box.bottom()});
        break;
    }
    case TQRShapeType::qrsTopAndBottom:
        line(box.topLeft(), box.topRight());
        line(box.bottomLeft(), box.bottomRight());
        break;
    case TQRShapeType::qrsRightAndLeft:
        line(box.topLeft(), box.bottomLeft());
        line(box.topRight(), box.bottomRight());
        break;
    }
    EmitFrame(items, box);
}

void TQRImage::Emit(TQRPageItems &items, QPointF origin, double)
{
    const QRectF box = Box(origin);
    const QImage picture = CurrentPicture();
    // Without a picture no image item is added, but the frame is still drawn.
    if (!picture.isNull()) {
        TQRPageItem item;
        item.Kind = TQRPageItem::TKind::Image;
        item.Rect = box;
        item.Image = picture;
        item.Stretch = stretch_;
        item.Center = center_;
        items.push_back(std::move(item));
    }
    EmitFrame(items, box);
}

TDataSet *TQRDBImage::DataSet() const
{
    return dataSet_.data();
}

void TQRDBImage::SetDataSet(TDataSet *dataSet)
{
    dataSet_ = dataSet;
}

// Read and decoded while drawing, not in BeginPrint, so the data set must still stand on the
// record being printed. Bytes Qt cannot decode give a null image, which Emit leaves out.
QImage TQRDBImage::CurrentPicture() const
{
    const QByteArray bytes = report_data::Bytes(dataSet_.data(), dataField_);
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

// --- the report -----------------------------------------------------------------------

TQuickRep::TQuickRep(QObject *owner) : TCustomReport(owner), font_(QStringLiteral("Arial"), 10) {}

// Defined here because the header only declares QPrinter, and the unique_ptr needs the full type
// to delete it.
TQuickRep::~TQuickRep() = default;

QPrinter *TQuickRep::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

// Bottom is a position measured from the top of the paper, not a height. A4 portrait with margins
// of 10 gives Top 10, Bottom 287 and Width 190; landscape swaps the paper's sides first.
TCustomReport::TFlowGeometry TQuickRep::Geometry() const
{
    QSizeF paper = page_.PaperSize.size(QPageSize::Millimeter);
    if (page_.Orientation == QPageLayout::Landscape)
        paper.transpose();
    TFlowGeometry g;
    g.Top = page_.TopMargin;
    g.Bottom = paper.height() - page_.BottomMargin;
    g.Left = page_.LeftMargin;
    g.Width = paper.width() - page_.LeftMargin - page_.RightMargin;
    g.Columns = page_.Columns;
    g.ColumnSpace = page_.ColumnSpace;
    return g;
}

const std::vector<TQRPrintable *> &TQuickRep::ElementsOf(TReportBand *band)
{
    // Found once per band while a layout runs, not for every band placed; found again where the
    // band's children changed.
    if (!building_)
        elements_.clear();
    // A new entry starts with a count of -1, so even a band without children is looked through
    // once. The count is the only sign of change, and elements keep the children's order, in which
    // their items are added.
    TKeptElements &kept = elements_[band];
    const QObjectList &children = band->children();
    if (kept.Children != children.size()) {
        kept.Elements.clear();
        for (QObject *child : children) {
            if (auto *element = qobject_cast<TQRPrintable *>(child))
                kept.Elements.push_back(element);
        }
        kept.Children = children.size();
    }
    return kept.Elements;
}

// For a band 10 high with a memo from 2 to 7, 3 are left beneath it. If the text needs to reach
// 14, the band becomes 17. The result is never less than the band's own height.
double TQuickRep::MeasureBand(TReportBand *band, double width)
{
    double lowest = 0, needed = 0;
    for (TQRPrintable *element : ElementsOf(band)) {
        // Called for each element, printing or not, because this call is what decides Printing for
        // the drawing that follows.
        element->BeginPrint();
        if (element->Printing()) {
            lowest = std::max(lowest, element->Top() + element->Height());
            needed = std::max(needed, element->NeededBottom(width));
        }
    }
    // A text that stretches the band keeps under its last line the room the band leaves under its
    // lowest element, so that it does not sit on the next band.
    if (needed > band->Height())
        return needed + std::max(0.0, band->Height() - lowest);
    return band->Height();
}

void TQuickRep::EmitBand(TReportBand *band, double x, double y, double width, double height)
{
    if (!building_ || building_->Pages.empty())
        return;
    TQRPageItems &items = building_->Pages.back().Items;
    for (TQRPrintable *element : ElementsOf(band)) {
        if (element->Printing())
            element->Emit(items, QPointF(x, y), width);
    }
}

// One lowering can push the cut into an element already passed, hence the repeated rounds. With a
// cut at 50, an image from 45 to 55 lowers it to 45; a text from 30 to 46 in lines of 4 is now
// crossed and lowers it to 42. A result equal to `from` means that nothing fits in the room.
double TQuickRep::CutBand(TReportBand *band, double, double from, double room)
{
    // Lowered until neither a text's line nor an element that cannot be cut crosses it.
    const std::vector<TQRPrintable *> &elements = ElementsOf(band);
    double cut = from + room;
    for (bool lowered = true; lowered && cut > from;) {
        lowered = false;
        for (TQRPrintable *element : elements) {
            if (!element->Printing())
                continue;
            const double below = element->CutAbove(from, cut);
            if (below < cut) {
                cut = below;
                lowered = true;
            }
        }
    }
    return cut;
}

void TQuickRep::EmitBandPart(TReportBand *band, double x, double y, double width, double from, double to)
{
    if (!building_ || building_->Pages.empty())
        return;
    TQRPageItems &items = building_->Pages.back().Items;
    for (TQRPrintable *element : ElementsOf(band)) {
        // Shifts the band up by what earlier parts used: for a part from 22 placed at 10, the
        // origin is -12, and an element with Top 22 lands at 10.
        if (element->Printing())
            element->EmitPart(items, QPointF(x, y - from), width, from, to);
    }
}

// Pages are moved, not copied, as the report's list of them grows.
static_assert(std::is_nothrow_move_constructible_v<TQRPreparedPage>);

void TQuickRep::BeginPage(int)
{
    if (!building_)
        return;
    // The finished page passes its items to the report's store before the next is begun. The last
    // page has no successor, so Prepare does this for it.
    if (!building_->Pages.empty())
        building_->Pages.back().Items.KeepIn(building_->Store);
    building_->Pages.emplace_back();
}

void TQuickRep::NotePageCountItem(const QString &prefix)
{
    if (!building_ || building_->Pages.empty() || building_->Pages.back().Items.empty())
        return;
    const size_t page = building_->Pages.size() - 1;
    // The text item is followed only by its frame lines.
    const TQRPageItems &items = building_->Pages.back().Items;
    // Page and item are kept as indexes because the page list may move its pages as it grows. For
    // a text at 7 with frame lines at 8 and 9, the search from the end stops at 7.
    for (size_t i = items.size(); i-- > 0;) {
        if (items.KindAt(i) == TQRPageItem::TKind::Text) {
            pendingPageCounts_.push_back({page, i, prefix});
            return;
        }
    }
}

int TQuickRep::Prepare()
{
    auto report = std::make_shared<TQRPreparedReport>();
    report->Title = ReportTitle();
    report->PageSize = page_.PaperSize;
    report->Orientation = page_.Orientation;
    report->MarginsMm = QMarginsF(page_.LeftMargin, page_.TopMargin, page_.RightMargin, page_.BottomMargin);
    pendingPageCounts_.clear();
    elements_.clear();
    building_ = report.get();
    // Runs however Prepare is left, an exception included, so building_ never points to a report
    // that is gone and no band pointers are kept after the run.
    struct Reset {
        TQRPreparedReport *&target;
        std::unordered_map<const TReportBand *, TKeptElements> &elements;
        ~Reset()
        {
            target = nullptr;
            elements.clear();
        }
    } reset{building_, elements_};

    // A failed layout counts as an empty report: the page count is 0, and the check in the loop
    // below skips the totals noted for dropped pages.
    if (!RunLayout())
        report->Pages.clear();
    const QString total = QString::number(report->PageCount());
    for (const PendingPageCount &p : pendingPageCounts_) {
        if (p.Page < report->Pages.size() && p.Item < report->Pages[p.Page].Items.size())
            report->Pages[p.Page].Items.SetText(p.Item, p.Prefix + total);
    }
    // Done after the totals are set, so the last page's items already hold their final text.
    if (!report->Pages.empty())
        report->Pages.back().Items.KeepIn(report->Store);
    report->Pages.shrink_to_fit();
    pendingPageCounts_.clear();
    // Replaced only at the end and by a new object, so a preview still open keeps the pages it was
    // given.
    prepared_ = report;
    return report->PageCount();
}

// Reuses the last result even if bands or data have changed since; a new layout takes a call to
// Prepare. An empty result also counts as prepared.
std::shared_ptr<TQRPreparedReport> TQuickRep::EnsurePrepared()
{
    if (!prepared_)
        Prepare();
    return prepared_;
}

bool TQuickRep::PrinterSetup(QWidget *parent)
{
    const std::shared_ptr<TQRPreparedReport> report = EnsurePrepared();
    QPrinter &printer = *Printer();
    ApplyPrinterSettings(printer, printerSettings_);
    // An empty report still offers the dialog a valid range, 1 to 1.
    const int pages = std::max(1, report->PageCount());
    if (!RunPrintDialog(printer, 1, pages, parent))
        return false;
    // Reached only when the dialog was accepted, so cancelling leaves the stored settings as they
    // were.
    ReadPrinterSettings(printer, printerSettings_);
    return true;
}

bool TQuickRep::Print(bool showProgress)
{
    const std::shared_ptr<TQRPreparedReport> report = EnsurePrepared();
    if (report->PageCount() == 0)
        return false;
    QPrinter &printer = *Printer();
    // Applied again for each run, so settings changed in code after PrinterSetup take effect.
    ApplyPrinterSettings(printer, printerSettings_);
    return PrintPreparedReport(*report, printer, showProgress);
}

TQRPreviewWindow *TQuickRep::Preview(QWidget *parent)
{
    const std::shared_ptr<TQRPreparedReport> report = EnsurePrepared();
    if (report->PageCount() == 0)
        return nullptr;
    auto *window = new TQRPreviewWindow(report, printerSettings_, parent);
    window->SetExportFilters(exportFilters_);
    // Opened from a modal dialog, the preview takes its turn above it: usable while the
    // dialog waits, instead of blocked behind it.
    if (QApplication::activeModalWidget())
        window->setWindowModality(Qt::ApplicationModal);
    // Shown last, since Qt applies a window's modality when it is shown, not while it is already
    // visible.
    if (previewMaximized_)
        window->showMaximized();
    else
        window->show();
    return window;
}

// Unlike Print and Preview, this does not stop at an empty report; the result is whatever
// ExportPreparedToPdf returns for it.
bool TQuickRep::ExportToPdf(const QString &fileName)
{
    const std::shared_ptr<TQRPreparedReport> report = EnsurePrepared();
    return ExportPreparedToPdf(*report, fileName);
}

} // namespace tarvix
