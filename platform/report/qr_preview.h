#pragma once
// The preview window of graphic reports: pages through the prepared report, zooms, prints
// it (printer dialog first) and saves it as PDF or in the report's other save formats. Not
// modal; it keeps its own copy of the pages, so the report that opened it may be gone.

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/report/qr_export.h"
#include "platform/report/qr_prepared.h"
#include "platform/report/quickrep.h"

class QLabel;
class QPrinter;
class QScrollArea;

namespace tarvix {

class TQRPageView;

class TQRPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // Asks where to save: the suggested name, the offered formats' captions and, in and out,
    // the chosen caption. Empty means the user gave up.
    using TSaveFileNameProvider = std::function<QString(QWidget *parent, const QString &suggested,
                                                        const QStringList &filters, QString *selectedFilter)>;

    TQRPreviewWindow(std::shared_ptr<const TQRPreparedReport> report, const TQRPrinterSettings &settings,
                     QWidget *parent = nullptr);
    ~TQRPreviewWindow() override;

    const TQRPreparedReport &Report() const { return *report_; }
    int PageCount() const { return report_->PageCount(); }
    int CurrentPage() const { return page_; } // from 1
    void SetCurrentPage(int page);
    void FirstPage() { SetCurrentPage(1); }
    void PriorPage() { SetCurrentPage(page_ - 1); }
    void NextPage() { SetCurrentPage(page_ + 1); }
    void LastPage() { SetCurrentPage(PageCount()); }

    int Zoom() const { return zoom_; } // percent of the real size
    void SetZoom(int percent);
    void ZoomIn();
    void ZoomOut();
    void ZoomToWidth();
    void ZoomToPage();

    // The printer dialog, then the print run; false when cancelled or not printed.
    bool PrintReport();
    // The formats "Salvar..." offers: PDF, then the report's export filters.
    const QList<TQRExportFilter> &SaveFilters() const { return saveFilters_; }
    void SetExportFilters(const QList<TQRExportFilter> &filters);
    // Saves in the format the name's extension gives (the chosen one, its extension added,
    // when the name has none of the offered); without a name asks for one. False when not saved.
    bool SaveReport(const QString &fileName = {});
    // Saves the pages as PDF; without a name asks for one. False when not saved.
    bool SaveToPdf(const QString &fileName = {});
    // "Página 2 de 5", or the outcome of the last save or print.
    QString StatusText() const;
    // The current page as shown.
    QImage PageImage() const;

    static TSaveFileNameProvider SetSaveFileNameProvider(TSaveFileNameProvider provider);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateView();
    void ShowMessage(const QString &text);
    bool SaveAs(const QString &fileName, const QList<TQRExportFilter> &offered);

    std::shared_ptr<const TQRPreparedReport> report_;
    TQRPrinterSettings settings_;
    std::unique_ptr<QPrinter> printer_;
    int page_ = 1;
    int zoom_ = 100;
    QScrollArea *scroll_ = nullptr;
    TQRPageView *view_ = nullptr;
    QLabel *status_ = nullptr;
    QString message_;
    QList<TQRExportFilter> saveFilters_;
};

} // namespace tarvix
