#pragma once
// The portal's list of countries for the users' mobiles: the international calling code, the
// country and its continent. Several countries share a code.

#include <QString>
#include <QStringList>

namespace tarvix {

// "55 - Brasil | América do Sul", one line per country, in the list's order.
QStringList CountryList();
// The first line of the code; empty when the code is not in the list.
QString CountryText(const QString &code);
bool CountryCodeKnown(const QString &code);

} // namespace tarvix
