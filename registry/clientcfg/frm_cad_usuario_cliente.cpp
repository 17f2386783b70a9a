/*
 * Edits the portal users of the client picked in the selector: name, password, e-mail, phones, a
 * tree of rights and the companies the user belongs to. Browsing to a user makes RecordChanged
 * load the rights into tree_, the companies into empresas_ and the readable password into
 * senhaLida_, and the screen is drawn from these. At a save, GetCanPost normalises the fields,
 * runs the base checks and leaves the remaining work in pendingSave_; SaveUserRows then writes it
 * inside the save's transaction, once the user's number is known. PostRecord rereads the stored
 * state afterwards. The filling_ flag parts the program's own changes to the tree view from the
 * user's clicks.
 */
#include "registry/clientcfg/frm_cad_usuario_cliente.h"

#include <functional>

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/common/digit_keys.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "forms/data/find_seam.h"
#include "forms/menu/feature_windows.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/ui/window_messages.h"
#include "platform/core/exception_message.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "registry/clientcfg/country_codes.h"
#include "registry/clientcfg/frm_cad_usuarios_empresas.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "registry/core/required_modules.h"
#include "registry/core/upload_queue.h"
#include "framework/http/http_client.h"

namespace tarvix {

namespace {

const QMetaObject *const kUserForm = &TfrmCadUsuarioCliente::staticMetaObject;
const QString kUsersScreen = QStringLiteral("Usuário Cliente");
const QString kMailFailed = QStringLiteral("Não foi possível enviar o email cadastro de senha.\nVerifique sua conexão com a "
                                           "internet e tente novamente.");

// The edit each message of the rules points at, and the field it is reported under.
const std::pair<const char *, const char *> kRuleFields[] = {
    {"USUARIO", "edtUsuario"},   {"SENHA", "edtSenha"},   {"EMAIL", "edtEmail"},
    {"SMS_COD_PAIS_1", "edDDI1"}, {"SMS_DDD_1", "edDDD1"}, {"SMS_TEL_1", "edTel1"},
    {"SMS_COD_PAIS_2", "edDDI2"}, {"SMS_DDD_2", "edDDD2"}, {"SMS_TEL_2", "edTel2"},
};

// Turns the control named by a validation message into the field whose rule reports it. Messages
// on the rights tree have no field of their own and go under USUARIO. A control missing from
// kRuleFields gives an empty name, which equals no rule's field, so a message on a new control
// needs its pair added there first.
QString FieldOfControl(const QString &control)
{
    if (control == u"VitualTree")
        return QStringLiteral("USUARIO");
    for (const auto &[field, edit] : kRuleFields)
        if (control == QLatin1String(edit))
            return QLatin1String(field);
    return {};
}

// A null dataset and an absent field both read as empty text, so callers can't tell these from a
// field that is really blank.
QString UserFieldText(TDataSet *ds, const char *field)
{
    TField *f = ds ? ds->FindField(QLatin1String(field)) : nullptr;
    return f ? f->AsString() : QString();
}

// Node states are 1 for ticked and 2 for partly ticked; whatever else is there shows as unticked.
Qt::CheckState RightsNodeCheckState(const TRightsNode &node)
{
    return node.Checked == 1 ? Qt::Checked : node.Checked == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// Builds one view item per node, depth first, and stores in each item its path of child positions
// joined by colons. The third child of the first root gets "0:2", and its first child "0:2:0". The
// click handler and AtualizaMarcasArvore hand this path back to tree_ to find the node, so the
// view must keep the order of the tree's nodes. Setting the check state fires itemChanged, so the
// caller raises filling_ beforehand.
void FillTreeItems(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<TRightsNode> &nodes, const QString &path)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const QString here = path.isEmpty() ? QString::number(i) : path + QLatin1Char(':') + QString::number(i);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, nodes[i].Name);
        item->setData(0, Qt::UserRole, here);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, RightsNodeCheckState(nodes[i]));
        FillTreeItems(item, tree, nodes[i].Children, here);
    }
}

} // namespace

// Returns a reference to the one stored function, so a caller can replace the way the mail request
// is sent as well as call it. The default one reads the options at each call, so changed
// connection settings apply without reopening the window, and it turns a failed request into an
// exception that btnEnviarSenhaClick catches.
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

// Judges the server's reply by the words it contains. With failed set, the reply is ignored and
// the connection message is given; a reply with neither known word, an empty one included, gives
// that same message.
TWelcomeMailOutcome WelcomeMailOutcome(const QByteArray &reply, bool failed)
{
    if (failed)
        return {false, kMailFailed};
    // Tested before "enviar", so a reply holding both words counts as a success. The comparison is
    // case-sensitive: "Sucesso" alone would not match.
    if (reply.contains("sucesso"))
        return {true, QStringLiteral("Envio de email \"Boas vindas\" enviado com sucesso.")};
    if (reply.contains("enviar"))
        return {false, QStringLiteral("Primeiro efetue a exportação do cadastro para web.\nDepois escolha os usuários que "
                                      "deseja enviar o email e clique no botão de envio.")};
    return {false, kMailFailed};
}

// The rules' order; their checks run in the window, which knows the rights tree and the
// password in clear.
TEvalCadUsuarioCliente::TEvalCadUsuarioCliente()
{
    // The rules are registered without a check of their own. FormCreate hangs EvaluateField on the
    // same field names, taken from the same table, so the two lists stay in step.
    for (const auto &[field, control] : kRuleFields)
        AddRule(QLatin1String(field), nullptr);
}

QString TfrmCadUsuarioCliente::NomePais(const QString &codigo)
{
    return CountryText(codigo);
}

// Builds the controls and the search query. The data modules are asked for here, before the data
// source is bound, and the companies dialog is created here because FormCreate and RecordChanged
// use it without testing for null.
TfrmCadUsuarioCliente::TfrmCadUsuarioCliente(QWidget *owner) : TClsAreaMasterDetailGridForm(owner)
{
    setObjectName(QStringLiteral("frmCadUsuarioCliente"));
    resize(940, 640);
    dsTARVIX_USUARIO = new TDataSource(this);
    // the users are the main data module's, the client look-up the client module's
    dsTARVIX_USUARIO->SetDataSet(RequiredDmTarvix().TARVIX_USUARIO);
    RequiredDmCommon();
    qryPesquisa = new TCmDataSet(this);
    qryPesquisa->SetName(QStringLiteral("qryPesquisa"));
    // The outer join keeps users whose client row is not found, with the client's columns null.
    // TIPOPESSOA is not among the columns shown; SearchRecord reads it to format DOCUMENTO.
    qryPesquisa->SetSelectSQL(QStringLiteral(
        "select U.ID, U.USUARIO, U.EMAIL, U.DESATIVADO, U.SMS_TEL_1, U.SMS_TEL_2, C.CODIGO, C.CNPJ_CPF as DOCUMENTO, "
        "C.TIPOPESSOA, C.NOME, C.DESATIVACAO_DATA, C.IMPORTAR_DADOS from TARVIX_USUARIO U left outer join CLIENTE C on "
        "(C.ID = U.CLIENTEID) order by C.NOME"));

    auto *columns = new QHBoxLayout(Area);
    auto *form = new QFormLayout;
    // Makes an edit bound to a field of the user's record; its object name is the one that
    // kRuleFields pairs with that field.
    const auto edit = [this](const char *name, const char *field) {
        auto *e = new TCmTavinEdit(Area);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(dsTARVIX_USUARIO);
        e->SetDataField(QLatin1String(field));
        return e;
    };
    edtUsuario = edit("edtUsuario", "USUARIO");
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    // A plain edit without a data source, because the SENHA field holds the password in its stored
    // form. RecordChanged fills the edit with the converted text, and GetCanPost converts back
    // what was typed.
    edtSenha = new QLineEdit(Area);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setMaxLength(10);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    edtEmail = edit("edtEmail", "EMAIL");
    edtEmail->setToolTip(QStringLiteral("Vários emails podem ser separados por \";\""));
    form->addRow(QStringLiteral("Email"), edtEmail);
    // Builds one phone line and assigns the member pointers through the reference parameters. With
    // n = 2 the suffix gives the edits edDDI2, edDDD2 and edTel2 on the fields SMS_COD_PAIS_2,
    // SMS_DDD_2 and SMS_TEL_2. The names passed to edit point into temporaries that end with each
    // statement, so edit must not keep those pointers.
    const auto phone = [&](TCmTavinEdit *&ddi, TCmTavinEdit *&ddd, TCmTavinEdit *&tel, QLabel *&country, int n) {
        const QByteArray suffix = QByteArray::number(n);
        ddi = edit(("edDDI" + suffix).constData(), ("SMS_COD_PAIS_" + suffix).constData());
        ddd = edit(("edDDD" + suffix).constData(), ("SMS_DDD_" + suffix).constData());
        tel = edit(("edTel" + suffix).constData(), ("SMS_TEL_" + suffix).constData());
        ddi->setMaximumWidth(60);
        ddd->setMaximumWidth(40);
        ddd->setMaxLength(2);
        country = new QLabel(Area);
        country->setObjectName(QStringLiteral("lblPais") + QString::number(n));
        auto *row = new QHBoxLayout;
        row->addWidget(ddi);
        row->addWidget(ddd);
        row->addWidget(tel, 1);
        row->addWidget(country, 2);
        form->addRow(QStringLiteral("Celular %1 (DDI, DDD, número)").arg(n), row);
        // The three edits pass through eventFilter, which lets digit keys in and drops the others.
        for (TCmTavinEdit *e : {ddi, ddd, tel})
            e->installEventFilter(this);
        // textChanged also fires when the program sets the text, so the country name is not
        // limited to what the user types.
        ConnectGuarded(ddi, &QLineEdit::textChanged, country, [country](const QString &code) { country->setText(CountryText(code)); });
    };
    phone(edDDI1, edDDD1, edTel1, lblPais1, 1);
    phone(edDDI2, edDDD2, edTel2, lblPais2, 2);
    chkForcarSenha = new TCmCheckBox(Area);
    chkForcarSenha->setObjectName(QStringLiteral("chkForcarSenha"));
    chkForcarSenha->SetDataSource(dsTARVIX_USUARIO);
    chkForcarSenha->SetDataField(QStringLiteral("FORCAR_SENHA"));
    // This flag is kept as "1" and "0", unlike DESATIVADO below, which is kept as "T" and "F";
    // bbtNewClick sets "1" on a new user accordingly.
    chkForcarSenha->SetValueForTrue(QStringLiteral("1"));
    chkForcarSenha->SetValueForFalse(QStringLiteral("0"));
    chkForcarSenha->SetCaption(QStringLiteral("Forçar a senha atual na próxima exportação web"));
    form->addRow(chkForcarSenha);
    chkDesativado = new TCmCheckBox(Area);
    chkDesativado->setObjectName(QStringLiteral("chkDesativado"));
    chkDesativado->SetDataSource(dsTARVIX_USUARIO);
    chkDesativado->SetDataField(QStringLiteral("DESATIVADO"));
    chkDesativado->SetValueForTrue(QStringLiteral("T"));
    chkDesativado->SetValueForFalse(QStringLiteral("F"));
    chkDesativado->SetCaption(QStringLiteral("Desativado"));
    form->addRow(chkDesativado);
    // Shown in place of chkDesativado when the user belongs to more than one company. Its
    // visibility also decides something at the save: while it shows, GetCanPost takes DESATIVADO
    // from the companies list.
    pnlAviso = new TCmPanel(Area);
    pnlAviso->setObjectName(QStringLiteral("pnlAviso"));
    auto *notice = new QVBoxLayout(pnlAviso);
    auto *attention = new QLabel(QStringLiteral("ATENÇÃO! "), pnlAviso);
    attention->setStyleSheet(QStringLiteral("font-weight: bold; color: #b00000"));
    notice->addWidget(attention);
    notice->addWidget(new QLabel(QStringLiteral("Para desativar um usuário Multi-empresa entre na tela de seleção."), pnlAviso));
    pnlAviso->setVisible(false);
    form->addRow(pnlAviso);
    auto *buttons = new QHBoxLayout;
    CmButton1 = new TCmButton(Area);
    CmButton1->setObjectName(QStringLiteral("CmButton1"));
    CmButton1->setText(QStringLiteral("Selecionar empresas..."));
    lblEmpresas = new QLabel(Area);
    lblEmpresas->setObjectName(QStringLiteral("lblEmpresas"));
    imgEmpresas = new QLabel(Area);
    imgEmpresas->setObjectName(QStringLiteral("imgEmpresas"));
    imgEmpresas->setPixmap(IconeUsuarioPortal(TIconeUsuarioPortal::MultiEmpresa).pixmap(20, 16));
    imgEmpresas->setVisible(false);
    btnEnviarSenha = new TCmButton(Area);
    btnEnviarSenha->setObjectName(QStringLiteral("btnEnviarSenha"));
    btnEnviarSenha->setText(QStringLiteral("Enviar senha"));
    btnEnviarSenha->setToolTip(QStringLiteral("Envia ao usuário o email de \"Boas vindas\" do portal"));
    buttons->addWidget(CmButton1);
    buttons->addWidget(imgEmpresas);
    buttons->addWidget(lblEmpresas);
    buttons->addStretch();
    buttons->addWidget(btnEnviarSenha);
    form->addRow(buttons);
    columns->addLayout(form, 3);
    VirtualTree = new QTreeWidget(Area);
    // The spelling of this name matters: FieldOfControl and EvaluateField compare the control
    // named in a message with exactly this text, so a change must be made in all three places.
    VirtualTree->setObjectName(QStringLiteral("VitualTree"));
    VirtualTree->setHeaderLabel(QStringLiteral("Permissões no portal"));
    columns->addWidget(VirtualTree, 2);

    frmEmpresas = CreateForm<TfrmCadUsuariosEmpresas>(this);

    ConnectGuarded(CmButton1, &QAbstractButton::clicked, this, [this] { CmButton1Click(); });
    ConnectGuarded(btnEnviarSenha, &QAbstractButton::clicked, this, [this] { btnEnviarSenhaClick(); });
    // Carries the user's tick into tree_, which works out the effect on other nodes. The signal
    // also fires when the program sets a state, and filling_ stops those calls; without it,
    // AtualizaMarcasArvore would set itself off again through its own changes.
    ConnectGuarded(VirtualTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (filling_ || column != 0)
            return;
        // A partly ticked item is passed on as ticked, since just the unticked state counts as
        // off.
        tree_.SetChecked(item->data(0, Qt::UserRole).toString(), item->checkState(0) != Qt::Unchecked);
        // The view is still handling the click or key on this item: the ticks are brought up to
        // date on the items as they stand, never by rebuilding them.
        AtualizaMarcasArvore();
    });
}

// Wires the form to its data: client selector, search query, record rows, grid columns and
// drawing, validation, and the companies dialog's question about removal.
void TfrmCadUsuarioCliente::FormCreate()
{
    SetCaptions(QStringLiteral("Usuário Cliente"), QStringLiteral("Usuários Clientes"), gnMale);
    SetCaption(QStringLiteral("Cadastro de Usuários Clientes"));
    SetMasterDataSource(RequiredDmCommon().dsCLIENTE_LKP);
    SetSelectorFields(ClientLookupFields());
    AddDataSets({qryPesquisa});
    // The selector gets a register window to open only when the logged-in user holds this
    // permission; without it, or without the database module, the property is left as it was.
    const TCmSQLGlobals *user = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    if (user && ClsDBDataModule->CheckUserPermission(16, user->UsuarioID(), nullptr, false, user->ModuloID()))
        edtKeySelector->LookUpRegisterFormClass = FeatureWindowClass(QStringLiteral("TfrmCadCliente")).MetaObject;
    SetActiveDataSource(dsTARVIX_USUARIO);
    SetUseIDPrimaryKey(true);
    // The rights and the copies in other companies travel with the user's own save through these
    // hooks. Each works in the transaction it is given, so the extra rows share the fate of the
    // record.
    userRows_.Save = [this](TOrvIBTransaction *transaction, const QVariant &key, bool inserted) {
        SaveUserRows(transaction, key, inserted);
    };
    // With treeUser_ at 0 the loaded rights count as belonging to nobody, so the next save or
    // reload drops them as a basis for comparison.
    userRows_.Forget = [this] { treeUser_ = 0; };
    // If the tree was read for another user, its loaded state must go before this user's rights
    // come in, or it would be compared with the wrong ones. The marks are then refreshed on the
    // existing items, without rebuilding the view.
    userRows_.Reload = [this](TOrvIBTransaction *transaction, const QVariant &key) {
        if (treeUser_ != key.toInt())
            tree_.ForgetLoaded();
        tree_.Reload(transaction, key.toInt(), UserFieldText(dsTARVIX_USUARIO->DataSet(), "TUDO"));
        treeUser_ = key.toInt();
        AtualizaMarcasArvore();
    };
    DeclareRecordRows(&userRows_);
    // The grid is optional here: without it, the columns, the legend and the drawing are all
    // skipped.
    if (gridActiveDataSet) {
        gridActiveDataSet->Columns().Clear();
        // EMPRESAS has a blank title and a narrow width because its cell shows a picture rather
        // than the number; the legend built below explains the pictures.
        for (const auto &[field, title, width] :
             {std::tuple{"EMPRESAS", " ", 34}, std::tuple{"USUARIO", "Usuário", 180}, std::tuple{"EMAIL", "Email", 220},
              std::tuple{"SMS_TEL_1", "Celular 1", 130}, std::tuple{"SMS_TEL_2", "Celular 2", 130},
              std::tuple{"DESATIVADO", "Situação", 90}}) {
            TCmColumn *column = gridActiveDataSet->Columns().Add();
            column->SetFieldName(QLatin1String(field));
            column->SetTitleCaption(QString::fromUtf8(title));
            column->SetWidth(width);
        }
        // The legend of the first column's pictures, under the grid.
        auto *legend = new QHBoxLayout;
        // Uses the same icon and size as the cells, so the legend and the grid can't drift apart.
        for (TIconeUsuarioPortal kind :
             {TIconeUsuarioPortal::Unico, TIconeUsuarioPortal::MultiEmpresa, TIconeUsuarioPortal::Desativado}) {
            auto *picture = new QLabel(GridArea);
            picture->setPixmap(IconeUsuarioPortal(kind).pixmap(20, 16));
            legend->addWidget(picture);
            legend->addWidget(new QLabel(LegendaUsuarioPortal(kind), GridArea));
            legend->addSpacing(12);
        }
        legend->addStretch();
        if (auto *gridLayout = qobject_cast<QBoxLayout *>(GridArea->layout()))
            gridLayout->addLayout(legend);
        // The first column: a single-company user, a multi-company user or a deactivated one.
        gridActiveDataSet->OnDrawColumnCell = [this](QPainter &painter, const QRect &rect, int row, TCmColumn *column,
                                                     TGridDrawState state) {
            // Handles the two phone columns and EMPRESAS; for other columns it returns without
            // painting anything.
            if (!column)
                return;
            const bool selected = state & gdSelected;
            // Fills the whole cell before writing, in the selection colour or the row's own, so
            // that nothing painted there earlier shows through the text.
            const auto paintText = [&](const QString &text, const QColor &pen, int align) {
                painter.fillRect(rect, selected ? gridActiveDataSet->palette().highlight()
                                                : QBrush(gridActiveDataSet->CellColor(row, gridActiveDataSet->Columns().IndexOf(column))));
                painter.setPen(selected ? gridActiveDataSet->palette().highlightedText().color() : pen);
                painter.drawText(rect.adjusted(2, 0, -2, 0), align | Qt::AlignVCenter, text);
            };
            // A mobile reads "+55 11987654321".
            if (column->FieldName() == u"SMS_TEL_1" || column->FieldName() == u"SMS_TEL_2") {
                // The last character of the field name picks the matching country and area code:
                // SMS_TEL_2 gives "2" and so SMS_COD_PAIS_2 and SMS_DDD_2 of the same row.
                const QString n = column->FieldName().right(1);
                paintText(TelefoneExibido(gridActiveDataSet->RowDisplayText(row, QStringLiteral("SMS_COD_PAIS_") + n),
                                          gridActiveDataSet->RowDisplayText(row, QStringLiteral("SMS_DDD_") + n),
                                          gridActiveDataSet->RowDisplayText(row, column->FieldName())),
                          gridActiveDataSet->palette().text().color(), Qt::AlignLeft);
                return;
            }
            if (column->FieldName() != u"EMPRESAS")
                return;
            // Called with empty text just for its background; the picture is drawn over it.
            paintText(QString(), gridActiveDataSet->palette().text().color(), Qt::AlignLeft);
            const QPixmap picture = IconeUsuarioPortal(IconeDaLinha(row)).pixmap(20, 16);
            // Moves the corner back by half the picture's size to centre it: a 20 by 16 picture
            // starts 10 pixels left of the cell's centre and 8 above it.
            painter.drawPixmap(rect.center() - QPoint(picture.width() / 2, picture.height() / 2), picture);
        };
    }
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadUsuarioCliente>(); };
    // Gives each rule its own handler. The field name is captured by value, because the loop's
    // variables are gone by the time the rules run.
    for (const auto &[field, control] : kRuleFields) {
        const QString name = QLatin1String(field);
        CMEVALUATE->Evals().Add(name).OnBeforeEvaluate = [this, name](TEvalInfo &, TCmErrors &errors) {
            EvaluateField(name, errors);
        };
    }
    // Tells the companies dialog whether the user may be taken out of a company. The answer is no
    // as soon as one stored copy of the user there fails UsuarioPodeSerExcluido; a company with no
    // stored copy can be removed freely.
    frmEmpresas->PodeRemover = [this](const TEmpresaUsuario &e) {
        TOrvIBTransaction *transaction = dmTarvix->TARVIX_USUARIO->Transaction();
        // Copies are found by name, so the name as stored is used and not one being retyped in
        // this edit. A new user has no stored name, hence the empty text.
        const QString stored = dmTarvix->TARVIX_USUARIO->State() == dsInsert
                                   ? QString()
                                   : dmTarvix->TARVIX_USUARIO->FieldByName(QStringLiteral("USUARIO"))->OldValue().toString();
        // The list is read again from the database instead of trusting the dialog's row, whose
        // ticks may already differ from what is stored.
        for (const TEmpresaUsuario &other : EmpresasDoUsuario(transaction, stored, e.ClienteId))
            if (other.ClienteId == e.ClienteId && other.QtdUser > 0) {
                // The copy's ID by the stored name in that company.
                TCmDataSet probe;
                probe.SetTransaction(transaction);
                probe.SetSelectSQL(QStringLiteral(
                    "select ID from TARVIX_USUARIO where USUARIO = :USUARIO and CLIENTEID = :CLIENTEID"));
                probe.ParamByName(QStringLiteral("USUARIO")).SetAsString(stored);
                probe.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(e.ClienteId);
                probe.Open();
                // The query may bring several rows for the same name and company; one that can't
                // be deleted is enough to refuse.
                for (; !probe.Eof(); probe.Next())
                    if (!UsuarioPodeSerExcluido(transaction, probe.FieldByName(QStringLiteral("ID"))->AsInteger()))
                        return false;
            }
        return true;
    };
}

// The filter on active clients sits in the common data module, outside this window, so FormClose
// has to switch it off again.
void TfrmCadUsuarioCliente::FormShow()
{
    RequiredDmCommon().SetActiveClientsOnly(true);
    SetIntervalRecordChange(1);
}

// Names the parameter that holds the last client used. FormClose writes it and OpenActiveDataSet
// reads it, so both must go through here. Without a session it falls back to the name used by
// module 8.
QString TfrmCadUsuarioCliente::ParamKey() const
{
    const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g && g->ModuloID() != 8 ? QStringLiteral("FAT_PAR_APELIDO") : QStringLiteral("APELIDO");
}

// Remembers the client for the next opening, releases the filter set in FormShow and queues one
// upload for all the saves made while the window was open.
void TfrmCadUsuarioCliente::FormClose(TCloseAction &action)
{
    frmEmpresas->ListEmpresas->clear();
    const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    // With no client selected, nothing is written, so the client remembered earlier stays.
    if (g && ClienteAtual() > 0)
        ClsDBDataModule->SetParamFor(ParamKey(), QString::number(ClienteAtual()), QString::number(g->UsuarioID()),
                                     QString::number(g->ModuloID()));
    if (dmCommon)
        dmCommon->SetActiveClientsOnly(false);
    // PostRecord raises this flag. It is lowered before queueing so that a second close doesn't
    // queue again, and the main window is notified only when the queue accepts the entry, that is,
    // returns 0 or more.
    if (uploadPending_) {
        uploadPending_ = false;
        if (UploadQueue().AdicionaCadastro(true) >= 0 && MainForm())
            PostWindowMessage(MainForm(), WindowMessage::UploadQueue, 1);
    }
    TClsAreaMasterDetailGridForm::FormClose(action);
}

// Returning true swallows the key, so a rejected character never reaches the edit. Everything that
// isn't a key press in a phone field goes on to the base.
bool TfrmCadUsuarioCliente::eventFilter(QObject *watched, QEvent *event)
{
    // The phone fields only: the client selector, watched by the base here too, takes codes
    // with letters.
    const bool phone = watched == edDDI1 || watched == edDDD1 || watched == edTel1 || watched == edDDI2 ||
                       watched == edDDD2 || watched == edTel2;
    if (phone && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A paste, a drop or a middle click comes here as typed keys too (typed_text.h): it
        // brings digits alone, and the user's clipboard keeps what he copied.
        if (!DigitKeyPasses(*key))
            return true;
    }
    return TClsAreaMasterDetailGridForm::eventFilter(watched, event);
}

// Gives 0 when there is no open client list or it is empty; callers treat 0 as no client.
int TfrmCadUsuarioCliente::ClienteAtual() const
{
    TDataSet *master = MasterDataSet();
    return master && master->Active() && !master->IsEmpty() ? master->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

// Follows the same convention as ClienteAtual: 0 stands for no user, and DeleteRecord and
// LeaveEditMode test for it.
int TfrmCadUsuarioCliente::UsuarioAtual() const
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

// Collects the user as it stands on screen. SENHA comes from the edit, as typed, while the dataset
// holds its stored form; CLIENTEID comes from the selector and not from the user's record. The
// other values are read from the dataset.
TUsuarioCliente TfrmCadUsuarioCliente::UsuarioEditado() const
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    TUsuarioCliente u;
    u.ID = UsuarioAtual();
    u.CLIENTEID = ClienteAtual();
    u.USUARIO = UserFieldText(ds, "USUARIO");
    u.SENHA = edtSenha->text();
    u.EMAIL = UserFieldText(ds, "EMAIL");
    u.FORCAR_SENHA = UserFieldText(ds, "FORCAR_SENHA");
    u.TUDO = UserFieldText(ds, "TUDO");
    u.DESATIVADO = UserFieldText(ds, "DESATIVADO");
    u.SMS_COD_PAIS_1 = UserFieldText(ds, "SMS_COD_PAIS_1");
    u.SMS_DDD_1 = UserFieldText(ds, "SMS_DDD_1");
    u.SMS_TEL_1 = UserFieldText(ds, "SMS_TEL_1");
    u.SMS_COD_PAIS_2 = UserFieldText(ds, "SMS_COD_PAIS_2");
    u.SMS_DDD_2 = UserFieldText(ds, "SMS_DDD_2");
    u.SMS_TEL_2 = UserFieldText(ds, "SMS_TEL_2");
    return u;
}

// Runs the whole validation for one rule and passes on the messages that belong to its field.
// Outside insert and edit there is nothing being typed, so nothing is checked.
void TfrmCadUsuarioCliente::EvaluateField(const QString &field, TCmErrors &errors)
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    if (!ds || (ds->State() != dsInsert && ds->State() != dsEdit))
        return;
    const TUsuarioCliente u = UsuarioEditado();
    TUsuarioCliente before;
    const bool inserting = ds->State() == dsInsert;
    // The earlier record starts as a copy of the current one, and these four fields then get their
    // old values. A difference can therefore show in these four alone; a new check that compares
    // another field with its earlier value needs that field added here.
    if (!inserting) {
        before = u;
        const auto old = [ds](const char *name) {
            return ds->FieldByName(QLatin1String(name))->OldValue().toString();
        };
        before.USUARIO = old("USUARIO");
        before.EMAIL = old("EMAIL");
        before.SMS_TEL_1 = old("SMS_TEL_1");
        before.SMS_TEL_2 = old("SMS_TEL_2");
    }
    TOrvIBTransaction *transaction = qobject_cast<TCmDataSet *>(ds)->Transaction();
    // A new user is passed with no earlier record. The message code depends on the control: a user
    // name message containing "Falta" gets 10007003; other messages on the name, e-mail or tree,
    // and warnings on whatever control, get 10007001; the rest get 10007002. An error on edDDD1
    // thus gets 10007002, but a warning on it 10007001. Rewording the "Falta" text changes the
    // code.
    for (const TUserMessage &m :
         ValidarUsuarioCliente(u, inserting ? nullptr : &before, tree_, UserChecksOn(transaction, u)))
        if (FieldOfControl(m.Control) == field)
            AddEvalError(errors, m.Text, {}, m.Control == u"edtUsuario" && m.Text.contains(QStringLiteral("Falta"))
                                                  ? 10007003
                                              : m.Control == u"edtUsuario" || m.Control == u"edtEmail" || m.Warning ||
                                                      m.Control == u"VitualTree"
                                                  ? 10007001
                                                  : 10007002,
                         m.Warning ? kEvalWarning : kEvalError, field, m.Control, kUserForm);
}

// Last step before the record is posted: it brings the fields into stored form, lets the base
// check them, asks about mirroring and prepares pendingSave_. Returning false stops the save.
bool TfrmCadUsuarioCliente::GetCanPost()
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    // The name is trimmed for a new user only; in an edit it goes on as typed. These changes come
    // before the base check, so that the check and the log see the values that will be stored.
    if (ds->State() == dsInsert)
        ds->FieldByName(QStringLiteral("USUARIO"))->SetValue(UserFieldText(ds, "USUARIO").trimmed());
    ds->FieldByName(QStringLiteral("EMAIL"))->SetValue(UserFieldText(ds, "EMAIL").toLower());
    // In an edit, SENHA is rewritten only when the text differs from the one loaded, so an
    // untouched password leaves the field unchanged and out of the list of changes.
    if (ds->State() == dsInsert || edtSenha->text() != senhaLida_)
        ds->FieldByName(QStringLiteral("SENHA"))->SetValue(PortalPasswordToStored(edtSenha->text()));
    if (!TClsAreaMasterDetailGridForm::GetCanPost())
        return false;
    // Counts the current client even when it isn't ticked, and counts it once if it is. With
    // client 7 current and 9 and 12 ticked, the result is 3 and the question is asked; with 7
    // alone it is 1 and no question appears.
    int marcadas = 0;
    for (const TEmpresaUsuario &e : empresas_)
        marcadas += e.Marcada || e.ClienteId == ClienteAtual();
    bool espelhar = true;
    if (marcadas > 1) {
        TDataSet *master = MasterDataSet();
        // Answering no doesn't cancel the save: it goes on with Espelhar set to false.
        espelhar = ShowMessageBox(QStringLiteral("Confirmar espelhamento de permissão!"),
                                  PerguntaEspelhamento(marcadas, UserFieldText(master, "CODIGO"), UserFieldText(master, "NOME")),
                                  BoxIcon::Question, BoxButtons::YesNo) == BoxResult::Yes;
    }
    // Gathers what SaveUserRows will need, because that runs later, inside the save, when the
    // user's answer and the old field values should no longer be asked for.
    TSaveUsuario save;
    save.Usuario = UsuarioEditado();
    // Taken now, while the dataset still holds the old value; once the record is posted, the name
    // before the change can no longer be read from it.
    save.NomeAnterior = ds->State() == dsInsert ? QString() : ds->FieldByName(QStringLiteral("USUARIO"))->OldValue().toString();
    save.AlteracoesLog = GetPostLogText();
    save.Empresas = empresas_;
    // The current client is marked in the copy alone, so empresas_, which the dialog shows, keeps
    // the ticks as the user left them.
    for (TEmpresaUsuario &e : save.Empresas)
        if (e.ClienteId == ClienteAtual())
            e.Marcada = true;
    save.Espelhar = espelhar;
    save.Tela = kUsersScreen;
    save.FormName = objectName();
    save.GravaProprio = false;
    // A user whose tree has nodes is stored with "N" here; with an empty tree the field keeps its
    // value.
    if (!tree_.Roots().isEmpty())
        ds->FieldByName(QStringLiteral("TUDO"))->SetValue(QStringLiteral("N"));
    // A multi-company user is deactivated per company in the companies dialog.
    if (pnlAviso->isVisible())
        for (const TEmpresaUsuario &e : empresas_)
            if (e.ClienteId == ClienteAtual())
                ds->FieldByName(QStringLiteral("DESATIVADO"))->SetValue(e.Marca == u"T" ? QStringLiteral("T") : QStringLiteral("F"));
    // Written by the user's save as its record rows, under its final number.
    pendingSave_ = save;
    return true;
}

// Splits the base's text at the bars, replaces the part that begins with the password's name and
// joins it again: "EMAIL:a|SENHA:b" becomes "EMAIL:a|SENHA:****". Only the start of a part is
// compared, so "FORCAR_SENHA:1" stays readable. GetCanPost takes its log text through this method
// too.
QString TfrmCadUsuarioCliente::GetPostLogText()
{
    // The password never reaches the log in clear, nor enciphered.
    QStringList parts = TClsAreaMasterDetailGridForm::GetPostLogText().split(QLatin1Char('|'));
    for (QString &part : parts)
        if (part.startsWith(QStringLiteral("SENHA:"), Qt::CaseInsensitive) ||
            part.startsWith(QStringLiteral("Senha:"), Qt::CaseInsensitive))
            part = QStringLiteral("SENHA:****");
    return parts.join(QLatin1Char('|'));
}

// After the base has opened the data, returns to the client remembered by FormClose for this user
// and module.
void TfrmCadUsuarioCliente::OpenActiveDataSet()
{
    TClsAreaMasterDetailGridForm::OpenActiveDataSet();
    const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    TDataSet *master = MasterDataSet();
    if (!g || !master || !master->Active())
        return;
    bool ok = false;
    const int last = ClsDBDataModule->GetParamFor(ParamKey(), QString::number(g->UsuarioID()), QString::number(g->ModuloID()))
                         .toInt(&ok);
    // A parameter that is missing, not a number or not above zero leaves the selector where it is.
    if (ok && last > 0) {
        if (auto *clients = qobject_cast<TCmDataSet *>(master))
            clients->LocateByID(last);
    }
}

// Sets up an empty user after the base has started the insert, since the fields accept values only
// from then on. All rights start ticked. treeUser_ is not touched: SaveUserRows drops the loaded
// rights for an inserted record anyway.
void TfrmCadUsuarioCliente::NewRecord()
{
    TClsAreaMasterDetailGridForm::NewRecord();
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    tree_.CheckAll(true);
    // Asked with an empty name, as no user is stored yet; the loop then ticks the current client
    // alone and starts each company's mark at "F".
    empresas_ = EmpresasDoUsuario(ds ? qobject_cast<TCmDataSet *>(ds)->Transaction() : nullptr, QString(), ClienteAtual());
    for (TEmpresaUsuario &e : empresas_) {
        e.Marcada = e.ClienteId == ClienteAtual();
        e.Marca = QStringLiteral("F");
    }
    // The dialog receives the address of empresas_ and works on this very list, so ticks made
    // there are seen by GetCanPost without copying anything back.
    frmEmpresas->SetEmpresas(&empresas_, ClienteAtual());
    edtSenha->clear();
    // Must be cleared along with the edit, or the previous user's password would remain as the
    // text to compare with.
    senhaLida_.clear();
    ds->FieldByName(QStringLiteral("SMS_COD_PAIS_1"))->SetValue(QStringLiteral("55"));
    ds->FieldByName(QStringLiteral("SMS_COD_PAIS_2"))->SetValue(QStringLiteral("55"));
    ds->FieldByName(QStringLiteral("TUDO"))->SetValue(QStringLiteral("N"));
    ds->FieldByName(QStringLiteral("DESATIVADO"))->SetValue(QStringLiteral("F"));
    MostraArvore();
    AtualizaEmpresas();
}

// Fills a blank country code with 55, the same default a new user gets; a code already there is
// kept. The base call comes first because it opens the record for editing.
void TfrmCadUsuarioCliente::EditRecord()
{
    TClsAreaMasterDetailGridForm::EditRecord();
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    for (const char *field : {"SMS_COD_PAIS_1", "SMS_COD_PAIS_2"})
        if (UserFieldText(ds, field).trimmed().isEmpty())
            ds->FieldByName(QLatin1String(field))->SetValue(QStringLiteral("55"));
}

// If the base save throws, nothing below runs: no upload is marked and the screen keeps what was
// typed.
void TfrmCadUsuarioCliente::PostRecord()
{
    TClsAreaMasterDetailGridForm::PostRecord();
    uploadPending_ = true;
    if (TDataSet *ds = dsTARVIX_USUARIO->DataSet()) {
        // Read before the dataset closes, because closing loses the current row. For a new user
        // this is already the number it was saved under.
        const int id = UsuarioAtual();
        // Closing and opening rereads the whole list, so that columns worked out by the query are
        // fresh as well; the saved user is then found again by number.
        ds->Close();
        ds->Open();
        if (auto *users = qobject_cast<TCmDataSet *>(ds); users && id > 0)
            users->LocateByID(id);
        // The rights as stored now (another workstation's changes kept by the save included)
        // are what the next edit starts from.
        RecordChanged();
    }
}

// Removes the user's rights first and then the user, in one transaction. With no user or no
// transaction to work in, the request goes straight to the base.
void TfrmCadUsuarioCliente::DeleteRecord()
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    auto *users = qobject_cast<TCmDataSet *>(ds);
    const int id = UsuarioAtual();
    if (!users || id <= 0 || !users->Transaction()) {
        TClsAreaMasterDetailGridForm::DeleteRecord();
        return;
    }
    DeleteUserRights(users->Transaction(), id);
    try {
        // A failure here must also undo the deletion of the rights above, hence the rollback. The
        // datasets are refreshed to show what is stored, and the exception goes on to the caller.
        TClsAreaMasterDetailGridForm::DeleteRecord();
    } catch (...) {
        // The rights stay with the user that stays.
        RollbackTransaction();
        RefreshDataSets();
        throw;
    }
}

// Runs inside the user's save with the final key, which a new user didn't have when GetCanPost
// filled pendingSave_. It works on copies of the prepared data and of the tree, so a save that
// fails leaves tree_ and the typed ticks ready for another try.
void TfrmCadUsuarioCliente::SaveUserRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted)
{
    TSaveUsuario save = pendingSave_;
    save.Usuario.ID = key.toInt();
    // The rights compare with what was read for this very user: a new one's with none.
    TRightsTree tree = tree_;
    if (inserted || treeUser_ != save.Usuario.ID)
        tree.ForgetLoaded();
    GravaUsuarioCliente(transaction, save, tree);
    // Each right ticked or unticked since it was read, named as the tree shows it.
    const QString caption = VirtualTree->headerItem()->text(0);
    // Writes one log line per changed right. A state other than 0 is logged as ticked, so a partly
    // ticked node counts as ticked.
    for (const auto &[routine, state] : tree.ChangedRights())
        userRows_.LogRow(transaction, save.Usuario.ID, TickLogText(caption, tree.NameOf(routine), state != 0));
}

// Enables the controls that aren't bound to the dataset. The welcome mail is off while editing,
// since it concerns the stored user. chkForcarSenha is left to bbtNewClick and bbtModifyClick.
void TfrmCadUsuarioCliente::EnterEditMode()
{
    TClsAreaMasterDetailGridForm::EnterEditMode();
    VirtualTree->setEnabled(true);
    edtSenha->setEnabled(true);
    CmButton1->setEnabled(true);
    btnEnviarSenha->setEnabled(false);
}

// Undoes EnterEditMode, and switches off chkForcarSenha too, whichever button had enabled it.
void TfrmCadUsuarioCliente::LeaveEditMode()
{
    TClsAreaMasterDetailGridForm::LeaveEditMode();
    VirtualTree->setEnabled(false);
    edtSenha->setEnabled(false);
    chkForcarSenha->setEnabled(false);
    CmButton1->setEnabled(false);
    btnEnviarSenha->setEnabled(UsuarioAtual() > 0);
}

// Mail and search need a dataset at rest. The mail also needs a user to send to, while the search
// stays available for a client without users.
void TfrmCadUsuarioCliente::UpdateButtons()
{
    TClsAreaMasterDetailGridForm::UpdateButtons();
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    const bool browsing = ds && ds->Active() && ds->State() == dsBrowse;
    btnEnviarSenha->setEnabled(browsing && !ds->IsEmpty());
    if (mnuSearch)
        mnuSearch->setEnabled(browsing);
}

// Lets the user find a portal user across clients and then moves both the selector and the user
// list to the one chosen.
void TfrmCadUsuarioCliente::SearchRecord()
{
    // The query stays open between searches, so later ones refresh it to show what was saved in
    // the meantime.
    if (!qryPesquisa->Active())
        qryPesquisa->Open();
    else
        qryPesquisa->Refresh();
    // Formats the document by the client's type when it is displayed, and gives the bare value
    // otherwise.
    if (TField *doc = qryPesquisa->FindField(QStringLiteral("DOCUMENTO")))
        doc->OnGetText = [this](TField *field, QString &text, bool display) {
            const int kind = qryPesquisa->FieldByName(QStringLiteral("TIPOPESSOA"))->AsInteger();
            text = display ? ClientDocumentText(kind, field->AsString()) : field->AsString();
        };
    // The search's columns in the register's words.
    QList<TFieldLabel> labels = RequiredDmTarvix().TARVIX_USUARIO->FieldLabels();
    const QHash<QString, QString> client = ClientFieldLabels(false);
    for (const char *field : {"CODIGO", "NOME", "DESATIVACAO_DATA"})
        labels << TFieldLabel{QLatin1String(field), client.value(QLatin1String(field))};
    labels << TFieldLabel{QStringLiteral("DOCUMENTO"), client.value(QStringLiteral("CNPJ_CPF"))};
    qryPesquisa->SetFieldLabels(labels);
    // Shows the stored flag as a word: "T" reads as "Desativado", and other values, a blank one
    // included, as "Ativado".
    if (TField *off = qryPesquisa->FindField(QStringLiteral("DESATIVADO")))
        off->OnGetText = [](TField *field, QString &text, bool) {
            text = field->AsString() == u"T" ? QStringLiteral("Desativado") : QStringLiteral("Ativado");
        };
    // The password is never one of the columns shown.
    if (!RunSearchWindow(qryPesquisa,
                         QStringLiteral("CODIGO;DOCUMENTO;NOME;USUARIO;EMAIL;DESATIVACAO_DATA;DESATIVADO;SMS_TEL_1;SMS_TEL_2"),
                         QStringLiteral("Pesquisar Usuários Clientes")))
        return;
    // Both keys are read before anything moves. The client must be located first, because the user
    // list belongs to the selected client; if the client isn't in the selector's list, the user is
    // not looked for.
    const QString code = qryPesquisa->FieldByName(QStringLiteral("CODIGO"))->AsString();
    const int id = qryPesquisa->FieldByName(QStringLiteral("ID"))->AsInteger();
    TDataSet *master = MasterDataSet();
    if (master && master->Locate(QStringLiteral("CODIGO"), code))
        if (auto *users = qobject_cast<TCmDataSet *>(dsTARVIX_USUARIO->DataSet()))
            users->LocateByID(id);
}

// Loads all that goes with the user now current, and clears it when there is none. During an
// insert or edit only the base is told.
void TfrmCadUsuarioCliente::RecordChanged()
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    // The notice of the user browsed before Novo or Alterar comes late: the rights and the
    // companies on screen are then the ones being typed, never put back from the database.
    if (ds && (ds->State() == dsInsert || ds->State() == dsEdit)) {
        TClsAreaMasterDetailGridForm::RecordChanged();
        return;
    }
    chkForcarSenha->setEnabled(false);
    // Lowered while the tree, companies and password are being replaced, so that MasterChanged
    // doesn't act on a half-loaded state.
    treeReady_ = false;
    TOrvIBTransaction *transaction = ds ? qobject_cast<TCmDataSet *>(ds)->Transaction() : nullptr;
    const bool any = ds && ds->Active() && !ds->IsEmpty() && ds->State() != dsInsert;
    if (transaction) {
        // With no user, the tree is still loaded, for number 0, so that its nodes can be shown.
        // treeUser_ records whose rights these are; SaveUserRows and the Reload hook rely on the
        // two being set together.
        tree_ = TRightsTree::Load(transaction, any ? UsuarioAtual() : 0, any ? UserFieldText(ds, "TUDO") : QString());
        treeUser_ = any ? UsuarioAtual() : 0;
        empresas_ = EmpresasDoUsuario(transaction, any ? UserFieldText(ds, "USUARIO") : QString(), ClienteAtual());
    }
    // Without a user, a tick left in the companies list would belong to nobody.
    if (!any)
        for (TEmpresaUsuario &e : empresas_)
            e.Marcada = false;
    frmEmpresas->SetEmpresas(&empresas_, any ? ClienteAtual() : 0);
    // Keeps the converted password as the reference by which GetCanPost knows whether the user
    // typed another one.
    senhaLida_ = any ? PortalPasswordFromStored(UserFieldText(ds, "SENHA")) : QString();
    edtSenha->setText(senhaLida_);
    treeReady_ = true;
    MostraArvore();
    AtualizaEmpresas();
    TClsAreaMasterDetailGridForm::RecordChanged();
}

// Prepares the user's fields each time the datasets open.
void TfrmCadUsuarioCliente::AfterOpenDataSets()
{
    TClsAreaMasterDetailGridForm::AfterOpenDataSets();
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    if (!ds || !ds->Active())
        return;
    if (TField *senha = ds->FindField(QStringLiteral("SENHA")))
        senha->SetVisible(false); // never in a grid, a search or a log
    // IconeDaLinha reads the grid's text and tests for "Desativado", so changing this word would
    // also change the picture of deactivated users.
    if (TField *off = ds->FindField(QStringLiteral("DESATIVADO")))
        off->OnGetText = [](TField *field, QString &text, bool) {
            text = field->AsString() == u"T" ? QStringLiteral("Desativado") : QStringLiteral("Ativado");
        };
    // With no row to move to, the rights, companies and password of the earlier user are cleared
    // by this direct call.
    if (ds->IsEmpty())
        RecordChanged();
}

void TfrmCadUsuarioCliente::UpdateSelectorButtons()
{
    AtualizaEmpresas();
    TClsAreaMasterDetailGridForm::UpdateSelectorButtons();
}

// A client without users shows the tree with nothing ticked. An empty tree, or one still being
// loaded, is left alone.
void TfrmCadUsuarioCliente::MasterChanged()
{
    TClsAreaMasterDetailGridForm::MasterChanged();
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    if (treeReady_ && !tree_.Roots().isEmpty() && ds && ds->Active() && ds->IsEmpty()) {
        tree_.CheckAll(false);
        MostraArvore();
    }
}

// Rebuilds the view from tree_, used when another user's rights come on screen. filling_ is up
// throughout, since creating ticked items fires itemChanged. Ticking is open only during insert
// and edit.
void TfrmCadUsuarioCliente::MostraArvore()
{
    filling_ = true;
    VirtualTree->clear();
    FillTreeItems(nullptr, VirtualTree, tree_.Roots(), QString());
    VirtualTree->expandAll();
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    VirtualTree->setEnabled(ds && (ds->State() == dsInsert || ds->State() == dsEdit));
    filling_ = false;
}

// Brings the ticks of existing items into line with tree_, keeping the items themselves, as the
// click handler needs.
void TfrmCadUsuarioCliente::AtualizaMarcasArvore()
{
    filling_ = true;
    // Held in a std::function because it calls itself for the children. An item whose path has no
    // node keeps its state, but its children are still visited, and a state is set only where it
    // differs.
    const std::function<void(QTreeWidgetItem *)> update = [&](QTreeWidgetItem *item) {
        if (const TRightsNode *node = tree_.Node(item->data(0, Qt::UserRole).toString())) {
            const Qt::CheckState state = RightsNodeCheckState(*node);
            if (item->checkState(0) != state)
                item->setCheckState(0, state);
        }
        for (int i = 0; i < item->childCount(); ++i)
            update(item->child(i));
    };
    for (int i = 0; i < VirtualTree->topLevelItemCount(); ++i)
        update(VirtualTree->topLevelItem(i));
    filling_ = false;
}

// Shows how many companies the user has. While editing, the ticks in the dialog count; while
// browsing, the EMPRESAS column does.
void TfrmCadUsuarioCliente::AtualizaEmpresas()
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    const bool editing = ds && (ds->State() == dsInsert || ds->State() == dsEdit);
    const int count = editing ? frmEmpresas->Marcadas()
                              : (ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("EMPRESAS"))->AsInteger() : 0);
    // With 3 companies the label reads "(3) empresas", the icon and the notice appear and
    // chkDesativado gives way to them; with 0 or 1 it is the other way round.
    const bool multi = count > 1;
    lblEmpresas->setText(multi ? QStringLiteral("(") + QString::number(count) + QStringLiteral(") empresas") : QString());
    lblEmpresas->setVisible(multi);
    imgEmpresas->setVisible(multi);
    chkDesativado->setVisible(!multi);
    pnlAviso->setVisible(multi);
}

// The state is tested again because the base may not have started an insert. The check box is
// enabled after the base call, as EnterEditMode doesn't do it.
void TfrmCadUsuarioCliente::bbtNewClick()
{
    TClsAreaMasterDetailGridForm::bbtNewClick();
    if (TDataSet *ds = dsTARVIX_USUARIO->DataSet(); ds && ds->State() == dsInsert)
        ds->FieldByName(QStringLiteral("FORCAR_SENHA"))->SetValue(QStringLiteral("1"));
    chkForcarSenha->setEnabled(true);
    edtUsuario->setFocus();
}

void TfrmCadUsuarioCliente::bbtModifyClick()
{
    TClsAreaMasterDetailGridForm::bbtModifyClick();
    chkForcarSenha->setEnabled(true);
}

// If the area is still active, the record is still being edited and the count on screen stays;
// otherwise it is taken again from the stored record.
void TfrmCadUsuarioCliente::bbtOkClick()
{
    TClsAreaMasterDetailGridForm::bbtOkClick();
    if (!AreaActive())
        AtualizaEmpresas();
}

void TfrmCadUsuarioCliente::bbtCancelClick()
{
    TClsAreaMasterDetailGridForm::bbtCancelClick();
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    if (mnuSearch)
        mnuSearch->setEnabled(ds && ds->State() == dsBrowse);
}

// Asks before the base deletes, with the same test that PodeRemover applies to copies in other
// companies, so a refused user is never half removed.
void TfrmCadUsuarioCliente::bbtDeleteClick()
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    if (!UsuarioPodeSerExcluido(qobject_cast<TCmDataSet *>(ds)->Transaction(), UsuarioAtual())) {
        ShowMessageBox(QStringLiteral("ATENÇÃO!"),
                       QStringLiteral("Este usuário não pode ser excluído pois ele provavelmente já\nassinou algum "
                                      "e-Protocolo ou visualizou algum arquivo."),
                       BoxIcon::Error);
        return;
    }
    TClsAreaMasterDetailGridForm::bbtDeleteClick();
}

// The dialog has changed empresas_ directly, so only the count and the notice need refreshing.
void TfrmCadUsuarioCliente::CmButton1Click()
{
    frmEmpresas->ShowModal();
    AtualizaEmpresas();
}

// Sends the request for the current user's welcome mail and reports the result. The e-mail is only
// tested for an "@"; without one, nothing is sent.
void TfrmCadUsuarioCliente::btnEnviarSenhaClick()
{
    TDataSet *ds = dsTARVIX_USUARIO->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const int userId = UsuarioAtual();
    if (!UserFieldText(ds, "EMAIL").contains(QLatin1Char('@'))) {
        ShowMessageBox(QStringLiteral("Erro"),
                       QStringLiteral("Email inválido. Corrija o email do cliente e tente novamente.\nVerifique sua "
                                      "conexão com a internet e tente novamente."),
                       BoxIcon::Error);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnEnviarSenha->setEnabled(false);
    TWelcomeMailOutcome outcome;
    // A failure to read the options, to send or to receive ends as a failed outcome here, so the
    // wait cursor and the disabled button are put back on both paths.
    try {
        TOption option;
        dmTarvix->ReadOptions(option);
        const QByteArray reply = WelcomeMailPost()(option.Exportacao.CHAVE_EXP + QStringLiteral("/tvx_envia_cadastro_senha.php"),
                                                   {{QStringLiteral("clienteid"), QString::number(ClienteAtual())},
                                                    {QStringLiteral("tarvixusuarioid"), QString::number(userId)},
                                                    {QStringLiteral("pass"), option.Exportacao.SENHA_EXP}});
        outcome = WelcomeMailOutcome(reply, false);
    } catch (...) {
        outcome = WelcomeMailOutcome({}, true);
    }
    QApplication::restoreOverrideCursor();
    btnEnviarSenha->setEnabled(true);
    if (outcome.Success) {
        // The mail has been requested by now, so a failure to write the log must not keep the user
        // from seeing the result.
        try {
            ClsDBDataModule->LogUserAction(nullptr, kUsersScreen, objectName(), outcome.Text, userId);
        } catch (...) {
        }
        ShowMessageBox(QStringLiteral("Aviso"), outcome.Text, BoxIcon::Information);
    } else {
        ShowMessageBox(QStringLiteral("Erro"), outcome.Text, BoxIcon::Error);
    }
}

// Works from the texts the grid shows for the row, not from the current record, because each row
// painted needs its own icon. A blank company count becomes 0.
TIconeUsuarioPortal TfrmCadUsuarioCliente::IconeDaLinha(int row) const
{
    return IconeDoUsuario(gridActiveDataSet->RowDisplayText(row, QStringLiteral("DESATIVADO")) == u"Desativado",
                          gridActiveDataSet->RowDisplayText(row, QStringLiteral("EMPRESAS")).toInt());
}

} // namespace tarvix
