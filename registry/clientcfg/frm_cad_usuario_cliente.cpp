#include "registry/clientcfg/frm_cad_usuario_cliente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "registry/core/upload_queue.h"
#include "startup/update/http_client.h"

namespace tarvix {

namespace {

const QString kUsersScreen = QStringLiteral("Usuário Cliente");
const QString kMailFailed = QStringLiteral("Não foi possível enviar o email cadastro de senha.\nVerifique sua conexão com a "
                                           "internet e tente novamente.");

void FillTreeItems(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<TRightsNode> &nodes, const QString &path)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const QString here = path.isEmpty() ? QString::number(i) : path + QLatin1Char(':') + QString::number(i);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, nodes[i].Name);
        item->setData(0, Qt::UserRole, here);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, nodes[i].Checked == 1 ? Qt::Checked : nodes[i].Checked == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        FillTreeItems(item, tree, nodes[i].Children, here);
    }
}

} // namespace

TWelcomeMailPost &WelcomeMailPost()
{
    static TWelcomeMailPost post = [](const QString &url, const QList<QPair<QString, QString>> &fields) {
        TOption option;
        dmTarvix->ReadOptions(option);
        THttpRequestOptions client;
        dmTarvix->ConfigureHttpClient(option, client);
        const THttpResult result = HttpPostForm(url, fields, client);
        if (!result.Ok)
            throw std::runtime_error(result.Error.toStdString());
        return result.Body;
    };
    return post;
}

TWelcomeMailOutcome WelcomeMailOutcome(const QByteArray &reply, bool failed)
{
    if (failed)
        return {false, kMailFailed};
    if (reply.contains("sucesso"))
        return {true, QStringLiteral("Envio de email \"Boas vindas\" enviado com sucesso.")};
    if (reply.contains("enviar"))
        return {false, QStringLiteral("Primeiro efetue a exportação do cadastro para web.\nDepois escolha os usuários que "
                                      "deseja enviar o email e clique no botão de envio.")};
    return {false, kMailFailed};
}

TfrmCadUsuarioCliente::TfrmCadUsuarioCliente(QWidget *owner) : TClsForm(owner)
{
    setObjectName(QStringLiteral("frmCadUsuarioCliente"));
    SetCaption(QStringLiteral("Cadastro de Usuários Clientes"));
    resize(900, 600);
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
    top->addWidget(cbCliente, 1);
    layout->addLayout(top);

    // Grid: the password is never one of its columns.
    gridActiveDataSet = new QTableWidget(0, 5, this);
    gridActiveDataSet->setHorizontalHeaderLabels({QStringLiteral("Usuário"), QStringLiteral("Email"),
                                                  QStringLiteral("Celular 1"), QStringLiteral("Situação"),
                                                  QStringLiteral("Empresas")});
    gridActiveDataSet->horizontalHeader()->setStretchLastSection(true);
    gridActiveDataSet->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridActiveDataSet->setSelectionMode(QAbstractItemView::SingleSelection);
    gridActiveDataSet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(gridActiveDataSet, 1);

    auto *middle = new QHBoxLayout;
    auto *form = new QFormLayout;
    const auto edit = [this](const char *name, int length) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(length);
        return e;
    };
    edtUsuario = edit("edtUsuario", 128);
    edtSenha = edit("edtSenha", 10);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtEmail = edit("edtEmail", 128);
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    form->addRow(QStringLiteral("Email"), edtEmail);
    edDDI1 = edit("edDDI1", 6);
    edDDD1 = edit("edDDD1", 2);
    edTel1 = edit("edTel1", 10);
    edDDI2 = edit("edDDI2", 6);
    edDDD2 = edit("edDDD2", 2);
    edTel2 = edit("edTel2", 10);
    auto *phone1 = new QHBoxLayout;
    auto *phone2 = new QHBoxLayout;
    for (QLineEdit *e : {edDDI1, edDDD1, edTel1})
        phone1->addWidget(e);
    for (QLineEdit *e : {edDDI2, edDDD2, edTel2})
        phone2->addWidget(e);
    form->addRow(QStringLiteral("Celular 1 (DDI, DDD, número)"), phone1);
    form->addRow(QStringLiteral("Celular 2 (DDI, DDD, número)"), phone2);
    chkForcarSenha = new QCheckBox(QStringLiteral("Forçar a senha atual na próxima exportação web"), this);
    chkDesativado = new QCheckBox(QStringLiteral("Desativado"), this);
    form->addRow(chkForcarSenha);
    form->addRow(chkDesativado);
    middle->addLayout(form, 2);
    VirtualTree = new QTreeWidget(this);
    VirtualTree->setObjectName(QStringLiteral("VitualTree"));
    VirtualTree->setHeaderLabel(QStringLiteral("Permissões"));
    middle->addWidget(VirtualTree, 1);
    ListEmpresas = new QListWidget(this);
    ListEmpresas->setObjectName(QStringLiteral("ListEmpresas"));
    ListEmpresas->setToolTip(QStringLiteral("Selecione as empresas que o usuário terá acesso"));
    middle->addWidget(ListEmpresas, 1);
    layout->addLayout(middle);

    auto *buttons = new QHBoxLayout;
    btnEnviarSenha = new QPushButton(QStringLiteral("Enviar senha"), this);
    buttons->addWidget(btnEnviarSenha);
    buttons->addStretch();
    bbtNew = new QPushButton(QStringLiteral("Novo"), this);
    bbtModify = new QPushButton(QStringLiteral("Alterar"), this);
    bbtDelete = new QPushButton(QStringLiteral("Excluir"), this);
    bbtOk = new QPushButton(QStringLiteral("Gravar"), this);
    bbtCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    for (QPushButton *b : {bbtNew, bbtModify, bbtDelete, bbtOk, bbtCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(bbtNew, &QPushButton::clicked, this, [this] { bbtNewClick(); });
    connect(bbtModify, &QPushButton::clicked, this, [this] { bbtModifyClick(); });
    connect(bbtDelete, &QPushButton::clicked, this, [this] { bbtDeleteClick(); });
    connect(bbtOk, &QPushButton::clicked, this, [this] { bbtOkClick(); });
    connect(bbtCancel, &QPushButton::clicked, this, [this] { bbtCancelClick(); });
    connect(btnEnviarSenha, &QPushButton::clicked, this, [this] { btnEnviarSenhaClick(); });
    connect(cbCliente, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && !editing_)
            SelectClient(cbCliente->itemData(index).toInt());
    });
    connect(gridActiveDataSet, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!editing_)
            SelectUser(row);
    });
    connect(VirtualTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (filling_)
            return;
        tree_.SetChecked(item->data(0, Qt::UserRole).toString(), item->checkState(0) != Qt::Unchecked);
        ShowTree();
    });
}

void TfrmCadUsuarioCliente::FormShow()
{
    TClsForm::FormShow();
    Transaction->SetDefaultDatabase(ClsDBDataModule->dbMain());
    TCmIBSQL st;
    st.SetDatabase(Transaction->DefaultDatabase());
    st.SetTransaction(Transaction);
    st.SetSQL(QStringLiteral("select ID, CODIGO, NOME from CLIENTE where DESATIVACAO_DATA is null order by NOME"));
    const QSignalBlocker block(cbCliente);
    cbCliente->clear();
    for (st.ExecQuery(); !st.Eof(); st.Next())
        cbCliente->addItem(st.Fields(1).AsString() + QStringLiteral(" - ") + st.Fields(2).AsString(), st.Fields(0).AsInteger());
    st.Close();
    if (cbCliente->count() > 0)
        SelectClient(cbCliente->itemData(0).toInt());
    SetEditing(false);
}

void TfrmCadUsuarioCliente::FormClose(TCloseAction &action)
{
    if (editing_)
        bbtCancelClick();
    if (uploadPending_)
        UploadQueue().AdicionaCadastro(true);
    uploadPending_ = false;
    TClsForm::FormClose(action);
}

void TfrmCadUsuarioCliente::SelectClient(int clientId)
{
    clientId_ = clientId;
    TCmIBSQL st;
    st.SetDatabase(Transaction->DefaultDatabase());
    st.SetTransaction(Transaction);
    st.SetSQL(QStringLiteral("select CODIGO, NOME from CLIENTE where ID = :ID"));
    st.ParamByName(QStringLiteral("ID")).SetAsInteger(clientId);
    st.ExecQuery();
    clientCode_ = st.Fields(0).AsString();
    clientName_ = st.Fields(1).AsString();
    st.SetSQL(QStringLiteral("select ID, USUARIO, SENHA, EMAIL, FORCAR_SENHA, TUDO, DESATIVADO, SMS_COD_PAIS_1, SMS_DDD_1, "
                             "SMS_TEL_1, SMS_COD_PAIS_2, SMS_DDD_2, SMS_TEL_2 from TARVIX_USUARIO where CLIENTEID = :ID "
                             "order by ID"));
    st.ParamByName(QStringLiteral("ID")).SetAsInteger(clientId);
    users_.clear();
    for (st.ExecQuery(); !st.Eof(); st.Next()) {
        TUsuarioCliente u;
        u.ID = st.Fields(0).AsInteger();
        u.CLIENTEID = clientId;
        u.USUARIO = st.Fields(1).AsString();
        u.SENHA = PortalPasswordFromStored(st.Fields(2).AsString());
        u.EMAIL = st.Fields(3).AsString();
        u.FORCAR_SENHA = st.Fields(4).AsString();
        u.TUDO = st.Fields(5).AsString();
        u.DESATIVADO = st.Fields(6).AsString();
        u.SMS_COD_PAIS_1 = st.Fields(7).AsString();
        u.SMS_DDD_1 = st.Fields(8).AsString();
        u.SMS_TEL_1 = st.Fields(9).AsString();
        u.SMS_COD_PAIS_2 = st.Fields(10).AsString();
        u.SMS_DDD_2 = st.Fields(11).AsString();
        u.SMS_TEL_2 = st.Fields(12).AsString();
        users_ << u;
    }
    st.Close();
    ShowUsers();
    SelectUser(users_.isEmpty() ? -1 : 0);
}

void TfrmCadUsuarioCliente::ShowUsers()
{
    const QSignalBlocker block(gridActiveDataSet);
    gridActiveDataSet->setRowCount(int(users_.size()));
    for (int i = 0; i < users_.size(); ++i) {
        const TUsuarioCliente &u = users_[i];
        const QStringList cells{u.USUARIO, u.EMAIL, TelefoneExibido(u.SMS_COD_PAIS_1, u.SMS_DDD_1, u.SMS_TEL_1),
                                u.DESATIVADO == u"T" ? QStringLiteral("Desativado") : QStringLiteral("Ativado"),
                                QString()};
        for (int c = 0; c < cells.size(); ++c)
            gridActiveDataSet->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

void TfrmCadUsuarioCliente::SelectUser(int row)
{
    current_ = row >= 0 && row < users_.size() ? row : -1;
    const TUsuarioCliente u = current_ >= 0 ? users_[current_] : TUsuarioCliente{};
    edtUsuario->setText(u.USUARIO);
    edtSenha->setText(u.SENHA);
    edtEmail->setText(u.EMAIL);
    edDDI1->setText(u.SMS_COD_PAIS_1);
    edDDD1->setText(u.SMS_DDD_1);
    edTel1->setText(u.SMS_TEL_1);
    edDDI2->setText(u.SMS_COD_PAIS_2);
    edDDD2->setText(u.SMS_DDD_2);
    edTel2->setText(u.SMS_TEL_2);
    chkForcarSenha->setChecked(u.FORCAR_SENHA == u"1");
    chkDesativado->setChecked(u.DESATIVADO == u"T");
    tree_ = TRightsTree::Load(Transaction, u.ID, u.TUDO);
    companies_ = EmpresasDoUsuario(Transaction, u.USUARIO, clientId_);
    ShowTree();
    ShowCompanies();
    if (Transaction->InTransaction())
        Transaction->Commit();
}

void TfrmCadUsuarioCliente::ShowTree()
{
    filling_ = true;
    VirtualTree->clear();
    FillTreeItems(nullptr, VirtualTree, tree_.Roots(), QString());
    VirtualTree->expandAll();
    VirtualTree->setEnabled(editing_);
    filling_ = false;
}

void TfrmCadUsuarioCliente::ShowCompanies()
{
    ListEmpresas->clear();
    for (const TEmpresaUsuario &e : companies_) {
        auto *item = new QListWidgetItem(e.Codigo + QStringLiteral(" - ") + e.Nome, ListEmpresas);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Marcada ? Qt::Checked : Qt::Unchecked);
        QFont font = item->font();
        font.setBold(e.Marcada);
        font.setStrikeOut(e.Marcada && e.Marca == u"T");
        item->setFont(font);
    }
    ListEmpresas->setEnabled(editing_);
}

void TfrmCadUsuarioCliente::SetEditing(bool editing)
{
    editing_ = editing;
    for (QWidget *w : std::initializer_list<QWidget *>{edtUsuario, edtSenha, edtEmail, edDDI1, edDDD1, edTel1, edDDI2,
                                                      edDDD2, edTel2, chkDesativado, bbtOk, bbtCancel})
        w->setEnabled(editing);
    chkForcarSenha->setEnabled(editing);
    VirtualTree->setEnabled(editing);
    ListEmpresas->setEnabled(editing);
    for (QWidget *w : std::initializer_list<QWidget *>{bbtNew, cbCliente, gridActiveDataSet})
        w->setEnabled(!editing && clientId_ > 0);
    bbtModify->setEnabled(!editing && current_ >= 0);
    bbtDelete->setEnabled(!editing && current_ >= 0);
    btnEnviarSenha->setEnabled(!editing && current_ >= 0);
}

void TfrmCadUsuarioCliente::bbtNewClick()
{
    inserting_ = true;
    current_ = -1;
    SelectUser(-1);
    edDDI1->setText(QStringLiteral("55"));
    edDDI2->setText(QStringLiteral("55"));
    chkForcarSenha->setChecked(true);
    tree_.CheckAll(true);
    for (TEmpresaUsuario &e : companies_)
        e.Marcada = e.ClienteId == clientId_;
    SetEditing(true);
    ShowTree();
    ShowCompanies();
    edtUsuario->setFocus();
}

void TfrmCadUsuarioCliente::bbtModifyClick()
{
    if (current_ < 0)
        return;
    inserting_ = false;
    if (edDDI1->text().isEmpty())
        edDDI1->setText(QStringLiteral("55"));
    if (edDDI2->text().isEmpty())
        edDDI2->setText(QStringLiteral("55"));
    SetEditing(true);
    ShowTree();
    ShowCompanies();
}

TUsuarioCliente TfrmCadUsuarioCliente::FromEdits() const
{
    TUsuarioCliente u = current_ >= 0 && !inserting_ ? users_[current_] : TUsuarioCliente{};
    u.CLIENTEID = clientId_;
    u.USUARIO = edtUsuario->text();
    u.SENHA = edtSenha->text();
    u.EMAIL = edtEmail->text().toLower();
    u.FORCAR_SENHA = chkForcarSenha->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    u.DESATIVADO = chkDesativado->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
    u.SMS_COD_PAIS_1 = edDDI1->text();
    u.SMS_DDD_1 = edDDD1->text();
    u.SMS_TEL_1 = edTel1->text();
    u.SMS_COD_PAIS_2 = edDDI2->text();
    u.SMS_DDD_2 = edDDD2->text();
    u.SMS_TEL_2 = edTel2->text();
    return u;
}

bool TfrmCadUsuarioCliente::bbtOkClick()
{
    for (int i = 0; i < ListEmpresas->count() && i < companies_.size(); ++i)
        companies_[i].Marcada = ListEmpresas->item(i)->checkState() == Qt::Checked || companies_[i].ClienteId == clientId_;
    const TUsuarioCliente u = FromEdits();
    const TUsuarioCliente *before = inserting_ || current_ < 0 ? nullptr : &users_[current_];
    const QList<TUserMessage> messages = ValidarUsuarioCliente(u, before, tree_, UserChecksOn(Transaction, u));
    QStringList errors, warnings;
    for (const TUserMessage &m : messages)
        (m.Warning ? warnings : errors) << m.Text;
    if (!errors.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção"), errors.join(QLatin1Char('\n')), BoxIcon::Error);
        return false;
    }
    if (!warnings.isEmpty() && !ConfirmYesNo(warnings.join(QLatin1Char('\n')) + QStringLiteral("\n\nDeseja continuar?"),
                                             BoxIcon::Warning))
        return false;
    TSaveUsuario save;
    save.Usuario = u;
    save.NomeAnterior = before ? before->USUARIO : QString();
    save.AlteracoesLog = AlteracoesUsuario(before, u);
    save.Empresas = companies_;
    save.Tela = kUsersScreen;
    save.FormName = objectName();
    int ticked = 0;
    for (const TEmpresaUsuario &e : companies_)
        ticked += e.Marcada;
    if (ticked > 1)
        save.Espelhar = ShowMessageBox(QStringLiteral("Confirmar espelhamento de permissão!"),
                                       PerguntaEspelhamento(ticked, clientCode_, clientName_), BoxIcon::Question,
                                       BoxButtons::YesNo) == BoxResult::Yes;
    int id = 0;
    try {
        id = GravaUsuarioCliente(Transaction, save, tree_);
        ClsDBDataModule->LogUserAction(Transaction, kUsersScreen, objectName(), save.AlteracoesLog, id);
        Transaction->Commit();
    } catch (const std::exception &e) {
        if (Transaction->InTransaction())
            Transaction->Rollback();
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(e), BoxIcon::Error);
        return false;
    }
    uploadPending_ = true;
    SetEditing(false);
    SelectClient(clientId_);
    for (int i = 0; i < users_.size(); ++i)
        if (users_[i].ID == id)
            gridActiveDataSet->setCurrentCell(i, 0);
    return true;
}

void TfrmCadUsuarioCliente::bbtCancelClick()
{
    if (Transaction->InTransaction())
        Transaction->Rollback();
    inserting_ = false;
    SetEditing(false);
    SelectUser(current_);
}

void TfrmCadUsuarioCliente::bbtDeleteClick()
{
    if (current_ < 0)
        return;
    const int id = users_[current_].ID;
    if (!UsuarioPodeSerExcluido(Transaction, id)) {
        ShowMessageBox(QStringLiteral("ATENÇÃO!"),
                       QStringLiteral("Este usuário não pode ser excluído pois ele provavelmente já\nassinou algum "
                                      "e-Protocolo ou visualizou algum arquivo."),
                       BoxIcon::Error);
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("Confirma a exclusão do usuário \"%1\"?").arg(users_[current_].USUARIO)))
        return;
    try {
        ExcluiUsuarioCliente(Transaction, id);
        ClsDBDataModule->LogUserAction(Transaction, kUsersScreen, objectName(),
                                       QStringLiteral("Registro Excluído|USUARIO:") + users_[current_].USUARIO, id);
        Transaction->Commit();
    } catch (const std::exception &e) {
        if (Transaction->InTransaction())
            Transaction->Rollback();
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(e), BoxIcon::Error);
        return;
    }
    uploadPending_ = true;
    SelectClient(clientId_);
}

void TfrmCadUsuarioCliente::btnEnviarSenhaClick()
{
    if (current_ < 0)
        return;
    const TUsuarioCliente u = users_[current_];
    if (!u.EMAIL.contains(QLatin1Char('@'))) {
        ShowMessageBox(QStringLiteral("Erro"),
                       QStringLiteral("Email inválido. Corrija o email do cliente e tente novamente.\nVerifique sua "
                                      "conexão com a internet e tente novamente."),
                       BoxIcon::Error);
        return;
    }
    btnEnviarSenha->setEnabled(false);
    TWelcomeMailOutcome outcome;
    try {
        TOption option;
        dmTarvix->ReadOptions(option);
        const QByteArray reply = WelcomeMailPost()(option.Exportacao.CHAVE_EXP + QStringLiteral("/tvx_envia_cadastro_senha.php"),
                                                   {{QStringLiteral("clienteid"), QString::number(clientId_)},
                                                    {QStringLiteral("tarvixusuarioid"), QString::number(u.ID)},
                                                    {QStringLiteral("pass"), option.Exportacao.SENHA_EXP}});
        outcome = WelcomeMailOutcome(reply, false);
    } catch (...) {
        outcome = WelcomeMailOutcome({}, true);
    }
    if (outcome.Success) {
        try {
            ClsDBDataModule->LogUserAction(nullptr, kUsersScreen, objectName(), outcome.Text, u.ID);
        } catch (...) {
        }
        ShowMessageBox(QStringLiteral("Aviso"), outcome.Text, BoxIcon::Information);
    } else {
        ShowMessageBox(QStringLiteral("Erro"), outcome.Text, BoxIcon::Error);
    }
    btnEnviarSenha->setEnabled(true);
}

} // namespace tarvix
