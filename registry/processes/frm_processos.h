#pragma once
// "Gerenciador de Processos" (TfrmProcessos): the processes filtered by status, client, type and
// responsible user (the last three kept per user), the check list and the progress entries of
// the current one; new, change, close and reopen, progress entries, ticks, the report and the
// send to the portal. The window owns one transaction from show to close: what it changes is
// committed retaining at each step and anything left is rolled back at close.

#include "forms/base/hint_forms.h"
#include "forms/data/tavin_db_form.h"
#include "registry/core/options.h"
#include "registry/processes/process_store.h"

class QLabel;
class QTreeWidgetItem;
class QLineEdit;

namespace tarvix {

class ERecordChanged;
class TCmDataSet;
class TCmDBGrid;
class TCmListView;
class TLookUpPicker;
class TCmRadioGroup;
class TDataSource;
class TOrvIBTransaction;

class TfrmProcessos : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmProcessos(QWidget *owner = nullptr);
    ~TfrmProcessos() override;

    TCmPanel *pnlFilter = nullptr;
    TCmRadioGroup *rdgProcesso = nullptr;
    QLineEdit *edtApelido = nullptr;
    QLineEdit *edtTipoProcesso = nullptr;
    QLineEdit *edtUsuario = nullptr;
    QLabel *lblApelido = nullptr, *lblTipoProcesso = nullptr, *lblUsuario = nullptr;
    // The filters' look-ups: typed key or the find window (the edits above are theirs).
    TLookUpPicker *pkApelido = nullptr, *pkTipoProcesso = nullptr, *pkUsuario = nullptr;
    TCmButton *btnEsconder = nullptr;
    TCmButton *btnMostrar = nullptr;
    TCmDBGrid *CmDBGrid1 = nullptr;
    TCmDBGrid *CmDBGrid2 = nullptr;
    TCmListView *CmListView = nullptr;
    TCmPanel *pnlCmdCheckList = nullptr;
    TCmButton *CmButton1 = nullptr;  // "Gravar"
    TCmButton *CmButton2 = nullptr;  // "Cancelar"
    TCmButton *bbtNew = nullptr;
    TCmButton *bbtModify = nullptr;
    TCmButton *bbtEncerrar = nullptr;
    TCmButton *btnImpressora = nullptr;
    TCmButton *btnNovoAnd = nullptr;
    TCmButton *btnEnviar = nullptr;
    TOrvIBTransaction *OrvIBTransaction = nullptr;
    TCmDataSet *USUARIO = nullptr;
    TDataSource *dsPROCESSO_EVE = nullptr;

    // The filters as the edits name them (codes that match nothing filter nothing).
    TProcessFilter CurrentFilter() const;
    void RefreshProcessList();
    void LoadProcessCheckList();
    void SaveCheckList();
    void CancelCheckList();
    void NewProcess();
    void ModifyProcess();
    // "Encerrar" or "Reabrir" as the button reads.
    void CloseOrReopen();
    void EditProgress();
    void SendCurrentProcess();
    void PrintProcesses();
    void SetFilterExpanded(bool expanded);
    int CurrentProcessId() const;
    bool CurrentClosed() const;

protected:
    void DoShow() override;
    bool CloseQuery() override;
    void FormClose(TCloseAction &action) override;

private:
    void CurrentProcessChanged();
    void LoadStoredFilters();
    void SaveStoredFilters();
    void CheckListClicked(QTreeWidgetItem *item);
    bool Permitted(int routine, bool dialog) const;
    void Send(int processId);
    // A save refused because another workstation changed the same rows: says so and asks
    // whether to reload `what` ("o check list"); true on "Sim".
    bool OfferReload(const ERecordChanged &changed, const QString &what);
    int ClientIdOf(const QString &code) const;
    int UserIdOf(const QString &user) const;
    int TypeIdOf(const QString &text) const;

    TDataSource *dsProcessos_ = nullptr;
    QString defaultSQL_;  // PROCESSO's query before this window changed it
    TCmControllerDataSets shared_;
    TOption option_;
    bool filtersLive_ = false;
    bool loadingCheckList_ = false;
    bool may11_ = false;
    bool opened_ = false;
};

} // namespace tarvix
