/*
 * Builds labelled data-aware edits as rows of a form layout and adjusts single edits once they
 * exist. The two Add functions name a new edit, bind it to its source and field and hand it back,
 * so a caller can pass it on to the list set-up or the read-only look. No state is kept between
 * calls.
 */
#include "registry/processes/process_controls.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPalette>

#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/lookup/tavin_list.h"
#include "registry/processes/process_store.h"

namespace tarvix {

TCmTavinEdit *AddFieldEdit(QWidget *parent, QFormLayout *layout, const QString &label, TDataSource *source,
                           const QString &field, const QString &name)
{
    auto *edit = new TCmTavinEdit(parent);
    edit->setObjectName(name);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    layout->addRow(label, edit);
    return edit;
}

TCmTavinDate *AddDateEdit(QWidget *parent, QFormLayout *layout, const QString &label, TDataSource *source,
                          const QString &field, const QString &name)
{
    auto *edit = new TCmTavinDate(parent);
    edit->setObjectName(name);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    layout->addRow(label, edit);
    return edit;
}

void SetUpProgressKindEdit(TCmTavinEdit *edit)
{
    edit->SetEditKind(ekList);
    if (TCmTavinList *list = edit->TavinList()) {
        list->Items = ProgressKindItems();
        list->Separator = QStringLiteral(" - ");
        // Values runs parallel to Items: picking the third, "3 - Aguardando resultado", stores
        // "3".
        list->Values = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                        QStringLiteral("5")};
        list->MapValues = true;
    }
}

void ShowAsReadOnly(QLineEdit *edit)
{
    // QLineEdit::setReadOnly is not virtual, so a tavin edit must be reached through its own type.
    if (auto *tavin = qobject_cast<TCmTavinCustom *>(edit))
        tavin->SetReadOnly(true);
    else
        edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette look = edit->palette();
    // The Disabled group keeps its own base colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        look.setColor(group, QPalette::Base, look.color(group, QPalette::Window));
    edit->setPalette(look);
}

} // namespace tarvix
