/*
 * Turns a report's bands and data sets into pages. RunLayout resets the state, opens the first
 * page and lets ProcessLevel walk the records, calling itself for sub-details. Each band passes
 * through Fire, is measured, and goes out through Emit or, when too tall for a column,
 * EmitInParts. The position lives in page_, column_ and y_, which these methods share, so a step
 * that may change the page must come before room is computed. Group and sub-detail headers wait in
 * lead_ until the next body band prints.
 */
#include "platform/report/report_engine.h"

#include <algorithm>
#include <utility>

#include <QScopeGuard>

#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/report/layout_progress.h"
#include "platform/report/report_data_p.h"

namespace tarvix {

TCustomReport::TCustomReport(QObject *owner) : TComponent(owner) {}

TCustomReport::~TCustomReport()
{
    // Bands first, while the report is still whole.
    const QList<TReportBand *> bands = Bands();
    // Bands() returns a list of its own, so a deleted band leaving the report's children does not
    // disturb the loop.
    for (TReportBand *band : bands)
        delete band;
}

TDataSet *TCustomReport::DataSet() const
{
    return dataSet_.data();
}

void TCustomReport::SetDataSet(TDataSet *dataSet)
{
    dataSet_ = dataSet;
}

QList<TReportBand *> TCustomReport::Bands() const
{
    return findChildren<TReportBand *>(QString(), Qt::FindDirectChildrenOnly);
}

TReportBand *TCustomReport::BandOfType(TBandType type) const
{
    // During a layout the table filled by RunLayout answers, so a type changed by an event handler
    // counts only from the next run. Otherwise the first band of the type wins.
    if (bandsKept_)
        return layoutBands_[size_t(type)];
    for (TReportBand *band : Bands()) {
        if (band->BandType() == type)
            return band;
    }
    return nullptr;
}

// The order of the bands is the nesting order: ProcessLevel takes the first group returned as the
// outermost. Disabled groups are dropped here, while disabled sub-details stay in their list and
// are skipped by ProcessLevel.
std::vector<TReportGroup *> TCustomReport::GroupsOf(TReportSubDetail *master) const
{
    std::vector<TReportGroup *> groups;
    for (TReportBand *band : Bands()) {
        auto *group = qobject_cast<TReportGroup *>(band);
        if (group && group->Master() == master && group->Enabled())
            groups.push_back(group);
    }
    return groups;
}

std::vector<TReportSubDetail *> TCustomReport::SubDetailsOf(TReportSubDetail *master) const
{
    std::vector<TReportSubDetail *> subs;
    for (TReportBand *band : Bands()) {
        auto *sub = qobject_cast<TReportSubDetail *>(band);
        if (sub && sub != master && sub->Master() == master)
            subs.push_back(sub);
    }
    return subs;
}

// Returns false, with no page opened, when BeforePrint declines or when the data set has no rows
// and printIfEmpty_ is off.
bool TCustomReport::RunLayout()
{
    page_ = 0;
    records_ = 0;
    column_ = 0;
    pageOpen_ = false;
    bodyStarted_ = false;
    bodyHasContent_ = false;
    printStart_ = QDateTime::currentDateTime();
    geo_ = Geometry();
    // ColumnWidth divides by the column count, so 0 or less becomes 1.
    geo_.Columns = std::max(1, geo_.Columns);

    accumulators_.clear();
    resetAfterPrint_.clear();
    for (TReportBand *band : Bands()) {
        for (QObject *child : band->children()) {
            if (auto *acc = dynamic_cast<TReportAccumulator *>(child)) {
                acc->ResetAccumulator();
                accumulators_.push_back(acc);
                resetAfterPrint_.emplace_back(band, acc);
            }
        }
    }
    const auto forgetAccumulators = qScopeGuard([this] { resetAfterPrint_.clear(); });

    bool print = true;
    if (BeforePrint)
        BeforePrint(this, print);
    if (!print)
        return false;

    // Read after BeforePrint, so a handler can still choose or open the data set. A null one is
    // not treated as empty: the detail then prints once.
    TDataSet *data = dataSet_.data();
    if (data && !report_data::HasRows(data) && !printIfEmpty_)
        return false;

    // The walk over the records moves no grid shown over them, and a long walk goes in slices.
    const TControlsHold hold(data);
    // The table must be complete before bandsKept_ is set, because from then on BandOfType reads
    // it instead of searching.
    layoutBands_.fill(nullptr);
    for (size_t i = 0; i < layoutBands_.size(); ++i)
        layoutBands_[i] = BandOfType(TBandType(i));
    bandsKept_ = true;
    const auto forget = qScopeGuard([this] { bandsKept_ = false; });
    // Stays 0 while rows are still to be fetched, so the progress must take 0 as an unknown total.
    totalRecords_ = data && data->AllRowsFetched() ? data->VisibleRowCount() : 0;
    // The page footer's room: as tall as its texts make it (an office's address in two lines).
    footerRoom_ = 0;
    if (TReportBand *footer = BandOfType(TBandType::rbPageFooter); footer && footer->Enabled())
        footerRoom_ = std::max(footer->Height(), MeasureBand(footer, geo_.Width));
    slice_.start();
    const auto done = qScopeGuard([this] { progress_.reset(); });
    OpenPage();
    if (TReportBand *title = BandOfType(TBandType::rbTitle))
        PlaceFull(title);
    ProcessLevel(data, nullptr);
    if (TReportBand *summary = BandOfType(TBandType::rbSummary))
        PlaceFull(summary);
    ClosePage(true);

    if (AfterPrint)
        AfterPrint(this);
    return true;
}

void TCustomReport::ProcessLevel(TDataSet *data, TReportSubDetail *sub)
{
    const std::vector<TReportGroup *> groups = GroupsOf(sub);
    const std::vector<TReportSubDetail *> subs = SubDetailsOf(sub);
    TReportBand *detail = sub ? static_cast<TReportBand *>(sub) : BandOfType(TBandType::rbDetail);
    const bool single = !sub && !data; // no data set: the detail prints once

    // An empty level prints nothing unless it is an enabled sub-detail with PrintIfEmpty. If
    // BeforePrint refuses both the band and its footer, the header is still in lead_ and is placed
    // alone.
    if (!single && !report_data::HasRows(data)) {
        if (sub && sub->Enabled() && sub->PrintIfEmpty()) {
            PlaceLead(sub->HeaderBand());
            PlaceBody(sub);
            PlaceBody(sub->FooterBand());
            if (!lead_.empty())
                PlaceHeld(std::exchange(lead_, {}));
        }
        return;
    }
    if (sub && !sub->Enabled())
        return;

    if (sub)
        PlaceLead(sub->HeaderBand());
    if (!single)
        data->First();

    const size_t n = groups.size();
    std::vector<QVariant> previous;
    bool first = true;
    for (;;) {
        std::vector<QVariant> keys;
        keys.reserve(n);
        for (TReportGroup *group : groups)
            keys.push_back(group->CurrentKey(data));

        // Index of the outermost group that changed; that group and all inside it close and
        // reopen. From keys (A, 1) to (A, 2) it is 1, to (B, 1) it is 0, and with equal keys it is
        // n. The first record keeps 0, which opens every group.
        size_t changed = 0;
        if (!first) {
            changed = n;
            for (size_t i = 0; i < n; ++i) {
                if (keys[i] != previous[i]) {
                    changed = i;
                    break;
                }
            }
            // Footers show the closing group's last record (a group without one moves no record).
            const bool footers = std::any_of(groups.begin() + std::ptrdiff_t(changed), groups.end(),
                                             [](TReportGroup *group) { return group->FooterBand() != nullptr; });
            if (changed < n && footers) {
                // The new record is already current, so step back for the footers, innermost
                // first, and return before the new headers are prepared.
                data->Prior();
                for (size_t i = n; i-- > changed;)
                    PlaceBody(groups[i]->FooterBand());
                data->Next();
            }
        }
        for (size_t i = changed; i < n; ++i)
            PlaceLead(groups[i]);

        if (!sub)
            ++records_;
        PlaceBody(detail);
        // lead_ is emptied before the call: a page change inside PlaceHeld places the column
        // header through PlaceBody, which would otherwise take the same headers.
        if (!lead_.empty())
            PlaceHeld(std::exchange(lead_, {}));
        // Added after the detail is placed, so a record that moved to a new page is not yet
        // counted in the footer of the page it left. Records count even if their detail band did
        // not print.
        for (TReportAccumulator *acc : accumulators_) {
            if (acc->AccumulatorMaster() == sub)
                acc->Accumulate();
        }
        RecordLaidOut();
        // Sub-details run while this record is current, and each call starts again from the first
        // row of its data set.
        for (TReportSubDetail *child : subs)
            ProcessLevel(child->DataSet(), child);

        previous = std::move(keys);
        first = false;
        if (single)
            break;
        data->Next();
        if (data->Eof())
            break;
    }
    for (size_t i = n; i-- > 0;)
        PlaceBody(groups[i]->FooterBand());
    if (sub)
        PlaceBody(sub->FooterBand());
}

void TCustomReport::RecordLaidOut()
{
    if (slice_.elapsed() < kLayoutSliceMs)
        return;
    // Created only once a slice has run out, so a short layout shows no progress. Without a
    // factory the layout simply goes on.
    if (!progress_) {
        if (TLayoutProgressFactory &factory = LayoutProgressFactory())
            progress_ = factory();
    }
    const bool goOn = !progress_ || progress_->Step(page_, records_, totalRecords_);
    // Restarted after Step, so the time spent there is not charged to the next slice.
    slice_.start();
    if (!goOn)
        Abort();
}

void TCustomReport::OpenPage()
{
    ++page_;
    // Must be set before the header is placed, or PlaceFull would open yet another page.
    pageOpen_ = true;
    column_ = 0;
    y_ = geo_.Top;
    bodyStarted_ = false;
    bodyHasContent_ = false;
    BeginPage(page_);
    TReportBand *header = BandOfType(TBandType::rbPageHeader);
    if (header && (page_ > 1 || firstPageHeader_))
        PlaceFull(header);
}

void TCustomReport::ClosePage(bool last)
{
    if (!pageOpen_)
        return;
    TReportBand *footer = BandOfType(TBandType::rbPageFooter);
    if (footer && (!last || lastPageFooter_) && Fire(footer)) {
        const double height = MeasureBand(footer, geo_.Width);
        // Stands on the page's bottom edge whatever y_ is. With Bottom 280, a set height of 10 and
        // a measured 14 it starts at 266; measured at 6 it starts at 270.
        EmitBand(footer, geo_.Left, geo_.Bottom - std::max(footer->Height(), height), geo_.Width, height);
        if (footer->AfterPrint)
            footer->AfterPrint(footer, true);
        ResetAfter(footer);
    }
    pageOpen_ = false;
    EndPage();
}

double TCustomReport::BodyBottom() const
{
    TReportBand *footer = BandOfType(TBandType::rbPageFooter);
    // The same room is kept on every page, even on a last page that prints no footer. Height 10
    // and footerRoom_ 14 reserve 14.
    const double reserve = footer && footer->Enabled() ? std::max(footer->Height(), footerRoom_) : 0;
    return geo_.Bottom - reserve;
}

double TCustomReport::ColumnWidth() const
{
    // Width 190 with 3 columns and a space of 5 gives (190 - 10) / 3 = 60; ColumnX then puts
    // column_ 2 at Left + 130.
    return (geo_.Width - (geo_.Columns - 1) * geo_.ColumnSpace) / geo_.Columns;
}

double TCustomReport::ColumnX() const
{
    return geo_.Left + column_ * (ColumnWidth() + geo_.ColumnSpace);
}

void TCustomReport::StartBody()
{
    if (!pageOpen_)
        OpenPage();
    if (bodyStarted_)
        return;
    // Set before the column header is placed, because PlaceBody calls StartBody again and would
    // recurse without end.
    bodyStarted_ = true;
    columnTop_ = y_;
    if (TReportBand *header = BandOfType(TBandType::rbColumnHeader))
        PlaceBody(header);
    columnHeaderHeight_ = y_ - columnTop_;
}

void TCustomReport::NextColumnOrPage()
{
    if (column_ + 1 < geo_.Columns) {
        ++column_;
        y_ = columnTop_;
        // Marks the column as empty, which keeps a band that fits nowhere from moving on forever.
        bodyHasContent_ = false;
        if (TReportBand *header = BandOfType(TBandType::rbColumnHeader))
            PlaceBody(header);
        return;
    }
    ClosePage(false);
    OpenPage();
    StartBody();
}

bool TCustomReport::Fire(TReportBand *band)
{
    if (!band || !band->Enabled())
        return false;
    bool print = true;
    if (band->BeforePrint)
        band->BeforePrint(band, print);
    // A refused band gets its AfterPrint here; a printed one gets it after it is emitted. A
    // disabled or null band gets no event.
    if (!print && band->AfterPrint)
        band->AfterPrint(band, false);
    return print;
}

void TCustomReport::Emit(TReportBand *band, double x, double width, double height, bool body)
{
    if (height > 0)
        EmitBand(band, x, y_, width, height);
    y_ += height;
    // The column header is no content: if it were, every fresh column would look used and a tall
    // band would skip it.
    if (body && band->BandType() != TBandType::rbColumnHeader)
        bodyHasContent_ = true;
    if (band->AfterPrint)
        band->AfterPrint(band, true);
    ResetAfter(band);
}

double TCustomReport::CutBand(TReportBand *, double, double from, double)
{
    // Returning from means that no cut is possible. With this default a band taller than a column
    // prints whole.
    return from;
}

void TCustomReport::EmitBandPart(TReportBand *band, double x, double y, double width, double from, double to)
{
    if (from <= 0)
        EmitBand(band, x, y, width, to);
}

double TCustomReport::EmptyColumnRoom() const
{
    return BodyBottom() - columnTop_ - columnHeaderHeight_;
}

// Works through the band from offset from. With height 300, room 100 and a cut at 95, it emits 0
// to 95, moves on, and emits 95 to 300 if the next column has 205 left.
void TCustomReport::EmitInParts(TReportBand *band, double height)
{
    double from = 0;
    for (;;) {
        const double room = BodyBottom() - y_;
        if (height - from <= room) {
            EmitBandPart(band, ColumnX(), y_, ColumnWidth(), from, height);
            y_ += height - from;
            break;
        }
        double to = CutBand(band, ColumnWidth(), from, room);
        // Tried again in an empty column; there bodyHasContent_ is false, so this branch cannot
        // repeat endlessly.
        if (to <= from && bodyHasContent_) {
            NextColumnOrPage();
            continue;
        }
        if (to <= from && from <= 0) {
            // A band that cannot be cut prints whole, below the column's end.
            Emit(band, ColumnX(), ColumnWidth(), height, true);
            return;
        }
        // Nothing can be cut above the column's end (an element taller than it): it is cut there.
        if (to <= from)
            to = from + std::max(room, 1.0);
        // to now lies beyond from, by at least one unit where the cut was forced, so every part
        // brings the loop nearer its end.
        EmitBandPart(band, ColumnX(), y_, ColumnWidth(), from, to);
        bodyHasContent_ = true;
        from = to;
        NextColumnOrPage();
    }
    // The event and the reset come once for the whole band, after its last part.
    bodyHasContent_ = true;
    if (band->AfterPrint)
        band->AfterPrint(band, true);
    ResetAfter(band);
}

void TCustomReport::ResetAfter(TReportBand *band)
{
    // The layout's accumulators with their bands, in the bands' order: no band's children cast
    // again for every band placed.
    for (const auto &[owner, acc] : resetAfterPrint_) {
        // Callers run AfterPrint first, so a handler still sees the totals before they are
        // cleared.
        if (owner == band && acc->ResetAfterPrint())
            acc->ResetAccumulator();
    }
}

void TCustomReport::PlaceFull(TReportBand *band)
{
    if (!Fire(band))
        return;
    if (!pageOpen_)
        OpenPage();
    const double height = MeasureBand(band, geo_.Width);
    // A band at the top stays there even if it is taller than the page, since a new page would
    // give no more room. The page header is exempt because opening a page places it again.
    const bool atTop = y_ <= geo_.Top || (band->BandType() == TBandType::rbPageHeader);
    if (!atTop && y_ + height > BodyBottom()) {
        ClosePage(false);
        OpenPage();
    }
    Emit(band, geo_.Left, geo_.Width, height, false);
    if (TReportBand *child = band->ChildBand())
        PlaceFull(child);
}

void TCustomReport::PlaceLead(TReportBand *band)
{
    for (TReportBand *b = band; b; b = b->ChildBand()) {
        // A refused header drops its child bands too, but headers already held stay. Fire runs
        // only here for a held header; it is later emitted without it.
        if (!Fire(b))
            return;
        StartBody();
        // The headers held so far go to the new page with it.
        if (b->ForceNewPage() && (bodyHasContent_ || column_ > 0)) {
            ClosePage(false);
            OpenPage();
            StartBody();
        }
        lead_.emplace_back(b, MeasureBand(b, ColumnWidth()));
    }
}

// Headers placed as bands of their own: those of a record that prints no detail.
void TCustomReport::PlaceHeld(const std::vector<std::pair<TReportBand *, double>> &held)
{
    for (const auto &[band, height] : held) {
        // Moves on only if an empty column can take the whole header; a taller one is cut from
        // here.
        if (y_ + height > BodyBottom() && bodyHasContent_ && height <= EmptyColumnRoom())
            NextColumnOrPage();
        if (y_ + height > BodyBottom())
            EmitInParts(band, height);
        else
            Emit(band, ColumnX(), ColumnWidth(), height, true);
    }
}

void TCustomReport::PlaceBody(TReportBand *band)
{
    // The headers waiting for this band are placed with it (the bands a page or column change
    // places on the way are not theirs).
    const std::vector<std::pair<TReportBand *, double>> lead = std::exchange(lead_, {});
    // The held headers go back to wait for the next band that prints; ProcessLevel places them
    // alone if none does.
    if (!Fire(band)) {
        lead_ = lead;
        return;
    }
    StartBody();
    // The column_ test matters for an empty later column: its page already holds earlier ones, so
    // the band still needs a new page.
    if (band->ForceNewPage() && (bodyHasContent_ || column_ > 0)) {
        ClosePage(false);
        OpenPage();
        StartBody();
    }
    const double height = MeasureBand(band, ColumnWidth());
    if (!lead.empty()) {
        double leadHeight = 0;
        for (const auto &held : lead)
            leadHeight += held.second;
        // Headers of 20 and a record of 40 with room 50 move on together if an empty column has
        // 218. A record of 300 stays if CutBand finds a cut within the 30 left under the headers.
        const double room = BodyBottom() - y_;
        // Headers and record start the next column together, unless even together they are
        // taller than a column and the record's first lines fit here under its headers.
        if (leadHeight + height > room && bodyHasContent_ &&
            (leadHeight + height <= EmptyColumnRoom() || room - leadHeight <= 0 ||
             CutBand(band, ColumnWidth(), 0, room - leadHeight) <= 0))
            NextColumnOrPage();
        for (const auto &[header, headerHeight] : lead) {
            if (y_ + headerHeight > BodyBottom())
                EmitInParts(header, headerHeight);
            else
                Emit(header, ColumnX(), ColumnWidth(), headerHeight, true);
        }
    }
    // A band that does not fit what is left of the column starts the next one, unless it is
    // taller than a whole column: then it starts here and goes on over the next columns and
    // pages, cut between its lines. A record under its headers stays with them wherever its
    // first lines fit.
    if (y_ + height > BodyBottom() && bodyHasContent_ &&
        ((lead.empty() && height <= EmptyColumnRoom()) || CutBand(band, ColumnWidth(), 0, BodyBottom() - y_) <= 0))
        NextColumnOrPage();
    // A column header is never split, because moving to the next column would place the column
    // header again from within itself.
    if (y_ + height > BodyBottom() && band->BandType() != TBandType::rbColumnHeader)
        EmitInParts(band, height);
    else
        Emit(band, ColumnX(), ColumnWidth(), height, true);
    // Reached only when the parent printed. The child has its own events and room check, so it may
    // land in the next column.
    if (TReportBand *child = band->ChildBand())
        PlaceBody(child);
}

} // namespace tarvix
