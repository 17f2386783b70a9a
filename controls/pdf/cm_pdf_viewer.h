#pragma once
// A PDF shown inside a window, one page at a time: first, prior, next and last page, the page
// number typed or read as "Página n de m", zoom in steps, to the window's width or to a chosen
// percentage, and printing every page to a printer. A file that cannot be read, is damaged or is
// protected by a password is refused with a Portuguese message and nothing is shown.

#include <memory>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace Poppler {
class Document;
}

namespace tarvix {

class TCmPdfViewer : public QWidget {
    Q_OBJECT
public:
    explicit TCmPdfViewer(QWidget *parent = nullptr);
    ~TCmPdfViewer() override;

    // The document's name (the file name, or `name` for data) goes into a refusal's text.
    bool LoadFile(const QString &path);
    bool LoadData(const QByteArray &data, const QString &name);
    void Clear();
    bool Loaded() const { return doc_ != nullptr; }
    QString ErrorText() const { return error_; }

    int PageCount() const;
    // Zero-based; out-of-range values are clamped.
    int CurrentPage() const { return page_; }
    void SetPage(int index);
    void FirstPage() { SetPage(0); }
    void PriorPage() { SetPage(page_ - 1); }
    void NextPage() { SetPage(page_ + 1); }
    void LastPage() { SetPage(PageCount() - 1); }

    // 1.0 is the page at its printed size on the screen.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    // The zoom that makes the page as wide as the visible area (kept while the window resizes).
    void FitWidth();
    bool FittingWidth() const { return fitWidth_; }

    // The current page as drawn on the screen; null without a document.
    QImage PageImage() const { return image_; }
    // The text of page `index`.
    QString PageText(int index) const;
    // Every page (or the printer's page range), each on a sheet of its own, scaled to the
    // printer's page; false without a document or when the printer cannot start.
    bool Print(QPrinter *printer) const;

    QToolButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
    QToolButton *btnZoomOut = nullptr, *btnZoomIn = nullptr, *btnFitWidth = nullptr;
    QSpinBox *edtPage = nullptr;
    QLabel *lblPages = nullptr;
    QComboBox *cbZoom = nullptr;
    QScrollArea *Scroll = nullptr;
    QLabel *PageView = nullptr;

signals:
    void PageChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool accept(std::unique_ptr<Poppler::Document> doc, const QString &name);
    void render();
    void updateControls();
    double fitWidthZoom() const;

    std::unique_ptr<Poppler::Document> doc_;
    QString error_;
    QImage image_;
    int page_ = 0;
    double zoom_ = 1.0;
    bool fitWidth_ = false;
    bool updating_ = false;
};

} // namespace tarvix
