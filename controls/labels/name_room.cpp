#include "controls/labels/name_room.h"

#include <QFontMetrics>
#include <QFrame>
#include <QString>

#include "platform/data/fields.h"

namespace tarvix {

int NameRoomFor(const QWidget *panel, int characters)
{
    // A mixed-case name with its spaces and accents, as offices type them, measured in the font.
    static const QString sample = QStringLiteral("Comércio de Peças São João Ltda ");
    QString text;
    while (text.size() < characters)
        text += sample;
    text.truncate(characters);
    const QFontMetrics metrics(panel->font());
    int frame = 8;
    if (auto *box = qobject_cast<const QFrame *>(panel))
        frame += 2 * box->frameWidth();
    return metrics.horizontalAdvance(text) + frame;
}

int NameRoomFor(const QWidget *panel, const TField *field, int fallback)
{
    const int size = field && field->Size() > 0 ? field->Size() : fallback;
    return NameRoomFor(panel, size);
}

} // namespace tarvix
