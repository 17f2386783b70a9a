/*
 * Keeps the list of registered data sets and, when the working date changes, rebuilds the caption
 * suffix and posts the open forms a message to retitle themselves.
 */
#include "framework/data/cm_sql_globals.h"

#include <QWidget>

#include "framework/data/cm_dataset.h"
#include "framework/ui/window_messages.h"
#include "platform/core/formats.h"

namespace tarvix {

TCmSQLGlobals::TCmSQLGlobals(QObject *owner) : TComponent(owner), dataAtual_(std::make_unique<TDataAtual>(this)) {}

TCmSQLGlobals::~TCmSQLGlobals()
{
    // Walks a copy, because SetSQLGlobals(nullptr) unregisters each data set from dataSets_ during
    // the loop.
    for (TCmDataSet *ds : QList<TCmDataSet *>(dataSets_))
        ds->SetSQLGlobals(nullptr);
}

void TCmSQLGlobals::RegisterDataSet(TCmDataSet *dataSet)
{
    if (dataSet && !dataSets_.contains(dataSet))
        dataSets_.append(dataSet);
}

void TCmSQLGlobals::UnregisterDataSet(TCmDataSet *dataSet)
{
    dataSets_.removeAll(dataSet);
}

void TCmSQLGlobals::DateChanged()
{
    // Cleared first, so an invalid or non-positive date leaves no suffix.
    captionSuffix_.clear();
    const QDateTime data = dataAtual_->Data();
    if (data.isValid() && DateTimeToSerial(data) > 0)
        captionSuffix_ = QStringLiteral(" - (") + FormatDateTime(dataAtual_->Mascara(), data) + QLatin1Char(')');
    for (QWidget *form : ScreenForms())
        if (WindowTag(form) != 1)
            PostWindowMessage(form, WindowMessage::Retitle, 0, 0);
}

} // namespace tarvix
