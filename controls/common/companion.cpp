/*
 * Reads and sets the caption and focus control of a companion widget without the caller knowing
 * its class. ICmCompanion is tried first, so a widget that implements it answers for itself, and
 * plain Qt labels and buttons come after.
 */
#include "controls/common/companion.h"

#include <QAbstractButton>
#include <QLabel>

namespace tarvix {

void SetCompanionFocusControl(QWidget *companion, QWidget *control)
{
    if (auto *c = dynamic_cast<ICmCompanion *>(companion))
        c->SetFocusControl(control);
    else if (auto *label = qobject_cast<QLabel *>(companion))
        label->setBuddy(control);
}

QString CompanionCaption(const QWidget *companion)
{
    if (const auto *c = dynamic_cast<const ICmCompanion *>(companion))
        return c->Caption();
    if (const auto *label = qobject_cast<const QLabel *>(companion))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(companion))
        return button->text();
    // A null or unsupported companion fails each cast and ends here with an empty caption.
    return {};
}

void SetCompanionCaption(QWidget *companion, const QString &caption)
{
    if (auto *c = dynamic_cast<ICmCompanion *>(companion))
        c->SetCaption(caption);
    else if (auto *label = qobject_cast<QLabel *>(companion))
        label->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(companion))
        button->setText(caption);
}

TCmLabelFactory &CmLabelFactory()
{
    // Built on the first call and returned by reference, so assigning to the result installs the
    // factory for later callers.
    static TCmLabelFactory factory;
    return factory;
}

} // namespace tarvix
