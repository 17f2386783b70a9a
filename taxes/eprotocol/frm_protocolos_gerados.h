#pragma once
// "e-Protocolos Gerados": the e-Protocols generated while the generation window is open.

#include <QDate>
#include <QList>
#include <QString>

#include "forms/base/hint_forms.h"

class QTreeWidget;

namespace tarvix {

struct TProtocoloGerado {
    int ProtocoloID = 0;
    QDate Emissao;
    QString Codigo, Nome;
};

class TfrmProtocolosGerados : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmProtocolosGerados(QWidget *owner = nullptr);
    void Carrega(const QList<TProtocoloGerado> &gerados);
    QTreeWidget *GridProtocolos = nullptr;
};

// Shown modally over `owner`.
void MostraProtocolosGerados(const QList<TProtocoloGerado> &gerados, QWidget *owner);

} // namespace tarvix
