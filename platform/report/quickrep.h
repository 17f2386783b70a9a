#pragma once
// The graphic banded report: page set-up in millimetres, bands (report_band.h) holding
// printable elements, laid out into prepared pages (qr_prepared.h) that go to the preview
// window, a printer or a PDF file.
//
//   auto *rep = new TQuickRep(form);
//   auto *header = new TQRBand(rep, TBandType::rbPageHeader); header->SetHeight(20);
//   auto *title = new TQRLabel(header); title->SetCaption("TITULO RELATORIO");
//   auto *detail = new TQRBand(rep, TBandType::rbDetail); detail->SetHeight(5);
//   auto *name = new TQRDBText(detail); name->SetDataSet(query); name->SetDataField("NOME");
//   rep->SetDataSet(query);
//   rep->Prepare();                       // page count
//   rep->ExportToPdf(fileName);           // or Preview(), PrinterSetup() + Print()

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/report/qr_export.h"
#include "platform/report/qr_prepared.h"
#include "platform/report/report_band.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_expression.h"

class QPrinter;
class QWidget;

namespace tarvix {

using TQRBand = TReportBand;
using TQRChildBand = TReportChildBand;
using TQRGroup = TReportGroup;
using TQRSubDetail = TReportSubDetail;

class TQuickRep;
class TQRPreviewWindow;

struct TQRPage {
    QPageSize PaperSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double LeftMargin = 10;
    double RightMargin = 10;
    double TopMargin = 10;
    double BottomMargin = 10;
    int Columns = 1;
    double ColumnSpace = 0;
};

// What the printer run uses. Duplex with ExtendedDuplex 2 prints long-edge, 3 short-edge.
struct TQRPrinterSettings {
    QString PrinterName;   // empty: the system's default printer
    int Copies = 1;
    int FirstPage = 0;     // 0: from the first page
    int LastPage = 0;      // 0: to the last page
    bool Duplex = false;
    int ExtendedDuplex = 0;
};

// Lines drawn on the sides of an element's box.
struct TQRFrame {
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    QColor Color = Qt::black;
    double Width = 0.2; // mm
};

// Base of every element: a box in millimetres from the band's top-left corner.
class TQRPrintable : public TComponent {
    Q_OBJECT
public:
    // print starts true; false leaves the element out of this band's printing.
    using TBeforePrintEvent = std::function<void(TQRPrintable *sender, bool &print)>;

    explicit TQRPrintable(TReportBand *band);
    TReportBand *Band() const;
    TQuickRep *Report() const;

    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    void SetLeft(double v) { left_ = v; }
    void SetTop(double v) { top_ = v; }
    void SetWidth(double v) { width_ = v < 0 ? 0 : v; }
    void SetHeight(double v) { height_ = v < 0 ? 0 : v; }
    void SetBounds(double left, double top, double width, double height);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    TQRFrame &Frame() { return frame_; }
    const TQRFrame &Frame() const { return frame_; }

    TBeforePrintEvent BeforePrint;

    // For the report, once per band printing: BeginPrint decides whether the element prints
    // (BeforePrint) and takes its value; then the height it needs and its drawing items.
    virtual void BeginPrint();
    bool Printing() const { return printing_; }
    virtual double NeededBottom(double bandWidth) const { return top_ + height_; }
    virtual void Emit(TQRPageItems &items, QPointF origin, double bandWidth) = 0;
    // A band taller than a page prints in parts, each the heights `from` to `to` of the band
    // (from its top). `cut` lowered, if need be, to where this element lets the band be cut: the
    // top of an element that crosses it and starts in this part, which then goes to the next.
    virtual double CutAbove(double from, double cut) const;
    // Draws what of the element belongs to the part, `origin` being where the band's top would be.
    virtual void EmitPart(TQRPageItems &items, QPointF origin, double bandWidth, double from, double to);

protected:
    QRectF Box(QPointF origin) const { return {origin.x() + left_, origin.y() + top_, width_, height_}; }
    void EmitFrame(TQRPageItems &items, const QRectF &box) const;

private:
    double left_ = 0, top_ = 0, width_ = 20, height_ = 5;
    bool enabled_ = true;
    bool printing_ = false;
    TQRFrame frame_;
};

// Elements that print a text. The font starts as the report's font.
class TQRCustomLabel : public TQRPrintable {
    Q_OBJECT
public:
    // Receives the text about to print; may change it.
    using TPrintEvent = std::function<void(TQRCustomLabel *sender, QString &value)>;

    explicit TQRCustomLabel(TReportBand *band);

    QFont Font() const { return font_; }
    void SetFont(const QFont &font) { font_ = font; }
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor &color) { fontColor_ = color; }
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; }
    QColor Color() const { return color_; }
    void SetColor(const QColor &color) { color_ = color; }
    // AutoSize: the text prints whole even beyond the box; otherwise it is cut at the box.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v) { autoSize_ = v; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v) { wordWrap_ = v; }
    // With WordWrap: the box (and the band) grows to hold every line.
    bool AutoStretch() const { return autoStretch_; }
    void SetAutoStretch(bool v) { autoStretch_ = v; }

    TPrintEvent OnPrint;

    // The text as it prints now (OnPrint applied).
    QString PrintText();
    void BeginPrint() override;
    double NeededBottom(double bandWidth) const override;
    void Emit(TQRPageItems &items, QPointF origin, double bandWidth) override;
    // A wrapped text that stretches is cut between its lines.
    double CutAbove(double from, double cut) const override;
    void EmitPart(TQRPageItems &items, QPointF origin, double bandWidth, double from, double to) override;

protected:
    virtual QString Value() const = 0;
    const TQRPageItem &TextItem(const QRectF &box, const QString &text) const;
    QString text_; // taken by BeginPrint
    // A wrapped text's bottom for the record, measured once: the band's height and the drawing use it.
    mutable double neededBottom_ = -1;
    // Whether the text is cut between its lines in a band printed in parts, and the height of each.
    bool Splits() const;
    double LinePitch() const;
    // The text's lines and their pitch, counted once for the text taken (a band cut over pages asks
    // at every cut); to be forgotten wherever text_ changes.
    mutable qsizetype lineCount_ = -1;
    mutable double linePitch_ = -1;
    qsizetype LineCount() const;

private:
    // The last texts laid out (text, font and width as printed: its lines and height, -1 until
    // measured), so that a text printed again is not broken and measured again.
    struct TTextLayout {
        QString Text;
        QString Lines;
        QFont Font;
        double Width = 0;
        double Height = -1;
    };
    mutable TQRPageItem item_; // TextItem's
    static constexpr size_t kKeptLayouts = 16;
    mutable std::vector<TTextLayout> layouts_;
    int shownLayout_ = -1;

private:
    QFont font_;
    QColor fontColor_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool transparent_ = true;
    QColor color_ = Qt::white;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool autoStretch_ = false;
};

class TQRLabel : public TQRCustomLabel {
    Q_OBJECT
public:
    explicit TQRLabel(TReportBand *band) : TQRCustomLabel(band) {}
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption) { caption_ = caption; }

protected:
    QString Value() const override { return caption_; }

private:
    QString caption_;
};

// Several lines of fixed text; wraps and stretches by default.
class TQRMemo : public TQRCustomLabel {
    Q_OBJECT
public:
    explicit TQRMemo(TReportBand *band);
    QStringList Lines() const { return lines_; }
    void SetLines(const QStringList &lines) { lines_ = lines; }

protected:
    QString Value() const override { return lines_.join(QLatin1Char('\n')); }

private:
    QStringList lines_;
};

// The display text of a field of the current record.
class TQRDBText : public TQRCustomLabel {
    Q_OBJECT
public:
    explicit TQRDBText(TReportBand *band) : TQRCustomLabel(band) {}
    TDataSet *DataSet() const;
    void SetDataSet(TDataSet *dataSet);
    QString DataField() const { return dataField_; }
    void SetDataField(const QString &name) { dataField_ = name; }

protected:
    QString Value() const override;

private:
    QPointer<TDataSet> dataSet_;
    QString dataField_;
};

// A field value or a total (report_expression.h) with an optional number format ("Mask").
class TQRExpr : public TQRCustomLabel, public TReportAccumulator {
    Q_OBJECT
public:
    explicit TQRExpr(TReportBand *band);
    QString Expression() const { return expr_.Text(); }
    void SetExpression(const QString &text) { expr_.SetText(text); }
    // The data set of the fields; the level's (master's) data set when unset.
    TDataSet *DataSet() const;
    void SetDataSet(TDataSet *dataSet);
    TReportSubDetail *Master() const;
    void SetMaster(TReportSubDetail *master);
    QString Mask() const { return mask_; }
    void SetMask(const QString &mask) { mask_ = mask; }
    void SetResetAfterPrint(bool v) { resetAfterPrint_ = v; }

    QVariant CurrentValue() const { return expr_.Value(SourceData()); }

    TReportSubDetail *AccumulatorMaster() const override;
    void Accumulate() override { expr_.Accumulate(SourceData()); }
    void ResetAccumulator() override { expr_.Reset(); }
    bool ResetAfterPrint() const override { return resetAfterPrint_; }

protected:
    QString Value() const override { return expr_.DisplayText(SourceData(), mask_); }

private:
    TDataSet *SourceData() const;
    TReportExpression expr_;
    QPointer<TDataSet> dataSet_;
    QPointer<TReportSubDetail> master_;
    QString mask_;
    bool resetAfterPrint_ = false;
};

enum class TQRSysDataType { qrsPageNumber, qrsPageCount, qrsDate, qrsTime, qrsDateTime, qrsDetailNo, qrsReportTitle };

// Data of the run: page number, page count, date and time of the start, record number.
// Text is printed before the value ("Página: ").
class TQRSysData : public TQRCustomLabel {
    Q_OBJECT
public:
    explicit TQRSysData(TReportBand *band) : TQRCustomLabel(band) {}
    TQRSysDataType Data() const { return data_; }
    void SetData(TQRSysDataType data) { data_ = data; }
    QString Text() const { return prefix_; }
    void SetText(const QString &text) { prefix_ = text; }
    void Emit(TQRPageItems &items, QPointF origin, double bandWidth) override;

protected:
    QString Value() const override;

private:
    TQRSysDataType data_ = TQRSysDataType::qrsPageNumber;
    QString prefix_;
};

enum class TQRShapeType { qrsRectangle, qrsCircle, qrsHorLine, qrsVertLine, qrsTopAndBottom, qrsRightAndLeft };

class TQRShape : public TQRPrintable {
    Q_OBJECT
public:
    explicit TQRShape(TReportBand *band) : TQRPrintable(band) {}
    TQRShapeType Shape() const { return shape_; }
    void SetShape(TQRShapeType shape) { shape_ = shape; }
    QColor PenColor() const { return penColor_; }
    void SetPenColor(const QColor &c) { penColor_ = c; }
    double PenWidth() const { return penWidth_; }
    void SetPenWidth(double mm) { penWidth_ = mm; }
    // Fill of rectangles and circles; invalid: none.
    QColor BrushColor() const { return brushColor_; }
    void SetBrushColor(const QColor &c) { brushColor_ = c; }
    void Emit(TQRPageItems &items, QPointF origin, double bandWidth) override;

private:
    TQRShapeType shape_ = TQRShapeType::qrsRectangle;
    QColor penColor_ = Qt::black;
    double penWidth_ = 0.2;
    QColor brushColor_;
};

// A picture: at its natural size (96 dots per inch) from the top-left or centred, or
// stretched over the box; cut at the box in any case.
class TQRImage : public TQRPrintable {
    Q_OBJECT
public:
    explicit TQRImage(TReportBand *band) : TQRPrintable(band) {}
    QImage Picture() const { return picture_; }
    void SetPicture(const QImage &picture) { picture_ = picture; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v) { stretch_ = v; }
    bool Center() const { return center_; }
    void SetCenter(bool v) { center_ = v; }
    void Emit(TQRPageItems &items, QPointF origin, double bandWidth) override;

protected:
    virtual QImage CurrentPicture() const { return picture_; }

private:
    QImage picture_;
    bool stretch_ = false;
    bool center_ = false;
};

// The picture held in a blob field (any format Qt reads); blank when unreadable.
class TQRDBImage : public TQRImage {
    Q_OBJECT
public:
    explicit TQRDBImage(TReportBand *band) : TQRImage(band) {}
    TDataSet *DataSet() const;
    void SetDataSet(TDataSet *dataSet);
    QString DataField() const { return dataField_; }
    void SetDataField(const QString &name) { dataField_ = name; }

protected:
    QImage CurrentPicture() const override;

private:
    QPointer<TDataSet> dataSet_;
    QString dataField_;
};

class TQuickRep : public TCustomReport {
    Q_OBJECT
public:
    explicit TQuickRep(QObject *owner = nullptr);
    ~TQuickRep() override;

    TQRPage &Page() { return page_; }
    const TQRPage &Page() const { return page_; }
    // The font new text elements start with.
    QFont Font() const { return font_; }
    void SetFont(const QFont &font) { font_ = font; }
    TQRPrinterSettings &PrinterSettings() { return printerSettings_; }
    const TQRPrinterSettings &PrinterSettings() const { return printerSettings_; }
    // The printer the dialog and the print run use (created on first use).
    QPrinter *Printer();
    bool PreviewMaximized() const { return previewMaximized_; }
    void SetPreviewMaximized(bool v) { previewMaximized_ = v; }
    // The formats the preview offers for saving besides PDF.
    const QList<TQRExportFilter> &ExportFilters() const { return exportFilters_; }
    void SetExportFilters(const QList<TQRExportFilter> &filters) { exportFilters_ = filters; }

    // Lays the report out into pages; returns the page count (0: nothing to print).
    int Prepare();
    int PageCount() const { return prepared_ ? prepared_->PageCount() : 0; }
    // The pages of the last Prepare (prepared on demand by the outputs below).
    std::shared_ptr<const TQRPreparedReport> Prepared() const { return prepared_; }

    // The printer dialog (printer, copies, pages 1 to the page count); false when the user
    // cancelled it. The choice goes into PrinterSettings.
    bool PrinterSetup(QWidget *parent = nullptr);
    // Prints the prepared pages on the printer of PrinterSettings, with a progress window
    // when asked. True only when every page went to the printer.
    bool Print(bool showProgress = true);
    // The preview window (not modal; frees itself when closed). Null when there are no pages.
    TQRPreviewWindow *Preview(QWidget *parent = nullptr);
    // Writes the prepared pages as a PDF (vector, one page per prepared page); true when the
    // file was written whole.
    bool ExportToPdf(const QString &fileName);

protected:
    TFlowGeometry Geometry() const override;
    double MeasureBand(TReportBand *band, double width) override;
    void EmitBand(TReportBand *band, double x, double y, double width, double height) override;
    double CutBand(TReportBand *band, double width, double from, double room) override;
    void EmitBandPart(TReportBand *band, double x, double y, double width, double from, double to) override;
    void BeginPage(int pageNumber) override;

private:
    friend class TQRSysData;
    std::shared_ptr<TQRPreparedReport> EnsurePrepared();
    void NotePageCountItem(const QString &prefix);
    struct PendingPageCount {
        size_t Page;
        size_t Item;
        QString Prefix;
    };
    std::vector<PendingPageCount> pendingPageCounts_;
    std::unique_ptr<QPrinter> printer_;
    TQRPage page_;
    QFont font_;
    TQRPrinterSettings printerSettings_;
    bool previewMaximized_ = true;
    QList<TQRExportFilter> exportFilters_;
    std::shared_ptr<TQRPreparedReport> prepared_;
    TQRPreparedReport *building_ = nullptr;
    // The elements of each band placed while the pages are laid out, and how many children the
    // band had then.
    struct TKeptElements {
        qsizetype Children = -1;
        std::vector<TQRPrintable *> Elements;
    };
    std::unordered_map<const TReportBand *, TKeptElements> elements_;
    const std::vector<TQRPrintable *> &ElementsOf(TReportBand *band);
};

} // namespace tarvix
