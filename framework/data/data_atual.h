#pragma once
// The working reference date of the user context. Every write of Dia, Mes, Ano or Data ends
// with the owner's DateChanged, which re-titles the open windows.

#include <QDateTime>
#include <QString>

namespace tarvix {

class TCmSQLGlobals;

class TDataAtual {
public:
    explicit TDataAtual(TCmSQLGlobals *owner = nullptr);

    quint16 Dia() const { return quint16(data_.date().day()); }
    quint16 Mes() const { return quint16(data_.date().month()); }
    quint16 Ano() const { return quint16(data_.date().year()); }
    // Replace one part of the date; a date that does not exist (30 February, day 0) leaves
    // Data as it was. The change notification runs in every case.
    void SetDia(quint16 day);
    void SetMes(quint16 month);
    void SetAno(quint16 year);
    QDateTime Data() const { return data_; }
    void SetData(const QDateTime &value);
    void SetData(const QDate &value) { SetData(QDateTime(value, QTime(0, 0))); }
    // Display format of the date in captions.
    QString Mascara() const { return mascara_; }
    void SetMascara(const QString &mask) { mascara_ = mask.left(255); }

private:
    void Rebuild(int year, int month, int day);
    void Changed();

    TCmSQLGlobals *owner_;
    QDateTime data_;
    QString mascara_ = QStringLiteral("dd/mm/yyyy");
};

} // namespace tarvix
