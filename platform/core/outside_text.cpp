/*
 * Takes in a value that came from elsewhere and reports on it. TakeOutsideText first looks for a
 * character without a Windows-1252 form and stops there, leaving Text empty; otherwise it copies
 * the printable characters and notes the rest in Dropped. TOutsideText::Note later turns either
 * outcome into a Portuguese phrase, built from the same naming helpers as CharacterName.
 */
#include "platform/core/outside_text.h"

#include <QStringList>

#include "platform/core/win1252.h"

namespace tarvix {

namespace {

bool IsControlCode(char32_t code)
{
    // DEL and 0x80..0x9F count too, so U+0085 is named "de controle 133".
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// "de controle 9" or "invisível U+200B": the part after "caractere(s)".
QString InvisibleCharacterCode(char32_t code)
{
    if (IsControlCode(code))
        return QStringLiteral("de controle %1").arg(code);
    // Padded to four hex digits: 0xAD gives U+00AD.
    return QStringLiteral("invisível U+%1").arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

char32_t CodeOf(const QString &character)
{
    // toUcs4 joins a surrogate pair into one code, so a character of two QChars is named by its
    // real code point.
    const QList<uint> codes = character.toUcs4();
    return codes.isEmpty() ? 0 : char32_t(codes.first());
}

} // namespace

bool TypedTextKeeps(QChar c)
{
    return c.isPrint();
}

QString CharacterName(const QString &character)
{
    const char32_t code = CodeOf(character);
    // A pair is judged by its joined code, since neither half is printable alone.
    const bool visible = character.size() == 2 ? QChar::isPrint(code) : !character.isEmpty() && character.at(0).isPrint();
    if (visible)
        return QStringLiteral("caractere \"%1\"").arg(character);
    return QStringLiteral("caractere ") + InvisibleCharacterCode(code);
}

TOutsideText TakeOutsideText(const QString &text)
{
    TOutsideText out;
    out.Unstorable = FirstOutsideWin1252(text);
    // Text stays empty here, so a refused value cannot be stored in part.
    if (out.Refused())
        return out;
    out.Text.reserve(text.size());
    for (QChar c : text) {
        if (TypedTextKeeps(c)) {
            out.Text.append(c);
        } else if (!out.Dropped.contains(c)) {
            out.Dropped.append(c);
        }
    }
    return out;
}

QString TOutsideText::Note() const
{
    if (Refused())
        return QStringLiteral("o %1 não pode ser gravado no banco de dados").arg(CharacterName(Unstorable));
    if (!Changed())
        return QString();
    // One kind named once: "os caracteres de controle 9 e 10", "o caractere de controle 9 e o caractere invisível U+00AD".
    QStringList controls;
    QStringList others;
    for (QChar c : Dropped) {
        if (IsControlCode(c.unicode()))
            controls << QString::number(c.unicode());
        else
            others << QStringLiteral("o caractere ") + InvisibleCharacterCode(c.unicode());
    }
    // Portuguese enumeration: 9, 10 and 13 become "9, 10 e 13"; an empty list gives an empty
    // string.
    const auto joined = [](const QStringList &parts) {
        return parts.size() < 2 ? parts.value(0)
                                : parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + parts.last();
    };
    QStringList named;
    if (controls.size() == 1)
        named << QStringLiteral("o caractere de controle ") + controls.first();
    else if (controls.size() > 1)
        named << QStringLiteral("os caracteres de controle ") + joined(controls);
    named << others;
    return QStringLiteral("sem ") + joined(named);
}

} // namespace tarvix
