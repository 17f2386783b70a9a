/*
 * Turns the bands of a text report into pages of character cells and those pages into printer
 * bytes. Prepare starts the inherited layout run, which calls back into BeginPage for a blank page
 * and into EmitBand to write a band's elements onto the last page. The result is kept in
 * prepared_, where Print, Preview and SaveToFile pick it up, preparing it first when there is
 * none. SpoolBytes then adds style codes, form feeds and line ends, and the same bytes go to the
 * printer or to a file.
 */
#include "platform/report/text/zreport.h"

#include <QApplication>

#include <QFile>
#include <QSaveFile>

#include <cmath>

#include "platform/core/formats.h"
#include "platform/core/win1252.h"
#include "platform/report/report_data_p.h"
#include "platform/report/text/fold_accents.h"
#include "platform/report/text/raw_print.h"
#include "platform/report/text/text_preview.h"

namespace tarvix {

namespace {

// Control characters from data would move the print head or start printer commands.
QString PrintableText(const QString &text)
{
    // Characters are replaced one for one, so the text keeps its length and its columns: a tab
    // becomes one blank, a surrogate pair two.
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate())
            c = QLatin1Char(' ');
    }
    return out;
}

// The order in which styles are switched, off before on, so codes that share an off code
// (super- and subscript) stay consistent.
struct StyleCodes {
    // One bit of a cell's style mask, with the members of TZREscapes that hold its codes, so the
    // same table serves whatever codes a report carries.
    unsigned Style;
    const QByteArray TZREscapes::*On;
    const QByteArray TZREscapes::*Off;
};
constexpr StyleCodes kStyleCodes[] = {
    {zsBold, &TZREscapes::BoldOn, &TZREscapes::BoldOff},
    {zsItalic, &TZREscapes::ItalicOn, &TZREscapes::ItalicOff},
    {zsUnderline, &TZREscapes::UnderlineOn, &TZREscapes::UnderlineOff},
    {zsSuperscript, &TZREscapes::SuperscriptOn, &TZREscapes::SuperscriptOff},
    {zsSubscript, &TZREscapes::SubscriptOn, &TZREscapes::SubscriptOff},
    {zsCondensed, &TZREscapes::CondensedOn, &TZREscapes::CondensedOff},
    {zsExpanded, &TZREscapes::ExpandedOn, &TZREscapes::ExpandedOff},
};

// Sends only the difference between two masks: from bold to bold with underline, just the
// underline code goes out. From superscript to subscript, the off code goes first; sent last, a
// shared off code would cancel the subscript just begun.
void SwitchStyles(QByteArray &out, const TZREscapes &codes, unsigned from, unsigned to)
{
    for (const StyleCodes &s : kStyleCodes) {
        if ((from & s.Style) && !(to & s.Style))
            out += codes.*s.Off;
    }
    for (const StyleCodes &s : kStyleCodes) {
        if (!(from & s.Style) && (to & s.Style))
            out += codes.*s.On;
    }
}

// The length of the line without its unstyled trailing blanks.
qsizetype UsedLength(const TZRLine &line)
{
    // A blank with a style stays, since an underlined one is visible on paper. "AB" followed by
    // plain blanks gives 2, a line of plain blanks 0.
    qsizetype n = line.Text.size();
    while (n > 0 && line.Text.at(n - 1) == QLatin1Char(' ') && line.Styles[size_t(n - 1)] == 0)
        --n;
    return n;
}

QByteArray ComposeLine(const TZRLine &line, const TZRPreparedReport &report)
{
    const qsizetype used = UsedLength(line);
    const QString text = report.RemoveSignals ? FoldAccents(line.Text.left(used)) : line.Text.left(used);
    const QByteArray bytes = ToWin1252(text);
    QByteArray out;
    unsigned current = 0;
    // Text, bytes and styles share the index i, so folding and the conversion to Windows-1252 must
    // both give exactly one unit per character.
    for (qsizetype i = 0; i < used; ++i) {
        const unsigned style = line.Styles[size_t(i)];
        if (style != current) {
            SwitchStyles(out, report.Escapes, current, style);
            current = style;
        }
        out += bytes.at(i);
    }
    // Each line ends with its styles switched off, which is why the next one can start from 0
    // whichever line it follows.
    SwitchStyles(out, report.Escapes, current, 0);
    return out;
}

TZRLine BlankLine(int width)
{
    // Text and Styles have the same length from the start and are indexed together everywhere.
    return {QString(width, QLatin1Char(' ')), std::vector<unsigned char>(size_t(width), 0)};
}

} // namespace

// --- prepared report ------------------------------------------------------------------

QStringList TZRPreparedReport::PageLines(int pageIndex) const
{
    QStringList lines;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return lines;
    for (const TZRLine &line : Pages[size_t(pageIndex)])
        lines << line.Text.left(UsedLength(line));
    return lines;
}

QByteArray TZRPreparedReport::SpoolBytes() const
{
    // The lines are gathered first because the start code, the last form feed and the finish code
    // belong to the first and last line of the whole job, not of a page.
    std::vector<QByteArray> lines;
    bool firstPage = true;
    for (int copy = 0; copy < std::max(1, Copies); ++copy) {
        for (const std::vector<TZRLine> &page : Pages) {
            size_t count = page.size();
            // With separate sheets a form feed brings up the next page, so blank lines at the end
            // can go; one line stays to carry the codes. Continuous paper gets no form feed, so
            // the full number of lines is what moves it to the next page.
            if (!ContinuousPaper) {
                while (count > 1 && UsedLength(page[count - 1]) == 0)
                    --count;
            }
            for (size_t i = 0; i < count; ++i) {
                QByteArray composed = ComposeLine(page[i], *this);
                // The first page of the job gets no form feed in front, but the first page of a
                // further copy does. Two copies of 3 pages make 5 form feeds here and one at the
                // end, 6 for 6 pages.
                if (i == 0 && !firstPage && !ContinuousPaper)
                    composed.prepend(Escapes.FormFeed);
                lines.push_back(std::move(composed));
            }
            firstPage = false;
        }
    }
    // Without pages, one empty line is added so that front and back below have something to refer
    // to.
    if (lines.empty())
        lines.emplace_back();
    lines.front().prepend(Escapes.ReportStart);
    if (!ContinuousPaper)
        lines.back() += Escapes.FormFeed;
    lines.back() += Escapes.ReportFinish;

    QByteArray out;
    for (const QByteArray &line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

void PrintPreparedText(const TZRPreparedReport &report)
{
    const QString spool = MakeTempPrintFileName();
    {
        // This object lives in its own block, so the file is closed and complete before
        // RawPrintTextFile opens it.
        QFile file(spool);
        const QByteArray bytes = report.SpoolBytes();
        // The flush belongs to the test because a write may have reached only the buffer, and a
        // full disk would show up later.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            // Read before close, which resets the error text. The file is removed here since
            // RawPrintTextFile, which would otherwise do it, is not reached.
            const QString error = file.errorString();
            file.close();
            QFile::remove(spool);
            throw ERAWPrintError(QStringLiteral("Erro imprimindo documento \"%1\".").arg(report.Title), error);
        }
    }
    RawPrintTextFile(spool, report.Title, report.PrinterName);
}

// --- elements -------------------------------------------------------------------------

TZRPrintable::TZRPrintable(TReportBand *band) : TComponent(band) {}

TReportBand *TZRPrintable::Band() const
{
    return qobject_cast<TReportBand *>(parent());
}

TZReport *TZRPrintable::Report() const
{
    TReportBand *band = Band();
    return band ? qobject_cast<TZReport *>(band->Report()) : nullptr;
}

QString TZRPrintable::PrintText()
{
    // A null result means that the element does not print, an empty one that it prints blanks over
    // its width; hence the null value turned into an empty text at the end. BeforePrint is not
    // asked for a disabled element. It runs before Value, so what it changes in the element still
    // counts, and OnPrint may then rewrite the text.
    bool print = enabled_;
    if (print && BeforePrint)
        BeforePrint(this, print);
    if (!print)
        return {};
    QString value = Value();
    if (OnPrint)
        OnPrint(this, value);
    return value.isNull() ? QStringLiteral("") : value;
}

TDataSet *TZRDBText::DataSet() const
{
    return dataSet_.data();
}

void TZRDBText::SetDataSet(TDataSet *dataSet)
{
    dataSet_ = dataSet;
}

QString TZRDBText::Value() const
{
    return report_data::DisplayText(dataSet_.data(), dataField_);
}

TDataSet *TZRExpr::DataSet() const
{
    return dataSet_.data();
}

void TZRExpr::SetDataSet(TDataSet *dataSet)
{
    dataSet_ = dataSet;
}

TReportSubDetail *TZRExpr::Master() const
{
    return master_.data();
}

void TZRExpr::SetMaster(TReportSubDetail *master)
{
    master_ = master;
}

TReportSubDetail *TZRExpr::AccumulatorMaster() const
{
    return master_.data();
}

TDataSet *TZRExpr::SourceData() const
{
    // The element's own data set comes first, then that of its sub-detail, then the report's.
    if (dataSet_)
        return dataSet_.data();
    if (master_)
        return master_->DataSet();
    TZReport *report = Report();
    return report ? report->DataSet() : nullptr;
}

QString TZRSysData::Value() const
{
    TZReport *report = Report();
    if (!report)
        return prefix_;
    QString value;
    switch (data_) {
    case TZRSysDataType::zrsPageNumber:
        value = QString::number(report->PageNumber());
        break;
    case TZRSysDataType::zrsDate:
        // Dates and times come from the start of the run, not from the clock, so they agree on the
        // first and the last page.
        value = DateToStr(report->PrintStart().date());
        break;
    case TZRSysDataType::zrsTime:
        value = TimeToStr(report->PrintStart().time());
        break;
    case TZRSysDataType::zrsDateTime:
        value = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), report->PrintStart());
        break;
    case TZRSysDataType::zrsDetailNo:
        value = QString::number(report->RecordNumber());
        break;
    case TZRSysDataType::zrsReportTitle:
        value = report->ReportTitle();
        break;
    }
    return prefix_ + value;
}

// --- the report -----------------------------------------------------------------------

TZReport::TZReport(QObject *owner) : TCustomReport(owner) {}

TZReport::~TZReport() = default;

TCustomReport::TFlowGeometry TZReport::Geometry() const
{
    // Positions are counted in lines and characters. A page of 66 lines with margins of 2 and 3
    // gives Top 2 and Bottom 63; margins that use up the whole page still leave one line and one
    // character.
    TFlowGeometry g;
    g.Top = margins_.Top;
    g.Bottom = std::max(g.Top + 1, double(pageLength_ - margins_.Bottom));
    g.Left = margins_.Left;
    g.Width = std::max(1, pageWidth_ - margins_.Left - margins_.Right);
    g.Columns = columns_;
    g.ColumnSpace = columnSpace_;
    return g;
}

double TZReport::MeasureBand(TReportBand *band, double)
{
    // A row of cells cannot be divided, so heights are whole lines. Texts do not wrap here, which
    // is why the width plays no part.
    return std::round(band->Height());
}

void TZReport::EmitBand(TReportBand *band, double x, double y, double width, double height)
{
    if (!building_ || building_->Pages.empty())
        return;
    std::vector<TZRLine> &page = building_->Pages.back();
    const int bandLeft = int(std::lround(x));
    const int bandTop = int(std::lround(y));
    // Rounded down so that a band does not run into the next column: 39.5 gives 39. The small
    // addition keeps a calculated 39.9999 at 40.
    const int bandWidth = int(std::floor(width + 0.001));
    const int bandLines = int(std::lround(height));
    // Elements are written in child order, so where two overlap the later one wins.
    for (QObject *child : band->children()) {
        auto *element = qobject_cast<TZRPrintable *>(child);
        if (!element)
            continue;
        // Called before the position is checked, so the element's events run even when it falls
        // outside the band or the page.
        const QString raw = element->PrintText();
        if (raw.isNull())
            continue;
        const int row = bandTop + element->Top();
        if (element->Top() >= bandLines || row < 0 || row >= int(page.size()))
            continue;
        const int room = bandWidth - element->Left();
        if (room <= 0)
            continue;
        QString text = PrintableText(raw);
        // An element without a width takes the length of its text, and both are limited to the
        // room left in the band: with 10 characters of room, a width of 15 is cut to 10.
        const int width = std::min(room, element->Width() > 0 ? element->Width() : int(text.size()));
        if (text.size() > width) {
            text.truncate(width);
        } else if (text.size() < width) {
            const int pad = width - int(text.size());
            switch (element->Alignment()) {
            case TZRAlignment::zaLeft:
                text += QString(pad, QLatin1Char(' '));
                break;
            case TZRAlignment::zaRight:
                text.prepend(QString(pad, QLatin1Char(' ')));
                break;
            case TZRAlignment::zaCenter:
                // An odd remainder puts the extra blank on the right: 5 blanks become 2 before and
                // 3 after.
                text = QString(pad / 2, QLatin1Char(' ')) + text + QString(pad - pad / 2, QLatin1Char(' '));
                break;
            }
        }
        TZRLine &line = page[size_t(row)];
        const int column = bandLeft + element->Left();
        // The text now has exactly width characters, so only the right edge of the page can end
        // the loop early. Padding gets the style too, which underlines a field over its full
        // width.
        for (int i = 0; i < width && column + i < int(line.Text.size()); ++i) {
            line.Text[column + i] = text.at(i);
            line.Styles[size_t(column + i)] = static_cast<unsigned char>(element->Styles());
        }
    }
}

void TZReport::BeginPage(int)
{
    // The page starts with its full number of lines and columns; EmitBand overwrites cells and
    // never adds any.
    if (building_)
        building_->Pages.emplace_back(size_t(pageLength_), BlankLine(pageWidth_));
}

int TZReport::Prepare()
{
    auto report = std::make_shared<TZRPreparedReport>();
    report->Title = ReportTitle();
    report->PrinterName = printerName_;
    report->PageWidth = pageWidth_;
    report->PageLength = pageLength_;
    report->ContinuousPaper = continuous_;
    report->Copies = copies_;
    report->RemoveSignals = removeSignals_;
    report->Escapes = escapes_;
    // A borrowed pointer that tells BeginPage and EmitBand where to write. The guard below clears
    // it even when a handler raises, and prepared_ then keeps its former result.
    building_ = report.get();
    struct Reset {
        TZRPreparedReport *&target;
        ~Reset() { target = nullptr; }
    } reset{building_};
    // A cancelled or empty run is kept as a report without pages, which the callers recognise by
    // its page count of 0.
    if (!RunLayout())
        report->Pages.clear();
    prepared_ = report;
    return report->PageCount();
}

std::shared_ptr<TZRPreparedReport> TZReport::EnsurePrepared()
{
    // A result without pages counts as prepared too, so the layout and its events do not run again
    // for it.
    if (!prepared_)
        Prepare();
    return prepared_;
}

bool TZReport::Print()
{
    const std::shared_ptr<TZRPreparedReport> report = EnsurePrepared();
    if (report->PageCount() == 0)
        return false;
    PrintPreparedText(*report);
    return true;
}

TZRPreviewWindow *TZReport::Preview(QWidget *parent)
{
    const std::shared_ptr<TZRPreparedReport> report = EnsurePrepared();
    if (report->PageCount() == 0)
        return nullptr;
    // The window shares ownership of the pages, so they remain when prepared_ is replaced. It
    // deletes itself on closing, which ends the life of the returned pointer.
    auto *window = new TZRPreviewWindow(report, parent);
    // Opened from a modal dialog, the preview takes its turn above it (see TQuickRep::Preview).
    if (QApplication::activeModalWidget())
        window->setWindowModality(Qt::ApplicationModal);
    window->showMaximized();
    return window;
}

bool TZReport::SaveToFile(const QString &fileName)
{
    const std::shared_ptr<TZRPreparedReport> report = EnsurePrepared();
    if (report->PageCount() == 0 || fileName.isEmpty())
        return false;
    // QSaveFile puts the new content in place only at commit, so a failed write leaves an existing
    // file as it was.
    QSaveFile file(fileName);
    const QByteArray bytes = report->SpoolBytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool TZReport::Execute()
{
    switch (destination_) {
    case TZRDestination::zrdPrinter:
        return Print();
    case TZRDestination::zrdScreen:
        // True here means that the preview opened, not that something was printed.
        return Preview() != nullptr;
    case TZRDestination::zrdFile:
        return SaveToFile(fileName_);
    }
    return false;
}

} // namespace tarvix
