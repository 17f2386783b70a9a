#include "controls/labels/name_room.h"

#include <QFontMetrics>
#include <QFrame>
#include <QString>

#include "platform/data/fields.h"

namespace tarvix {

int NameRoomFor(const QWidget *panel, int characters)
{
    // A name in upper case, as the registers store names, with accents, wide capitals and no
    // more spaces than a name of long words holds, measured in the font: a name of the column's
    // full length shows whole.
    static const QString sample = QStringLiteral("MÁQUINAS EQUIPAMENTOS MÜLLER WAGNER GONÇALVES DO BRASIL ");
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
