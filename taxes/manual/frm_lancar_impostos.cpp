#include "taxes/manual/frm_lancar_impostos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "forms/menu/cls_menu_form.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "platform/core/formats.h"
#include "platform/fb/fb_statement.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/common/consistency_list.h"
#include "taxes/eprotocol/movement_resend.h"
#include "taxes/imported/frm_autorizar_impostos_importados.h"
#include "taxes/pdfmerge/pdf_merge.h"

namespace tarvix {

namespace {

enum ManualClientRole { MRoleId = Qt::UserRole, MRoleQuota, MRoleFinanceira, MRoleCodigo, MRoleNome, MRoleUF, MRoleCidade };
enum ManualTaxRole { TRoleId = Qt::UserRole, TRoleGuia, TRoleConfigurado, TRoleDesativado, TRoleTitulo };

// "1.234,56" (or "1234.56") as a value; empty gives zero.
Currency parseMoney(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return Currency();
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("O valor \"%1\" não é um número válido.").arg(text.trimmed()));
    return Currency::FromDouble(v);
}

QString moneyText(Currency value)
{
    return value == Currency() ? QString() : FormatFloat(QStringLiteral("#,##0.00"), value.ToDouble());
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("//"))
        return QDate();
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw Exception(QStringLiteral("A data \"%1\" não é válida.").arg(t));
    return d;
}

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QLineEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    return edit;
}

QLineEdit *numberEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

TCmSQLGlobals *manualUser()
{
    return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
}

QString manualParam(const QString &name, bool ofUser)
{
    TCmSQLGlobals *g = manualUser();
    if (!g)
        return QString();
    const QString v = ClsDBDataModule->GetParamFor(name, ofUser ? g->Usuario() : QString(),
                                                   ofUser ? QString::number(g->ModuloID()) : QStringLiteral("8"));
    return v == TClsDBDataModule::ParamReadFailure() ? QString() : v;
}

void setManualParam(const QString &name, const QString &value)
{
    if (TCmSQLGlobals *g = manualUser())
        ClsDBDataModule->SetParamFor(name, value, g->Usuario(), QString::number(g->ModuloID()));
}

} // namespace

TfrmLancarImpostos::TfrmLancarImpostos(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmLancarImpostos"));
    SetKeptByMenu(this, true);
    SetCaption(QStringLiteral("Impostos Manuais"));
    resize(1150, 680);
    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Data Competência"), pnArea));
    edtDataRef = new QDateEdit(pnArea);
    edtDataRef->setObjectName(QStringLiteral("edtDataRef"));
    edtDataRef->setCalendarPopup(true);
    edtDataRef->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    top->addWidget(edtDataRef);
    top->addWidget(new QLabel(QStringLiteral("Cliente"), pnArea));
    cbCliente = new QComboBox(pnArea);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    cbCliente->setMinimumWidth(340);
    top->addWidget(cbCliente, 1);
    layout->addLayout(top);
    auto *boxes = new QHBoxLayout();
    chbListaImpostos = new QCheckBox(QStringLiteral("Listar só os impostos configurados"), pnArea);
    chbVisualizarImpostos = new QCheckBox(QStringLiteral("Visualizar impostos importados"), pnArea);
    boxes->addWidget(chbListaImpostos);
    boxes->addWidget(chbVisualizarImpostos);
    boxes->addStretch(1);
    layout->addLayout(boxes);

    auto *split = new QSplitter(Qt::Horizontal, pnArea);
    Grid = new QTreeWidget(split);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setRootIsDecorated(false);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setHeaderLabels({QStringLiteral("Cód."), QStringLiteral("Imposto"), QStringLiteral("Vencimento"),
                           QStringLiteral("Valor"), QStringLiteral("e-Protocolo"), QStringLiteral("Origem")});
    Grid->header()->resizeSection(1, 220);
    Grid->setColumnHidden(5, true);

    auto *editor = new QWidget(split);
    auto *form = new QFormLayout(editor);
    edtImposto = new QComboBox(editor);
    edtImposto->setObjectName(QStringLiteral("edtImposto"));
    form->addRow(QStringLiteral("Cód. Imposto"), edtImposto);
    edtPeriodoApuracao = dateEdit(editor, QStringLiteral("edtPeriodoApuracao"));
    form->addRow(QStringLiteral("Período Apuração"), edtPeriodoApuracao);
    edtVencimento = dateEdit(editor, QStringLiteral("edtVencimento"));
    form->addRow(QStringLiteral("Vencimento"), edtVencimento);
    edtQuota = new QComboBox(editor);
    edtQuota->setObjectName(QStringLiteral("edtQuota"));
    edtQuota->addItems({QString(), QStringLiteral("0 - Quota Única"), QStringLiteral("1 - 1ª Quota"),
                        QStringLiteral("2 - 2ª Quota"), QStringLiteral("3 - 3ª Quota")});
    form->addRow(QStringLiteral("Quota"), edtQuota);
    edtResiduo = numberEdit(editor, QStringLiteral("edtResiduo"));
    form->addRow(QStringLiteral("Resíduo Anterior"), edtResiduo);
    edtBaseCalculo = numberEdit(editor, QStringLiteral("edtBaseCalculo"));
    form->addRow(QStringLiteral("Base Cálculo"), edtBaseCalculo);
    edtBaseCalcAcum = numberEdit(editor, QStringLiteral("edtBaseCalcAcum"));
    form->addRow(QStringLiteral("Base Cálc. Acumul."), edtBaseCalcAcum);
    edtValor = numberEdit(editor, QStringLiteral("edtValor"));
    form->addRow(QStringLiteral("Valor"), edtValor);
    edtAliq = numberEdit(editor, QStringLiteral("edtAliq"));
    form->addRow(QStringLiteral("Aliquota"), edtAliq);
    chb13 = new QCheckBox(QStringLiteral("13o. Salário"), editor);
    form->addRow(QString(), chb13);
    edtCodServ = new QLineEdit(editor);
    edtCodServ->setObjectName(QStringLiteral("edtCodServ"));
    form->addRow(QStringLiteral("Cód. Serviço"), edtCodServ);
    edtRetido = numberEdit(editor, QStringLiteral("edtRetido"));
    form->addRow(QStringLiteral("Retido Fonte"), edtRetido);
    chbAtrasado = new QCheckBox(QStringLiteral("Atrasado"), editor);
    form->addRow(QString(), chbAtrasado);
    edtValorMulta = numberEdit(editor, QStringLiteral("edtValorMulta"));
    form->addRow(QStringLiteral("Valor Multa"), edtValorMulta);
    edtValorJuros = numberEdit(editor, QStringLiteral("edtValorJuros"));
    form->addRow(QStringLiteral("Valor Juros"), edtValorJuros);
    edtValorTotal = numberEdit(editor, QStringLiteral("edtValorTotal"));
    form->addRow(QStringLiteral("Valor Total"), edtValorTotal);
    edtPagarAte = dateEdit(editor, QStringLiteral("edtPagarAte"));
    form->addRow(QStringLiteral("Pagar Até"), edtPagarAte);
    memObs = new QPlainTextEdit(editor);
    memObs->setObjectName(QStringLiteral("memObs"));
    memObs->setMaximumHeight(60);
    form->addRow(QStringLiteral("Observação"), memObs);
    auto *anexo = new QHBoxLayout();
    btnAnexo = new TCmButton(editor);
    btnAnexo->setObjectName(QStringLiteral("btnAnexo"));
    btnAnexo->setText(QStringLiteral("Anexar..."));
    lblAnexo = new QLabel(editor);
    anexo->addWidget(btnAnexo);
    anexo->addWidget(lblAnexo, 1);
    form->addRow(QStringLiteral(" Anexo "), anexo);
    form->addRow(new QLabel(QStringLiteral("Campo azul é de preenchimento obrigatório."), editor));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto *nav = new QHBoxLayout();
    bbtNew = new TCmButton(pnArea);
    bbtNew->setText(QStringLiteral("&Novo"));
    bbtModify = new TCmButton(pnArea);
    bbtModify->setText(QStringLiteral("&Alterar"));
    bbtDelete = new TCmButton(pnArea);
    bbtDelete->setText(QStringLiteral("&Excluir"));
    nav->addWidget(bbtNew);
    nav->addWidget(bbtModify);
    nav->addWidget(bbtDelete);
    nav->addStretch(1);
    layout->addLayout(nav);
    btnOK->setText(QStringLiteral("&Gravar"));
    btnCancel->setText(QStringLiteral("C&ancelar"));

    transaction_ = new TOrvIBTransaction(this);
    transaction_->SetParams(ReadCommittedParams());
    transaction_->SetDefaultAction(TARollback);
    setEditing(false);

    connect(bbtNew, &QAbstractButton::clicked, this, [this] { Novo(); });
    connect(bbtModify, &QAbstractButton::clicked, this, [this] { Alterar(); });
    connect(bbtDelete, &QAbstractButton::clicked, this, [this] { Excluir(); });
    connect(btnOK, &QAbstractButton::clicked, this, [this] { Gravar(); });
    connect(btnCancel, &QAbstractButton::clicked, this, [this] { Cancelar(); });
    connect(edtImposto, &QComboBox::currentIndexChanged, this, [this] { PreparaCamposImposto(); });
    connect(edtQuota, &QComboBox::currentIndexChanged, this, [this] { PreparaCamposImposto(); });
    connect(chbAtrasado, &QAbstractButton::toggled, this, [this](bool on) {
        for (QWidget *w : {static_cast<QWidget *>(edtValorMulta), static_cast<QWidget *>(edtValorJuros),
                           static_cast<QWidget *>(edtPagarAte), static_cast<QWidget *>(edtValorTotal)})
            w->setEnabled(on && editando_);
    });
    connect(btnAnexo, &QAbstractButton::clicked, this, [this] {
        if (!editando_)
            return;
        if (editado_.AnexoID > 0) {
            if (dmTarvix)
                dmTarvix->Attachments().DeleteAttachment(editado_.AnexoID, transaction_);
            editado_.AnexoID = 0;
            lblAnexo->clear();
            btnAnexo->setText(QStringLiteral("Anexar..."));
            return;
        }
        const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Anexar"), QString(),
                                                                QStringLiteral("Todos arquivos (*.*)"));
        if (files.isEmpty() || !dmTarvix)
            return;
        QString caption;
        const QString refusal =
            TfrmAutorizarImpostosImportados::ValidaArquivosAnexo(files, dmTarvix->GetTaxAttachmentLimit(), &caption);
        if (!refusal.isEmpty()) {
            ShowMessageBox(caption, refusal, BoxIcon::Error);
            return;
        }
        AnexarArquivos(files);
    });
    connect(edtDataRef, &QDateEdit::dateChanged, this, [this] {
        if (TCmSQLGlobals *g = manualUser())
            g->DataAtual().SetData(QDateTime(DataReferencia(), QTime(0, 0)));
        Carrega();
    });
    connect(cbCliente, &QComboBox::currentIndexChanged, this, [this] {
        loadTaxes();
        Carrega();
    });
    connect(chbListaImpostos, &QAbstractButton::clicked, this, [this] { loadTaxes(); });
    connect(chbVisualizarImpostos, &QAbstractButton::clicked, this, [this] {
        Grid->setColumnHidden(5, !chbVisualizarImpostos->isChecked());
        Carrega();
    });
}

int TfrmLancarImpostos::ClienteID() const
{
    return cbCliente->currentData(MRoleId).toInt();
}

void TfrmLancarImpostos::SetClienteID(int id)
{
    const int index = cbCliente->findData(id, MRoleId);
    if (index >= 0)
        cbCliente->setCurrentIndex(index);
}

QDate TfrmLancarImpostos::DataReferencia() const
{
    return edtDataRef->date();
}

void TfrmLancarImpostos::SetDataReferencia(const QDate &date)
{
    edtDataRef->setDate(date);
}

void TfrmLancarImpostos::loadClients()
{
    const QSignalBlocker block(cbCliente);
    cbCliente->clear();
    FbStatement st(&transaction_->Handle());
    st.Prepare(QStringLiteral("select ID, CODIGO, NOME, UTILIZA_QUOTA, INSTITUICAO_FINANCEIRA, UF, CIDADE from CLIENTE "
                              "where DESATIVACAO_DATA is null order by NOME, ID"));
    st.Execute();
    while (st.Fetch()) {
        const QString codigo = st.AsString(1).trimmed(), nome = st.AsString(2).trimmed();
        cbCliente->addItem(codigo + QStringLiteral(" - ") + nome);
        const int i = cbCliente->count() - 1;
        cbCliente->setItemData(i, int(st.AsInt64(0)), MRoleId);
        cbCliente->setItemData(i, st.AsString(3).trimmed() == QLatin1String("1"), MRoleQuota);
        cbCliente->setItemData(i, st.AsString(4).trimmed() == QLatin1String("S"), MRoleFinanceira);
        cbCliente->setItemData(i, codigo, MRoleCodigo);
        cbCliente->setItemData(i, nome, MRoleNome);
        cbCliente->setItemData(i, st.AsString(5).trimmed(), MRoleUF);
        cbCliente->setItemData(i, st.AsString(6).trimmed(), MRoleCidade);
    }
    st.Close();
}

void TfrmLancarImpostos::loadTaxes()
{
    if (!transaction_->InTransaction())
        return;
    const int chosen = edtImposto->currentData(TRoleId).toInt();
    const QSignalBlocker block(edtImposto);
    edtImposto->clear();
    edtImposto->addItem(QString(), 0);
    FbStatement st(&transaction_->Handle());
    st.Prepare(QStringLiteral("select I.ID, I.TITULO, I.GUIA, I.DESATIVACAO_DATA, CI.IMPOSTOID from IMPOSTO I "
                              "left join CLIENTE_IMPOSTO CI on CI.IMPOSTOID = I.ID and CI.CLIENTEID = :ID order by I.ID"));
    st.SetInt64(QStringLiteral("ID"), ClienteID());
    st.Execute();
    while (st.Fetch()) {
        const int id = int(st.AsInt64(0));
        const bool configured = !st.IsNull(4);
        const bool deactivated = !st.IsNull(3);
        // The list offers active taxes (only the client's when asked); a row's own tax stays.
        if (id != chosen && (deactivated || (chbListaImpostos->isChecked() && !configured)))
            continue;
        edtImposto->addItem(QStringLiteral("%1 - %2").arg(id).arg(st.AsString(1).trimmed()));
        const int i = edtImposto->count() - 1;
        edtImposto->setItemData(i, id, TRoleId);
        edtImposto->setItemData(i, int(st.AsInt64(2)), TRoleGuia);
        edtImposto->setItemData(i, st.AsString(1).trimmed(), TRoleTitulo);
    }
    st.Close();
    const int index = edtImposto->findData(chosen, TRoleId);
    edtImposto->setCurrentIndex(index < 0 ? 0 : index);
}

void TfrmLancarImpostos::FormShow()
{
    transaction_->SetDefaultDatabase(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
    if (!transaction_->DefaultDatabase() || !transaction_->DefaultDatabase()->Connected())
        return;
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    if (ClsDBDataModule)
        CarregaFeriados(ClsDBDataModule->dbMain());
    usaGrupoAut_ = manualParam(QStringLiteral("USA_GRUPO_AUT"), false) == QLatin1String("T");
    bloqueioApuracao_ = manualParam(QStringLiteral("BLOQ_APURA"), false) == QLatin1String("T");
    gpsCont_ = manualParam(QStringLiteral("GPS_CONT"), false) == QLatin1String("T");
    grupos_.clear();
    if (TCmSQLGlobals *g = manualUser()) {
        FbStatement st(&transaction_->Handle());
        st.Prepare(QStringLiteral("select GI.IMPOSTOID from GRUPO_AUT_USU GU join GRUPO_AUT_IMP GI on GI.GRUPO_AUTID = "
                                  "GU.GRUPO_AUTID where GU.USUARIOID = :USUARIOID"));
        st.SetInt64(QStringLiteral("USUARIOID"), g->UsuarioID());
        st.Execute();
        while (st.Fetch())
            grupos_ << int(st.AsInt64(0));
        st.Close();
    }
    chbListaImpostos->setChecked(manualParam(QStringLiteral("TVX_LIST_IMP"), true) == QLatin1String("T"));
    chbVisualizarImpostos->setChecked(manualParam(QStringLiteral("VIEW_ALL_TAX"), true) == QLatin1String("T"));
    Grid->setColumnHidden(5, !chbVisualizarImpostos->isChecked());
    loadClients();
    const QString saved = manualParam(QStringLiteral("DATA_REFERENCIA"), true);
    const QDate date = IsValidDateText(saved, 1) ? QDate::fromString(saved, QStringLiteral("dd/MM/yyyy")) : QDate();
    {
        const QSignalBlocker block(edtDataRef);
        edtDataRef->setDate(date.isValid() ? date : QDate::currentDate());
    }
    {
        const QSignalBlocker block(cbCliente);
        SetClienteID(manualParam(QStringLiteral("APELIDO"), true).toInt());
    }
    loadTaxes();
    Carrega();
}

void TfrmLancarImpostos::FormClose(TCloseAction &action)
{
    if (editando_)
        Cancelar();
    setManualParam(QStringLiteral("DATA_REFERENCIA"), DataReferencia().toString(QStringLiteral("dd/MM/yyyy")));
    setManualParam(QStringLiteral("APELIDO"), QString::number(ClienteID()));
    setManualParam(QStringLiteral("TVX_LIST_IMP"), chbListaImpostos->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    setManualParam(QStringLiteral("VIEW_ALL_TAX"),
                   chbVisualizarImpostos->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    if (transaction_->InTransaction())
        transaction_->Rollback();
}

void TfrmLancarImpostos::Carrega()
{
    if (!transaction_->InTransaction())
        return;
    const QDate ref = DataReferencia();
    rows_ = CarregaImpostosManuais(transaction_->Handle(), ClienteID(), ref.year(), ref.month(),
                                   chbVisualizarImpostos->isChecked());
    Grid->clear();
    for (const TImpostoManual &r : rows_) {
        auto *line = new QTreeWidgetItem(Grid);
        const int index = edtImposto->findData(r.ImpostoID, TRoleId);
        line->setText(0, QString::number(r.ImpostoID));
        line->setText(1, index >= 0 ? edtImposto->itemData(index, TRoleTitulo).toString() : QString());
        line->setText(2, dateText(r.Vencimento));
        line->setText(3, FormatFloat(QStringLiteral("#,##0.00"), r.Valor.ToDouble()));
        line->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        line->setText(4, r.ProtocoloID > 0 ? QString::number(r.ProtocoloID) : QString());
        line->setText(5, r.Origem == QLatin1String("I")   ? QStringLiteral("Importado")
                         : r.Origem == QLatin1String("C") ? QStringLiteral("Capturado")
                                                          : QStringLiteral("Digitado"));
    }
    bbtNew->setEnabled(ref.isValid());
}

int TfrmLancarImpostos::currentRow() const
{
    return Grid->indexOfTopLevelItem(Grid->currentItem());
}

TInfoImportMov TfrmLancarImpostos::clientContext() const
{
    TInfoImportMov info;
    info.UF = cbCliente->currentData(MRoleUF).toString();
    info.Cidade = cbCliente->currentData(MRoleCidade).toString();
    info.InstituicaoFinanceira = cbCliente->currentData(MRoleFinanceira).toBool();
    return info;
}

bool TfrmLancarImpostos::inGroups(int impostoId) const
{
    return !usaGrupoAut_ || grupos_.contains(impostoId);
}

void TfrmLancarImpostos::setEditing(bool editing)
{
    editando_ = editing;
    edtDataRef->setEnabled(!editing);
    cbCliente->setEnabled(!editing);
    Grid->setEnabled(!editing);
    bbtNew->setEnabled(!editing);
    bbtModify->setEnabled(!editing);
    bbtDelete->setEnabled(!editing);
    btnOK->setEnabled(editing);
    btnCancel->setEnabled(editing);
    for (QWidget *w : findChildren<QLineEdit *>())
        if (w != edtDataRef)
            w->setEnabled(editing);
    for (QWidget *w : {static_cast<QWidget *>(edtImposto), static_cast<QWidget *>(edtQuota),
                       static_cast<QWidget *>(memObs), static_cast<QWidget *>(chbAtrasado),
                       static_cast<QWidget *>(chb13), static_cast<QWidget *>(btnAnexo)})
        w->setEnabled(editing);
    const bool late = editing && chbAtrasado->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edtValorMulta), static_cast<QWidget *>(edtValorJuros),
                       static_cast<QWidget *>(edtPagarAte), static_cast<QWidget *>(edtValorTotal)})
        w->setEnabled(late);
    if (!editing)
        protocoloAlterado_ = false;
}

void TfrmLancarImpostos::fillEdits(const TImpostoManual &r)
{
    filling_ = true;
    const int index = edtImposto->findData(r.ImpostoID, TRoleId);
    edtImposto->setCurrentIndex(index < 0 ? 0 : index);
    edtPeriodoApuracao->setText(dateText(r.Periodo));
    edtVencimento->setText(dateText(r.Vencimento));
    edtPagarAte->setText(dateText(r.PagarAte));
    edtResiduo->setText(moneyText(r.Residuo));
    edtBaseCalculo->setText(moneyText(r.Base));
    edtBaseCalcAcum->setText(moneyText(r.BaseAcumulada));
    edtValor->setText(moneyText(r.Valor));
    edtAliq->setText(moneyText(r.Aliquota));
    chb13->setChecked(r.Aliquota == Currency::FromDouble(1));
    edtCodServ->setText(r.CodigoServico);
    edtValorMulta->setText(moneyText(r.Multa));
    edtValorJuros->setText(moneyText(r.Juros));
    edtValorTotal->setText(moneyText(r.Total));
    edtRetido->setText(moneyText(r.RetidoFonte));
    chbAtrasado->setChecked(r.Atrasado);
    memObs->setPlainText(r.Obs);
    const int quota = edtQuota->findText(r.Quota, Qt::MatchStartsWith);
    edtQuota->setCurrentIndex(r.Quota.isEmpty() || quota < 0 ? 0 : quota);
    lblAnexo->setText(r.AnexoID > 0 ? QStringLiteral("Anexo nº %1").arg(r.AnexoID) : QString());
    btnAnexo->setText(r.AnexoID > 0 ? QStringLiteral("Remover...") : QStringLiteral("Anexar..."));
    filling_ = false;
}

void TfrmLancarImpostos::Novo()
{
    if (editando_ || cbCliente->currentIndex() < 0)
        return;
    editado_ = TImpostoManual();
    editado_.ClienteID = ClienteID();
    editado_.Ano = DataReferencia().year();
    editado_.Mes = DataReferencia().month();
    fillEdits(editado_);
    setEditing(true);
    edtImposto->setFocus();
}

bool TfrmLancarImpostos::Alterar()
{
    const int row = currentRow();
    if (editando_ || row < 0 || row >= rows_.size())
        return false;
    const TImpostoManual &r = rows_[row];
    if (!inGroups(r.ImpostoID)) {
        ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Desculpe, você não tem permissão para apagar este imposto."),
                       BoxIcon::Warning);
        return false;
    }
    if (r.Origem != QLatin1String("D")) {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Nesta tela só é permitido realizar alterações em impostos digitados.\rVá até a "
                                      "tela \"Autorizar impostos\"."),
                       BoxIcon::Information);
        return false;
    }
    if (r.ProtocoloID > 0) {
        TCmSQLGlobals *g = manualUser();
        if (!g || !ClsDBDataModule->CheckUserPermission(3, g->UsuarioID(), nullptr, true, g->ModuloID()))
            return false;
        if (ShowMessageBox(QStringLiteral("Atenção!"),
                           QStringLiteral("Deseja realmente alterar este imposto que já pertence ao e-Protocolo Nº: ") +
                               QString::number(r.ProtocoloID) + QLatin1Char('?'),
                           BoxIcon::Question, BoxButtons::YesNo, 2) != BoxResult::Yes)
            return false;
        protocoloAlterado_ = true;
    }
    editado_ = r;
    fillEdits(r);
    const bool alterado = protocoloAlterado_;
    setEditing(true);
    protocoloAlterado_ = alterado;
    return true;
}

TImpostoManual TfrmLancarImpostos::Edicao() const
{
    TImpostoManual r = editado_;
    r.ClienteID = ClienteID();
    r.Ano = DataReferencia().year();
    r.Mes = DataReferencia().month();
    r.ImpostoID = edtImposto->currentData(TRoleId).toInt();
    r.Periodo = parseDate(edtPeriodoApuracao->text());
    r.Vencimento = parseDate(edtVencimento->text());
    r.PagarAte = parseDate(edtPagarAte->text());
    r.Residuo = parseMoney(edtResiduo->text());
    r.Base = parseMoney(edtBaseCalculo->text());
    r.BaseAcumulada = parseMoney(edtBaseCalcAcum->text());
    r.Valor = parseMoney(edtValor->text());
    r.Aliquota = parseMoney(edtAliq->text());
    if (edtImposto->currentData(TRoleGuia).toInt() == 5)
        r.Aliquota = chb13->isChecked() ? Currency::FromDouble(1) : Currency();
    r.CodigoServico = edtCodServ->text().trimmed();
    r.Multa = parseMoney(edtValorMulta->text());
    r.Juros = parseMoney(edtValorJuros->text());
    r.Total = parseMoney(edtValorTotal->text());
    r.RetidoFonte = parseMoney(edtRetido->text());
    r.Atrasado = chbAtrasado->isChecked();
    r.Obs = memObs->toPlainText().left(240);
    r.Quota = edtQuota->currentIndex() > 0 ? edtQuota->currentText().left(1) : QString();
    return r;
}

void TfrmLancarImpostos::PreparaCamposImposto()
{
    if (filling_ || !editando_)
        return;
    const int id = edtImposto->currentData(TRoleId).toInt();
    const int guia = edtImposto->currentData(TRoleGuia).toInt();
    const bool usaQuota = cbCliente->currentData(MRoleQuota).toBool();
    const bool quotaVisivel = (id == 6 || id == 7) && guia == 1 && usaQuota;
    edtQuota->setEnabled(quotaVisivel);
    chb13->setEnabled(guia == 5);
    edtAliq->setEnabled(guia != 5);
    const int quota = edtQuota->currentIndex() > 0 ? edtQuota->currentIndex() - 1 : -1;
    const QDate ref = DataReferencia();
    const TPrazoManual p = PrazosImpostoManual(id, ref.year(), ref.month(), clientContext(), usaQuota, quota, gpsCont_);
    edtPeriodoApuracao->setText(dateText(p.Periodo));
    edtVencimento->setText(dateText(p.Vencimento));
    if (p.PagarAte.isValid())
        edtPagarAte->setText(dateText(p.PagarAte));
    const bool jurosQuota = quota == 2 || quota == 3;
    if (!chbAtrasado->isChecked()) {
        edtValorJuros->setEnabled(jurosQuota);
        if (!jurosQuota)
            edtValorJuros->clear();
    }
}

void TfrmLancarImpostos::AnexarArquivos(const QStringList &files)
{
    if (!editando_ || files.isEmpty() || !dmTarvix)
        return;
    QString file = files.first();
    const bool merged = files.size() > 1;
    if (merged) {
        file = MergePdfFiles(files, this);
        if (file.isEmpty())
            return;
    }
    TInfoAnexo info;
    TCmSQLGlobals *g = manualUser();
    try {
        dmTarvix->Attachments().AddAttachmentWithExpiry(g ? g->UsuarioID() : 0, file, info, transaction_);
    } catch (...) {
        if (merged)
            QFile::remove(file);
        throw;
    }
    if (merged)
        QFile::remove(file);
    if (info.ID <= 0) {
        ShowMessageBox(QStringLiteral("Erro ao adicionar um arquivo."),
                       QStringLiteral("O arquivo \"%1\" não foi anexado.").arg(QFileInfo(files.first()).fileName()),
                       BoxIcon::Error);
        return;
    }
    editado_.AnexoID = info.ID;
    lblAnexo->setText(info.FILENAME + QLatin1Char('.') + QFileInfo(file).suffix());
    btnAnexo->setText(QStringLiteral("Remover..."));
}

bool TfrmLancarImpostos::Gravar()
{
    if (!editando_)
        return false;
    TImpostoManual r;
    try {
        r = Edicao();
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Consistência"), ExceptionMessage(e), BoxIcon::Error);
        return false;
    }
    const TCatalogoImposto imposto = LeCatalogoImposto(transaction_->Handle(), r.ClienteID, r.ImpostoID, r.Periodo);
    TRegrasManual regras;
    regras.ClienteUsaQuota = cbCliente->currentData(MRoleQuota).toBool();
    regras.BloqueioApuracao = bloqueioApuracao_;
    regras.ForaDosGrupos = !inGroups(r.ImpostoID) || (editado_.ID > 0 && !inGroups(editado_.ImpostoID));
    const QList<TConsistencia> checks = ValidaImpostoManual(r, imposto, regras);
    // Errors refuse the row; warnings alone let the user save it with "&Sim".
    QList<TItemConsistencia> items;
    for (const TConsistencia &c : checks)
        items.append({c.Controle, c.Mensagem, c.Erro});
    if (!ConfirmaConsistencias(this, items))
        return false;
    TCmSQLGlobals *g = manualUser();
    try {
        GravaImpostoManual(transaction_, r, g ? g->UsuarioID() : 0);
        if (ClsDBDataModule)
            ClsDBDataModule->LogUserAction(transaction_, Caption(), objectName(),
                                           QStringLiteral("Imposto %1 de %2, vencimento %3, valor %4")
                                               .arg(imposto.Titulo, cbCliente->currentData(MRoleCodigo).toString(),
                                                    dateText(r.Vencimento), moneyText(r.Valor)),
                                           r.ID);
        if (protocoloAlterado_ && r.ProtocoloID > 0 && ClsDBDataModule)
            ClsDBDataModule->LogUserAction(
                transaction_, QStringLiteral("Manutenção Protocolo Eletrônico"), QStringLiteral("frmManutencaoProtocolo"),
                QStringLiteral("Envio de alterações: ") + imposto.Titulo + QStringLiteral(" vencto: ") +
                    dateText(r.Vencimento) + QStringLiteral(", ref.: ") + QString::number(r.Mes) + QLatin1Char('/') +
                    QString::number(r.Ano) + QStringLiteral(", período apuração: ") + dateText(r.Periodo) +
                    QStringLiteral(", valor: ") + FormatFloat(QStringLiteral("#,##0.00"), r.Valor.ToDouble()) +
                    QStringLiteral(", Protocolo: ") + QString::number(r.ProtocoloID) + QStringLiteral(", Cód.Emp: ") +
                    cbCliente->currentData(MRoleCodigo).toString(),
                r.ProtocoloID);
        transaction_->CommitRetaining();
    } catch (const std::exception &e) {
        transaction_->RollbackRetaining();
        ShowMessageBox(QStringLiteral("Erro encontrado"), QStringLiteral("O imposto não foi gravado.\n") + ExceptionMessage(e),
                       BoxIcon::Error);
        return false;
    }
    const bool reenviar = protocoloAlterado_ && r.ProtocoloID > 0;
    setEditing(false);
    Carrega();
    if (reenviar)
        ReenviaMovimento({TReenvioProtocolo{r.Ano, r.Mes, r.ClienteID, r.ProtocoloID,
                                            cbCliente->currentData(MRoleCodigo).toString(),
                                            cbCliente->currentData(MRoleNome).toString()}},
                         this);
    return true;
}

void TfrmLancarImpostos::Cancelar()
{
    if (!editando_)
        return;
    // An attachment added during the edit goes with it.
    transaction_->RollbackRetaining();
    setEditing(false);
    Carrega();
}

void TfrmLancarImpostos::Excluir()
{
    const int row = currentRow();
    if (editando_ || row < 0 || row >= rows_.size())
        return;
    const TImpostoManual r = rows_[row];
    if (!inGroups(r.ImpostoID)) {
        ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Desculpe, você não tem permissão para apagar este imposto."),
                       BoxIcon::Warning);
        return;
    }
    if (r.Origem != QLatin1String("D") && r.Origem != QLatin1String("C")) {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Nesta tela só é permitido realizar alterações em impostos digitados/capturados.\r"
                                      "Vá até a tela \"Autorizar impostos\"."),
                       BoxIcon::Information);
        return;
    }
    if (r.ProtocoloID <= 0) {
        if (!ConfirmYesNo(QStringLiteral("Deseja realmente excluir este registro?")))
            return;
    } else {
        TCmSQLGlobals *g = manualUser();
        if (!g || !ClsDBDataModule->CheckUserPermission(3, g->UsuarioID(), nullptr, true, g->ModuloID()))
            return;
        if (ShowMessageBox(QStringLiteral("Atenção!"),
                           QStringLiteral("Deseja realmente excluir e cancelar este imposto do e-Protocolo Nº: ") +
                               QString::number(r.ProtocoloID) + QLatin1Char('?'),
                           BoxIcon::Question, BoxButtons::YesNo, 2) != BoxResult::Yes)
            return;
    }
    try {
        ExcluiImpostoManual(transaction_, r, Grid->currentItem()->text(1), cbCliente->currentData(MRoleCodigo).toString());
        transaction_->CommitRetaining();
    } catch (const std::exception &e) {
        transaction_->RollbackRetaining();
        ShowMessageBox(QStringLiteral("Erro encontrado"), QStringLiteral("O imposto não foi excluído.\n") + ExceptionMessage(e),
                       BoxIcon::Error);
        return;
    }
    Carrega();
    if (r.ProtocoloID > 0)
        ReenviaMovimento({TReenvioProtocolo{r.Ano, r.Mes, r.ClienteID, r.ProtocoloID,
                                            cbCliente->currentData(MRoleCodigo).toString(),
                                            cbCliente->currentData(MRoleNome).toString()}},
                         this);
}

} // namespace tarvix
