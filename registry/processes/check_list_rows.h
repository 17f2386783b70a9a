#pragma once
// A process type's check list as the type's record rows: the items the window shows, in their
// order, saved with the type under its final number in the type's commit. Only what the user
// changed since the list was read is written, each column only while it still holds what was
// read (another workstation's change of another column stays); a removed item another
// workstation changed, or a changed item it changed or removed, refuses the save
// (ERecordChanged) and the reload keeps the user's changes wherever the other left the item.

#include <functional>

#include <QList>
#include <QString>
#include <QVariant>

#include "framework/data/record_rows.h"

namespace tarvix {

class TOrvIBTransaction;

struct TCheckListItem {
    int ID = 0; // 0: added on screen, not stored yet
    QString TITULO;
    QVariant PRIORIDADE, DESCRICAO_AUTOMATICO, DESCRICAO_ANDAMENTO, DESCRICAO_TP_ANDAMENTO;
    bool operator==(const TCheckListItem &) const = default;
};

// The stored items of type `type` in PRIORIDADE, ID order.
QList<TCheckListItem> ReadCheckList(TOrvIBTransaction *transaction, int type);
// The items of `fromType`, as new items (no ID) to append to another type's list.
QList<TCheckListItem> CheckListCopies(TOrvIBTransaction *transaction, int fromType);

class TCheckListRows : public TRecordRows {
public:
    // What the window shows (each item's PRIORIDADE is its place in the list), and how the
    // rows reloaded after a refusal are put back on screen.
    std::function<QList<TCheckListItem>()> Shown;
    std::function<void(const QList<TCheckListItem> &)> Show;
    // The item-log rows written with the save, one per item under its number: the item
    // window's screen and name.
    QString Tela, FormName;

    // Reads the items of `type`; they become what the next save compares with.
    QList<TCheckListItem> Read(TOrvIBTransaction *transaction, int type);

    void SaveRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted) override;
    void ForgetRead() override;
    void ReloadKeepingEdits(TOrvIBTransaction *transaction, const QVariant &key) override;

private:
    QList<TCheckListItem> read_;
    int readType_ = 0;
};

} // namespace tarvix
