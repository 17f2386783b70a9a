/*
 * Shows a prepared report one page at a time in a window of its own and lets the user print or
 * export it. Toolbar buttons and keys change the current page or the zoom, and both changes end in
 * UpdateView, which hands the page and its scale to the sheet widget and refreshes the status
 * line. The sheet keeps only a pointer into the report, so the window's shared hold on the report
 * must outlast it. Printing and exporting work from the whole report and do not depend on the page
 * or zoom on screen.
 */
#include "platform/report/qr_preview.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/report/qr_output.h"

namespace tarvix {

namespace {

// Zoom limits in percent, which SetZoom applies to every request.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;

// One provider for all preview windows, created on first use. While it is empty, SaveAs opens the
// file dialog instead.
TQRPreviewWindow::TSaveFileNameProvider &SaveProvider()
{
    static TQRPreviewWindow::TSaveFileNameProvider provider;
    return provider;
}

} // namespace

// Draws one page on a white sheet at the window's zoom.
class TQRPageView : public QWidget {
public:
    explicit TQRPageView(QWidget *parent) : QWidget(parent) {}

    // The page is borrowed, not copied, and null leaves a blank sheet. The size rounds up so that
    // a partial last pixel still shows: A4 at 96 dpi and 100% is 793.7 by 1122.5 pixels, giving a
    // widget of 794 by 1123.
    void SetPage(const TQRPreparedPage *page, QSizeF paperMm, double pixelsPerMm)
    {
        page_ = page;
        paperMm_ = paperMm;
        pixelsPerMm_ = pixelsPerMm;
        setFixedSize(QSize(int(std::ceil(paperMm.width() * pixelsPerMm)), int(std::ceil(paperMm.height() * pixelsPerMm))));
        // A new page of the same size resizes nothing, so the repaint has to be asked for.
        update();
    }

    QImage Render() const
    {
        QImage image(size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and the page's items need not cover the whole
        // sheet.
        image.fill(Qt::white);
        if (page_) {
            QPainter painter(&image);
            RenderPage(painter, *page_, pixelsPerMm_);
        }
        return image;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (page_)
            RenderPage(painter, *page_, pixelsPerMm_);
    }

private:
    const TQRPreparedPage *page_ = nullptr;
    QSizeF paperMm_;
    double pixelsPerMm_ = 1;
};

TQRPreviewWindow::TQRPreviewWindow(std::shared_ptr<const TQRPreparedReport> report,
                                   const TQRPrinterSettings &settings, QWidget *parent)
    : QWidget(parent, Qt::Window), report_(std::move(report)), settings_(settings),
      saveFilters_{TQRExportFilter{TQRExportFormat::Pdf}}
{
    // With an empty report in place of null, the other methods can use report_ without checking
    // it.
    if (!report_)
        report_ = std::make_shared<TQRPreparedReport>();
    // Closing also deletes the window, so it must be created with new, and a pointer to it must
    // not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(report_->Title.isEmpty() ? QStringLiteral("Visualização do relatório")
                                            : QStringLiteral("Visualização - %1").arg(report_->Title));

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    // Every button is reached by Tab and pressed by Space or Enter; a caption's "&" marks its
    // Alt key.
    auto add = [&](const QString &text, const QString &tip, auto slot) {
        // The action's text loses the "&" while its icon text keeps it, because a toolbar button
        // takes its caption from the icon text.
        QAction *action = toolbar->addAction(QString(text).remove(QLatin1Char('&')));
        action->setIconText(text);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        if (QWidget *button = toolbar->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
        return action;
    };
    add(QStringLiteral("Página inteira"), QStringLiteral("Mostrar a página inteira"), [this] { ZoomToPage(); });
    add(QStringLiteral("Largura"), QStringLiteral("Ajustar à largura da janela"), [this] { ZoomToWidth(); });
    add(QStringLiteral("Ampliar"), QStringLiteral("Ampliar"), [this] { ZoomIn(); });
    add(QStringLiteral("Reduzir"), QStringLiteral("Reduzir"), [this] { ZoomOut(); });
    toolbar->addSeparator();
    add(QStringLiteral("Primeira"), QStringLiteral("Primeira página"), [this] { FirstPage(); });
    add(QStringLiteral("Anterior"), QStringLiteral("Página anterior"), [this] { PriorPage(); });
    add(QStringLiteral("Próxima"), QStringLiteral("Próxima página"), [this] { NextPage(); });
    add(QStringLiteral("Última"), QStringLiteral("Última página"), [this] { LastPage(); });
    toolbar->addSeparator();
    add(QStringLiteral("&Imprimir..."), QStringLiteral("Imprimir o relatório <Ctrl+P>"), [this] { PrintReport(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    add(QStringLiteral("&Salvar..."), QStringLiteral("Salvar o relatório em arquivo <Ctrl+S>"), [this] { SaveReport(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    toolbar->addSeparator();
    add(QStringLiteral("&Fechar"), QStringLiteral("Fechar a visualização <Esc>"), [this] { close(); });

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new TQRPageView(scroll_);
    scroll_->setWidget(view_);
    status_ = new QLabel(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status_);
    resize(900, 700);
    // Comes last because it uses view_ and status_, which must exist by now.
    UpdateView();
}

TQRPreviewWindow::~TQRPreviewWindow() = default;

// Pages count from 1. In a report of 12 pages, 0 becomes 1 and 20 becomes 12. The inner max keeps
// the upper bound from falling below the lower one when there are no pages, which std::clamp does
// not allow.
void TQRPreviewWindow::SetCurrentPage(int page)
{
    const int clamped = std::clamp(page, 1, std::max(1, PageCount()));
    // Cleared even when the page stays the same, so that the status line goes back to the page
    // number.
    message_.clear();
    if (clamped == page_) {
        UpdateView();
        return;
    }
    page_ = clamped;
    UpdateView();
    // Only a real change of page returns to the top; asking for the current page keeps the scroll
    // position.
    scroll_->verticalScrollBar()->setValue(0);
}

void TQRPreviewWindow::SetZoom(int percent)
{
    zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
    UpdateView();
}

void TQRPreviewWindow::ZoomIn()
{
    SetZoom(zoom_ + 25);
}

// Steps are not aligned to multiples of 25 once a limit cuts one: from 25 this gives 10, and
// ZoomIn then gives 35.
void TQRPreviewWindow::ZoomOut()
{
    SetZoom(zoom_ - 25);
}

// Leaves 20 pixels free beside the sheet. With a viewport 814 wide at 96 dpi, A4 gets 794 / 793.7,
// which truncates to 100%.
void TQRPreviewWindow::ZoomToWidth()
{
    const double screenPxPerMm = logicalDpiX() / 25.4;
    const double available = scroll_->viewport()->width() - 20;
    SetZoom(int(available / (report_->PaperSizeMm().width() * screenPxPerMm) * 100));
}

// The tighter direction decides. For A4 at 96 dpi in a viewport of 900 by 650, the width allows
// 110% and the height 56%, so the zoom becomes 56%.
void TQRPreviewWindow::ZoomToPage()
{
    const double screenPxPerMm = logicalDpiY() / 25.4;
    const QSizeF paper = report_->PaperSizeMm();
    const double byWidth = (scroll_->viewport()->width() - 20) / (paper.width() * screenPxPerMm);
    const double byHeight = (scroll_->viewport()->height() - 20) / (paper.height() * screenPxPerMm);
    SetZoom(int(std::min(byWidth, byHeight) * 100));
}

// Turns the page number, counted from 1, into an index, or into null when the report has no pages.
// The scale is in pixels per millimetre: 96 dpi at 150% gives 96 / 25.4 * 1.5, about 5.67.
void TQRPreviewWindow::UpdateView()
{
    const TQRPreparedPage *page = PageCount() > 0 ? &report_->Pages[size_t(page_ - 1)] : nullptr;
    view_->SetPage(page, report_->PaperSizeMm(), logicalDpiX() / 25.4 * zoom_ / 100.0);
    status_->setText(StatusText());
}

// A message hides the page number until SetCurrentPage clears it, so it survives a change of zoom.
// A report without pages reads 0 of 0.
QString TQRPreviewWindow::StatusText() const
{
    if (!message_.isEmpty())
        return message_;
    return QStringLiteral("Página %1 de %2").arg(PageCount() > 0 ? page_ : 0).arg(PageCount());
}

void TQRPreviewWindow::ShowMessage(const QString &text)
{
    message_ = text;
    status_->setText(StatusText());
}

QImage TQRPreviewWindow::PageImage() const
{
    return view_->Render();
}

// False means no pages, a dialog not accepted or a failed print; only the last puts a message in
// the status line.
bool TQRPreviewWindow::PrintReport()
{
    if (PageCount() == 0)
        return false;
    // Created at the first print and kept, so later prints from this window use the same printer
    // object.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    ApplyPrinterSettings(*printer_, settings_);
    if (!RunPrintDialog(*printer_, 1, PageCount(), this))
        return false;
    // Reached only once the dialog is accepted, so a cancelled one leaves settings_ as it was.
    ReadPrinterSettings(*printer_, settings_);
    ApplyPrinterSettings(*printer_, settings_);
    const bool printed = PrintPreparedReport(*report_, *printer_, true, this);
    if (!printed)
        ShowMessage(QStringLiteral("O relatório não foi impresso."));
    return printed;
}

// Replaces the earlier list. PDF stays first and appears once, wherever the given list has it, so
// the list is never empty, as SaveAs requires.
void TQRPreviewWindow::SetExportFilters(const QList<TQRExportFilter> &filters)
{
    saveFilters_ = {TQRExportFilter{TQRExportFormat::Pdf}};
    for (const TQRExportFilter &filter : filters)
        if (filter.Format != TQRExportFormat::Pdf)
            saveFilters_.append(filter);
}

bool TQRPreviewWindow::SaveReport(const QString &fileName)
{
    return SaveAs(fileName, saveFilters_);
}

bool TQRPreviewWindow::SaveToPdf(const QString &fileName)
{
    return SaveAs(fileName, {TQRExportFilter{TQRExportFormat::Pdf}});
}

// `offered` must hold at least one format, since its first entry supplies the default caption and
// the suggested extension. An empty file name means asking the user, and cancelling returns false
// without touching the status line.
bool TQRPreviewWindow::SaveAs(const QString &fileName, const QList<TQRExportFilter> &offered)
{
    QStringList captions;
    for (const TQRExportFilter &filter : offered)
        captions.append(filter.Caption());
    QString target = fileName;
    QString selected = captions.first();
    if (target.isEmpty()) {
        const QString suggested = (report_->Title.isEmpty() ? QStringLiteral("relatorio") : report_->Title) +
                                  QLatin1Char('.') + offered.first().Extension();
        if (SaveProvider())
            target = SaveProvider()(this, suggested, captions, &selected);
        else
            target = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar relatório"), suggested,
                                                  captions.join(QStringLiteral(";;")), &selected,
                                                  QFileDialog::DontUseNativeDialog);
        if (target.isEmpty())
            return false;
    }
    // A known extension in the name wins over the format picked in the dialog, and lower-casing
    // lets "X.PDF" match "pdf". If two offered formats share an extension, the later one is taken.
    const QString suffix = QFileInfo(target).suffix().toLower();
    const TQRExportFilter *filter = nullptr;
    for (const TQRExportFilter &f : offered)
        if (f.Extension() == suffix)
            filter = &f;
    if (!filter) {
        // Without a known extension the picked caption decides, or the first format if that
        // caption is not in the list. With PDF picked, "vendas" becomes "vendas.pdf", while
        // "vendas.2024" keeps its name because it already has a suffix.
        const qsizetype chosen = captions.indexOf(selected);
        filter = &offered.at(chosen < 0 ? 0 : chosen);
        if (suffix.isEmpty())
            target += QLatin1Char('.') + filter->Extension();
    }
    QString error;
    const bool saved = ExportPrepared(*report_, *filter, target, &error);
    ShowMessage(saved ? QStringLiteral("Arquivo \"%1\" gravado.").arg(target) : error);
    return saved;
}

// Returns the previous provider so that the caller can put it back later.
TQRPreviewWindow::TSaveFileNameProvider TQRPreviewWindow::SetSaveFileNameProvider(TSaveFileNameProvider provider)
{
    TSaveFileNameProvider old = std::move(SaveProvider());
    SaveProvider() = std::move(provider);
    return old;
}

// Receives the keys that the focused child widget left unhandled. Home and End change page only
// with Ctrl; without it they go on to the base class.
void TQRPreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        NextPage();
        return;
    case Qt::Key_PageUp:
        PriorPage();
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            FirstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            LastPage();
            return;
        }
        break;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the toolbar button that has the focus, as Space does.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget())) {
            button->click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarvix
