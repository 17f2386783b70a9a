#pragma once
// The numeric edit: amounts typed and shown in the Brazilian format ("1.234,50"), bound to a
// float, money or integer field, or keeping its own value when unbound.

#include "controls/edits/tavin_custom.h"

namespace tarvix {

class TCmTavinFloat : public TCmTavinCustom {
    Q_OBJECT
public:
    explicit TCmTavinFloat(QWidget *parent = nullptr);

    void SetDataField(const QString &name) override;
    void SetEditKind(TOrvEditKind kind) override;

    int DecimalPlaces() const { return decimalPlaces_; }
    void SetDecimalPlaces(int places);
    int IntegerPlaces() const { return integerPlaces_; }
    void SetIntegerPlaces(int places);
    bool RightZeros() const { return rightZeros_; }
    void SetRightZeros(bool v);
    bool LeftZeros() const { return leftZeros_; }
    void SetLeftZeros(bool v);
    bool UseSeparator() const { return useSeparator_; }
    void SetUseSeparator(bool v);
    bool ZeroEmpty() const { return zeroEmpty_; }
    void SetZeroEmpty(bool v);
    bool NullEmpty() const { return nullEmpty_; }
    void SetNullEmpty(bool v);

    double FloatValue() const;
    void SetFloatValue(double value);
    void SetIsNull(bool isNull);

    // The classic float format of the current settings ("###########0,.00" by default).
    QString GetFormatString() const;
    // The text of a value: null and zero may show empty while the edit has no focus.
    QString FormatValue(bool isNull, double value) const;
    // Whether `prospective` (the text after a key) is still a number within the places.
    bool AcceptChar(const QString &prospective) const;
    // The number a typed text means, in the decimal-comma form without thousands dots.
    QString NumberText(const QString &text) const;
    // An amount's zero ("0,00") or nothing at all.
    bool ShowsOnlyPlaceholder() const override;

protected:
    QString GetFieldText() const override;
    void DataChange() override;
    void UpdateData() override;
    bool FieldAcceptsChar(QChar c) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void Reformat();
    bool IntegerField() const;
    bool TakesDecimals() const;

    int decimalPlaces_ = 2;
    int integerPlaces_ = 12;
    bool rightZeros_ = true;
    bool leftZeros_ = false;
    bool useSeparator_ = true;
    bool zeroEmpty_ = false;
    bool nullEmpty_ = true;
    double value_ = 0;
    // Where a typed dot became the decimal separator (-1: none), so that a thousands group
    // typed after it ("1.234") turns it back into a thousands dot.
    qsizetype dotDecimalAt_ = -1;
};

} // namespace tarvix
