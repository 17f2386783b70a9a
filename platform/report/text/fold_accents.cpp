#include "platform/report/text/fold_accents.h"

namespace tarvix {

namespace {

// Same length, position for position; a letter listed twice takes its first position.
const QString kAccented = QStringLiteral("áéíóúÁÉÍÓÚãõÃÕçÇêÊâÂêÊôÔüÜàÀªºäëïöüÄËÏÖÜ");
const QString kPlain = QStringLiteral("aeiouAEIOUaoAOcCeEaAeEoOuUaA  aeiouAEIOU");

} // namespace

QString FoldAccents(const QString &line)
{
    QString result = line;
    for (QChar &c : result) {
        if (c.unicode() < 0x80)
            continue;
        const qsizetype at = kAccented.indexOf(c);
        if (at >= 0)
            c = kPlain.at(at);
    }
    return result;
}

} // namespace tarvix
