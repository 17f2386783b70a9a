/*
 * Generates e-Protocols for a reference month from a tree of clients, their taxes and their portal
 * users, and queues the results for the portal. CarregaArvore reads the candidates and builds the
 * tree, storing ids and node kinds in item data; ColetaProtocolos later turns the ticked nodes
 * back into protocol items. The OK button validates those items, has TdmProtocolo write them,
 * queues the uploads and reloads the tree. FormShow restores the date and the two check boxes from
 * saved parameters, and FormClose saves them again. The flag loading_ keeps that restoring from
 * triggering loads of its own, and gerados_ collects the protocols of successive runs.
 */
#include "taxes/eprotocol/frm_manutencao_protocolo_novo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/simple/orv_date_edit.h"
#include "forms/menu/cls_menu_form.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/core/formats.h"
#include "registry/core/upload_queue.h"
#include "registry/upload/upload_close_refusal.h"
#include "taxes/common/consistency_list.h"
#include "taxes/eprotocol/dm_protocolo.h"
#include "taxes/eprotocol/protocol_candidates.h"
#include "taxes/eprotocol/upload_list.h"

namespace tarvix {

namespace {

// All node data sits on column 0. Qt::UserRole holds the node kind, kIdRole the id of the client,
// tax or user, kAnexoRole a tax's AnexoID, and kClienteRole a client's code and name.
// CarregaArvore writes these roles and ColetaProtocolos reads them, so a change to one needs the
// same change in the other.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kAnexoRole = Qt::UserRole + 2;
constexpr int kClienteRole = Qt::UserRole + 3;
const QColor kOddClientColour(0xEA, 0xEA, 0xEA);  // 15395562

// "dd/MM/yyyy" written digit by digit (a due date per tax of the month; QDate::toString reads
// its format anew every time); empty for an invalid date, as toString gives.
QString DiaMesAno(const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The buffer has room for exactly four year digits, so invalid dates and years outside 1 to
    // 9999 are left to toString.
    if (!date.isValid() || y < 1 || y > 9999)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    // Each digit is split off by division and remainder. For 5 March 2024 the day gives 0 and 5,
    // the month 0 and 3, and the year 2024/1000 = 2, 2024/100%10 = 0, 2024/10%10 = 2 and 2024%10 =
    // 4, which makes "05/03/2024".
    const char16_t text[10] = {char16_t(u'0' + d / 10), char16_t(u'0' + d % 10), u'/', char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10), u'/', char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10),
                               char16_t(u'0' + y / 10 % 10), char16_t(u'0' + y % 10)};
    // The array has no terminating zero, so the length must be passed.
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QString paramUser()
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? g->Usuario() : QString();
}

// Together with paramUser this forms the key under which readParam and writeParam work. Both must
// use the same pair, or a value saved on closing would not be found at the next opening. Without
// session globals the user is empty and the module is "8".
QString paramModule()
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? QString::number(g->ModuloID()) : QStringLiteral("8");
}

QString readParam(const QString &name)
{
    if (!ClsDBDataModule)
        return QString();
    // The failure marker is turned into an empty string, so callers treat a failed read like a
    // parameter that was never saved and fall back to their defaults.
    const QString value = ClsDBDataModule->GetParamFor(name, paramUser(), paramModule());
    return value == TClsDBDataModule::ParamReadFailure() ? QString() : value;
}

void writeParam(const QString &name, const QString &value)
{
    if (ClsDBDataModule)
        ClsDBDataModule->SetParamFor(name, value, paramUser(), paramModule());
}

} // namespace

TfrmManutencaoProtocoloNovo::TfrmManutencaoProtocoloNovo(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmManutencaoProtocoloNovo"));
    SetKeptByMenu(this, true);
    SetCaption(QStringLiteral("Geração de e-Protocolos"));
    resize(1100, 620);
    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Data Referência:"), pnArea));
    edtDataRef = new TOrvDateEdit(pnArea);
    edtDataRef->setObjectName(QStringLiteral("edtDataRef"));
    edtDataRef->SetDateRequired(true);
    top->addWidget(edtDataRef);
    lblUsuario = new QLabel(pnArea);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    top->addWidget(lblUsuario);
    top->addStretch(1);
    layout->addLayout(top);
    chbMeusImpostos = new TCmCheckBox(pnArea);
    chbMeusImpostos->setObjectName(QStringLiteral("chbMeusImpostos"));
    chbMeusImpostos->setText(QStringLiteral("Somente os impostos digitados pelo usuário logado"));
    chbEnviarCadastro = new TCmCheckBox(pnArea);
    chbEnviarCadastro->setObjectName(QStringLiteral("chbEnviarCadastro"));
    chbEnviarCadastro->setText(QStringLiteral("Enviar cadastro na geração de e-Protocolo"));
    auto *boxes = new QHBoxLayout();
    boxes->addWidget(chbMeusImpostos);
    boxes->addWidget(chbEnviarCadastro);
    boxes->addStretch(1);
    layout->addLayout(boxes);
    lblMes = new QLabel(pnArea);
    lblMes->setObjectName(QStringLiteral("lblMes"));
    QFont bold = lblMes->font();
    bold.setBold(true);
    lblMes->setFont(bold);
    layout->addWidget(lblMes);
    // The taxes over the sends, each as wide as the window: the amounts and the send's result
    // are the window's point and show without scrolling.
    auto *split = new QSplitter(Qt::Vertical, pnArea);
    VirtualTree = new QTreeWidget(split);
    VirtualTree->setObjectName(QStringLiteral("VirtualTree"));
    VirtualTree->setHeaderLabels({QStringLiteral("Imposto"), QStringLiteral("Vencimento"), QStringLiteral("Valor"),
                                  QStringLiteral("Origem")});
    VirtualTree->header()->resizeSection(0, 340);
    VirtualTree->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    ListUpload = new TProtocolUploadList(split);
    ListUpload->SetShowTries(true);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    btnProtocolos = new TCmButton(pnArea);
    btnProtocolos->setObjectName(QStringLiteral("btnProtocolos"));
    btnProtocolos->hide();
    layout->addWidget(btnProtocolos, 0, Qt::AlignLeft);
    btnOK->setText(QStringLiteral("&Gerar"));
    btnCancel->setText(QStringLiteral("&Fechar"));

    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    ConnectGuarded(btnProtocolos, &QAbstractButton::clicked, this, [this] { btnProtocolosClick(); });
    // FormShow sets the date while loading_ is true; without this check the tree would load before
    // the check boxes are restored, and then once more at the end. For a change made later, the
    // new date goes into the session's DataAtual before the tree is read again.
    ConnectGuarded(edtDataRef, &QDateEdit::dateChanged, this, [this] {
        if (loading_)
            return;
        if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals())
            ClsDBDataModule->CmSQLGlobals()->DataAtual().SetData(QDateTime(DataReferencia(), QTime(0, 0)));
        CarregaArvore();
    });
    // The clicked signal is emitted for the user's clicks and not for setChecked, so restoring the
    // box in FormShow starts no load.
    ConnectGuarded(chbMeusImpostos, &QAbstractButton::clicked, this, [this] { CarregaArvore(); });
}

QDate TfrmManutencaoProtocoloNovo::DataReferencia() const
{
    return edtDataRef->date();
}

void TfrmManutencaoProtocoloNovo::SetDataReferencia(const QDate &date)
{
    // Going through the editor lets its dateChanged handler reload the tree. Qt emits that signal
    // only when the date really changes, so setting the same date again reloads nothing.
    edtDataRef->setDate(date);
}

void TfrmManutencaoProtocoloNovo::FormShow()
{
    // Everything from here to the reset of loading_ may change controls without a reload. The
    // single CarregaArvore at the end then sees the final date and filter.
    loading_ = true;
    const QString saved = readParam(QStringLiteral("DATA_REFERENCIA"));
    // The saved text is checked before it is parsed, and a missing or unusable one gives an
    // invalid date, which the next line replaces by today.
    const QDate date = IsValidDateText(saved, 0) ? QDate::fromString(saved, QStringLiteral("dd/MM/yyyy")) : QDate();
    edtDataRef->setDate(date.isValid() ? date : QDate::currentDate());
    const QString mine = readParam(QStringLiteral("SOM_IMP_USU_LOG"));
    // An empty value counts as ticked, so both boxes start ticked until an "N" has been saved for
    // them.
    chbMeusImpostos->setChecked(mine.isEmpty() || mine == QLatin1String("S"));
    const QString cadastro = readParam(QStringLiteral("SOM_ENVIAR_CAD"));
    chbEnviarCadastro->setChecked(cadastro.isEmpty() || cadastro == QLatin1String("S"));
    if (TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr)
        lblUsuario->setText(QLatin1Char(' ') + g->FirstName() + QLatin1Char(' ') + g->LastName());
    loading_ = false;
    CarregaArvore();
}

void TfrmManutencaoProtocoloNovo::FormCloseQuery(bool &canClose)
{
    // The question goes to the upload queue itself and not to ListUpload, so pending entries that
    // this window did not list hold it open too.
    if (UploadQueue().HaPendentes()) {
        canClose = false;
        ShowMessageBox(QStringLiteral("ATENÇÃO!"),
                       UploadCloseRefusalText(QStringLiteral("movimento")),
                       BoxIcon::Warning);
    }
}

void TfrmManutencaoProtocoloNovo::FormClose(TCloseAction &action)
{
    // The date is written in the same dd/MM/yyyy form that FormShow parses, and the boxes as the
    // "S" or "N" it compares with.
    writeParam(QStringLiteral("DATA_REFERENCIA"), DataReferencia().toString(QStringLiteral("dd/MM/yyyy")));
    writeParam(QStringLiteral("SOM_IMP_USU_LOG"), chbMeusImpostos->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    writeParam(QStringLiteral("SOM_ENVIAR_CAD"), chbEnviarCadastro->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
}

void TfrmManutencaoProtocoloNovo::updateMonthCaption()
{
    const QDate ref = DataReferencia();
    // Months count from 1 and the name list from 0, so March (3) takes entry 2.
    lblMes->setText(TFormatSettings::Brazilian().LongMonthNames.value(ref.month() - 1) + QStringLiteral(" de ") +
                    QString::number(ref.year()));
}

// Rebuilds the tree from the database, so ticks the user had set are lost. The tree is cleared
// first: without an open database, or after a failed read, it stays empty and does not show the
// clients of another month. The client whose id matches the saved APELIDO parameter comes up
// ticked and expanded, the others unticked and collapsed.
void TfrmManutencaoProtocoloNovo::CarregaArvore()
{
    updateMonthCaption();
    VirtualTree->clear();
    if (!ClsDBDataModule || !ClsDBDataModule->dbMain() || !ClsDBDataModule->dbMain()->InUse())
        return;
    TCmSQLGlobals *g = ClsDBDataModule->CmSQLGlobals();
    bool okApelido = false;
    // A missing or non-numeric parameter converts to 0 with okApelido false. The flag is tested
    // below so that this 0 is not taken for a client id.
    const int atual = readParam(QStringLiteral("APELIDO")).toInt(&okApelido);
    const QDate ref = DataReferencia();
    QList<TClienteCandidato> clients;
    {
        // The block only reads, so its transaction ends in a rollback on success as well as on
        // failure. It is over before the nodes are built, and no transaction stays open during
        // that work.
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(ClsDBDataModule->dbMain());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        try {
            // The user's id is passed only when the box is ticked and session globals exist;
            // otherwise the argument is 0.
            clients = CarregaCandidatosProtocolo(tr.Handle(), ref.year(), ref.month(),
                                                 chbMeusImpostos->isChecked() && g ? g->UsuarioID() : 0);
        } catch (const std::exception &e) {
            tr.Rollback();
            ShowMessageBox(QStringLiteral("Erro encontrado"), ExceptionMessage(e), BoxIcon::Error);
            return;
        }
        tr.Rollback();
    }
    // The nodes are made outside the tree and handed to it at once: a node's every change
    // while in the tree reaches the view, and a month has thousands of them.
    const QBrush odd(kOddClientColour);
    const int columns = VirtualTree->columnCount();
    QList<QTreeWidgetItem *> roots;
    roots.reserve(clients.size());
    QList<QTreeWidgetItem *> expand;
    for (int k = 0; k < clients.size(); ++k) {
        const TClienteCandidato &c = clients[k];
        const bool current = okApelido && c.ClienteID == atual;
        const Qt::CheckState initial = current ? Qt::Checked : Qt::Unchecked;
        // Colours by the client's position and not by the row: the second, fourth and following
        // clients get the grey on all their lines, taxes and users included, so each client reads
        // as one block.
        const auto paint = [&](QTreeWidgetItem *item) {
            if (k % 2 == 1)
                for (int col = 0; col < columns; ++col)
                    item->setBackground(col, odd);
        };
        auto *root = new QTreeWidgetItem;
        roots << root;
        root->setText(0, c.Titulo());
        root->setData(0, Qt::UserRole, NodeCliente);
        root->setData(0, kIdRole, c.ClienteID);
        root->setData(0, kClienteRole, QStringList{c.Codigo, c.Nome});
        // With ItemIsAutoTristate Qt derives the client's check state from its children and passes
        // a click on the client down to them. That is why the initial state is set on the taxes
        // and users and not on the parents. A client with one of two taxes ticked shows as
        // partially checked.
        root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        paint(root);
        QList<QTreeWidgetItem *> children;
        children.reserve(c.Impostos.size() + 1);
        for (const TImpostoCandidato &t : c.Impostos) {
            auto *node = new QTreeWidgetItem;
            children << node;
            node->setText(0, t.Titulo);
            node->setText(1, DiaMesAno(t.Vencimento));
            node->setText(2, FormatFloat(QStringLiteral("#,##0.00"), t.Valor.ToDouble()));
            node->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            node->setText(3, t.Origem);
            if (!t.Obs.isEmpty())
                node->setToolTip(0, t.Obs);
            node->setData(0, Qt::UserRole, NodeImposto);
            node->setData(0, kIdRole, t.ID);
            node->setData(0, kAnexoRole, t.AnexoID);
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            node->setCheckState(0, initial);
            paint(node);
        }
        // Clients without portal users get no group node, which would otherwise stand empty with
        // no children to derive a state from.
        if (!c.Usuarios.isEmpty()) {
            auto *all = new QTreeWidgetItem;
            children << all;
            all->setText(0, QStringLiteral("Todos Usuários"));
            all->setData(0, Qt::UserRole, NodeTodosUsuarios);
            all->setFlags(all->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            paint(all);
            QList<QTreeWidgetItem *> users;
            users.reserve(c.Usuarios.size());
            for (const TUsuarioPortal &u : c.Usuarios) {
                auto *node = new QTreeWidgetItem;
                users << node;
                node->setText(0, u.Descricao());
                node->setData(0, Qt::UserRole, NodeUsuario);
                node->setData(0, kIdRole, u.ID);
                node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
                node->setCheckState(0, initial);
                paint(node);
            }
            // The users are attached only after they are complete, and the group to the client
            // after that, so the whole branch is built before the view knows of it.
            all->addChildren(users);
            if (current)
                expand << all;
        }
        root->addChildren(children);
        // With neither taxes nor users there is nothing to derive a state from, so the client
        // carries its own.
        if (children.isEmpty())
            root->setCheckState(0, initial);
        if (current)
            expand << root;
    }
    VirtualTree->addTopLevelItems(roots);
    // The client's and the portal users' lines run across the columns: their long texts (a
    // user's e-mail) neither widen the taxes' first column nor hide under the amounts.
    for (QTreeWidgetItem *root : roots) {
        // Spanning is a property of the view and has no effect on an item outside a tree, so this
        // pass must come after addTopLevelItems. Tax lines are skipped because they need their
        // date, amount and origin columns.
        root->setFirstColumnSpanned(true);
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem *child = root->child(i);
            if (child->data(0, Qt::UserRole).toInt() != NodeTodosUsuarios)
                continue;
            child->setFirstColumnSpanned(true);
            for (int j = 0; j < child->childCount(); ++j)
                child->child(j)->setFirstColumnSpanned(true);
        }
    }
    // Expansion also belongs to the view, which is why the nodes were collected in a list while
    // building and are opened only now.
    for (QTreeWidgetItem *item : expand)
        item->setExpanded(true);
}

// Makes one item per client that is not fully unticked, in tree order. A partially checked client
// counts, and only its ticked taxes and users go in: with taxes 11 and 12 and user 7, and 11
// unticked, the item has tax 12 and user 7. A ticked client without children gives an item with
// both lists empty, which then goes through ValidaProtocolos like the rest.
QList<TProtocoloItem> TfrmManutencaoProtocoloNovo::ColetaProtocolos() const
{
    QList<TProtocoloItem> items;
    const QDate ref = DataReferencia();
    for (int k = 0; k < VirtualTree->topLevelItemCount(); ++k) {
        QTreeWidgetItem *root = VirtualTree->topLevelItem(k);
        if (root->checkState(0) == Qt::Unchecked)
            continue;
        TProtocoloItem item;
        item.ClienteID = root->data(0, kIdRole).toInt();
        item.Titulo = root->text(0);
        const QStringList names = root->data(0, kClienteRole).toStringList();
        // Code and name come from the stored list, not from the displayed title, so the title's
        // layout can change freely. A missing entry reads as an empty string.
        item.Codigo = names.value(0);
        item.Nome = names.value(1);
        item.Ano = ref.year();
        item.Mes = ref.month();
        std::function<void(QTreeWidgetItem *)> visit = [&](QTreeWidgetItem *node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QTreeWidgetItem *child = node->child(i);
                if (child->checkState(0) == Qt::Unchecked)
                    continue;
                const int kind = child->data(0, Qt::UserRole).toInt();
                if (kind == NodeImposto)
                    item.Impostos << TImpostoItem{child->data(0, kIdRole).toInt(), child->data(0, kAnexoRole).toInt()};
                else if (kind == NodeUsuario)
                    item.Usuarios << child->data(0, kIdRole).toInt();
                visit(child);
            }
        };
        visit(root);
        items << item;
    }
    return items;
}

// Nothing is written until the user has passed the consistency list. The collected items are then
// handed on by reference: GenerateProtocols fills in their ProtocoloID and Emissao, which the list
// of generated protocols and the upload queue need afterwards.
void TfrmManutencaoProtocoloNovo::btnOKClick()
{
    QList<TProtocoloItem> items = ColetaProtocolos();
    QList<TItemConsistencia> errors;
    for (const QString &text : ValidaProtocolos(items))
        errors.append({QStringLiteral("VirtualTree"), text, true});
    if (!ConfirmaConsistencias(this, errors))
        return;
    // Disabled until the reload is done, so that a second click cannot start another run over the
    // same ticks.
    btnOK->setEnabled(false);
    // The shared module is preferred. When there is none, a private one is made over the main
    // connection; own keeps it alive to the end of the method, since LastError is read from it
    // after the run.
    TdmProtocolo *dm = dmProtocolo;
    std::unique_ptr<TdmProtocolo> own;
    if (!dm) {
        own = std::make_unique<TdmProtocolo>(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
        dm = own.get();
    }
    // No transaction is passed, so the module has committed or rolled back the whole run when this
    // returns. Uploads are queued only on success and therefore refer to committed protocols.
    const bool ok = dm->GenerateProtocols(items);
    if (!ok) {
        ShowMessageBox(QStringLiteral("Erro encontrado"),
                       QStringLiteral("Nenhum e-Protocolo foi gerado.\n") + dm->LastError(), BoxIcon::Error);
    } else {
        // The list grows over the runs of this window: a run of 3 followed by one of 2 makes the
        // button show 5.
        for (const TProtocoloItem &item : items)
            gerados_ << TGerado{item.ProtocoloID, item.Emissao, item.Codigo, item.Nome};
        btnProtocolos->setText(QString::number(gerados_.size()) + QStringLiteral(" e-Protocolo(s) Gerado(s)..."));
        btnProtocolos->show();
        queueUploads(items);
    }
    // Reloaded after a failure too, so the tree shows what the database holds now and not what was
    // there before the run.
    CarregaArvore();
    btnOK->setEnabled(true);
}

void TfrmManutencaoProtocoloNovo::queueUploads(const QList<TProtocoloItem> &items)
{
    IUploadQueue &queue = UploadQueue();
    if (items.isEmpty())
        return;
    // The registry upload is queued ahead of the protocols, and skipped when the queue reports one
    // already concluded. It belongs to no protocol, hence the id 0 and the dashes in place of a
    // code; its month is taken from the first item, as all items of a run share the reference
    // date.
    if (chbEnviarCadastro->isChecked() && !queue.HaCadastroConcluido()) {
        const int index = queue.AdicionaCadastro(true);
        ListUpload->AddUpload(index, 0, QStringLiteral("--------"), QStringLiteral("CADASTROS ATUALIZADOS"),
                              items.first().Ano, items.first().Mes);
    }
    // Refusals are gathered over the loop, so ten refused protocols give one warning and not ten.
    // A refused protocol is still handed to ListUpload with its negative index, and the loop goes
    // on with the next.
    bool refused = false;
    for (const TProtocoloItem &item : items) {
        const QString referencia = QDate(item.Ano, item.Mes, 1).toString(QStringLiteral("dd/MM/yyyy"));
        const int index = queue.AdicionaProtocolo(referencia, item.Codigo, item.ProtocoloID, item.ClienteID, item.Nome);
        refused = refused || index < 0;
        ListUpload->AddUpload(index, item.ProtocoloID, item.Codigo, item.Nome, item.Ano, item.Mes);
    }
    if (refused)
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Os e-Protocolos foram gerados, mas não foram colocados na fila de envio: "
                                      "configure o endereço e a senha do portal e envie o movimento novamente."),
                       BoxIcon::Warning);
}

void TfrmManutencaoProtocoloNovo::btnProtocolosClick()
{
    // Passes the protocols of all successful runs since the window was created, not just those of
    // the last one.
    MostraProtocolosGerados(gerados_, this);
}

} // namespace tarvix
