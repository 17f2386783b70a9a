#include "portal/invoices/frm_visualizar_lote_fatura.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "framework/data/cm_query.h"
#include "controls/labels/cm_panel.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/ui/window_messages.h"
#include "portal/files/file_dialogs.h"
#include "portal/files/file_list.h"
#include "portal/files/file_upload_panel.h"
#include "forms/data/find_seam.h"
#include "portal/files/list_sort.h"
#include "portal/files/window_placement.h"
#include "portal/files/file_sql.h"
#include "portal/sync/portal_sync_hooks.h"
#include "portal/sync/sync_state.h"
#include "portal/sync/sync_threads.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

const QString kViewerFields = QStringLiteral(
    "select A.*, AR.*, AR.ID as ARQUIVOID, A.ID as ANEXOID, C.CODIGO, C.NOME, C.TEL_DDD, C.TEL, C.ENDERECO, C.NUMERO, "
    "C.RESP, U.USUARIO");

// Codes as numbers; the dates of publication, expiry, view and notice as dates; sizes by value.
const QList<TColumnOrder> kViewerOrders = {TColumnOrder::Number, TColumnOrder::Text, TColumnOrder::Text,
                                           TColumnOrder::Date,   TColumnOrder::Date, TColumnOrder::Size,
                                           TColumnOrder::Text,   TColumnOrder::Date, TColumnOrder::Date};

QDate typedDate(const QLineEdit *edit) { return QDate::fromString(edit->text().trimmed(), QStringLiteral("dd/MM/yyyy")); }

} // namespace

QString BuildViewerSql(const TViewerQuery &query)
{
    const QString status = query.Status == 0   ? QStringLiteral(" and ( A.QTD > 0 ) ")
                           : query.Status == 1 ? QStringLiteral(" and (( A.QTD = 0 ) or ( A.QTD is null ) ) ")
                                               : QString();
    QString sql;
    if (query.ParentAnexoId > 0) {
        sql = kViewerFields + QStringLiteral(" /*FIELD_QUITADO_LOTE_TARVIX*/ from ANEXO A left outer join ARQUIVO AR on ( "
                                             "AR.ANEXOID = A.ID ) left outer join CLIENTE C on ( C.ID = AR.CLIENTEID ) "
                                             "left outer join TARVIX_USUARIO U on ( U.ID = A.LAST_TARVIX_USUARIOID )  "
                                             "/*LEFT_JOIN_LOTE_TARVIX*/ where ( A.PAI_ANEXOID = :ANEXO_PAIID )  order by "
                                             "C.CODIGO");
    } else if (query.Filter == TViewerFilter::Pasta) {
        sql = kViewerFields + QStringLiteral(" /*FIELD_QUITADO_LOTE_TARVIX*/ from ARQUIVO AR left outer join ANEXO A on ( "
                                             "A.ID = AR.ANEXOID ) left outer join CLIENTE C on ( C.ID = AR.CLIENTEID ) left "
                                             "outer join TARVIX_USUARIO U on ( U.ID = A.LAST_TARVIX_USUARIOID )  "
                                             "/*LEFT_JOIN_LOTE_TARVIX*/ where ( AR.CATEGORIAID = :CATEGORIA ) ")
              + status + QStringLiteral(" order by C.CODIGO ");
    } else {
        sql = kViewerFields + (query.Gate162 ? QStringLiteral(", LN.QUITADO") : QString())
              + QStringLiteral(" from LOTE_TARVIX LN left outer join ANEXO A on ( A.ID = LN.ANEXOID )  left outer join "
                               "ARQUIVO AR on ( AR.ID = LN.ARQUIVOID ) left outer join CLIENTE C on ( C.ID = AR.CLIENTEID ) "
                               "left outer join TARVIX_USUARIO U on ( U.ID = A.LAST_TARVIX_USUARIOID ) left outer join "
                               "FATURA F on ( F.NUMERO_FATURA = LN.NUMERO_FATURA ) where (A.ID is not null) and ");
        switch (query.Filter) {
        case TViewerFilter::Numero:
            sql += QStringLiteral(" ( LN.NUMERO_FATURA >= :NUM_INICIO and LN.NUMERO_FATURA <= :NUM_FINAL ) ") + status
                   + QStringLiteral(" order by LN.NUMERO_FATURA ");
            break;
        case TViewerFilter::Emissao:
            sql += QStringLiteral(" ( F.EMISSAO >= :EMISSAO_INICIO and F.EMISSAO <= :EMISSAO_FINAL  ) ") + status
                   + QStringLiteral(" order by F.EMISSAO, F.NUMERO_FATURA ");
            break;
        default:
            sql += QStringLiteral(" ( F.VENCIMENTO >= :VENCTO_INICIO and F.VENCIMENTO <= :VENCTO_FINAL ) ") + status
                   + QStringLiteral(" order by F.VENCIMENTO, F.NUMERO_FATURA ");
            break;
        }
        return sql;
    }
    if (query.Gate162) {
        sql.replace(QStringLiteral("/*FIELD_QUITADO_LOTE_TARVIX*/"), QStringLiteral(", LN2.QUITADO "));
        sql.replace(QStringLiteral("/*LEFT_JOIN_LOTE_TARVIX*/"),
                    QStringLiteral(" left outer join LOTE_TARVIX LN2 on ( LN2.ARQUIVOID = AR.ID )"));
    }
    return sql;
}

TfrmVisualizarLoteFatura::TfrmVisualizarLoteFatura(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmVisualizarLoteFatura"));
    SetCaption(QStringLiteral("Visualizar confirmação de leitura"));
    transaction_ = new TOrvIBTransaction(this);
    transaction_->SetParams(ReadCommittedParams());
    if (ClsDBDataModule)
        transaction_->SetDefaultDatabase(ClsDBDataModule->dbMain());
    if (dmTarvix) {
        try {
            dmTarvix->ReadOptions(option_);
        } catch (const std::exception &) {
        }
    }
    auto *layout = new QVBoxLayout(pnArea);
    grpPesquisa = new QWidget(pnArea);
    auto *grid = new QGridLayout(grpPesquisa);
    grid->addWidget(new QLabel(QStringLiteral(" Status "), grpPesquisa), 0, 0);
    rdgStatus = new QComboBox(grpPesquisa);
    rdgStatus->addItems({QStringLiteral("Visualizados"), QStringLiteral("Não Visualizados"), QStringLiteral("Todos")});
    rdgStatus->setCurrentIndex(1);
    grid->addWidget(rdgStatus, 0, 1);
    rdbFatura = new QRadioButton(QStringLiteral("Intervalo de No. Fatura"), grpPesquisa);
    rdbEmissao = new QRadioButton(QStringLiteral("Intervalo de Emissão Fatura"), grpPesquisa);
    rdbVencto = new QRadioButton(QStringLiteral("Intervalo de Vencto Fatura"), grpPesquisa);
    rdbPasta = new QRadioButton(QStringLiteral("Selecione uma pasta"), grpPesquisa);
    edtNumIni = new QLineEdit(grpPesquisa);
    edtNumFim = new QLineEdit(grpPesquisa);
    edtEmissaoIni = new QLineEdit(grpPesquisa);
    edtEmissaoFim = new QLineEdit(grpPesquisa);
    edtVenctoIni = new QLineEdit(grpPesquisa);
    edtVenctoFim = new QLineEdit(grpPesquisa);
    for (QLineEdit *edit : {edtEmissaoIni, edtEmissaoFim, edtVenctoIni, edtVenctoFim})
        edit->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    CATEGORIA = new TCmQuery(this);
    CATEGORIA->SetName(QStringLiteral("CATEGORIA"));
    CATEGORIA->SetSQL(QStringLiteral("select * from CATEGORIA order by TITULO"));
    if (ClsDBDataModule)
        CATEGORIA->SetDatabase(ClsDBDataModule->dbMain());
    CATEGORIA->SetTransaction(transaction_);
    edtPasta = new TCmTavinEdit(grpPesquisa);
    edtPasta->setObjectName(QStringLiteral("edtPasta"));
    edtPasta->SetReadOnly(true);
    edtPasta->SetLookUpDataSet(CATEGORIA);
    edtPasta->SetLookUpKeyField(QStringLiteral("TITULO"));
    edtPasta->SetLookUpShowFields(QStringLiteral("TITULO"));
    edtPasta->SetLookUpResultField(QStringLiteral("TITULO"));
    edtPasta->SetLookUpCaption(QStringLiteral("Pesquisa Pastas"));
    btnPasta = new TCmButton(grpPesquisa);
    btnPasta->setText(QStringLiteral("..."));
    btnPasta->setFixedWidth(28);
    connect(btnPasta, &QAbstractButton::clicked, edtPasta, [this] { edtPasta->CtrlEnter(); });
    const QList<QPair<QRadioButton *, QList<QWidget *>>> rows = {{rdbFatura, {edtNumIni, edtNumFim}},
                                                                 {rdbEmissao, {edtEmissaoIni, edtEmissaoFim}},
                                                                 {rdbVencto, {edtVenctoIni, edtVenctoFim}},
                                                                 {rdbPasta, {edtPasta, btnPasta}}};
    int r = 1;
    for (const auto &row : rows) {
        grid->addWidget(row.first, r, 0);
        int c = 1;
        for (QWidget *field : row.second)
            grid->addWidget(field, r, c++);
        connect(row.first, &QRadioButton::toggled, this, [row](bool on) {
            for (QWidget *field : row.second)
                field->setEnabled(on);
        });
        for (QWidget *field : row.second)
            field->setEnabled(false);
        ++r;
    }
    auto *search = new TCmButton(grpPesquisa);
    search->setText(QStringLiteral("&Pesquisar >>"));
    grid->addWidget(search, r, 2);
    layout->addWidget(grpPesquisa);
    CmListView = new QTreeWidget(pnArea);
    CmListView->setRootIsDecorated(false);
    CmListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CmListView->setHeaderLabels({QStringLiteral("Cód. Cliente"), QStringLiteral("Nome"), QStringLiteral("Descrição"),
                                 QStringLiteral("Data"), QStringLiteral("Data Expiração"), QStringLiteral("Tamanho"),
                                 QStringLiteral("Visualizado por"), QStringLiteral("Visualizado em"),
                                 QStringLiteral("Notificado em")});
    CmListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    SortOnHeaderClicks(CmListView);
    auto *remove = new QAction(QStringLiteral("Excluir fatura..."), CmListView);
    CmListView->addAction(remove);
    layout->addWidget(CmListView, 1);
    btnOK->setText(QStringLiteral("Sincronizar web site"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    SetButtonModalResult(btnCancel, mrCancel);
    connect(btnCancel, &QAbstractButton::clicked, this, [this] {
        if (!IsModal())
            Close();
    });
    connect(search, &QAbstractButton::clicked, this, &TfrmVisualizarLoteFatura::Pesquisar);
    connect(remove, &QAction::triggered, this, &TfrmVisualizarLoteFatura::ExcluirSelecionados);
    connect(btnOK, &QAbstractButton::clicked, this, [this] {
        if (dmTarvix && !SincronizandoArquivos())
            IniciarSincronizacaoArquivos(ReadSyncSettings(*dmTarvix), true);
    });
    resize(1000, 600);
}

TfrmVisualizarLoteFatura::~TfrmVisualizarLoteFatura() = default;

void TfrmVisualizarLoteFatura::FormCreate()
{
    TClsCustomDialog::FormCreate();
    KeepWindowPlacement(this);
}

void TfrmVisualizarLoteFatura::MostrarArquivosDoPai(int parentAnexoId)
{
    parentAnexoId_ = parentAnexoId;
    grpPesquisa->setVisible(false);
}

TViewerFilter TfrmVisualizarLoteFatura::Filter() const
{
    if (rdbFatura->isChecked())
        return TViewerFilter::Numero;
    if (rdbEmissao->isChecked())
        return TViewerFilter::Emissao;
    if (rdbVencto->isChecked())
        return TViewerFilter::Vencimento;
    return TViewerFilter::Pasta;
}

void TfrmVisualizarLoteFatura::DoShow()
{
    TClsCustomDialog::DoShow();
    UseFindWindowForLookUp(edtPasta);
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    gates_ = ReadInvoicingGates(transaction_);
    CATEGORIA->Close();
    CATEGORIA->Open();
    CATEGORIA->FieldByName(QStringLiteral("TITULO"))->SetDisplayLabel(QStringLiteral("Pasta"));
    for (QRadioButton *radio : {rdbFatura, rdbEmissao, rdbVencto})
        radio->setEnabled(gates_.V106);
    RestoreFilters();
    if (dmTarvix && !SincronizandoArquivos() && FileWindowsBackgroundWork())
        IniciarSincronizacaoArquivos(ReadSyncSettings(*dmTarvix), false);
    Pesquisar();
}

void TfrmVisualizarLoteFatura::RestoreFilters()
{
    if (!ClsDBDataModule)
        return;
    const auto param = [](const char *name) { return ClsDBDataModule->GetParam(QString::fromLatin1(name)); };
    const QString tipo = param("LT_FAT_TIPO");
    if (gates_.V106) {
        edtNumIni->setText(param("LT_FAT_INI"));
        edtNumFim->setText(param("LT_FAT_FIM"));
        edtEmissaoIni->setText(param("LT_FAT_DT_INI"));
        edtEmissaoFim->setText(param("LT_FAT_DT_FIM"));
        edtVenctoIni->setText(param("LT_FAT_DTVC_INI"));
        edtVenctoFim->setText(param("LT_FAT_DTVC_FIM"));
        rdbFatura->setChecked(tipo == QLatin1String("N"));
        rdbEmissao->setChecked(tipo == QLatin1String("E"));
        rdbVencto->setChecked(tipo == QLatin1String("V"));
    }
    if (!rdbFatura->isChecked() && !rdbEmissao->isChecked() && !rdbVencto->isChecked())
        rdbPasta->setChecked(true);
    bool ok = false;
    const int status = param("LT_FAT_STATUS").toInt(&ok);
    rdgStatus->setCurrentIndex(ok && status >= 0 && status <= 2 ? status : 1);
    if (CATEGORIA->Active() && CATEGORIA->Locate(QStringLiteral("ID"), param("LT_PASTA").toInt()))
        edtPasta->SetText(CATEGORIA->FieldByName(QStringLiteral("TITULO"))->AsString());
    else
        edtPasta->SetText(QString());
}

int TfrmVisualizarLoteFatura::ChosenFolder() const
{
    if (!CATEGORIA->Active() || CATEGORIA->IsEmpty() || edtPasta->text().isEmpty())
        return 0;
    return CATEGORIA->FieldByName(QStringLiteral("ID"))->AsInteger();
}

void TfrmVisualizarLoteFatura::StoreFilters()
{
    if (!ClsDBDataModule || !grpPesquisa->isVisibleTo(this))
        return;
    const auto store = [](const char *name, const QString &value) { ClsDBDataModule->SetParam(QString::fromLatin1(name), value); };
    store("LT_FAT_STATUS", QString::number(rdgStatus->currentIndex()));
    store("LT_FAT_INI", edtNumIni->text());
    store("LT_FAT_FIM", edtNumFim->text());
    store("LT_FAT_DT_INI", edtEmissaoIni->text());
    store("LT_FAT_DT_FIM", edtEmissaoFim->text());
    store("LT_FAT_DTVC_INI", edtVenctoIni->text());
    store("LT_FAT_DTVC_FIM", edtVenctoFim->text());
    store("LT_PASTA", QString::number(ChosenFolder()));
    const char *tipo = rdbFatura->isChecked() ? "N" : rdbEmissao->isChecked() ? "E" : rdbVencto->isChecked() ? "V" : "P";
    store("LT_FAT_TIPO", QString::fromLatin1(tipo));
}

void TfrmVisualizarLoteFatura::FormClose(TCloseAction &action)
{
    StoreFilters();
    CATEGORIA->Close();
    if (transaction_->InTransaction())
        transaction_->Rollback();
    if (!IsModal())
        action = caFree;
}

void TfrmVisualizarLoteFatura::Pesquisar()
{
    CmListView->clear();
    TViewerQuery query;
    query.ParentAnexoId = parentAnexoId_;
    query.Filter = Filter();
    if (query.Filter != TViewerFilter::Pasta && !gates_.V106)
        query.Filter = TViewerFilter::Pasta;
    query.Status = rdgStatus->currentIndex();
    query.Gate162 = gates_.V162;
    try {
        auto sql = FileStatement(transaction_, BuildViewerSql(query));
        if (query.ParentAnexoId > 0) {
            sql->ParamByName(QStringLiteral("ANEXO_PAIID")).SetAsInteger(query.ParentAnexoId);
        } else {
            switch (query.Filter) {
            case TViewerFilter::Numero:
                sql->ParamByName(QStringLiteral("NUM_INICIO")).SetAsLargeInt(edtNumIni->text().trimmed().toLongLong());
                sql->ParamByName(QStringLiteral("NUM_FINAL")).SetAsLargeInt(edtNumFim->text().trimmed().toLongLong());
                break;
            case TViewerFilter::Emissao:
                sql->ParamByName(QStringLiteral("EMISSAO_INICIO")).SetAsDate(typedDate(edtEmissaoIni));
                sql->ParamByName(QStringLiteral("EMISSAO_FINAL")).SetAsDate(typedDate(edtEmissaoFim));
                break;
            case TViewerFilter::Vencimento:
                sql->ParamByName(QStringLiteral("VENCTO_INICIO")).SetAsDate(typedDate(edtVenctoIni));
                sql->ParamByName(QStringLiteral("VENCTO_FINAL")).SetAsDate(typedDate(edtVenctoFim));
                break;
            case TViewerFilter::Pasta:
                sql->ParamByName(QStringLiteral("CATEGORIA")).SetAsInteger(ChosenFolder());
                break;
            }
        }
        for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
            const auto text = [&](const char *name) { return sql->FieldByName(QString::fromLatin1(name)).AsString(); };
            const int qtd = sql->FieldByName(QStringLiteral("QTD")).AsInteger();
            const bool paid = query.Gate162 && qtd < 1 && sql->FieldIndex(QStringLiteral("QUITADO")) >= 0
                              && text("QUITADO") == QLatin1String("S");
            auto *item = new TOrderedListItem(
                CmListView,
                QStringList{text("CODIGO"), text("NOME"), text("DESCRICAO"),
                            sql->FieldByName(QStringLiteral("DATAREF")).AsDate().toString(QStringLiteral("dd/MM/yyyy")),
                            ExpiryText(text("EXPIRA")), SizeText(sql->FieldByName(QStringLiteral("FILESIZE")).AsInt64()),
                            text("USUARIO"),
                            ViewedText(sql->FieldByName(QStringLiteral("LAST_VIEW_DATE")).AsDate(),
                                       sql->FieldByName(QStringLiteral("LAST_VIEW_TIME")).AsVariant().toTime()),
                            NotifiedText(sql->FieldByName(QStringLiteral("ENVIO_DATA")).AsDate(),
                                         paid ? kPaidNote : QString())},
                kViewerOrders);
            item->setData(0, Qt::UserRole, sql->FieldByName(QStringLiteral("ANEXOID")).AsInteger());
            item->setData(0, Qt::UserRole + 1, sql->FieldByName(QStringLiteral("ARQUIVOID")).AsInteger());
            item->setToolTip(0, QStringLiteral("Endereço: ") + text("ENDERECO") + QStringLiteral(", ") + text("NUMERO")
                                    + QStringLiteral("\nResponsável: ") + text("RESP") + QStringLiteral("\nTelefone: ")
                                    + text("TEL_DDD") + QLatin1Char(' ') + text("TEL"));
            if (qtd >= 1)
                item->setForeground(0, QColor(0, 110, 0));
        }
        sql->Close();
    } catch (const std::exception &) {
        // The list stays as far as it got.
    }
    KeepListSorted(CmListView);
}

void TfrmVisualizarLoteFatura::ExcluirSelecionados()
{
    QList<QTreeWidgetItem *> selected = CmListView->selectedItems();
    if (selected.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione um arquivo para excluir."), BoxIcon::Warning);
        return;
    }
    for (QTreeWidgetItem *item : selected) {
        if (ShowMessageBox(QStringLiteral("Excluir arquivo"), QStringLiteral("Deseja realmente apagar este arquivo?"),
                           BoxIcon::Question, BoxButtons::YesNo)
            != mrYes)
            continue;
        if (Excluir(item->data(0, Qt::UserRole + 1).toInt(), item->data(0, Qt::UserRole).toInt(), item->text(0),
                    item->text(2)))
            delete item;
    }
}

bool TfrmVisualizarLoteFatura::Excluir(int arquivoId, int anexoId, const QString &codigo, const QString &descricao)
{
    if (arquivoId < 1 || !dmTarvix)
        return false;
    const int flags = dmTarvix->DeleteWebFile(option_.Exportacao.CHAVE_EXP + QStringLiteral("/tvx_delete_arquivo.php"),
                                              arquivoId, transaction_, option_, true, Name());
    if (!(flags & (dwfConfirmed | dwfDeletedLocally))) {
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("Não foi possível realizar essa operação. \rVerifique sua conexão com a internet e "
                                      "tente novamente."),
                       BoxIcon::Warning);
        return false;
    }
    if (flags & dwfDeletedLocally)
        return true;
    if (anexoId <= 0)
        return false;
    QString reason;
    if (!AskLocalDeletionReason(this, reason))
        return false;
    try {
        dmTarvix->DeleteFileRecord(arquivoId, anexoId, transaction_);
        ClsDBDataModule->LogUserAction(transaction_, QStringLiteral("Gerenciador de Arquivos"), Name(),
                                       QStringLiteral("Excluído: Cód.Cli:") + codigo + QStringLiteral(" | Desc.:") + descricao,
                                       arquivoId);
        ClsDBDataModule->LogUserAction(transaction_, QStringLiteral("Gerenciador de Arquivos"), Name(),
                                       QStringLiteral("Motivo:") + reason, arquivoId);
        transaction_->CommitRetaining();
        return true;
    } catch (const std::exception &) {
        transaction_->RollbackRetaining();
        return false;
    }
}

bool TfrmVisualizarLoteFatura::WindowMessage(const TWindowMessageEvent &message)
{
    if (message.Msg() != WindowMessage::SyncArquivos)
        return false;
    if (isVisible() && message.LParam() == 0 && message.WParam() != 0)
        Pesquisar();
    return true;
}

} // namespace tarvix
