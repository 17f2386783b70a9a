/*
 * Compiles an edit mask once, in the constructor, into a list of positions that the conversions
 * and checks then walk. A value has two forms: the edit text, with one character per position, and
 * the Text form, where literals may be left out and empty positions are spaces. EditTextFromText
 * leads from the Text form to the edit text and TextFromEditText back, both steered by the
 * save-literals and leading-blanks options. AcceptChar judges one character and Validate a whole
 * edit text. With no positions, both conversions return their input unchanged.
 */
#include "controls/mask/edit_mask.h"

#include "platform/core/formats.h"

namespace tarvix {

TEditMask::TEditMask(const QString &mask) : mask_(mask)
{
    // The mask part ends at the first ';' that is not escaped; the rest holds the two options.
    qsizetype end = 0;
    // An escape counts as two characters, so "\;" does not end the mask. A lone backslash at the
    // very end carries `end` one past the size, which the qMin below brings back.
    while (end < mask.size() && mask[end] != QLatin1Char(';'))
        end += mask[end] == QLatin1Char('\\') ? 2 : 1;
    end = qMin(end, mask.size());
    if (end < mask.size()) {
        // For "00/00;0;x" the rest is "0;x": literals are not saved and the blank is 'x'. An
        // option left empty keeps its default, so ";;x" changes only the blank.
        const QString rest = mask.mid(end + 1);
        const qsizetype semi = rest.indexOf(QLatin1Char(';'));
        const QString save = semi < 0 ? rest : rest.left(semi);
        if (!save.isEmpty())
            saveLiterals_ = save[0] != QLatin1Char('0');
        if (semi >= 0 && semi + 1 < rest.size())
            blank_ = rest[semi + 1];
    }

    TMaskCase charCase = TMaskCase::None;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = mask[i];
        TMaskPosition p;
        // The case is copied when the position is made, so '>' and '<' affect only the positions
        // after them.
        p.Case = charCase;
        auto input = [&](TMaskCharKind kind, TMaskCharClass cls) {
            p.Kind = kind;
            p.Class = cls;
            positions_.push_back(p);
        };
        auto literal = [&](QChar ch) {
            p.Kind = TMaskCharKind::Literal;
            p.Literal = ch;
            positions_.push_back(p);
        };
        switch (c.unicode()) {
        case '!': leadingBlanks_ = true; break;
        case '>': charCase = TMaskCase::Upper; break;
        // "<>" has to be recognised as a pair here; read singly, it would switch to lower and then
        // to upper case.
        case '<':
            if (i + 1 < end && mask[i + 1] == QLatin1Char('>')) {
                charCase = TMaskCase::None;
                ++i;
            } else {
                charCase = TMaskCase::Lower;
            }
            break;
        case '\\':
            if (i + 1 < end)
                literal(mask[++i]);
            break;
        case 'L': input(TMaskCharKind::Required, TMaskCharClass::Alpha); break;
        case 'l': input(TMaskCharKind::Optional, TMaskCharClass::Alpha); break;
        case 'A': input(TMaskCharKind::Required, TMaskCharClass::AlphaNum); break;
        case 'a': input(TMaskCharKind::Optional, TMaskCharClass::AlphaNum); break;
        case 'C': input(TMaskCharKind::Required, TMaskCharClass::Any); break;
        case 'c': input(TMaskCharKind::Optional, TMaskCharClass::Any); break;
        case '0': input(TMaskCharKind::Required, TMaskCharClass::Digit); break;
        case '9': input(TMaskCharKind::Optional, TMaskCharClass::Digit); break;
        case '#': input(TMaskCharKind::Optional, TMaskCharClass::DigitOrSign); break;
        case '_': literal(QLatin1Char(' ')); break;
        // The separators are read while the mask is parsed and kept as literals, so a later change
        // of the format settings does not reach an existing mask.
        case '/': literal(FormatSettings().DateSeparator); break;
        case ':': literal(FormatSettings().TimeSeparator); break;
        default: literal(c); break;
        }
    }
}

QString TEditMask::EmptyEditText() const
{
    QString out;
    for (const TMaskPosition &p : positions_)
        out += p.Kind == TMaskCharKind::Literal ? p.Literal : blank_;
    return out;
}

QString TEditMask::EditTextFromText(const QString &text) const
{
    if (!IsMasked())
        return text;
    QString value = text;
    // Without saved literals the Text form has lost its leading blanks, so they are put back
    // before the characters are handed out. With "!999;0" the value "7" becomes two spaces and
    // "7", which gives "__7".
    if (!saveLiterals_ && leadingBlanks_) {
        int inputs = 0;
        for (const TMaskPosition &p : positions_)
            inputs += p.Kind != TMaskCharKind::Literal;
        if (value.size() < inputs)
            value = QString(inputs - value.size(), QLatin1Char(' ')) + value;
    }
    QString out;
    qsizetype j = 0;
    for (const TMaskPosition &p : positions_) {
        if (p.Kind == TMaskCharKind::Literal) {
            out += p.Literal;
            if (saveLiterals_ && j < value.size())
                ++j; // the value carries the literal (or whatever stood in its place)
            continue;
        }
        QChar c = j < value.size() ? value[j++] : blank_;
        // An empty position is settled before the case change: a letter used as the blank, such as
        // 'x' under '>', would otherwise turn into 'X' and no longer count as blank.
        if (c == QLatin1Char(' ') || c == blank_)
            c = blank_;
        else if (p.Case == TMaskCase::Upper)
            c = c.toUpper();
        else if (p.Case == TMaskCase::Lower)
            c = c.toLower();
        out += c;
    }
    return out;
}

// Positions past the end of a short text count as empty, as does a typed space. Callers can
// therefore index the text once this has returned false.
bool TEditMask::IsBlankAt(const QString &editText, int pos) const
{
    return pos >= editText.size() || editText[pos] == blank_ || editText[pos] == QLatin1Char(' ');
}

QString TEditMask::TextFromEditText(const QString &editText) const
{
    if (!IsMasked())
        return editText;
    QString out;
    for (int i = 0; i < Length(); ++i) {
        const TMaskPosition &p = At(i);
        if (p.Kind == TMaskCharKind::Literal) {
            if (saveLiterals_)
                out += p.Literal;
            continue;
        }
        out += IsBlankAt(editText, i) ? QChar(QLatin1Char(' ')) : editText[i];
    }
    // With saved literals nothing is trimmed, because each character's place matters when the
    // value is read back: "12/__" gives "12/" and two spaces.
    if (saveLiterals_)
        return out;
    // Unsaved literals: the value alone, without the blanks on its open side.
    if (leadingBlanks_) {
        qsizetype k = 0;
        while (k < out.size() && out[k] == QLatin1Char(' '))
            ++k;
        return out.mid(k);
    }
    qsizetype n = out.size();
    while (n > 0 && out[n - 1] == QLatin1Char(' '))
        --n;
    return out.left(n);
}

// The case change is applied before the class test, so `c` may come back altered even when the
// answer is false.
bool TEditMask::AcceptChar(int pos, QChar &c) const
{
    if (pos < 0 || pos >= Length() || IsLiteral(pos))
        return false;
    const TMaskPosition &p = At(pos);
    if (p.Case == TMaskCase::Upper)
        c = c.toUpper();
    else if (p.Case == TMaskCase::Lower)
        c = c.toLower();
    // A space means "left empty", so it is taken only where the position is optional, whatever its
    // class.
    if (c == QLatin1Char(' '))
        return p.Kind == TMaskCharKind::Optional;
    // Compared by hand to admit only the ASCII digits; QChar::isDigit would also take digits of
    // other scripts. Letters, by contrast, may be accented.
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    switch (p.Class) {
    case TMaskCharClass::Alpha: return c.isLetter();
    case TMaskCharClass::AlphaNum: return c.isLetter() || digit;
    case TMaskCharClass::Any: return c.isPrint();
    case TMaskCharClass::Digit: return digit;
    case TMaskCharClass::DigitOrSign:
        return digit || c == QLatin1Char('+') || c == QLatin1Char('-');
    case TMaskCharClass::None: return false;
    }
    return false;
}

// `firstMissing` is written only on failure; on success it keeps the caller's value.
bool TEditMask::Validate(const QString &editText, int *firstMissing) const
{
    for (int i = 0; i < Length(); ++i) {
        if (At(i).Kind == TMaskCharKind::Required && IsBlankAt(editText, i)) {
            if (firstMissing)
                *firstMissing = i;
            return false;
        }
    }
    return true;
}

QString TEditMask::ToQtInputMask() const
{
    if (!IsMasked())
        return {};
    // Literals found in this set would be read by Qt as mask characters, so they are escaped with
    // a backslash.
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\;[]{}");
    QString out;
    TMaskCase current = TMaskCase::None;
    for (const TMaskPosition &p : positions_) {
        if (p.Kind == TMaskCharKind::Literal) {
            if (qtSpecial.contains(p.Literal))
                out += QLatin1Char('\\');
            out += p.Literal;
            continue;
        }
        // A case mark is written only when the case changes, and Qt's '!' ends the conversion. For
        // example, ">LL<>00" becomes ">AA!99;_".
        if (p.Case != current) {
            out += p.Case == TMaskCase::Upper ? QLatin1Char('>')
                 : p.Case == TMaskCase::Lower ? QLatin1Char('<')
                                              : QLatin1Char('!');
            current = p.Case;
        }
        const bool req = p.Kind == TMaskCharKind::Required;
        switch (p.Class) {
        case TMaskCharClass::Alpha: out += req ? 'A' : 'a'; break;
        case TMaskCharClass::AlphaNum: out += req ? 'N' : 'n'; break;
        case TMaskCharClass::Any: out += req ? 'X' : 'x'; break;
        case TMaskCharClass::Digit: out += req ? '9' : '0'; break;
        case TMaskCharClass::DigitOrSign: out += '#'; break;
        case TMaskCharClass::None: break;
        }
    }
    out += QLatin1Char(';');
    out += blank_;
    return out;
}

QString FormatMaskText(const QString &mask, const QString &value)
{
    const TEditMask m(mask);
    QString edit = m.EditTextFromText(value);
    // Literals are skipped so that one which happens to equal the blank character stays in the
    // result.
    for (int i = 0; i < m.Length() && i < edit.size(); ++i)
        if (!m.IsLiteral(i) && edit[i] == m.BlankChar())
            edit[i] = QLatin1Char(' ');
    return edit;
}

} // namespace tarvix
