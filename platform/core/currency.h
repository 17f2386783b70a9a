#pragma once
// Four-decimal fixed-point money, as the office database's NUMERIC(18,4)/(15,2) columns and
// the tax figures need: sums stay exact where doubles would drift.

#include <QString>
#include <QtGlobal>
#include <cmath>
#include <compare>

namespace tarvix {

// 10 to the power n (n >= 0), for scaling fixed-point values.
qint64 PowerOfTen(int n);

class Currency {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Currency() = default;
    // Whole units (Currency(12) is 12,0000).
    constexpr Currency(int units) : raw_(qint64(units) * kScale) {}
    static constexpr Currency FromRaw(qint64 raw) { Currency c; c.raw_ = raw; return c; }
    // Rounds to the fourth decimal, halves away from zero.
    static Currency FromDouble(double value)
    {
        return FromRaw(static_cast<qint64>(std::llround(value * double(kScale))));
    }
    // A value with `scale` decimals stored as an integer (NUMERIC columns).
    static Currency FromScaled(qint64 value, int scale);

    constexpr qint64 Raw() const { return raw_; }
    double ToDouble() const { return double(raw_) / double(kScale); }
    // The value with `scale` decimals as an integer, halves away from zero.
    qint64 ToScaled(int scale) const;

    // "1234.5" style: shortest form, "." decimal separator, no thousands separator.
    QString ToPlainText() const;

    constexpr Currency operator+(Currency o) const { return FromRaw(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return FromRaw(raw_ - o.raw_); }
    constexpr Currency operator-() const { return FromRaw(-raw_); }
    Currency &operator+=(Currency o) { raw_ += o.raw_; return *this; }
    Currency &operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    Currency operator*(double f) const { return FromDouble(ToDouble() * f); }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    qint64 raw_ = 0;
};

} // namespace tarvix

#include <QMetaType>
Q_DECLARE_METATYPE(tarvix::Currency)
