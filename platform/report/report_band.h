#pragma once
// Bands of the banded reports, shared by the graphic and the text report: the report lays
// them out page by page in the classic order (page header, title, column header, group
// headers, detail, sub-details, group footers, summary, page footer). Heights are in the
// report's unit: millimetres for the graphic report, lines for the text report.

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

#include "platform/core/component.h"

namespace tarvix {

class TDataSet;
class TCustomReport;

enum class TBandType {
    rbTitle,
    rbPageHeader,
    rbColumnHeader,
    rbDetail,
    rbGroupHeader,
    rbGroupFooter,
    rbSubDetail,
    rbChild,
    rbSummary,
    rbPageFooter,
};

class TReportChildBand;

// A band belongs to one report and is owned by it (its QObject parent). Its elements
// are its QObject children, laid out in creation order.
class TReportBand : public TComponent {
    Q_OBJECT
public:
    // printBand starts true; setting it false leaves the band (and its child) out.
    using TBeforePrintEvent = std::function<void(TReportBand *sender, bool &printBand)>;
    using TAfterPrintEvent = std::function<void(TReportBand *sender, bool printed)>;

    TReportBand(TCustomReport *report, TBandType type);
    ~TReportBand() override;

    TCustomReport *Report() const { return report_; }
    TBandType BandType() const { return type_; }
    void SetBandType(TBandType type) { type_ = type; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    double Height() const { return height_; }
    void SetHeight(double value) { height_ = value < 0 ? 0 : value; }
    // Starts a new page before the band unless the page holds no band of the body yet.
    bool ForceNewPage() const { return forceNewPage_; }
    void SetForceNewPage(bool value) { forceNewPage_ = value; }
    TReportChildBand *ChildBand() const;
    bool HasChild() const { return ChildBand() != nullptr; }

    TBeforePrintEvent BeforePrint;
    TAfterPrintEvent AfterPrint;

private:
    friend class TReportChildBand;
    QPointer<TCustomReport> report_;
    TBandType type_;
    bool enabled_ = true;
    double height_ = 0;
    bool forceNewPage_ = false;
    QPointer<TReportChildBand> child_;
};

// Prints right after its parent band, and only when the parent printed.
class TReportChildBand : public TReportBand {
    Q_OBJECT
public:
    explicit TReportChildBand(TReportBand *parentBand);
    ~TReportChildBand() override;
    TReportBand *ParentBand() const { return parentBand_; }

private:
    QPointer<TReportBand> parentBand_;
};

class TReportSubDetail;

// A group header: printed when its expression changes between two records of its level
// (the report's data set, or a sub-detail's), its footer band after the group's last record.
class TReportGroup : public TReportBand {
    Q_OBJECT
public:
    using TKeyFunction = std::function<QVariant()>;

    // master: the sub-detail whose records the group splits; null for the report's own.
    explicit TReportGroup(TCustomReport *report, TReportSubDetail *master = nullptr);

    TReportSubDetail *Master() const { return master_; }
    // A field of the level's data set, "FIELD" or "DATASET.FIELD".
    QString Expression() const { return expression_; }
    void SetExpression(const QString &expression) { expression_ = expression; }
    // Overrides the expression when set.
    TKeyFunction KeyFunction;
    TReportBand *FooterBand() const { return footer_; }
    void SetFooterBand(TReportBand *band) { footer_ = band; }

    QVariant CurrentKey(TDataSet *levelData) const;

private:
    QPointer<TReportSubDetail> master_;
    QString expression_;
    QPointer<TReportBand> footer_;
};

// A detail band over a data set of its own, printed for each of its records after every
// record of its master (the report's data set or another sub-detail). The data layer
// keeps that data set on the master's current record.
class TReportSubDetail : public TReportBand {
    Q_OBJECT
public:
    explicit TReportSubDetail(TCustomReport *report, TReportSubDetail *master = nullptr);

    TReportSubDetail *Master() const { return master_; }
    TDataSet *DataSet() const;
    void SetDataSet(TDataSet *dataSet);
    TReportBand *HeaderBand() const { return header_; }
    void SetHeaderBand(TReportBand *band) { header_ = band; }
    TReportBand *FooterBand() const { return footer_; }
    void SetFooterBand(TReportBand *band) { footer_ = band; }
    // Without records: header, the band once (its data fields blank) and footer.
    bool PrintIfEmpty() const { return printIfEmpty_; }
    void SetPrintIfEmpty(bool value) { printIfEmpty_ = value; }

private:
    QPointer<TReportSubDetail> master_;
    QPointer<TDataSet> dataSet_;
    QPointer<TReportBand> header_;
    QPointer<TReportBand> footer_;
    bool printIfEmpty_ = false;
};

} // namespace tarvix
