#pragma once
// The due-date groups of ICMS (CAE) and ISS: the group registers over the shared GRUPO_CAE and
// GRUPO_ISS data sets, and the monthly windows that record each group's actual due date of a
// reference month (VENCIMENTO_CAE / VENCIMENTO_ISS), which then replaces the group's rule.
// Each pair is one class parameterised by the kind.

#include "platform/data/datasource.h"
#include <QList>
#include <QPair>

#include "forms/nav/area_forms.h"
#include "forms/nav/date_area_form.h"
#include "framework/data/row_set_changes.h"
#include "taxes/calendar/group_due_dates.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarvix {

class TCmTavinDate;
class TCmTavinEdit;

class TfrmCadGrupoVencimento : public TClsAreaDBGridForm {
    Q_OBJECT
public:
    TfrmCadGrupoVencimento(QWidget *owner, TGrupoVencimento kind);
    TGrupoVencimento Kind() const { return kind_; }
    TCmTavinEdit *edtGrupo = nullptr;
    TCmTavinEdit *edtDescricao = nullptr;
    TCmTavinEdit *edtDiaVencimento = nullptr;
    TCmTavinEdit *edtMesVencimento = nullptr;
    TCmTavinEdit *edtDiaUtil = nullptr;

protected:
    void FormCreate() override;

private:
    TGrupoVencimento kind_;
};

class TfrmCadGrupoCAE : public TfrmCadGrupoVencimento {
    Q_OBJECT
public:
    explicit TfrmCadGrupoCAE(QWidget *owner = nullptr) : TfrmCadGrupoVencimento(owner, TGrupoVencimento::CAE) {}
};

class TfrmCadGrupoISS : public TfrmCadGrupoVencimento {
    Q_OBJECT
public:
    explicit TfrmCadGrupoISS(QWidget *owner = nullptr) : TfrmCadGrupoVencimento(owner, TGrupoVencimento::ISS) {}
};

// The month's due date of every group. OK writes only the dates the user typed, changed or
// cleared since the month was read; a group's date another workstation changed meanwhile refuses
// the save with the offer to reload (the user's other dates stay).
class TfrmVencimentoGrupo : public TClsDateAreaDBForm {
    Q_OBJECT
public:
    TfrmVencimentoGrupo(QWidget *owner, TGrupoVencimento kind);

    // One panel per group: code, description and the month's date (empty: none recorded). The
    // description gives way to the date: cut short, whole in its tooltip.
    struct Linha {
        int Codigo = 0;
        QString Descricao;
        QLabel *Rotulo = nullptr;
        TCmTavinDate *Data = nullptr;
    };
    const QList<Linha> &Linhas() const { return linhas_; }
    // The group's panel the user is in (the first after a load), drawn in navy with white
    // texts; -1 while there are no groups.
    int Selecionada() const { return selecionada_; }
    QLabel *lblSemGrupos = nullptr;

    // Reads the groups with their dates of the month of edtDate.
    void Carrega();
    void bbtOkClick() override;
    void bbtCancelClick() override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void setDirty(bool dirty);
    void selectRow(int index);
    QString table() const;
    QString codeColumn() const;
    // The dates on screen by group code.
    TRowSet typedDates() const;
    // Writes the changes in the window's transaction; raises ERecordChanged, nothing written,
    // when a changed group's date is no longer the one read.
    void writeChanges(const QDate &month);
    // After a refused save: the stored dates, keeping the user's where the other left them.
    void reloadKeepingTyped();

    TGrupoVencimento kind_;
    QWidget *panels_ = nullptr;
    QVBoxLayout *panelsLayout_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QList<Linha> linhas_;
    TRowSet loaded_;  // the dates as read, by group code
    bool loading_ = false;
    int selecionada_ = -1;
};

class TfrmVencimentoCAE : public TfrmVencimentoGrupo {
    Q_OBJECT
public:
    explicit TfrmVencimentoCAE(QWidget *owner = nullptr) : TfrmVencimentoGrupo(owner, TGrupoVencimento::CAE) {}
};

class TfrmVencimentoISS : public TfrmVencimentoGrupo {
    Q_OBJECT
public:
    explicit TfrmVencimentoISS(QWidget *owner = nullptr) : TfrmVencimentoGrupo(owner, TGrupoVencimento::ISS) {}
};

} // namespace tarvix
