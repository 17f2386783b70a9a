#pragma once
// The classic edit-mask syntax the windows are written in: "mask;save-literals;blank".
//   0 required digit      9 optional digit       # optional digit or sign
//   L required letter     l optional letter      A/a letter or digit, required/optional
//   C/c any character, required/optional         _ a blank literal
//   > upper case  < lower case  <> no case change  ! optional positions blank on the left
//   \x  x as a literal    / and : the locale's date and time separators
// Note that 0 and 9 are the reverse of Qt's input-mask letters: ToQtInputMask translates.

#include <QChar>
#include <QString>
#include <vector>

namespace tarvix {

enum class TMaskCharKind { Literal, Required, Optional };
enum class TMaskCharClass { None, Alpha, AlphaNum, Any, Digit, DigitOrSign };
enum class TMaskCase { None, Upper, Lower };

struct TMaskPosition {
    TMaskCharKind Kind = TMaskCharKind::Literal;
    TMaskCharClass Class = TMaskCharClass::None;
    TMaskCase Case = TMaskCase::None;
    QChar Literal;
};

class TEditMask {
public:
    TEditMask() = default;
    explicit TEditMask(const QString &mask);

    const QString &Mask() const { return mask_; }
    bool IsMasked() const { return !positions_.empty(); }
    int Length() const { return int(positions_.size()); }
    const TMaskPosition &At(int pos) const { return positions_[size_t(pos)]; }
    bool IsLiteral(int pos) const { return At(pos).Kind == TMaskCharKind::Literal; }
    bool SaveLiterals() const { return saveLiterals_; }
    QChar BlankChar() const { return blank_; }
    bool LeadingBlanks() const { return leadingBlanks_; }

    // The edit text with nothing typed ("__/__/____").
    QString EmptyEditText() const;
    // Places a value (the Text form) into the mask's positions.
    QString EditTextFromText(const QString &text) const;
    // The Text form of an edit text: literals kept only when saved, blanks as spaces.
    QString TextFromEditText(const QString &editText) const;
    // Whether `c` may stand at `pos`; `c` comes back in the position's case.
    bool AcceptChar(int pos, QChar &c) const;
    // True when every required position holds a character; otherwise the first empty one.
    bool Validate(const QString &editText, int *firstMissing = nullptr) const;
    // The same mask in QLineEdit's input-mask syntax.
    QString ToQtInputMask() const;

private:
    bool IsBlankAt(const QString &editText, int pos) const;

    QString mask_;
    std::vector<TMaskPosition> positions_;
    bool saveLiterals_ = true;
    QChar blank_ = QLatin1Char('_');
    bool leadingBlanks_ = false;
};

// The value laid into the mask, empty positions as spaces: ("000.000.000-00;0", "12345678901")
// gives "123.456.789-01".
QString FormatMaskText(const QString &mask, const QString &value);

} // namespace tarvix
