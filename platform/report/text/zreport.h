#pragma once
// The text report for dot-matrix printers: pages of fixed lines and columns, composed from
// the same bands as the graphic report (report_band.h; heights in lines), spooled with the
// printer's control codes in Windows-1252 and printed raw (raw_print.h), or shown in a text
// preview.
//
//   auto *rep = new TZReport(form);
//   rep->SetPageWidth(132); rep->SetPageLength(30);
//   auto *detail = new TZRBand(rep, TBandType::rbDetail); detail->SetHeight(1);
//   auto *name = new TZRDBText(detail); name->SetDataSet(query); name->SetDataField("NOME");
//   name->SetLeft(10); name->SetWidth(40);
//   rep->SetDataSet(query);
//   rep->Print();    // or Preview(), SaveToFile()

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/report_band.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_expression.h"

class QWidget;

namespace tarvix {

using TZRBand = TReportBand;
using TZRChildBand = TReportChildBand;
using TZRGroup = TReportGroup;
using TZRSubDetail = TReportSubDetail;

class TZReport;
class TZRPreviewWindow;

// Character styles; each has its on and off codes in TZREscapes.
enum TZRStyle : unsigned {
    zsBold = 1,
    zsItalic = 2,
    zsUnderline = 4,
    zsSuperscript = 8,
    zsSubscript = 16,
    zsCondensed = 32,
    zsExpanded = 64,
};

// The printer's control codes (ESC/P family by default).
struct TZREscapes {
    QByteArray BoldOn = "\x1bG";
    QByteArray BoldOff = "\x1bH";
    QByteArray ItalicOn = "\x1b" "4";
    QByteArray ItalicOff = "\x1b" "5";
    QByteArray UnderlineOn = "\x1b-1";
    QByteArray UnderlineOff = "\x1b-0";
    QByteArray SuperscriptOn = QByteArray("\x1bS\x01", 3);
    QByteArray SuperscriptOff = "\x1bT";
    QByteArray SubscriptOn = QByteArray("\x1bS\x00", 3);
    QByteArray SubscriptOff = "\x1bT";
    QByteArray CondensedOn = "\x0f";
    QByteArray CondensedOff = "\x12";
    QByteArray ExpandedOn = "\x1bW1";
    QByteArray ExpandedOff = "\x1bW0";
    QByteArray ReportStart = "\x1bP";
    QByteArray FormFeed = "\x0c";
    QByteArray ReportFinish = QByteArray(1, '\0');
};

struct TZRMargins {
    int Left = 0;   // columns
    int Right = 0;
    int Top = 0;    // lines
    int Bottom = 0;
};

enum class TZRAlignment { zaLeft, zaRight, zaCenter };
enum class TZRDestination { zrdPrinter, zrdScreen, zrdFile };

// An element: a text at a column of a line of its band, cut to its width.
class TZRPrintable : public TComponent {
    Q_OBJECT
public:
    using TBeforePrintEvent = std::function<void(TZRPrintable *sender, bool &print)>;
    using TPrintEvent = std::function<void(TZRPrintable *sender, QString &value)>;

    explicit TZRPrintable(TReportBand *band);
    TReportBand *Band() const;
    TZReport *Report() const;

    int Left() const { return left_; }     // column in the band, from 0
    void SetLeft(int v) { left_ = v < 0 ? 0 : v; }
    int Top() const { return top_; }       // line in the band, from 0
    void SetTop(int v) { top_ = v < 0 ? 0 : v; }
    int Width() const { return width_; }   // 0: as long as the text
    void SetWidth(int v) { width_ = v < 0 ? 0 : v; }
    TZRAlignment Alignment() const { return alignment_; }
    void SetAlignment(TZRAlignment a) { alignment_ = a; }
    unsigned Styles() const { return styles_; }
    void SetStyles(unsigned styles) { styles_ = styles; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }

    TBeforePrintEvent BeforePrint;
    TPrintEvent OnPrint;

    // The text as it prints now, or a null string when the element does not print.
    QString PrintText();

protected:
    virtual QString Value() const = 0;

private:
    int left_ = 0, top_ = 0, width_ = 0;
    TZRAlignment alignment_ = TZRAlignment::zaLeft;
    unsigned styles_ = 0;
    bool enabled_ = true;
};

class TZRLabel : public TZRPrintable {
    Q_OBJECT
public:
    explicit TZRLabel(TReportBand *band) : TZRPrintable(band) {}
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption) { caption_ = caption; }

protected:
    QString Value() const override { return caption_; }

private:
    QString caption_;
};

class TZRDBText : public TZRPrintable {
    Q_OBJECT
public:
    explicit TZRDBText(TReportBand *band) : TZRPrintable(band) {}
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

// A field value or a total, as TQRExpr.
class TZRExpr : public TZRPrintable, public TReportAccumulator {
    Q_OBJECT
public:
    explicit TZRExpr(TReportBand *band) : TZRPrintable(band) {}
    QString Expression() const { return expr_.Text(); }
    void SetExpression(const QString &text) { expr_.SetText(text); }
    TDataSet *DataSet() const;
    void SetDataSet(TDataSet *dataSet);
    TReportSubDetail *Master() const;
    void SetMaster(TReportSubDetail *master);
    QString Mask() const { return mask_; }
    void SetMask(const QString &mask) { mask_ = mask; }
    void SetResetAfterPrint(bool v) { resetAfterPrint_ = v; }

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

enum class TZRSysDataType { zrsPageNumber, zrsDate, zrsTime, zrsDateTime, zrsDetailNo, zrsReportTitle };

class TZRSysData : public TZRPrintable {
    Q_OBJECT
public:
    explicit TZRSysData(TReportBand *band) : TZRPrintable(band) {}
    TZRSysDataType Data() const { return data_; }
    void SetData(TZRSysDataType data) { data_ = data; }
    QString Text() const { return prefix_; }   // printed before the value
    void SetText(const QString &text) { prefix_ = text; }

protected:
    QString Value() const override;

private:
    TZRSysDataType data_ = TZRSysDataType::zrsPageNumber;
    QString prefix_;
};

// One composed line: its characters and the style of each.
struct TZRLine {
    QString Text;
    std::vector<unsigned char> Styles;
};

struct TZRPreparedReport {
    QString Title;
    QString PrinterName;
    int PageWidth = 80;
    int PageLength = 66;
    bool ContinuousPaper = true;
    int Copies = 1;
    bool RemoveSignals = true;
    TZREscapes Escapes;
    std::vector<std::vector<TZRLine>> Pages; // PageLength lines each

    int PageCount() const { return int(Pages.size()); }
    // The page's lines as shown in the preview (no codes, trailing blanks cut).
    QStringList PageLines(int pageIndex) const;
    // The spool file's contents: Windows-1252 lines ending in CR LF, with the report start
    // before the first line, the style codes around styled text, a form feed before each
    // new sheet (continuous paper: each page filled up to its length instead) and the
    // report finish after the last line.
    QByteArray SpoolBytes() const;
};

// Spools the pages to a private temporary file and prints it raw (raw_print.h); the spool
// file is gone afterwards whatever happens. Raises the raw-print errors.
void PrintPreparedText(const TZRPreparedReport &report);

class TZReport : public TCustomReport {
    Q_OBJECT
public:
    explicit TZReport(QObject *owner = nullptr);
    ~TZReport() override;

    int PageWidth() const { return pageWidth_; }
    void SetPageWidth(int columns) { pageWidth_ = std::max(1, columns); }
    int PageLength() const { return pageLength_; }
    void SetPageLength(int lines) { pageLength_ = std::max(1, lines); }
    bool ContinuousPaper() const { return continuous_; }
    void SetContinuousPaper(bool v) { continuous_ = v; }
    int Columns() const { return columns_; }
    void SetColumns(int v) { columns_ = std::max(1, v); }
    int ColumnSpace() const { return columnSpace_; }
    void SetColumnSpace(int v) { columnSpace_ = std::max(0, v); }
    TZRMargins &Margins() { return margins_; }
    const TZRMargins &Margins() const { return margins_; }
    int Copies() const { return copies_; }
    void SetCopies(int v) { copies_ = std::max(1, v); }
    TZRDestination Destination() const { return destination_; }
    void SetDestination(TZRDestination d) { destination_ = d; }
    QString FileName() const { return fileName_; }
    void SetFileName(const QString &name) { fileName_ = name; }
    // Empty: the system's default printer.
    QString PrinterName() const { return printerName_; }
    void SetPrinterName(const QString &name) { printerName_ = name; }
    // Fold accents (fold_accents.h) on every spooled line.
    bool RemoveSignals() const { return removeSignals_; }
    void SetRemoveSignals(bool v) { removeSignals_ = v; }
    TZREscapes &Escapes() { return escapes_; }
    const TZREscapes &Escapes() const { return escapes_; }

    int Prepare();
    int PageCount() const { return prepared_ ? prepared_->PageCount() : 0; }
    std::shared_ptr<const TZRPreparedReport> Prepared() const { return prepared_; }

    // Prints raw on PrinterName; false when there is nothing to print. Raises the raw-print
    // errors.
    bool Print();
    // The text preview (not modal, frees itself when closed); null without pages.
    TZRPreviewWindow *Preview(QWidget *parent = nullptr);
    // Writes the spool bytes to the file; false when it could not be written whole.
    bool SaveToFile(const QString &fileName);
    // By Destination: printer, screen or FileName.
    bool Execute();

protected:
    TFlowGeometry Geometry() const override;
    double MeasureBand(TReportBand *band, double width) override;
    void EmitBand(TReportBand *band, double x, double y, double width, double height) override;
    void BeginPage(int pageNumber) override;

private:
    std::shared_ptr<TZRPreparedReport> EnsurePrepared();
    int pageWidth_ = 80;
    int pageLength_ = 66;
    bool continuous_ = true;
    int columns_ = 1;
    int columnSpace_ = 0;
    TZRMargins margins_;
    int copies_ = 1;
    TZRDestination destination_ = TZRDestination::zrdPrinter;
    QString fileName_;
    QString printerName_;
    bool removeSignals_ = true;
    TZREscapes escapes_;
    std::shared_ptr<TZRPreparedReport> prepared_;
    TZRPreparedReport *building_ = nullptr;
};

using TCmZReport = TZReport;

} // namespace tarvix
