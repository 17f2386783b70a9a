#include "taxes/search/frm_protocolo_detalhe.h"

#include <QCheckBox>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <functional>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/formats.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/upload_queue.h"
#include "taxes/common/frm_visualizar_guia.h"
#include "taxes/common/protocol_icons.h"
#include "taxes/search/frm_protocolo_detalhe_celular.h"
#include "taxes/search/protocol_detail.h"
#include "taxes/search/rpt_comprovante_assinatura.h"

namespace tarvix {

namespace {

QString detailDate(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QTreeWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTreeWidget(parent);
    grid->setObjectName(name);
    grid->setRootIsDecorated(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setHeaderLabels(headers);
    return grid;
}

// Draws a portal user's row as a panel: the permission icon, the login in bold with the e-mail,
// the two cellphones and the "editar" link; the selected panel in the highlight colours.
class TUsuarioPainelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), 2 * option.fontMetrics.height() + 16);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto text = [&](int column) { return index.siblingAtColumn(column).data().toString(); };
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->save();
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        painter->fillRect(r, selected ? pal.highlight() : pal.base());
        painter->setPen(pal.mid().color());
        painter->drawRect(r);
        const bool permitido = text(0) == QLatin1String("Sim");
        const QIcon icon = QApplication::style()->standardIcon(permitido ? QStyle::SP_DialogApplyButton
                                                                         : QStyle::SP_DialogCancelButton);
        icon.paint(painter, QRect(r.left() + 6, r.top() + (r.height() - 24) / 2, 24, 24));
        const QColor fore = selected ? pal.highlightedText().color() : pal.windowText().color();
        painter->setPen(fore);
        const int line = option.fontMetrics.height();
        const QRect textArea = r.adjusted(38, 4, -70, -4);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const QString usuario = text(1);
        painter->drawText(QRect(textArea.left(), textArea.top(), textArea.width(), line), Qt::AlignLeft, usuario);
        const int afterUser = QFontMetrics(bold).horizontalAdvance(usuario) + 12;
        painter->setFont(option.font);
        painter->drawText(QRect(textArea.left() + afterUser, textArea.top(), textArea.width() - afterUser, line),
                          Qt::AlignLeft, text(2));
        painter->drawText(QRect(textArea.left(), textArea.top() + line + 4, textArea.width(), line), Qt::AlignLeft,
                          QStringLiteral("Celular 1: %1    Celular 2: %2").arg(text(3), text(4)));
        QFont link = option.font;
        link.setUnderline(true);
        painter->setFont(link);
        painter->setPen(selected ? fore : pal.link().color());
        painter->drawText(QRect(r.right() - 64, r.top(), 58, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("editar"));
        painter->restore();
    }
};

// Watches the users' list: a left click released on a panel's "editar" link (its right end)
// selects that user and edits it.
class TEditarLinkFilter : public QObject {
public:
    TEditarLinkFilter(QTreeWidget *list, std::function<void()> edit)
        : QObject(list), list_(list), edit_(std::move(edit))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || watched != list_->viewport())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->position().toPoint();
        QTreeWidgetItem *item = list_->itemAt(at);
        if (!item || at.x() < list_->viewport()->width() - 70)
            return false;
        list_->setCurrentItem(item);
        edit_();
        return true;
    }

private:
    QTreeWidget *list_;
    std::function<void()> edit_;
};

} // namespace

TfrmProtocoloDetalhe::TfrmProtocoloDetalhe(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmProtocoloDetalhe"));
    SetCaption(QStringLiteral("Protocolo Detalhe"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(pnArea);
    lblDados = new QLabel(pnArea);
    lblAssinatura = new QLabel(pnArea);
    layout->addWidget(lblDados);
    layout->addWidget(lblAssinatura);
    GridImpostos = makeGrid(pnArea, QStringLiteral("GridImpostos"),
                            {QString(), QStringLiteral("Imposto"), QStringLiteral("Criado ou autorizado por"),
                             QStringLiteral("Perio. Apur."), QStringLiteral("Vencimento"), QStringLiteral("Valor"),
                             QStringLiteral("Origem")});
    GridImpostos->header()->resizeSection(0, 34);
    GridImpostos->setIconSize(QSize(24, 24));
    GridImpostos->header()->resizeSection(1, 220);
    GridImpostos->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Ver guia na internet..."), this, [this] { VerGuiaClick(); });
    connect(GridImpostos, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->exec(GridImpostos->viewport()->mapToGlobal(pos)); });
    connect(GridImpostos, &QTreeWidget::itemDoubleClicked, this, [this] { VerGuiaClick(); });
    layout->addWidget(GridImpostos, 2);
    layout->addWidget(new QLabel(QStringLiteral("Usuarios Permissões"), pnArea));
    ListUsuarios = makeGrid(pnArea, QStringLiteral("ListUsuarios"),
                            {QStringLiteral("Permitido"), QStringLiteral("Usuário"), QStringLiteral("E-mail"),
                             QStringLiteral("Celular 1"), QStringLiteral("Celular 2")});
    // One panel per portal user.
    ListUsuarios->setHeaderHidden(true);
    ListUsuarios->setUniformRowHeights(true);
    ListUsuarios->setItemDelegate(new TUsuarioPainelDelegate(ListUsuarios));
    layout->addWidget(ListUsuarios, 1);
    connect(ListUsuarios, &QTreeWidget::itemDoubleClicked, this, [this] { lblEditarClick(); });
    // The panel's "editar" link, at its right end: a click released there edits the user.
    ListUsuarios->viewport()->installEventFilter(new TEditarLinkFilter(ListUsuarios, [this] { lblEditarClick(); }));
    // The OK place holds the print button, shown for signed protocols only.
    btnImprimir = btnOK;
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimir->setText(QStringLiteral("&Imprimir..."));
    btnCancel->setText(QStringLiteral("&Fechar"));
    connect(btnImprimir, &QAbstractButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmProtocoloDetalhe::Carrega(const TProtocoloPesquisa &p, const QDate &dataServidor, const QString &chaveExp,
                                   TOrvIBTransaction *transaction)
{
    protocolo_ = p;
    chaveExp_ = chaveExp;
    btnImprimir->setVisible(p.Assinado);
    transaction_ = transaction;
    lblDados->setText(QStringLiteral("e-Protocolo: %1    Data Emissão: %2    Firma: %3")
                          .arg(p.ID)
                          .arg(detailDate(p.Emissao), p.Nome));
    lblAssinatura->setText(QStringLiteral("Data Assinatura: %1    Hora Assinatura: %2    Usuário: %3    IP: %4    "
                                          "Protocolo: %5")
                               .arg(detailDate(p.AssinaturaData),
                                    p.AssinaturaHora.isValid() ? p.AssinaturaHora.toString(QStringLiteral("hh:mm:ss"))
                                                               : QString(),
                                    p.AssinadoPor, p.AssinaturaIP, p.IDMD5));
    impostos_ = ImpostosDoProtocolo(transaction->Handle(), p.ID);
    GridImpostos->clear();
    for (const TImpostoProtocolo &t : impostos_) {
        auto *line = new QTreeWidgetItem(GridImpostos);
        // Due-date warnings only while the protocol waits for its signature.
        const TAvisoVencimento aviso =
            AvisoVencimento(!p.Cancelado() && !p.Assinado, t.Vencimento, dataServidor);
        line->setData(0, Qt::UserRole, int(aviso));
        if (aviso != TAvisoVencimento::Nenhum) {
            const bool vencido = aviso == TAvisoVencimento::Vencido;
            line->setIcon(0, IconeProtocolo(vencido ? TIconeProtocolo::Vencido : TIconeProtocolo::Vencendo));
            line->setToolTip(0, vencido ? QStringLiteral("Vencido") : QStringLiteral("Vencendo"));
        }
        line->setText(1, t.Titulo);
        line->setText(2, t.Usuario);
        line->setText(3, t.Periodo);
        line->setText(4, detailDate(t.Vencimento));
        line->setText(5, FormatFloat(QStringLiteral("#,##0.00"), t.Valor.ToDouble()));
        line->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
        line->setText(6, t.Origem);
        line->setToolTip(1, t.Obs);
    }
    loadUsers();
}

void TfrmProtocoloDetalhe::loadUsers()
{
    usuarios_ = UsuariosDoProtocolo(transaction_->Handle(), protocolo_.ID);
    ListUsuarios->clear();
    for (const TUsuarioProtocolo &u : usuarios_) {
        auto *line = new QTreeWidgetItem(ListUsuarios);
        line->setText(0, u.Permitido ? QStringLiteral("Sim") : QStringLiteral("Não"));
        line->setText(1, u.Usuario);
        line->setText(2, u.Email);
        line->setText(3, u.Tel1.isEmpty() ? QString() : u.Celular1());
        line->setText(4, u.Tel2.isEmpty() ? QString() : u.Celular2());
        // The first column holds the user's whole panel.
        line->setFirstColumnSpanned(true);
    }
}

QString TfrmProtocoloDetalhe::EnderecoGuia() const
{
    const int row = GridImpostos->indexOfTopLevelItem(GridImpostos->currentItem());
    if (row < 0 || row >= impostos_.size())
        return QString();
    const TImpostoProtocolo &t = impostos_[row];
    return chaveExp_ + QLatin1Char('/') + PaginaGuia(t.Guia, t.AnexoID > 0) + QStringLiteral("?guia_id=") +
           QString::number(t.ID);
}

void TfrmProtocoloDetalhe::VerGuiaClick()
{
    const int row = GridImpostos->indexOfTopLevelItem(GridImpostos->currentItem());
    if (row < 0 || row >= impostos_.size())
        return;
    const TImpostoProtocolo &t = impostos_[row];
    // An attached guide is the file the portal shows: it opens in the guide viewer from the
    // office's copy. The other guides are pages the portal draws from the tax's values.
    if (t.AnexoID > 0) {
        MostraAnexoGuia(t.AnexoID, t.AnexoNome, transaction_, this);
        return;
    }
    if (!OpenURL(EnderecoGuia()))
        ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Somente os impostos enviados para internet podem ser "
                                                                 "visualizados."),
                       BoxIcon::Warning);
}

bool PodeTrocarPermissao(const TUsuarioProtocolo &u)
{
    return u.Usuarios > 1 || (u.Usuarios == 1 && u.VinculoID < 1);
}

void AlteraPermissaoProtocolo(TOrvIBDatabase *database, const TProtocoloPesquisa &p, const TUsuarioProtocolo &u,
                              bool permitir)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(database);
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    try {
        FbStatement st(&tr.Handle());
        if (permitir) {
            st.Prepare(QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, "
                                      "ANOREFERENCIA, MESREFERENCIA) values (:CLIENTEID, :PROTOCOLOID, :USUARIO, :ANO, :MES)"));
            st.SetInt64(QStringLiteral("ANO"), p.Ano);
            st.SetInt64(QStringLiteral("MES"), p.Mes);
        } else {
            st.Prepare(QStringLiteral("delete from PROTOCOLO_USUARIO where CLIENTEID = :CLIENTEID and PROTOCOLOID = "
                                      ":PROTOCOLOID and TARVIX_USUARIOID = :USUARIO"));
        }
        st.SetInt64(QStringLiteral("CLIENTEID"), p.ClienteID);
        st.SetInt64(QStringLiteral("PROTOCOLOID"), p.ID);
        st.SetInt64(QStringLiteral("USUARIO"), u.TarvixUsuarioID);
        st.Execute();
        if (ClsDBDataModule)
            ClsDBDataModule->LogUserAction(&tr, QStringLiteral("Manutenção Protocolo Eletrônico"),
                                           QStringLiteral("frmManutencaoProtocolo"),
                                           QStringLiteral("Usuário ") + u.Usuario +
                                               (permitir ? QStringLiteral(" adicionado ao e-Protocolo No.: ")
                                                         : QStringLiteral(" retirado do e-Protocolo No.: ")) +
                                               QString::number(p.ID),
                                           p.ID);
        tr.Commit();
    } catch (...) {
        tr.Rollback();
        throw;
    }
}

void TfrmProtocoloDetalhe::lblEditarClick()
{
    const int row = ListUsuarios->indexOfTopLevelItem(ListUsuarios->currentItem());
    if (row < 0 || row >= usuarios_.size())
        return;
    const TUsuarioProtocolo u = usuarios_[row];
    TFormPtr<TfrmProtocoloDetalheCelular> form(CreateForm<TfrmProtocoloDetalheCelular>(this));
    form->Carrega(protocolo_.ID, u);
    form->ShowModal();
    if (!form->Aceito())
        return;
    TOrvIBDatabase *database = transaction_->DefaultDatabase();
    if (form->PermissaoAlterada()) {
        AlteraPermissaoProtocolo(database, protocolo_, u, form->chbPermitir->isChecked());
        alterado_ = true;
    }
    GravaCelularesUsuario(database, u, form->Celulares());
    // The window's reading transaction moves on to see what was saved.
    transaction_->Commit();
    transaction_->StartTransaction();
    loadUsers();
    for (int i = 0; i < usuarios_.size(); ++i)
        if (usuarios_[i].TarvixUsuarioID == u.TarvixUsuarioID)
            ListUsuarios->setCurrentItem(ListUsuarios->topLevelItem(i));
    if (UploadQueue().AdicionaCadastro(true) >= 0)
        UploadQueue().MostraJanela();
}

void TfrmProtocoloDetalhe::btnImprimirClick()
{
    ImprimeComprovanteAssinatura(DadosComprovante(transaction_->Handle(), protocolo_), this);
}

TfrmHistoricoProtocoloCancelado::TfrmHistoricoProtocoloCancelado(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmHistoricoProtocoloCancelado"));
    SetCaption(QStringLiteral("Histórico de e-Protocolo Cancelado"));
    resize(760, 460);
    auto *layout = new QVBoxLayout(pnArea);
    lblDados = new QLabel(pnArea);
    lblDados->setWordWrap(true);
    layout->addWidget(lblDados);
    GridCancelados = makeGrid(pnArea, QStringLiteral("GridCancelados"),
                              {QStringLiteral("Imposto"), QStringLiteral("Cancelado Por"), QStringLiteral("Referência"),
                               QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    GridCancelados->header()->resizeSection(0, 220);
    layout->addWidget(GridCancelados, 1);
    btnOK->hide();
    btnCancel->setText(QStringLiteral("&Fechar"));
    connect(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmHistoricoProtocoloCancelado::Carrega(const TProtocoloPesquisa &p, TOrvIBTransaction *transaction)
{
    lblDados->setText(
        QStringLiteral("e-Protocolo: %1\nData Emissão: %2\nFirma: %3\nData Cancelamento: %4\nCancelado por: %5\n"
                       "Motivo: %6\n\nData Assinatura: %7   Hora Assinatura: %8   Usuário: %9")
            .arg(p.ID)
            .arg(detailDate(p.Emissao), p.Nome, detailDate(p.CanceladoEm), p.CanceladoPor, p.CanceladoMotivo,
                 detailDate(p.AssinaturaData),
                 p.AssinaturaHora.isValid() ? p.AssinaturaHora.toString(QStringLiteral("hh:mm:ss")) : QString(),
                 p.AssinadoPor) +
        QStringLiteral("   IP: %1\nProtocolo: %2").arg(p.AssinaturaIP, p.IDMD5));
    GridCancelados->clear();
    const QColor red(255, 64, 64);
    for (const TImpostoCancelado &c : ImpostosCancelados(transaction->Handle(), p.ID)) {
        auto *line = new QTreeWidgetItem(GridCancelados);
        line->setText(0, c.Titulo);
        line->setText(1, c.CanceladoPor);
        line->setText(2, c.Referencia.isValid() ? c.Referencia.toString(QStringLiteral("MM/yyyy")) : QString());
        line->setText(3, detailDate(c.Vencimento));
        line->setText(4, FormatFloat(QStringLiteral("#,##0.00"), c.Valor.ToDouble()));
        for (int col = 0; col < GridCancelados->columnCount(); ++col)
            line->setForeground(col, red);
    }
}

bool MostraDetalheProtocolo(const TProtocoloPesquisa &protocolo, const QDate &dataServidor, const QString &chaveExp,
                            TOrvIBTransaction *transaction, QWidget *owner)
{
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(owner));
    form->Carrega(protocolo, dataServidor, chaveExp, transaction);
    form->ShowModal();
    return form->Alterado();
}

void MostraHistoricoCancelado(const TProtocoloPesquisa &protocolo, TOrvIBTransaction *transaction, QWidget *owner)
{
    TFormPtr<TfrmHistoricoProtocoloCancelado> form(CreateForm<TfrmHistoricoProtocoloCancelado>(owner));
    form->Carrega(protocolo, transaction);
    form->ShowModal();
}

} // namespace tarvix
