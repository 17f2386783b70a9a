/*
 * Searches published files and shows whether each was viewed, when and by whom, with deletion and
 * portal synchronization from the same window. DoShow starts the transaction, reads the gates,
 * opens the folder list, restores the stored filters and then runs Pesquisar, in that order
 * because later steps read what earlier ones set up. Pesquisar turns the filter fields into a
 * TViewerQuery, BuildViewerSql makes the statement text, and the parameters are bound to match.
 * MostrarArquivosDoPai replaces the filters with one parent attachment. Synchronization reports
 * back through WindowMessage, which drives the clock and reloads the list; FormClose stores the
 * filters and ends the transaction.
 */
#include "portal/invoices/frm_visualizar_lote_fatura.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QRadioButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/app/guarded_slots.h"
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
#include "registry/core/portal_sync_seam.h"
#include "portal/sync/portal_sync_hooks.h"
#include "portal/sync/sync_state.h"
#include "portal/sync/sync_threads.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

// A and AR both have an ID column, so the aliases let Pesquisar tell the attachment key from the
// file key.
const QString kViewerFields = QStringLiteral(
    "select A.*, AR.*, AR.ID as ARQUIVOID, A.ID as ANEXOID, C.CODIGO, C.NOME, C.TEL_DDD, C.TEL, C.ENDERECO, C.NUMERO, "
    "C.RESP, U.USUARIO");

// Codes as numbers; the dates of publication, expiry, view and notice as dates; sizes by value.
const QList<TColumnOrder> kViewerOrders = {TColumnOrder::Number, TColumnOrder::Text, TColumnOrder::Text,
                                           TColumnOrder::Date,   TColumnOrder::Date, TColumnOrder::Size,
                                           TColumnOrder::Text,   TColumnOrder::Date, TColumnOrder::Date};

// An empty, half-typed or impossible date gives an invalid QDate: "05/03/2024" is 5 March,
// "31/02/2024" is invalid. Pesquisar binds the result as it comes.
QDate typedDate(const QLineEdit *edit) { return QDate::fromString(edit->text().trimmed(), QStringLiteral("dd/MM/yyyy")); }

// The list's pictures: viewed (green with a tick) and not viewed (grey).
QPixmap ViewedPicture(bool viewed)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(viewed ? QColor(0, 140, 0) : QColor(160, 160, 160));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (viewed) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPolyline(QPolygonF{QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5.5)});
    }
    return pixmap;
}

} // namespace

// Builds the text only; the caller binds the parameters. A positive ParentAnexoId wins over Filter
// and ignores Status. Otherwise the folder filter starts from the files and the three invoice
// filters start from the batch table. The parameter names here and the bindings in Pesquisar have
// to change together.
QString BuildViewerSql(const TViewerQuery &query)
{
    // QTD above 0 counts as viewed, and 0 or null as not viewed. A Status other than 0 and 1 adds
    // no condition. The not-viewed test has its own brackets, otherwise its "or" would let rows
    // past the condition before it.
    const QString status = query.Status == 0   ? QStringLiteral(" and ( A.QTD > 0 ) ")
                           : query.Status == 1 ? QStringLiteral(" and (( A.QTD = 0 ) or ( A.QTD is null ) ) ")
                                               : QString();
    QString sql;
    if (query.ParentAnexoId > 0) {
        // The two marks are plain SQL comments, so the statement is valid as it stands when
        // Gate162 is off and they are left in.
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
        // The batch table is already the main table here, so QUITADO is added directly and no
        // marks are needed; that is why this branch returns before the replacements below.
        sql = kViewerFields + (query.Gate162 ? QStringLiteral(", LN.QUITADO") : QString())
              + QStringLiteral(" from LOTE_TARVIX LN left outer join ANEXO A on ( A.ID = LN.ANEXOID )  left outer join "
                               "ARQUIVO AR on ( AR.ID = LN.ARQUIVOID ) left outer join CLIENTE C on ( C.ID = AR.CLIENTEID ) "
                               "left outer join TARVIX_USUARIO U on ( U.ID = A.LAST_TARVIX_USUARIOID ) left outer join "
                               "FATURA F on ( F.NUMERO_FATURA = LN.NUMERO_FATURA ) where (A.ID is not null) and ");
        // FATURA comes in by an outer join, so a batch row without a matching invoice has null
        // dates. Such a row fails both comparisons and drops out of the issue and due date
        // searches, but can still appear in a search by number.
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
        // With the gate on, the marks become the column and its join, so QUITADO comes back in
        // these two statements under the same name as in the batch one.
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
    // One read-committed transaction serves the folder list, the searches and the deletions, so a
    // new search can see what others have committed meanwhile.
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
    auto *search = new QGroupBox(QStringLiteral(" Parametros para pesquisa "), pnArea);
    grpPesquisa = search;
    grpPesquisa->setObjectName(QStringLiteral("grpPesquisa"));
    auto *searchRow = new QHBoxLayout(grpPesquisa);
    rdgStatus = new TCmRadioGroup(grpPesquisa);
    rdgStatus->setObjectName(QStringLiteral("rdgStatus"));
    rdgStatus->SetCaption(QStringLiteral(" Status "));
    rdgStatus->SetItems({QStringLiteral("Visualizados"), QStringLiteral("Não Visualizados"), QStringLiteral("Todos")});
    // "Não Visualizados" is the start value. The item positions 0, 1 and 2 are the Status values
    // that BuildViewerSql tests and LT_FAT_STATUS stores, so the order of the captions matters.
    rdgStatus->SetItemIndex(1);
    searchRow->addWidget(rdgStatus);
    auto *filterBox = new QGroupBox(QStringLiteral("Escolha o filtro"), grpPesquisa);
    grpFiltro = filterBox;
    grpFiltro->setObjectName(QStringLiteral("grpFiltro"));
    auto *grid = new QGridLayout(grpFiltro);
    searchRow->addWidget(grpFiltro, 1);
    rdbFatura = new QRadioButton(QStringLiteral("Intervalo de No. Fatura"), grpFiltro);
    rdbEmissao = new QRadioButton(QStringLiteral("Intervalo de Emissão Fatura"), grpFiltro);
    rdbVencto = new QRadioButton(QStringLiteral("Intervalo de Vencto Fatura"), grpFiltro);
    rdbPasta = new QRadioButton(QStringLiteral("Selecione uma pasta"), grpFiltro);
    const auto rangeEdit = [this](const char *name) {
        auto *edit = new QLineEdit(grpFiltro);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    edtNumIni = rangeEdit("edtNumIni");
    edtNumFim = rangeEdit("edtNumFim");
    for (QLineEdit *edit : {edtNumIni, edtNumFim}) {  // whole numbers of up to 12 digits
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,12}")), edit));
        edit->setMaxLength(12);
    }
    edtEmissaoIni = rangeEdit("edtEmissaoIni");
    edtEmissaoFim = rangeEdit("edtEmissaoFim");
    edtVenctoIni = rangeEdit("edtVenctoIni");
    edtVenctoFim = rangeEdit("edtVenctoFim");
    for (QLineEdit *edit : {edtEmissaoIni, edtEmissaoFim, edtVenctoIni, edtVenctoFim}) {
        edit->setInputMask(QStringLiteral("99/99/9999"));  // digits; the slashes stand
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    }
    CATEGORIA = new TCmQuery(this);
    CATEGORIA->SetName(QStringLiteral("CATEGORIA"));
    CATEGORIA->SetSQL(QStringLiteral("select * from CATEGORIA order by TITULO"));
    if (ClsDBDataModule)
        CATEGORIA->SetDatabase(ClsDBDataModule->dbMain());
    CATEGORIA->SetTransaction(transaction_);
    edtPasta = new TCmTavinEdit(grpFiltro);
    edtPasta->setObjectName(QStringLiteral("edtPasta"));
    edtPasta->SetReadOnly(true);
    edtPasta->SetLookUpDataSet(CATEGORIA);
    edtPasta->SetLookUpKeyField(QStringLiteral("TITULO"));
    edtPasta->SetLookUpShowFields(QStringLiteral("TITULO"));
    edtPasta->SetLookUpResultField(QStringLiteral("TITULO"));
    edtPasta->SetLookUpCaption(QStringLiteral("Pesquisa Pastas"));
    btnPasta = new TCmButton(grpFiltro);
    btnPasta->setObjectName(QStringLiteral("btnPasta"));
    btnPasta->setText(QStringLiteral("..."));
    btnPasta->setFixedWidth(28);
    ConnectGuarded(btnPasta, &QAbstractButton::clicked, edtPasta, [this] { edtPasta->CtrlEnter(); });
    // Each filter's button with the fields that belong to it. The buttons share one parent, so Qt
    // lets only one be checked at a time, and a change enables the fields of the new one and
    // disables those of the old.
    const QList<QPair<QRadioButton *, QList<QWidget *>>> rows = {{rdbFatura, {edtNumIni, edtNumFim}},
                                                                 {rdbEmissao, {edtEmissaoIni, edtEmissaoFim}},
                                                                 {rdbVencto, {edtVenctoIni, edtVenctoFim}},
                                                                 {rdbPasta, {edtPasta, btnPasta}}};
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(row.first, r, 0);
        int c = 1;
        for (QWidget *field : row.second)
            grid->addWidget(field, r, c++);
        // row is captured by value because rows is gone when the constructor ends, while the
        // handler lives on with the button.
        ConnectGuarded(row.first, &QRadioButton::toggled, this, [row](bool on) {
            for (QWidget *field : row.second)
                field->setEnabled(on);
        });
        for (QWidget *field : row.second)
            field->setEnabled(false);
        ++r;
    }
    grid->setColumnStretch(3, 1);
    btnPesquisar = new TCmButton(grpPesquisa);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnPesquisar->setText(QStringLiteral("&Pesquisar >>"));
    searchRow->addWidget(btnPesquisar, 0, Qt::AlignBottom);
    layout->addWidget(grpPesquisa);

    CmListView = new QTreeWidget(pnArea);
    CmListView->setObjectName(QStringLiteral("CmListView"));
    CmListView->setRootIsDecorated(false);
    CmListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CmListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    CmListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CmListView->setHeaderLabels({QStringLiteral("Cód. Cliente"), QStringLiteral("Nome"), QStringLiteral("Descrição"),
                                 QStringLiteral("Data"), QStringLiteral("Data Expiração"), QStringLiteral("Tamanho"),
                                 QStringLiteral("Visualizado por"), QStringLiteral("Visualizado em"),
                                 QStringLiteral("Notificado em")});
    // Nine widths, in step with the header labels, kViewerOrders and the texts in Pesquisar. The
    // stretch set below decides the width of columns 1 and 2 instead.
    const int widths[] = {100, 120, 200, 80, 80, 80, 100, 115, 240};
    for (int c = 0; c < 9; ++c)
        CmListView->setColumnWidth(c, widths[c]);
    // The name and the description share what the other columns leave, elided with the whole
    // text as tooltip.
    CmListView->header()->setStretchLastSection(false);
    for (const int column : {1, 2})
        CmListView->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    CmListView->setTextElideMode(Qt::ElideRight);
    CmListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    SortOnHeaderClicks(CmListView);
    auto *remove = new QAction(QStringLiteral("Excluir fatura..."), CmListView);
    CmListView->addAction(remove);
    layout->addWidget(CmListView, 1);

    auto *bottom = new QHBoxLayout;
    const auto legend = [&](QLabel *&picture, const QPixmap &pixmap, const QString &text) {
        picture = new QLabel(pnArea);
        picture->setPixmap(pixmap);
        bottom->addWidget(picture);
        bottom->addWidget(new QLabel(text, pnArea));
    };
    legend(imgVisualizados, ViewedPicture(true), QStringLiteral("Visualizados"));
    legend(imgNaoVisualizados, ViewedPicture(false), QStringLiteral("Não Visualizados"));
    bottom->addSpacing(24);
    btnSincronizar = new TCmButton(pnArea);
    btnSincronizar->setObjectName(QStringLiteral("btnSincronizar"));
    btnSincronizar->setText(QStringLiteral("Sincronizar web site"));
    bottom->addWidget(btnSincronizar);
    lblSincronizando = new QLabel(QStringLiteral("Sincronizando..."), pnArea);
    lblSincronizando->setObjectName(QStringLiteral("lblSincronizando"));
    lblSincronizando->setVisible(false);
    bottom->addWidget(lblSincronizando);
    pnlTempo = new QLabel(QStringLiteral("00:00"), pnArea);
    pnlTempo->setObjectName(QStringLiteral("pnlTempo"));
    pnlTempo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlTempo->setVisible(false);
    bottom->addWidget(pnlTempo);
    lblUltimaSinc = new QLabel(kNoSyncCaption, pnArea);
    lblUltimaSinc->setObjectName(QStringLiteral("lblUltimaSinc"));
    bottom->addWidget(lblUltimaSinc);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    CmTimerAnime = new QTimer(this);
    CmTimerAnime->setInterval(75);
    // Minutes and seconds since the start, each filled to two digits: 125000 ms gives 125000 /
    // 60000 = 2 and 125 % 60 = 5, shown as "02:05". The lower bound of 0 keeps a start tick later
    // than the current one from showing a negative time. Minutes don't wrap into hours, so 75
    // minutes show as "75:00".
    ConnectGuarded(CmTimerAnime, &QTimer::timeout, this, [this] {
        const qint64 elapsed = std::max<qint64>(0, SyncTickCount() - InicioSincronizacaoArquivos());
        pnlTempo->setText(QStringLiteral("%1:%2")
                              .arg(elapsed / 60000, 2, 10, QLatin1Char('0'))
                              .arg((elapsed / 1000) % 60, 2, 10, QLatin1Char('0')));
    });

    // There is nothing to confirm here, so the inherited OK button is hidden and the search
    // becomes the default button instead.
    btnOK->setVisible(false);
    btnOK->SetDefault(false);
    btnPesquisar->SetDefault(true);
    btnCancel->setText(QStringLiteral("&Fechar"));
    SetButtonModalResult(btnCancel, mrCancel);
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] {
        if (!IsModal())
            Close();
    });
    ConnectGuarded(btnPesquisar, &QAbstractButton::clicked, this, &TfrmVisualizarLoteFatura::Pesquisar);
    ConnectGuarded(remove, &QAction::triggered, this, &TfrmVisualizarLoteFatura::ExcluirSelecionados);
    ConnectGuarded(btnSincronizar, &QAbstractButton::clicked, this, [this] {
        // Starts a run only when none is going, then checks again: the clock appears for a run
        // just started or one already under way, and not if the start came to nothing.
        if (!SincronizandoArquivos() && dmTarvix)
            IniciarSincronizacaoArquivos(ReadSyncSettings(*dmTarvix), true);
        if (SincronizandoArquivos())
            MostrarSincronizando();
    });
    resize(1140, 640);
}

TfrmVisualizarLoteFatura::~TfrmVisualizarLoteFatura() = default;

void TfrmVisualizarLoteFatura::FormCreate()
{
    TClsCustomDialog::FormCreate();
    KeepWindowPlacement(this);
}

// To be called before the dialog is shown, because DoShow runs the search. With a positive ID,
// Pesquisar then lists the children of this attachment, and the hidden filter box also keeps
// StoreFilters from overwriting the stored filters.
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
    // The gates, the folder list and the search all read through this transaction, so it is
    // started first, unless it is already running.
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    // The gates decide what the rest may use: V106 turns on the three invoice filters, V162 the
    // QUITADO column.
    gates_ = ReadInvoicingGates(transaction_);
    // Closing first makes Open read the folders afresh if the dataset was already open.
    // RestoreFilters needs it open to find the stored folder.
    CATEGORIA->Close();
    CATEGORIA->Open();
    CATEGORIA->FieldByName(QStringLiteral("TITULO"))->SetDisplayLabel(QStringLiteral("Pasta"));
    for (QRadioButton *radio : {rdbFatura, rdbEmissao, rdbVencto})
        radio->setEnabled(gates_.V106);
    RestoreFilters();
    AtualizarUltimaSincronizacao();
    // Opening the window starts a synchronization by itself only where FileWindowsBackgroundWork
    // allows it. A run already going, wherever it was started, still gets the clock.
    if (!SincronizandoArquivos() && dmTarvix && FileWindowsBackgroundWork())
        IniciarSincronizacaoArquivos(ReadSyncSettings(*dmTarvix), false);
    if (SincronizandoArquivos())
        MostrarSincronizando();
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
    // A missing, non-numeric or out-of-range value falls back to 1, "Não Visualizados": "2" is
    // kept, "3" and an empty text become 1.
    rdgStatus->SetItemIndex(ok && status >= 0 && status <= 2 ? status : 1);
    // Locate also moves CATEGORIA to the stored folder, which is the record ChosenFolder reads
    // later, so the title shown and the current record agree.
    if (CATEGORIA->Active() && CATEGORIA->Locate(QStringLiteral("ID"), param("LT_PASTA").toInt()))
        edtPasta->SetText(CATEGORIA->FieldByName(QStringLiteral("TITULO"))->AsString());
    else
        edtPasta->SetText(QString());
}

// The ID of the current CATEGORIA record, or 0 when the dataset is closed or empty or the edit
// shows no folder. The empty-text test is needed because an open dataset stands on some record
// even if nothing was chosen.
int TfrmVisualizarLoteFatura::ChosenFolder() const
{
    if (!CATEGORIA->Active() || CATEGORIA->IsEmpty() || edtPasta->text().isEmpty())
        return 0;
    return CATEGORIA->FieldByName(QStringLiteral("ID"))->AsInteger();
}

void TfrmVisualizarLoteFatura::StoreFilters()
{
    // isVisibleTo asks whether the box would show if the dialog did, so the answer doesn't depend
    // on the window itself being visible. It is false after MostrarArquivosDoPai has hidden the
    // box.
    if (!ClsDBDataModule || !grpPesquisa->isVisibleTo(this))
        return;
    const auto store = [](const char *name, const QString &value) { ClsDBDataModule->SetParam(QString::fromLatin1(name), value); };
    store("LT_FAT_STATUS", QString::number(rdgStatus->ItemIndex()));
    store("LT_FAT_INI", edtNumIni->text());
    store("LT_FAT_FIM", edtNumFim->text());
    store("LT_FAT_DT_INI", edtEmissaoIni->text());
    store("LT_FAT_DT_FIM", edtEmissaoFim->text());
    store("LT_FAT_DTVC_INI", edtVenctoIni->text());
    store("LT_FAT_DTVC_FIM", edtVenctoFim->text());
    store("LT_PASTA", QString::number(ChosenFolder()));
    // N, E and V are the letters that RestoreFilters compares; P matches none of its three tests
    // and so leads to the folder filter.
    const char *tipo = rdbFatura->isChecked() ? "N" : rdbEmissao->isChecked() ? "E" : rdbVencto->isChecked() ? "V" : "P";
    store("LT_FAT_TIPO", QString::fromLatin1(tipo));
}

// The filters go first because ChosenFolder needs CATEGORIA still open. The rollback comes after;
// Excluir commits its own local deletions as it makes them. A window that isn't modal asks to be
// freed here.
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
    // Filter is corrected before the statement is built, and the binding below switches on the
    // same corrected value, so text and parameters can't come from different filters.
    if (query.Filter != TViewerFilter::Pasta && !gates_.V106)
        query.Filter = TViewerFilter::Pasta;
    query.Status = rdgStatus->ItemIndex();
    query.Gate162 = gates_.V162;
    try {
        auto sql = FileStatement(transaction_, BuildViewerSql(query));
        if (query.ParentAnexoId > 0) {
            sql->ParamByName(QStringLiteral("ANEXO_PAIID")).SetAsInteger(query.ParentAnexoId);
        } else {
            switch (query.Filter) {
            case TViewerFilter::Numero:
                // Up to 12 digits can be typed, and 999999999999 is beyond a 32-bit int, hence the
                // 64-bit conversion. An empty field becomes 0.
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
            // The paid note is only for files not viewed yet. QUITADO is in the statement only
            // with the gate on, so the gate and FieldIndex are tested before the field is read;
            // the order of the tests matters.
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
            item->setToolTip(1, text("NOME"));
            item->setToolTip(2, text("DESCRICAO"));
            // ANEXOID in the first role and ARQUIVOID in the second; Excluir takes them the other
            // way round, file first.
            item->setData(0, Qt::UserRole, sql->FieldByName(QStringLiteral("ANEXOID")).AsInteger());
            item->setData(0, Qt::UserRole + 1, sql->FieldByName(QStringLiteral("ARQUIVOID")).AsInteger());
            item->setToolTip(0, QStringLiteral("Endereço: ") + text("ENDERECO") + QStringLiteral(", ") + text("NUMERO")
                                    + QStringLiteral("\nResponsável: ") + text("RESP") + QStringLiteral("\nTelefone: ")
                                    + text("TEL_DDD") + QLatin1Char(' ') + text("TEL"));
            item->setIcon(0, ViewedPicture(qtd >= 1));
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
        // Columns 0 and 2 hold the client's code and the description, which go into the log. The
        // row leaves the list only when Excluir returns true.
        if (Excluir(item->data(0, Qt::UserRole + 1).toInt(), item->data(0, Qt::UserRole).toInt(), item->text(0),
                    item->text(2)))
            delete item;
    }
}

// Returns true when the row may leave the list. DeleteWebFile comes first; the local record is
// removed here only if that call got a confirmation without deleting it itself, and the user is
// asked for a reason before. Giving no reason or a failed local delete returns false and leaves
// the row.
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
    // From here dwfConfirmed is set and dwfDeletedLocally isn't, so the local record is still to
    // go; that needs a positive attachment ID.
    if (anexoId <= 0)
        return false;
    QString reason;
    if (!AskLocalDeletionReason(this, reason))
        return false;
    // The record and the two log entries are written in one transaction, so an error in one of
    // them takes back the others. The retaining forms keep the transaction open for the folder
    // list and later searches.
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

// True means the message was dealt with, even when ignored. For SyncArquivos, a WParam of 0 shows
// the clock and another value ends it; a non-zero LParam is passed over. A hidden window does
// nothing, since DoShow checks for a running synchronization and searches again.
bool TfrmVisualizarLoteFatura::WindowMessage(const TWindowMessageEvent &message)
{
    if (message.Msg() != WindowMessage::SyncArquivos)
        return false;
    if (!isVisible() || message.LParam() != 0)
        return true;
    if (message.WParam() != 0)
        FimSincronizacao();
    else
        MostrarSincronizando();
    return true;
}

// Swaps the button for the label and clock. The text is reset first so that the last run's time
// isn't seen until the first timer tick.
void TfrmVisualizarLoteFatura::MostrarSincronizando()
{
    btnSincronizar->setVisible(false);
    lblSincronizando->setVisible(true);
    pnlTempo->setText(QStringLiteral("00:00"));
    pnlTempo->setVisible(true);
    CmTimerAnime->start();
}

// Undoes MostrarSincronizando, then reads the last-run caption and searches again, since the run
// may have changed the data shown; the search clears the list and with it the selection.
void TfrmVisualizarLoteFatura::FimSincronizacao()
{
    btnSincronizar->setVisible(true);
    lblSincronizando->setVisible(false);
    pnlTempo->setVisible(false);
    CmTimerAnime->stop();
    AtualizarUltimaSincronizacao();
    Pesquisar();
}

void TfrmVisualizarLoteFatura::AtualizarUltimaSincronizacao()
{
    // The label keeps what it showed when nothing can be read.
    const QString caption = LastFileSyncCaption(transaction_);
    if (!caption.isEmpty())
        lblUltimaSinc->setText(caption);
}

} // namespace tarvix
