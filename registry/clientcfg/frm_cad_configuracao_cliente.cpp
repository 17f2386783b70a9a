#include "registry/clientcfg/frm_cad_configuracao_cliente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"

namespace tarvix {

namespace {

const QString kConfigCaption = QStringLiteral("Cadastro de Configurações Clientes");

QLineEdit *DigitsEdit(QWidget *parent, const char *name, int length)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    edit->setMaxLength(length);
    return edit;
}

QString MessagesText(const QList<TConfigMessage> &messages)
{
    QStringList texts;
    for (const TConfigMessage &m : messages)
        texts << m.Text;
    return texts.join(QLatin1Char('\n'));
}

// The user and module the last client is stored for.
QString ConfigUserKey()
{
    const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? QString::number(g->UsuarioID()) : QString();
}

QString ConfigModuleKey()
{
    const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? g->Modulo() : QStringLiteral("8");
}

QVariant OptionalNumber(const QLineEdit *edit)
{
    return edit->text().trimmed().isEmpty() ? QVariant() : QVariant(edit->text().trimmed().toInt());
}

} // namespace

TfrmCadConfiguracaoCliente::TfrmCadConfiguracaoCliente(QWidget *owner) : TClsForm(owner)
{
    setObjectName(QStringLiteral("frmCadConfiguracaoCliente"));
    SetCaption(kConfigCaption);
    resize(760, 560);
    Transaction = new TOrvIBTransaction(this);
    Transaction->SetParams(ReadCommittedParams());

    // The form has a layout of its own: the window's content goes in one body widget inside it.
    auto *body = new QWidget(this);
    if (QLayout *own = this->layout())
        own->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Cliente"), this));
    cbCliente = new QComboBox(this);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    top->addWidget(cbCliente, 1);
    layout->addLayout(top);

    pages = new QTabWidget(this);
    layout->addWidget(pages, 1);
    auto *taxes = new QWidget(pages);
    auto *form = new QFormLayout(taxes);
    chkImportar = new QCheckBox(QStringLiteral("Liberar Acesso ao Tarvix ( área restrita )"), taxes);
    form->addRow(chkImportar);
    edtCAE = new QLineEdit(taxes);
    edtCAE->setMaxLength(20);
    form->addRow(QStringLiteral("CNAE ( GARE )"), edtCAE);
    edtCI = new QLineEdit(taxes);
    edtCI->setMaxLength(20);
    form->addRow(QStringLiteral("Contribuinte Individual"), edtCI);
    edtGrupoCAE = DigitsEdit(taxes, "edtGrupoCAE", 9);
    edtGrupoICMSST = DigitsEdit(taxes, "edtGrupoICMSST", 9);
    edtGrupoISS = DigitsEdit(taxes, "edtGrupoISS", 9);
    form->addRow(QStringLiteral("Cód. Grupo CAE ( Vencimento ICMS )"), edtGrupoCAE);
    form->addRow(QStringLiteral("Cód. Grupo CAE ( Vencimento ICMS ST )"), edtGrupoICMSST);
    form->addRow(QStringLiteral("Cód. Grupo ISS"), edtGrupoISS);
    chkQuota = new QCheckBox(QStringLiteral("Utiliza quota IRPJ/CSLL"), taxes);
    chkConsolidar = new QCheckBox(QStringLiteral("Consolidar Impostos das Filiais com a Matriz"), taxes);
    chkInstituicao = new QCheckBox(
        QStringLiteral("Instituição Financeira ( altera para o dia 20 o vencimento PIS/COFINS )"), taxes);
    form->addRow(chkQuota);
    form->addRow(chkConsolidar);
    form->addRow(chkInstituicao);
    pages->addTab(taxes, QStringLiteral("Impostos"));

    auto *payroll = new QWidget(pages);
    auto *pay = new QVBoxLayout(payroll);
    auto *payForm = new QFormLayout;
    chkApontamento = new QCheckBox(QStringLiteral("Autoriza este cliente apontar o movimento de eventos da folha"), payroll);
    payForm->addRow(chkApontamento);
    edtDataInicio = new QLineEdit(payroll);
    edtDataInicio->setObjectName(QStringLiteral("edtDataInicio"));
    edtDataInicio->setInputMask(QStringLiteral("99/9999;_"));
    payForm->addRow(QStringLiteral("Início (mês/ano)"), edtDataInicio);
    edtLimite = DigitsEdit(payroll, "edtLimite", 2);
    edtNotifica = DigitsEdit(payroll, "edtNotifica", 2);
    payForm->addRow(QStringLiteral("Dia limite"), edtLimite);
    payForm->addRow(QStringLiteral("Dia de notificação"), edtNotifica);
    pay->addLayout(payForm);
    pay->addWidget(new QLabel(QStringLiteral("Informe os locais somente se este cliente precisar"), payroll));
    auto *placeRow = new QHBoxLayout;
    edtCodigo = DigitsEdit(payroll, "edtCodigo", 10);
    edtLocal = new QLineEdit(payroll);
    edtLocal->setObjectName(QStringLiteral("edtLocal"));
    edtLocal->setMaxLength(80);
    btnAdd = new QPushButton(QStringLiteral("Adicionar Local"), payroll);
    placeRow->addWidget(edtCodigo);
    placeRow->addWidget(edtLocal, 1);
    placeRow->addWidget(btnAdd);
    pay->addLayout(placeRow);
    dbgLocal = new QTableWidget(0, 3, payroll);
    dbgLocal->setObjectName(QStringLiteral("dbgLocal"));
    dbgLocal->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Local"), QStringLiteral("Situação")});
    dbgLocal->horizontalHeader()->setStretchLastSection(true);
    dbgLocal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgLocal->setContextMenuPolicy(Qt::ActionsContextMenu);
    pay->addWidget(dbgLocal, 1);
    pages->addTab(payroll, QStringLiteral("ZO Zerure"));

    auto *docs = new QWidget(pages);
    auto *docLayout = new QVBoxLayout(docs);
    docLayout->addWidget(new QLabel(QStringLiteral("Adicionar documento para reconhecimento de arquivos"), docs));
    auto *docRow = new QHBoxLayout;
    edTipoDoc = new QComboBox(docs);
    edTipoDoc->setObjectName(QStringLiteral("edTipoDoc"));
    for (int t = 1; t <= 6; ++t)
        edTipoDoc->addItem(QString::number(t) + QStringLiteral(" - ") + TipoDocumentoNome(t), t);
    edDocumento = new QLineEdit(docs);
    edDocumento->setObjectName(QStringLiteral("edDocumento"));
    btnAddDoc = new QPushButton(QStringLiteral("Adicionar"), docs);
    docRow->addWidget(edTipoDoc);
    docRow->addWidget(edDocumento, 1);
    docRow->addWidget(btnAddDoc);
    docLayout->addLayout(docRow);
    dbgDocumentos = new QTableWidget(0, 2, docs);
    dbgDocumentos->setHorizontalHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Documento")});
    dbgDocumentos->horizontalHeader()->setStretchLastSection(true);
    dbgDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    docLayout->addWidget(dbgDocumentos, 1);
    pages->addTab(docs, QStringLiteral("Documentos"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bbtModify = new QPushButton(QStringLiteral("Alterar"), this);
    bbtOk = new QPushButton(QStringLiteral("Gravar"), this);
    bbtCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    for (QPushButton *b : {bbtModify, bbtOk, bbtCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(bbtModify, &QPushButton::clicked, this, [this] { SetEditing(true); });
    connect(bbtOk, &QPushButton::clicked, this, [this] { bbtOkClick(); });
    connect(bbtCancel, &QPushButton::clicked, this, [this] { bbtCancelClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnAddDoc, &QPushButton::clicked, this, [this] { OrvButton1Click(); });
    connect(cbCliente, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            SelectClient(cbCliente->itemData(index).toInt());
    });
}

void TfrmCadConfiguracaoCliente::FormShow()
{
    TClsForm::FormShow();
    Transaction->SetDefaultDatabase(ClsDBDataModule->dbMain());
    dirSistema_ = ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"), QString(), QStringLiteral("8"));
    const bool groups = GruposAplicaveis(dirSistema_);
    for (QLineEdit *edit : {edtGrupoCAE, edtGrupoICMSST, edtGrupoISS}) {
        edit->setVisible(groups);
        if (auto *form = qobject_cast<QFormLayout *>(edit->parentWidget()->layout()))
            if (QWidget *label = form->labelForField(edit))
                label->setVisible(groups);
    }
    TCmIBSQL st;
    st.SetDatabase(Transaction->DefaultDatabase());
    st.SetTransaction(Transaction);
    st.SetSQL(QStringLiteral("select ID, CODIGO, NOME from CLIENTE where DESATIVACAO_DATA is null order by NOME"));
    const QSignalBlocker block(cbCliente);
    cbCliente->clear();
    for (st.ExecQuery(); !st.Eof(); st.Next())
        cbCliente->addItem(st.Fields(1).AsString() + QStringLiteral(" - ") + st.Fields(2).AsString(), st.Fields(0).AsInteger());
    st.Close();
    const int last = ClsDBDataModule->GetParamFor(QStringLiteral("APELIDO"), ConfigUserKey(), ConfigModuleKey()).toInt();
    const int index = std::max(0, cbCliente->findData(last));
    cbCliente->setCurrentIndex(index);
    if (cbCliente->count() > 0)
        SelectClient(cbCliente->itemData(index).toInt());
    SetEditing(false);
}

void TfrmCadConfiguracaoCliente::FormClose(TCloseAction &action)
{
    if (editing_)
        bbtCancelClick();
    if (config_.ID > 0)
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(config_.ID), ConfigUserKey(),
                                     ConfigModuleKey());
    TClsForm::FormClose(action);
}

bool TfrmCadConfiguracaoCliente::SelectClient(int clientId)
{
    try {
        config_ = ReadClientConfig(Transaction, clientId);
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(e), BoxIcon::Error);
        return false;
    }
    ShowConfig();
    ShowPlaces();
    ShowDocuments();
    return true;
}

void TfrmCadConfiguracaoCliente::ShowConfig()
{
    chkImportar->setChecked(config_.IMPORTAR_DADOS == u"1");
    edtCAE->setText(config_.CAE);
    edtCI->setText(config_.CI);
    edtGrupoCAE->setText(config_.CODIGO_GRUPO_CAE.toString());
    edtGrupoICMSST->setText(config_.CODIGO_GRUPO_ICMS_ST.toString());
    edtGrupoISS->setText(config_.CODIGO_GRUPO_ISS.toString());
    chkQuota->setChecked(config_.UTILIZA_QUOTA == u"1");
    chkConsolidar->setChecked(config_.CONSOLIDAR_MAT_FIL == u"S");
    chkInstituicao->setChecked(config_.INSTITUICAO_FINANCEIRA == u"S");
    chkApontamento->setChecked(config_.APONTAMENTO_UTILIZA == u"S");
    edtDataInicio->setText(config_.APONTAMENTO_INICIO.isValid() ? config_.APONTAMENTO_INICIO.toString(QStringLiteral("MM/yyyy"))
                                                                : QString());
    edtLimite->setText(config_.APONTAMENTO_DIA_LIMITE.toString());
    edtNotifica->setText(config_.APONTAMENTO_DIA_NOTIFICACAO.toString());
    chkConsolidar->setEnabled(editing_ && ConsolidacaoPermitida(config_.TIPOPESSOA, config_.CNPJ_CPF));
}

void TfrmCadConfiguracaoCliente::ShowPlaces()
{
    const QList<TLocal> places = ReadLocais(Transaction, config_.ID);
    dbgLocal->setRowCount(int(places.size()));
    for (int i = 0; i < places.size(); ++i) {
        const bool off = places[i].DESATIVADO == u"S";
        const QStringList cells{places[i].CODIGO, places[i].LOCAL, off ? QStringLiteral("Desativado") : QStringLiteral("Ativo")};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            QFont font = item->font();
            font.setStrikeOut(off); // a deactivated place is drawn struck out
            item->setFont(font);
            item->setData(Qt::UserRole, places[i].ID);
            dbgLocal->setItem(i, c, item);
        }
    }
}

void TfrmCadConfiguracaoCliente::ShowDocuments()
{
    dbgDocumentos->setRowCount(int(config_.Documentos.size()));
    for (int i = 0; i < config_.Documentos.size(); ++i) {
        const TDocumentoReconhecimento &d = config_.Documentos[i];
        dbgDocumentos->setItem(i, 0, new QTableWidgetItem(QString::number(d.TIPO_DOC) + QStringLiteral(" - ") +
                                                          TipoDocumentoNome(d.TIPO_DOC)));
        dbgDocumentos->setItem(i, 1, new QTableWidgetItem(d.DOCUMENTO));
    }
}

void TfrmCadConfiguracaoCliente::SetEditing(bool editing)
{
    if (editing && config_.ID <= 0)
        return;
    editing_ = editing;
    for (QWidget *w : std::initializer_list<QWidget *>{chkImportar, edtCAE, edtCI, edtGrupoCAE, edtGrupoICMSST, edtGrupoISS,
                                                      chkQuota, chkInstituicao, chkApontamento, edtDataInicio, edtLimite,
                                                      edtNotifica, edtCodigo, edtLocal, btnAdd, edTipoDoc, edDocumento,
                                                      btnAddDoc, bbtOk, bbtCancel})
        w->setEnabled(editing);
    chkConsolidar->setEnabled(editing && ConsolidacaoPermitida(config_.TIPOPESSOA, config_.CNPJ_CPF));
    bbtModify->setEnabled(!editing && config_.ID > 0);
    cbCliente->setEnabled(!editing);
}

bool TfrmCadConfiguracaoCliente::bbtOkClick()
{
    TClientConfig c = config_;
    c.IMPORTAR_DADOS = chkImportar->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    c.CAE = edtCAE->text();
    c.CI = edtCI->text();
    c.CODIGO_GRUPO_CAE = OptionalNumber(edtGrupoCAE);
    c.CODIGO_GRUPO_ICMS_ST = OptionalNumber(edtGrupoICMSST);
    c.CODIGO_GRUPO_ISS = OptionalNumber(edtGrupoISS);
    c.UTILIZA_QUOTA = chkQuota->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    c.CONSOLIDAR_MAT_FIL = chkConsolidar->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    c.INSTITUICAO_FINANCEIRA = chkInstituicao->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    c.APONTAMENTO_UTILIZA = chkApontamento->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    c.APONTAMENTO_INICIO = QDate::fromString(QStringLiteral("01/") + edtDataInicio->text(), QStringLiteral("dd/MM/yyyy"));
    c.APONTAMENTO_DIA_LIMITE = OptionalNumber(edtLimite);
    c.APONTAMENTO_DIA_NOTIFICACAO = OptionalNumber(edtNotifica);
    const auto exists = [this](const char *table, const char *column) {
        return [this, table, column](int code) {
            TCmIBSQL st;
            st.SetDatabase(Transaction->DefaultDatabase());
            st.SetTransaction(Transaction);
            st.SetSQL(QStringLiteral("select count(*) from %1 where %2 = :CODIGO").arg(QLatin1String(table), QLatin1String(column)));
            st.ParamByName(QStringLiteral("CODIGO")).SetAsInteger(code);
            st.ExecQuery();
            return st.Fields(0).AsInteger() > 0;
        };
    };
    const QList<TConfigMessage> messages = ValidarConfiguracao(c, dirSistema_, exists("GRUPO_CAE", "CODIGO_GRUPO_CAE"),
                                                               exists("GRUPO_ISS", "CODIGO_GRUPO_ISS"));
    if (!messages.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção"), MessagesText(messages), BoxIcon::Error);
        return false;
    }
    try {
        SaveClientConfig(Transaction, c);
        ClsDBDataModule->LogUserAction(Transaction, kConfigCaption, objectName(),
                                       QStringLiteral("Modificado: configuração do cliente ") + c.CODIGO, c.ID);
        Transaction->Commit();
    } catch (const std::exception &e) {
        if (Transaction->InTransaction())
            Transaction->Rollback();
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(e), BoxIcon::Error);
        return false;
    }
    SetEditing(false);
    SelectClient(c.ID);
    return true;
}

void TfrmCadConfiguracaoCliente::bbtCancelClick()
{
    if (Transaction->InTransaction())
        Transaction->Rollback(); // places added during the edit go with it
    SetEditing(false);
    SelectClient(config_.ID);
}

void TfrmCadConfiguracaoCliente::btnAddClick()
{
    const QList<TConfigMessage> messages = ValidarLocal(ReadLocais(Transaction, config_.ID), edtCodigo->text(), edtLocal->text());
    if (!messages.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção"), MessagesText(messages), BoxIcon::Error);
        return;
    }
    try {
        AdicionaLocal(Transaction, config_.ID, edtCodigo->text(), edtLocal->text(), kConfigCaption, objectName());
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(e), BoxIcon::Error);
        return;
    }
    edtCodigo->clear();
    edtLocal->clear();
    edtCodigo->setFocus();
    ShowPlaces();
}

void TfrmCadConfiguracaoCliente::OrvButton1Click()
{
    QList<TConfigMessage> messages;
    const int tipo = edTipoDoc->currentData().toInt();
    if (tipo < 1 || tipo > 6)
        messages.append({QStringLiteral("Tipo Documento inválido."), QStringLiteral("edTipoDoc")});
    if (edDocumento->text().trimmed().isEmpty())
        messages.append({QStringLiteral("Digite um documento válido."), QStringLiteral("edDocumento")});
    if (!messages.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção"), MessagesText(messages), BoxIcon::Error);
        return;
    }
    config_.Documentos.append({tipo, edDocumento->text()});
    edDocumento->clear();
    edTipoDoc->setFocus();
    ShowDocuments();
}

} // namespace tarvix
