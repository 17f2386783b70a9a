#pragma once
// Small text, date and control helpers shared by the controls and several windows.

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace tarvix {

// Makes the tab page that holds `control` the current page (its tab shown first when hidden).
void ShowControlPage(QWidget *control);
// base1, base2 ...: the first one that no object under `owner` is named.
QString UniqueComponentName(const QObject *owner, const QString &baseName);
QString RemoveChars(const QString &text, const QString &chars);
// Digits, signs, exponent and the decimal separator only; then the text must convert.
bool IsValidFloat(const QString &text, double &value);
QString ReplaceAll(const QString &text, const QString &what, const QString &by);
QVariant ChooseVariant(bool flag, const QVariant &first, const QVariant &second);
// Two- and three-digit years to four; `pivot` splits 19xx from 20xx for two-digit years.
void ExpandYear(qint16 &year, int pivot);
int DayOfDate(const QDate &date);
int MonthOfDate(const QDate &date);
int YearOfDate(const QDate &date);
// The last n characters, blank-padded on the left when shorter and `pad` is set.
QString RightPadded(const QString &text, int n, bool pad);
// The first n characters, blank-padded on the right when shorter and `pad` is set.
QString LeftPadded(const QString &text, int n, bool pad);

} // namespace tarvix
