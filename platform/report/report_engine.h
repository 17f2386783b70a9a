#pragma once
// The layout run shared by the graphic and the text report: walks the data, decides which
// band prints where, breaks pages and columns, and leaves the drawing of a band to the
// concrete report.
//
// Rules: the page header prints on every page (on the first only with FirstPageHeader),
// the title once after it, the page footer at the bottom of every page (on the last only
// with LastPageFooter); an empty data set prints nothing unless PrintIfEmpty, in which
// case the pages carry their headers, title, summary and footers but no detail. A report
// without a data set prints its detail band once. A body band taller than a whole column
// starts where the column has room and goes on over the next columns and pages, cut between
// its texts' lines (CutBand, EmitBandPart). A group's header (and a sub-detail's), with its child
// bands, goes with the first record under it: where they do not fit together what is left of the
// column, they start the next one; where together they are taller than a column, the record is cut
// right under its header. No column ends with a header whose record is on the next.

#include <array>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/report/report_band.h"

namespace tarvix {

class TDataSet;
class TLayoutProgress;

// Elements that total values over records (sums, counts) implement this; the run calls
// them after each record of their level and resets them where they ask.
class TReportAccumulator {
public:
    virtual ~TReportAccumulator() = default;
    // The sub-detail whose records it totals; null for the report's data set.
    virtual TReportSubDetail *AccumulatorMaster() const = 0;
    virtual void Accumulate() = 0;
    virtual void ResetAccumulator() = 0;
    // Reset after the band that holds it printed (group totals).
    virtual bool ResetAfterPrint() const = 0;
};

class TCustomReport : public TComponent {
    Q_OBJECT
public:
    using TBeforePrintEvent = std::function<void(TCustomReport *sender, bool &printReport)>;
    using TAfterPrintEvent = std::function<void(TCustomReport *sender)>;

    explicit TCustomReport(QObject *owner = nullptr);
    ~TCustomReport() override;

    TDataSet *DataSet() const;
    void SetDataSet(TDataSet *dataSet);
    bool PrintIfEmpty() const { return printIfEmpty_; }
    void SetPrintIfEmpty(bool value) { printIfEmpty_ = value; }
    bool FirstPageHeader() const { return firstPageHeader_; }
    void SetFirstPageHeader(bool value) { firstPageHeader_ = value; }
    bool LastPageFooter() const { return lastPageFooter_; }
    void SetLastPageFooter(bool value) { lastPageFooter_ = value; }
    QString ReportTitle() const { return title_; }
    void SetReportTitle(const QString &title) { title_ = title; }

    // Fired before the layout starts; printReport false stops it (no pages).
    TBeforePrintEvent BeforePrint;
    TAfterPrintEvent AfterPrint;

    // The report's bands in creation order (children and linked bands included).
    QList<TReportBand *> Bands() const;
    // The first band of this type; null when there is none.
    TReportBand *BandOfType(TBandType type) const;

    // While laying out: the page being filled (from 1), the records of the report's data
    // set so far, and the moment the run started.
    int PageNumber() const { return page_; }
    int RecordNumber() const { return records_; }
    QDateTime PrintStart() const { return printStart_; }

protected:
    struct TFlowGeometry {
        double Top = 0;     // first usable position of a page
        double Bottom = 0;  // end of the usable area (the page footer sits just above it)
        double Left = 0;
        double Width = 0;
        int Columns = 1;
        double ColumnSpace = 0;
    };

    // Lays the report out; returns false when nothing is printed (cancelled by BeforePrint,
    // or no data without PrintIfEmpty). Exceptions of handlers and the data layer pass on.
    bool RunLayout();

    virtual TFlowGeometry Geometry() const = 0;
    // The height the band needs for its current record (at least its own height).
    virtual double MeasureBand(TReportBand *band, double width) = 0;
    virtual void EmitBand(TReportBand *band, double x, double y, double width, double height) = 0;
    // A band taller than the room a column leaves it goes on over the next columns and pages in
    // parts. CutBand gives where the part that starts at `from` (a height inside the band) ends
    // within `room`: no text line nor element that cannot be cut crosses it. A value not above
    // `from` says that nothing can be cut there; the default cuts no band, which then prints whole.
    virtual double CutBand(TReportBand *band, double width, double from, double room);
    // Draws the part of the band between the heights `from` and `to` with its top at `y`.
    virtual void EmitBandPart(TReportBand *band, double x, double y, double width, double from, double to);
    virtual void BeginPage(int pageNumber) = 0;
    virtual void EndPage() {}

private:
    struct Level;
    void OpenPage();
    void ClosePage(bool last);
    void StartBody();
    bool Fire(TReportBand *band);
    void PlaceFull(TReportBand *band);
    void PlaceBody(TReportBand *band);
    // Holds a header band and its child bands to be placed with the next body band.
    void PlaceLead(TReportBand *band);
    void PlaceHeld(const std::vector<std::pair<TReportBand *, double>> &held);
    void Emit(TReportBand *band, double x, double width, double height, bool body);
    void EmitInParts(TReportBand *band, double height);
    double EmptyColumnRoom() const;
    void ResetAfter(TReportBand *band);
    void NextColumnOrPage();
    double BodyBottom() const;
    double ColumnWidth() const;
    double ColumnX() const;
    void ProcessLevel(TDataSet *data, TReportSubDetail *sub);
    void RecordLaidOut();
    std::vector<TReportGroup *> GroupsOf(TReportSubDetail *master) const;
    std::vector<TReportSubDetail *> SubDetailsOf(TReportSubDetail *master) const;

    // The band of each type, found once for a layout (which asks for the page footer at every band).
    std::array<TReportBand *, size_t(TBandType::rbPageFooter) + 1> layoutBands_{};
    bool bandsKept_ = false;

    QPointer<TDataSet> dataSet_;
    QString title_;
    bool printIfEmpty_ = true;
    bool firstPageHeader_ = true;
    bool lastPageFooter_ = true;

    // Run state.
    TFlowGeometry geo_;
    std::vector<TReportAccumulator *> accumulators_;
    std::vector<std::pair<TReportBand *, TReportAccumulator *>> resetAfterPrint_; // while a layout runs
    QDateTime printStart_;
    int page_ = 0;
    int records_ = 0;
    int column_ = 0;
    double y_ = 0;
    double columnTop_ = 0;
    double columnHeaderHeight_ = 0; // the column header's height on the page being filled
    double footerRoom_ = 0;         // the page footer's height with its texts, measured at the start
    bool pageOpen_ = false;
    bool bodyStarted_ = false;
    bool bodyHasContent_ = false;
    // Headers waiting for the first record under them, each with its measured height.
    std::vector<std::pair<TReportBand *, double>> lead_;
    // A long layout's slices: the reporter made when the first slice ends.
    QElapsedTimer slice_;
    std::unique_ptr<TLayoutProgress> progress_;
    int totalRecords_ = 0;
};

} // namespace tarvix
