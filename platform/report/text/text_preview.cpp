/*
 * Shows a prepared report one page at a time as read-only text, with a toolbar for paging,
 * printing and closing. Each page change goes through SetCurrentPage, which limits the number,
 * drops the last print message and has UpdateView refresh the text and the status line. The print
 * button leaves its outcome in message_, which the status line shows instead of the page number
 * until the next page change.
 */
#include "platform/report/text/text_preview.h"

#include <QAction>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/core/exceptions.h"

namespace tarvix {

TZRPreviewWindow::TZRPreviewWindow(std::shared_ptr<const TZRPreparedReport> report, QWidget *parent)
    : QWidget(parent, Qt::Window), report_(std::move(report))
{
    // An empty report stands in for a null one, so the other methods can use report_ without
    // testing it.
    if (!report_)
        report_ = std::make_shared<TZRPreparedReport>();
    // The window deletes itself when closed, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(report_->Title.isEmpty() ? QStringLiteral("Visualização do relatório")
                                            : QStringLiteral("Visualização - %1").arg(report_->Title));

    auto *toolbar = new QToolBar(this);
    auto add = [&](const QString &text, auto slot) {
        connect(toolbar->addAction(text), &QAction::triggered, this, slot);
    };
    add(QStringLiteral("Primeira"), [this] { FirstPage(); });
    add(QStringLiteral("Anterior"), [this] { PriorPage(); });
    add(QStringLiteral("Próxima"), [this] { NextPage(); });
    add(QStringLiteral("Última"), [this] { LastPage(); });
    toolbar->addSeparator();
    add(QStringLiteral("Imprimir"), [this] {
        // Exceptions must not cross the event loop: the outcome goes to the status line.
        try {
            PrintReport();
            message_ = QStringLiteral("Relatório enviado para a impressora.");
        } catch (const Exception &e) {
            message_ = e.Message();
        }
        UpdateView();
    });
    toolbar->addSeparator();
    add(QStringLiteral("Fechar"), [this] { close(); });

    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    // Wrapping would split a printed line in two and break the alignment of the columns.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    status_ = new QLabel(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(text_, 1);
    layout->addWidget(status_);
    resize(900, 700);
    // Comes last because it writes to both text_ and status_.
    UpdateView();
}

TZRPreviewWindow::~TZRPreviewWindow() = default;

void TZRPreviewWindow::SetCurrentPage(int page)
{
    // The upper bound is kept at 1 or more, as clamp needs it not below the lower one. With 3
    // pages, 0 becomes 1 and 7 becomes 3, so paging past either end stays there.
    page_ = std::clamp(page, 1, std::max(1, PageCount()));
    message_.clear();
    UpdateView();
}

QString TZRPreviewWindow::PageText() const
{
    // page_ counts from 1 and PageLines from 0; an empty report gives an empty text.
    return report_->PageLines(page_ - 1).join(QLatin1Char('\n'));
}

QString TZRPreviewWindow::StatusText() const
{
    if (!message_.isEmpty())
        return message_;
    // page_ stays 1 in an empty report, hence the explicit 0 to show "Página 0 de 0".
    return QStringLiteral("Página %1 de %2").arg(PageCount() > 0 ? page_ : 0).arg(PageCount());
}

void TZRPreviewWindow::PrintReport()
{
    PrintPreparedText(*report_);
}

void TZRPreviewWindow::UpdateView()
{
    text_->setPlainText(PageText());
    status_->setText(StatusText());
}

void TZRPreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        NextPage();
        return;
    case Qt::Key_PageUp:
        PriorPage();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace tarvix
