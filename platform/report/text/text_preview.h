#pragma once
// The preview of text reports: the pages as the printer will place them, in a fixed-pitch
// font, with paging and raw printing. Not modal; keeps its own copy of the pages.

#include <QWidget>

#include <memory>

#include "platform/report/text/zreport.h"

class QLabel;
class QPlainTextEdit;

namespace tarvix {

class TZRPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit TZRPreviewWindow(std::shared_ptr<const TZRPreparedReport> report, QWidget *parent = nullptr);
    ~TZRPreviewWindow() override;

    const TZRPreparedReport &Report() const { return *report_; }
    int PageCount() const { return report_->PageCount(); }
    int CurrentPage() const { return page_; } // from 1
    void SetCurrentPage(int page);
    void FirstPage() { SetCurrentPage(1); }
    void PriorPage() { SetCurrentPage(page_ - 1); }
    void NextPage() { SetCurrentPage(page_ + 1); }
    void LastPage() { SetCurrentPage(PageCount()); }

    // The text shown for the current page.
    QString PageText() const;
    // "Página 1 de 2", or the outcome of the last print.
    QString StatusText() const;
    // Prints raw; raises the raw-print errors (the toolbar's button shows them instead).
    void PrintReport();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateView();

    std::shared_ptr<const TZRPreparedReport> report_;
    int page_ = 1;
    QPlainTextEdit *text_ = nullptr;
    QLabel *status_ = nullptr;
    QString message_;
};

} // namespace tarvix
