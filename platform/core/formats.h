#pragma once
// The process-wide number and date formats (Brazilian by default) and the conversions
// that follow them. Format patterns are the classic ones: "dd/mm/yyyy hh:nn:ss" for dates
// ("nn" minutes, "mmmm" month name, "ddd" short day name), "#,##0.00" for numbers.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include "platform/core/currency.h"

namespace tarvix {

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar ListSeparator = QLatin1Char(';');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d 'de' mmmm 'de' yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString CurrencyString; // empty in the office's locale
    QStringList LongMonthNames;  // "Janeiro" .. "Dezembro"
    QStringList ShortMonthNames; // "Jan" .. "Dez"
    QStringList LongDayNames;    // "domingo" .. "sábado" (Sunday first)
    QStringList ShortDayNames;   // "dom" .. "sáb"
    int TwoDigitYearCenturyWindow = 50;

    static TFormatSettings Brazilian();
};

// The settings every conversion uses; InitOrvGlobals sets them once at start-up.
TFormatSettings &FormatSettings();

// Dates and times. The classic serial date: days since 30/12/1899, time as the fraction.
double DateTimeToSerial(const QDateTime &value);
QDateTime SerialToDateTime(double serial);
double DateToSerial(const QDate &value);

QString FormatDateTime(const QString &format, const QDateTime &value);
QString FormatDate(const QString &format, const QDate &value);
QString DateToStr(const QDate &value);            // ShortDateFormat
QString TimeToStr(const QTime &value);            // LongTimeFormat
QString DateTimeToStr(const QDateTime &value);    // date, then the time when not midnight
bool TryStrToDate(const QString &text, QDate &out);       // d/m/y, two-digit years by the window
bool TryStrToTime(const QString &text, QTime &out);       // h:m[:s]
bool TryStrToDateTime(const QString &text, QDateTime &out);
QDate StrToDate(const QString &text);             // raises EConvertError
QDateTime StrToDateTime(const QString &text);

// Numbers.
QString FormatFloat(const QString &format, double value);   // "#,##0.00", "0.###", "0"
QString FormatCurr(const QString &format, Currency value);
QString FloatToStr(double value);                 // shortest form, decimal separator of the settings
QString CurrToStr(Currency value);
bool TryStrToFloat(const QString &text, double &out);       // accepts thousands separators
bool TryStrToCurr(const QString &text, Currency &out);
bool TryStrToInt(const QString &text, qint64 &out);
double StrToFloat(const QString &text);           // raises EConvertError
qint64 StrToInt(const QString &text);             // raises EConvertError
qint64 StrToIntDef(const QString &text, qint64 fallback);

} // namespace tarvix
