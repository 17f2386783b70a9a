#pragma once
// The IBGE municipality code of a city, from the table CIDADE_IBGE. The table belongs to the
// invoicing schema that may share the office database; without it every city has no code,
// and the log says so once.

#include <QObject>
#include <QString>

namespace tarvix {

class TOrvIBTransaction;

// The key a city is kept under: no accents, upper case, no blanks ("São Paulo" -> "SAOPAULO").
QString CityLayoutKey(const QString &cidade);

class TdmCidadeIBGE : public QObject {
    Q_OBJECT
public:
    explicit TdmCidadeIBGE(QObject *owner = nullptr);

    // The code of the city in the state; empty when the table lacks the city (or the table).
    QString GetCodigoMunicipio(const QString &cidade, const QString &uf);

private:
    bool TableExists();
    TOrvIBTransaction *transaction_ = nullptr;
    int tableState_ = -1; // -1 not yet known, 0 absent, 1 present
};

} // namespace tarvix
