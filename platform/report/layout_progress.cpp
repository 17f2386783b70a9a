#include "platform/report/layout_progress.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>

namespace tarvix {

namespace {

// The box over the program's windows while the pages are laid out: the other windows take no
// clicks meanwhile, and the window thread goes on painting and answering between slices.
class TLayoutProgressBox final : public TLayoutProgress {
public:
    TLayoutProgressBox()
        : box_(QStringLiteral("Preparando o relatório..."), QStringLiteral("Cancelar"), 0, 0,
               QApplication::activeWindow())
    {
        box_.setObjectName(QStringLiteral("LayoutProgress"));
        box_.setWindowTitle(QStringLiteral("Relatório"));
        box_.setWindowModality(Qt::ApplicationModal);
        box_.setAutoClose(false);
        box_.setAutoReset(false);
        box_.setMinimumDuration(0);
        box_.show();
    }

    bool Step(int pages, int records, int totalRecords) override
    {
        box_.setLabelText(QStringLiteral("Preparando o relatório: página %1...").arg(pages));
        if (totalRecords > 0) {
            box_.setMaximum(totalRecords);
            box_.setValue(std::min(records, totalRecords));
        }
        QCoreApplication::processEvents();
        return !box_.wasCanceled();
    }

private:
    QProgressDialog box_;
};

} // namespace

TLayoutProgressFactory &LayoutProgressFactory()
{
    static TLayoutProgressFactory factory = []() -> std::unique_ptr<TLayoutProgress> {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<TLayoutProgressBox>();
    };
    return factory;
}

} // namespace tarvix
