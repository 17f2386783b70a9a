/*
 * Builds the bands and keeps the links between them: the constructors hand the report on as owner
 * and store the band type and any master. A child band also enters itself in its parent, and a
 * group works out the key that splits records.
 */
#include "platform/report/report_band.h"

#include "platform/report/report_data_p.h"
#include "platform/report/report_engine.h"

namespace tarvix {

TReportBand::TReportBand(TCustomReport *report, TBandType type)
    : TComponent(report), report_(report), type_(type)
{
}

TReportBand::~TReportBand() = default;

TReportChildBand *TReportBand::ChildBand() const
{
    return child_.data();
}

TReportChildBand::TReportChildBand(TReportBand *parentBand)
    : TReportBand(parentBand ? parentBand->Report() : nullptr, TBandType::rbChild), parentBand_(parentBand)
{
    if (parentBand)
        parentBand->child_ = this;
}

TReportChildBand::~TReportChildBand()
{
    // A later child band of the same parent takes over the link, so only the child still linked
    // may clear it; a parent already destroyed reads as null.
    if (parentBand_ && parentBand_->child_ == this)
        parentBand_->child_ = nullptr;
}

TReportGroup::TReportGroup(TCustomReport *report, TReportSubDetail *master)
    : TReportBand(report, TBandType::rbGroupHeader), master_(master)
{
}

QVariant TReportGroup::CurrentKey(TDataSet *levelData) const
{
    if (KeyFunction)
        return KeyFunction();
    return report_data::Value(levelData, expression_);
}

TReportSubDetail::TReportSubDetail(TCustomReport *report, TReportSubDetail *master)
    : TReportBand(report, TBandType::rbSubDetail), master_(master)
{
}

TDataSet *TReportSubDetail::DataSet() const
{
    return dataSet_.data();
}

void TReportSubDetail::SetDataSet(TDataSet *dataSet)
{
    dataSet_ = dataSet;
}

} // namespace tarvix
