/*
 * Shows one page of a PDF as a pixmap in a scroll area, with a bar for paging and zooming. Both
 * load methods end in accept, which checks the document, takes ownership of it and draws the first
 * page. After that, the page, the zoom and the fit-to-width flag are the state: each action
 * changes them, then calls render for the picture and updateControls for the bar, in that order.
 * Print draws from the document afresh and does not use the screen picture.
 */
#include "controls/pdf/cm_pdf_viewer.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <poppler-qt6.h>

#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
// Must stay in ascending order: ZoomIn takes the first larger step and ZoomOut searches from the
// other end. The first and last steps match kMinZoom and kMaxZoom.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// Screen resolution at which a zoom of 1.0 shows a page at its printed size.
double screenDpi(const QWidget *widget)
{
    // The fallback also keeps fitWidthZoom from dividing by zero.
    const double dpi = widget->logicalDpiX();
    return dpi > 0 ? dpi : 96.0;
}

QToolButton *navButton(QWidget *parent, const QString &name, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// Poppler reports what it repairs on stderr; a refused file gets our own message instead.
void quietPoppler(const QString &, const QVariant &) {}

} // namespace

TCmPdfViewer::TCmPdfViewer(QWidget *parent) : QWidget(parent)
{
    // The handler applies to the whole Poppler library rather than to this widget, and it is set
    // before the viewer can load anything.
    Poppler::setDebugErrorFunction(quietPoppler, QVariant());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout();
    btnFirst = navButton(this, QStringLiteral("btnFirst"), QStringLiteral("|<"), QStringLiteral("Primeira página"));
    btnPrior = navButton(this, QStringLiteral("btnPrior"), QStringLiteral("<"), QStringLiteral("Página anterior"));
    edtPage = new QSpinBox(this);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    edtPage->setMinimum(1);
    edtPage->setToolTip(QStringLiteral("Página"));
    lblPages = new QLabel(this);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    btnNext = navButton(this, QStringLiteral("btnNext"), QStringLiteral(">"), QStringLiteral("Próxima página"));
    btnLast = navButton(this, QStringLiteral("btnLast"), QStringLiteral(">|"), QStringLiteral("Última página"));
    btnZoomOut = navButton(this, QStringLiteral("btnZoomOut"), QStringLiteral("-"), QStringLiteral("Diminuir zoom"));
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setEditable(true);
    // Without NoInsert, Enter on a typed percentage would add it to the list as an item that has
    // no zoom factor in its data.
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    // The factor travels as item data, so the `activated` handler does not have to parse the
    // label.
    for (double z : kZoomSteps)
        cbZoom->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    btnZoomIn = navButton(this, QStringLiteral("btnZoomIn"), QStringLiteral("+"), QStringLiteral("Aumentar zoom"));
    btnFitWidth =
        navButton(this, QStringLiteral("btnFitWidth"), QStringLiteral("Largura"), QStringLiteral("Ajustar à largura"));
    btnFitWidth->setCheckable(true);
    for (QWidget *w : {static_cast<QWidget *>(btnFirst), static_cast<QWidget *>(btnPrior),
                       static_cast<QWidget *>(edtPage), static_cast<QWidget *>(lblPages),
                       static_cast<QWidget *>(btnNext), static_cast<QWidget *>(btnLast)})
        bar->addWidget(w);
    bar->addStretch(1);
    for (QWidget *w : {static_cast<QWidget *>(btnZoomOut), static_cast<QWidget *>(cbZoom),
                       static_cast<QWidget *>(btnZoomIn), static_cast<QWidget *>(btnFitWidth)})
        bar->addWidget(w);
    layout->addLayout(bar);

    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("Scroll"));
    Scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Scroll->setBackgroundRole(QPalette::Dark);
    PageView = new QLabel(Scroll);
    PageView->setObjectName(QStringLiteral("PageView"));
    PageView->setAlignment(Qt::AlignCenter);
    Scroll->setWidget(PageView);
    // The label keeps the size that render gives it, and the scroll bars appear when that is
    // larger than the viewport.
    Scroll->setWidgetResizable(false);
    // Wheel and resize events arrive at the viewport, not at the scroll area itself, so the filter
    // has to sit there.
    Scroll->viewport()->installEventFilter(this);
    layout->addWidget(Scroll, 1);

    ConnectGuarded(btnFirst, &QToolButton::clicked, this, [this] { FirstPage(); });
    ConnectGuarded(btnPrior, &QToolButton::clicked, this, [this] { PriorPage(); });
    ConnectGuarded(btnNext, &QToolButton::clicked, this, [this] { NextPage(); });
    ConnectGuarded(btnLast, &QToolButton::clicked, this, [this] { LastPage(); });
    // The box counts from 1 and the pages from 0. updateControls also changes this value, and the
    // flag keeps that from coming back as a page request.
    ConnectGuarded(edtPage, &QSpinBox::valueChanged, this, [this](int v) {
        if (!updating_)
            SetPage(v - 1);
    });
    ConnectGuarded(btnZoomIn, &QToolButton::clicked, this, [this] { ZoomIn(); });
    ConnectGuarded(btnZoomOut, &QToolButton::clicked, this, [this] { ZoomOut(); });
    // `clicked` comes from the user and not from setChecked, so updateControls can set the button
    // without ending up here. Releasing it keeps the zoom reached so far and only stops following
    // the width.
    ConnectGuarded(btnFitWidth, &QToolButton::clicked, this, [this](bool on) {
        if (on)
            FitWidth();
        else
            SetZoom(zoom_);
    });
    ConnectGuarded(cbZoom, &QComboBox::activated, this, [this](int i) { SetZoom(cbZoom->itemData(i).toDouble()); });
    // Accepts a percent sign, spaces and a decimal comma: "62,5 %" is read as 62.5 and becomes
    // zoom 0.625. Text that is no positive number is replaced by the current percentage.
    ConnectGuarded(cbZoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString t = cbZoom->currentText();
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = t.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && percent > 0)
            SetZoom(percent / 100.0);
        else
            updateControls();
    });
    updateControls();
}

// Defined here because the header only forward-declares Poppler::Document, and unique_ptr needs
// the complete type to delete it.
TCmPdfViewer::~TCmPdfViewer() = default;

bool TCmPdfViewer::LoadFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile()) {
        // Clear empties error_, so the message has to be set after it; accept keeps the same
        // order.
        Clear();
        error_ = QStringLiteral("O arquivo \"%1\" não foi encontrado.").arg(name);
        return false;
    }
    return accept(Poppler::Document::load(path), name);
}

bool TCmPdfViewer::LoadData(const QByteArray &data, const QString &name)
{
    return accept(Poppler::Document::loadFromData(data), name);
}

bool TCmPdfViewer::accept(std::unique_ptr<Poppler::Document> doc, const QString &name)
{
    // The old document goes first, so a refused file never leaves the previous one on show beside
    // the error.
    Clear();
    // Tested before the page checks so that a password-protected file gets its own message and not
    // the one for damage. A null `doc`, from a failed load, falls through to the latter.
    if (doc && doc->isLocked()) {
        error_ = QStringLiteral("O arquivo \"%1\" está protegido por senha e não pode ser exibido.").arg(name);
        return false;
    }
    // Poppler opens some broken files by rebuilding their index; a file without a page that
    // draws is refused all the same.
    bool usable = doc && doc->numPages() > 0;
    if (usable) {
        // A trial at 10 dpi costs little: an A4 page of 595 x 842 points is only about 83 x 117
        // pixels. Only the first page is tried.
        std::unique_ptr<Poppler::Page> first = doc->page(0);
        usable = first && !first->pageSizeF().isEmpty() && !first->renderToImage(10, 10).isNull();
    }
    if (!usable) {
        error_ = QStringLiteral("O arquivo \"%1\" não é um PDF válido ou está danificado.").arg(name);
        return false;
    }
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    // From here the document counts as loaded. fitWidthZoom reads doc_ and page_ without a check,
    // so both must be set before it is called.
    doc_ = std::move(doc);
    page_ = 0;
    if (fitWidth_)
        zoom_ = fitWidthZoom();
    render();
    updateControls();
    emit PageChanged(page_);
    return true;
}

// Zoom and fit-to-width survive, so the next document opens with the same view settings.
// PageChanged is not emitted.
void TCmPdfViewer::Clear()
{
    doc_.reset();
    error_.clear();
    image_ = QImage();
    page_ = 0;
    PageView->clear();
    PageView->resize(0, 0);
    updateControls();
}

int TCmPdfViewer::PageCount() const
{
    return doc_ ? doc_->numPages() : 0;
}

void TCmPdfViewer::SetPage(int index)
{
    if (!doc_)
        return;
    // accept refuses documents without pages, so the upper bound is at least 0, as std::clamp
    // requires. NextPage on the last page therefore lands on the current index and draws nothing
    // again.
    index = std::clamp(index, 0, PageCount() - 1);
    // The same page is drawn again only if its last rendering gave no image. Otherwise the
    // controls are refreshed, to put the page number back in step.
    if (index == page_ && !image_.isNull()) {
        updateControls();
        return;
    }
    page_ = index;
    render();
    updateControls();
    Scroll->verticalScrollBar()->setValue(0);
    emit PageChanged(page_);
}

// Choosing a zoom ends fit-to-width. It also works without a document: the value is kept for the
// next one.
void TCmPdfViewer::SetZoom(double zoom)
{
    fitWidth_ = false;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    render();
    updateControls();
}

// The present zoom need not be a step, since fitting or typing can give 1.37; from there ZoomIn
// goes to 1.5 and ZoomOut to 1.25. The 0.001 margin keeps rounding error from picking the current
// step again.
void TCmPdfViewer::ZoomIn()
{
    for (double z : kZoomSteps)
        if (z > zoom_ + 0.001) {
            SetZoom(z);
            return;
        }
    SetZoom(kMaxZoom);
}

void TCmPdfViewer::ZoomOut()
{
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < zoom_ - 0.001) {
            SetZoom(*it);
            return;
        }
    SetZoom(kMinZoom);
}

void TCmPdfViewer::FitWidth()
{
    fitWidth_ = true;
    // Without a document only the wish is recorded, and accept works out the zoom when one is
    // loaded.
    if (doc_)
        zoom_ = fitWidthZoom();
    render();
    updateControls();
}

// Needs a loaded document. 8 pixels stay free on either side: with a viewport 809 wide, 793
// remain, and an A4 page of 595 points at 96 dpi is about 793 wide, so the zoom is close to 1.0.
// When no width can be measured, the present zoom stands.
double TCmPdfViewer::fitWidthZoom() const
{
    std::unique_ptr<Poppler::Page> p = doc_->page(page_);
    if (!p)
        return zoom_;
    const double pointsWide = p->pageSizeF().width();
    const int available = Scroll->viewport()->width() - 2 * 8;
    if (pointsWide <= 0 || available <= 0)
        return zoom_;
    return std::clamp(available / (pointsWide / 72.0 * screenDpi(this)), kMinZoom, kMaxZoom);
}

QString TCmPdfViewer::PageText(int index) const
{
    if (!doc_ || index < 0 || index >= PageCount())
        return QString();
    std::unique_ptr<Poppler::Page> p = doc_->page(index);
    // An empty rectangle asks Poppler for the text of the whole page.
    return p ? p->text(QRectF()) : QString();
}

void TCmPdfViewer::render()
{
    if (!doc_) {
        image_ = QImage();
        PageView->clear();
        return;
    }
    std::unique_ptr<Poppler::Page> p = doc_->page(page_);
    // The zoom acts through the resolution, so text stays sharp: at 96 dpi and zoom 1.5 the page
    // is drawn at 144 dpi, not stretched.
    const double dpi = screenDpi(this) * zoom_;
    image_ = p ? p->renderToImage(dpi, dpi) : QImage();
    PageView->setPixmap(QPixmap::fromImage(image_));
    PageView->resize(image_.size());
}

void TCmPdfViewer::updateControls()
{
    // setMaximum and setValue both can emit valueChanged, the first when the new document has
    // fewer pages than the number shown. The flag covers the whole refresh.
    updating_ = true;
    const int count = PageCount();
    const bool has = count > 0;
    // The maximum goes first, because setValue would cut a page number above the old one. It never
    // drops below the minimum of 1.
    edtPage->setMaximum(std::max(1, count));
    edtPage->setValue(page_ + 1);
    lblPages->setText(has ? QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(count) : QString());
    btnFirst->setEnabled(has && page_ > 0);
    btnPrior->setEnabled(has && page_ > 0);
    btnNext->setEnabled(has && page_ < count - 1);
    btnLast->setEnabled(has && page_ < count - 1);
    edtPage->setEnabled(count > 1);
    btnZoomIn->setEnabled(has && zoom_ < kMaxZoom - 0.001);
    btnZoomOut->setEnabled(has && zoom_ > kMinZoom + 0.001);
    cbZoom->setEnabled(has);
    btnFitWidth->setEnabled(has);
    btnFitWidth->setChecked(fitWidth_);
    cbZoom->setEditText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    updating_ = false;
}

bool TCmPdfViewer::Print(QPrinter *printer) const
{
    if (!doc_ || !printer)
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // The cap limits memory: a 1200 dpi printer would need sixteen times the pixels of 300 dpi.
    // drawImage enlarges the picture to the sheet.
    const int dpi = std::min(printer->resolution(), 300);
    // A page range chosen in the printer dialog (1-based; 0 means every page).
    int first = 0, last = PageCount() - 1;
    if (printer->fromPage() > 0) {
        // Pages 3 to 5 become indexes 2 to 4. Numbers past the end are cut to the last page, and
        // an end before the start prints the start page alone.
        first = std::clamp(printer->fromPage() - 1, 0, last);
        last = std::clamp(printer->toPage() > 0 ? printer->toPage() - 1 : last, first, last);
    }
    for (int i = first; i <= last; ++i) {
        // begin has already opened the first sheet, so a new one is asked for only between pages.
        if (i > first)
            printer->newPage();
        std::unique_ptr<Poppler::Page> p = doc_->page(i);
        if (!p)
            continue;
        const QImage img = p->renderToImage(dpi, dpi);
        const QRect target = painter.viewport();
        const QSize size = img.size().scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(target.topLeft(), size), img);
    }
    painter.end();
    return true;
}

bool TCmPdfViewer::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl + wheel zooms, as in the usual document viewers.
    // Fitting to the width follows the visible area, also when the window first shows.
    if (watched == Scroll->viewport() && event->type() == QEvent::Resize && fitWidth_ && doc_) {
        const double z = fitWidthZoom();
        if (std::abs(z - zoom_) > 0.005) {
            // Set directly, since SetZoom would switch fit-to-width off. Changes of 0.005 or less
            // are ignored to spare a rendering.
            zoom_ = z;
            render();
            updateControls();
        }
    }
    if (watched == Scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (wheel->angleDelta().y() > 0)
                ZoomIn();
            else if (wheel->angleDelta().y() < 0)
                ZoomOut();
            // Consumed so that the page does not scroll while it zooms. Resize events go on to the
            // base class and reach the viewport as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvix
