/*
 * Builds two modal windows about one e-Protocolo: its detail, with taxes, signature and the portal
 * users allowed on it, and the read-only history of a cancelled one. A caller enters through one
 * of the two free functions at the end, which create the form, load it and run it modally on the
 * caller's transaction. Taxes go from a query result into an in-memory table that a grid shows,
 * while users go into a list whose rows are painted and clicked as panels. Editing a user writes
 * in a transaction of its own, then restarts the shared one so that the list shows what is stored.
 */
#include "taxes/search/frm_protocolo_detalhe.h"

#include <algorithm>
#include <optional>

#include <QCheckBox>
#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <functional>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/labels/key_link.h"
#include "controls/buttons/cm_button.h"
#include "controls/simple/tree_fill.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/elided_label.h"
#include "framework/app/guarded_slots.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/core/dataset_builder.h"
#include "controls/labels/cm_panel.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "forms/data/reload_offer.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/row_set_changes.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/formats.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/upload_queue.h"
#include "taxes/common/frm_visualizar_guia.h"
#include "taxes/common/protocol_icons.h"
#include "taxes/search/frm_protocolo_detalhe_celular.h"
#include "taxes/search/protocol_detail.h"
#include "taxes/search/rpt_comprovante_assinatura.h"

namespace tarvix {

namespace {

// The background of a cancelled tax's row.
QColor CorCancelado() { return QColor(255, 64, 64); }

// An unset date leaves its label empty, so an unsigned protocol shows no placeholder. A valid one
// is written day first: 5 March 2024 gives "05/03/2024".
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

// A read-only grid of whole rows over an in-memory table, two lines per row.
TCmDBGrid *makeDataGrid(QWidget *parent, const QString &name, TDataSet *table, const QList<TGridColumnSpec> &columns)
{
    auto *source = new TDataSource(parent);
    source->SetDataSet(table);
    auto *grid = new TCmDBGrid(parent);
    grid->setObjectName(name);
    grid->SetReadOnly(true);
    // Clears the editing bit alone and adds whole-row selection, so the grid's other default
    // options stay as they are.
    grid->SetOptions((grid->Options() & ~TDBGridOptions(dgEditing)) | dgRowSelect);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetGridColumns(grid, columns);
    grid->SetDataSource(source);
    return grid;
}

// A framed group of the detail's data: captions on the left of their values.
QGroupBox *makeGroup(QWidget *parent, const QString &name, const QString &title)
{
    // Captions go in columns 0 and 2 and values in columns 1 and 3. Stretching the value columns
    // alone gives the spare width to the texts that need it. addValue relies on the layout made
    // here being a QGridLayout.
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

// The caption at (row, column) of the group and its value beside it, spanning `span` columns.
QLabel *addValue(QGroupBox *group, int row, int column, const QString &caption, const QString &name, int span = 1)
{
    // The cast is unchecked: it holds for a group made by makeGroup, whose layout is a grid.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    grid->addWidget(new QLabel(caption, group), row, column);
    // A value longer than its room (a login of 128 characters) is cut with "…", whole in its
    // tooltip: the window stays within the screen.
    auto *value = new TElidedLabel(group);
    value->setObjectName(name);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    // The value sits one column right of its caption. A caption at column 0 with a span of 3 gives
    // a value over columns 1 to 3, and one at column 2 with a span of 1 puts its value in column
    // 3, so two pairs can share a row.
    grid->addWidget(value, row, column + 1, 1, span);
    return value;
}

// Pixels. Both the cutting of the texts and their painting use it; if they differed, the e-mail
// would be cut for a width other than the one it is drawn in.
constexpr int kEmailGap = 12;  // between the login and the e-mail

// Where a user's panel writes its texts: after the permission icon, before the "editar" link.
QRect PainelTextArea(const QRect &row)
{
    // The first adjustment is the panel's margin, the same as in paint, and the second leaves 38
    // pixels for the icon and 70 for the link. A row 400 wide and 50 high at the origin gives a
    // text area from x 40, 288 wide and 38 high. It ends at x 327, just before the link's
    // rectangle at 333.
    return row.adjusted(2, 2, -2, -2).adjusted(38, 4, -70, -4);
}

} // namespace

// Returns the login and the e-mail as they fit side by side in the panel. The login is measured in
// bold and the e-mail in the normal font, because paint draws them so; measuring both in one font
// would let them overlap or be cut too early. Any column's index will do, since the texts are
// fetched from columns 1 and 2 of its row.
std::pair<QString, QString> PainelUsuarioEmail(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QFont bold = option.font;
    bold.setBold(true);
    return ElideSideBySide(QFontMetrics(bold), index.siblingAtColumn(1).data().toString(), option.fontMetrics,
                           index.siblingAtColumn(2).data().toString(), kEmailGap, PainelTextArea(option.rect).width());
}

namespace {

// Draws a portal user's row as a panel: the permission icon, the login in bold with the e-mail,
// the two cellphones and the "editar" link; the selected panel in the highlight colours.
class TUsuarioPainelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Two text lines plus 16 pixels: 6 above, 4 between the lines and 6 below, as paint places
        // them. With a font 15 pixels high the row takes 46, the second line running from 25 to
        // 40. The height depends on the font alone, which is what allows the list to use uniform
        // row heights.
        return QSize(option.rect.width(), 2 * option.fontMetrics.height() + 16);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Reads a column of the row being painted, whichever column the index is for. The columns
        // after the first are hidden in the view, but their texts remain in the model.
        const auto text = [&](int column) { return index.siblingAtColumn(column).data().toString(); };
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->save();
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        painter->fillRect(r, selected ? pal.highlight() : pal.base());
        painter->setPen(pal.mid().color());
        painter->drawRect(r);
        // The permission travels as text: loadUsers writes "Sim" or "Não" into column 0. Changing
        // that word there without changing it here would show each user as refused.
        const bool permitido = text(0) == QLatin1String("Sim");
        const QIcon icon = QApplication::style()->standardIcon(permitido ? QStyle::SP_DialogApplyButton
                                                                         : QStyle::SP_DialogCancelButton);
        icon.paint(painter, QRect(r.left() + 6, r.top() + (r.height() - 24) / 2, 24, 24));
        const QColor fore = selected ? pal.highlightedText().color() : pal.windowText().color();
        painter->setPen(fore);
        const int line = option.fontMetrics.height();
        const QRect textArea = PainelTextArea(option.rect);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const auto [usuario, email] = PainelUsuarioEmail(option, index);
        painter->drawText(QRect(textArea.left(), textArea.top(), textArea.width(), line), Qt::AlignLeft, usuario);
        // Measures the login as cut, not as stored, so the e-mail follows the text really drawn.
        // With a login 90 pixels wide in a text area of 288, the e-mail starts 102 pixels in and
        // has 186 left.
        const int afterUser = QFontMetrics(bold).horizontalAdvance(usuario) + kEmailGap;
        painter->setFont(option.font);
        painter->drawText(QRect(textArea.left() + afterUser, textArea.top(), textArea.width() - afterUser, line),
                          Qt::AlignLeft, email);
        painter->drawText(QRect(textArea.left(), textArea.top() + line + 4, textArea.width(), line), Qt::AlignLeft,
                          option.fontMetrics.elidedText(QStringLiteral("Celular 1: %1    Celular 2: %2").arg(text(3), text(4)),
                                                        Qt::ElideRight, textArea.width()));
        QFont link = option.font;
        link.setUnderline(true);
        painter->setFont(link);
        painter->setPen(selected ? fore : pal.link().color());
        // The link is only painted, not a widget. Its place has to agree with the click zone in
        // TEditarLinkFilter: in a list 400 pixels wide it is drawn from x 333, while clicks count
        // from x 330.
        painter->drawText(QRect(r.right() - 64, r.top(), 58, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("editar"));
        painter->restore();
    }
};

// Watches the users' list: a left click released on a panel's "editar" link (its right end)
// selects that user and edits it.
class TEditarLinkFilter : public QObject {
public:
    // The list becomes the filter's parent, so Qt deletes the filter with it and list_ does not
    // outlive its target.
    TEditarLinkFilter(QTreeWidget *list, std::function<void()> edit)
        : QObject(list), list_(list), edit_(std::move(edit))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Mouse events of an item view arrive at its viewport, not at the list itself, so that is
        // the object compared here. Returning false lets the event go on to the list as usual.
        if (event->type() != QEvent::MouseButtonRelease || watched != list_->viewport())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->position().toPoint();
        QTreeWidgetItem *item = list_->itemAt(at);
        // Leaves alone a release below the last user or left of the last 70 pixels. In a viewport
        // 400 wide, x 329 is an ordinary click and x 330 edits.
        if (!item || at.x() < list_->viewport()->width() - 70)
            return false;
        // The callback takes its user from the list's current item, so the clicked one has to
        // become current first.
        list_->setCurrentItem(item);
        edit_();
        return true;
    }

private:
    QTreeWidget *list_;
    std::function<void()> edit_;
};

} // namespace

// Builds the window without reading any protocol data; Carrega has to follow before it is shown,
// since the handlers connected here use the protocol and transaction it stores.
TfrmProtocoloDetalhe::TfrmProtocoloDetalhe(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmProtocoloDetalhe"));
    SetCaption(QStringLiteral("Protocolo Detalhe"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(pnArea);
    // The protocol's data and its signature, each in its frame, side by side.
    auto *groups = new QHBoxLayout;
    gbProtocolo = makeGroup(pnArea, QStringLiteral("gbProtocolo"), QStringLiteral(" e-Protocolo "));
    lblProtocoloNo = addValue(gbProtocolo, 0, 0, QStringLiteral("e-Protocolo:"), QStringLiteral("lblProtocoloNo"), 3);
    lblDataEmissao = addValue(gbProtocolo, 1, 0, QStringLiteral("Data Emissão:"), QStringLiteral("lblDataEmissao"), 3);
    lblFirma = addValue(gbProtocolo, 2, 0, QStringLiteral("Firma:"), QStringLiteral("lblFirma"), 3);
    gbAssinatura = makeGroup(pnArea, QStringLiteral("gbAssinatura"), QStringLiteral(" Assinatura "));
    lblDataAssinatura =
        addValue(gbAssinatura, 0, 0, QStringLiteral("Data Assinatura:"), QStringLiteral("lblDataAssinatura"));
    lblHoraAssinatura =
        addValue(gbAssinatura, 0, 2, QStringLiteral("Hora Assinatura:"), QStringLiteral("lblHoraAssinatura"));
    // The login (128 characters) and the IP each take the group's width.
    lblUsuario = addValue(gbAssinatura, 1, 0, QStringLiteral("Usuário:"), QStringLiteral("lblUsuario"), 3);
    lblIP = addValue(gbAssinatura, 2, 0, QStringLiteral("IP:"), QStringLiteral("lblIP"), 3);
    lblProtocolo = addValue(gbAssinatura, 3, 0, QStringLiteral("Protocolo:"), QStringLiteral("lblProtocolo"), 3);
    groups->addWidget(gbProtocolo, 1);
    groups->addWidget(gbAssinatura, 1);
    layout->addLayout(groups);
    // The protocol's taxes: the warning icon, then each tax on two lines.
    CONTEM = new TOrvMemoryData(this);
    CONTEM->setObjectName(QStringLiteral("CONTEM"));
    // INDICE is the tax's position in impostos_. The table holds texts ready for display, so
    // ImpostoAtual uses INDICE to get back to the full record with its guide and attachment.
    DeclareFields(CONTEM, {QStringLiteral("INDICE:i"), QStringLiteral("AVISO:i"), QStringLiteral("TITULO:60"),
                           QStringLiteral("calcUsuario:60"), QStringLiteral("calcPERIODO_APURACAO:20"),
                           QStringLiteral("VENCIMENTO:d"), QStringLiteral("calcValor:20"), QStringLiteral("calcORIGEM:20"),
                           QStringLiteral("OBS:240")});
    // The last name in a column's entry is the field shown on the row's second line: TITULO stands
    // over calcUsuario, as the caption "Imposto/Criado ou autorizado por" says.
    GridImpostos = makeDataGrid(
        pnArea, QStringLiteral("GridImpostos"), CONTEM,
        {{QStringLiteral("AVISO"), QStringLiteral(" "), 34},
         {QStringLiteral("TITULO"), QStringLiteral("Imposto/Criado ou autorizado por"), 300, QStringLiteral("calcUsuario")},
         {QStringLiteral("calcPERIODO_APURACAO"), QStringLiteral("Perio. Apur./Vencimento"), 140,
          QStringLiteral("VENCIMENTO")},
         {QStringLiteral("calcValor"), QStringLiteral("Valor/Origem"), 110, QStringLiteral("calcORIGEM")}});
    // The index is the position in the list of columns just above, so it must follow if the
    // columns are reordered.
    GridImpostos->Columns()[3]->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The warning icon, 24 pixels, 4 pixels from the cell's top-left corner, on the row's colour.
    GridImpostos->OnDrawColumnCell = [this](QPainter &painter, const QRect &rect, int row, TCmColumn *column,
                                            TGridDrawState state) {
        if (!column || column->FieldName() != u"AVISO")
            return;
        // The fill comes before the test for a warning, so a tax without one gets a plain cell in
        // the row's colour instead of whatever was drawn there.
        painter.fillRect(rect, (state & gdSelected) ? GridImpostos->palette().highlight() : GridImpostos->palette().base());
        // Turns back into the enumeration the number that Carrega stored. Any value other than
        // Nenhum and Vencido gets the "Vencendo" icon.
        const auto aviso = TAvisoVencimento(GridImpostos->RowValue(row, QStringLiteral("AVISO")).toInt());
        if (aviso == TAvisoVencimento::Nenhum)
            return;
        const QIcon icon =
            IconeProtocolo(aviso == TAvisoVencimento::Vencido ? TIconeProtocolo::Vencido : TIconeProtocolo::Vencendo);
        painter.drawPixmap(rect.left() + 4, rect.top() + 4, icon.pixmap(24, 24));
    };
    auto *menu = new QMenu(this);
    ConnectTrigger(menu->addAction(QStringLiteral("Ver guia na internet...")), this, [this] { VerGuiaClick(); });
    GridImpostos->SetPopupMenu(menu);
    GridImpostos->OnDblClick = [this](QObject *) { VerGuiaClick(); };
    layout->addWidget(GridImpostos, 2);
    layout->addWidget(new QLabel(QStringLiteral("Usuarios Permissões"), pnArea));
    ListUsuarios = makeGrid(pnArea, QStringLiteral("ListUsuarios"),
                            {QStringLiteral("Permitido"), QStringLiteral("Usuário"), QStringLiteral("E-mail"),
                             QStringLiteral("Celular 1"), QStringLiteral("Celular 2")});
    // One panel per portal user: the first column draws it across the list, the others only
    // carry its texts (never a width of their own for a long login to push the list wider).
    ListUsuarios->setHeaderHidden(true);
    // Starts at 1 because column 0 has to stay visible: it is the one spanned over the list and
    // painted as the panel.
    for (int column = 1; column < ListUsuarios->columnCount(); ++column)
        ListUsuarios->setColumnHidden(column, true);
    ListUsuarios->header()->setStretchLastSection(true);
    ListUsuarios->setUniformRowHeights(true);
    ListUsuarios->setItemDelegate(new TUsuarioPainelDelegate(ListUsuarios));
    layout->addWidget(ListUsuarios, 1);
    ConnectGuarded(ListUsuarios, &QTreeWidget::itemDoubleClicked, this, [this] { lblEditarClick(); });
    // The panel's "editar" link, at its right end: a click released there edits the user.
    ListUsuarios->viewport()->installEventFilter(new TEditarLinkFilter(ListUsuarios, [this] { lblEditarClick(); }));
    // By keys: Tab to the list, the arrows to the user, Enter or Space edits it.
    MakeLinesKeyable(ListUsuarios, [this] { lblEditarClick(); });
    // The OK place holds the print button, shown for signed protocols only.
    btnImprimir = btnOK;
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimir->setText(QStringLiteral("&Imprimir..."));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnImprimir, &QAbstractButton::clicked, this, [this] { btnImprimirClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Copies the protocol but keeps only a pointer to the transaction, which must stay alive while the
// window is open: the guide viewer, the receipt and each reload of the users go through it. The
// protocol and the transaction are stored before loadUsers is called, as it reads both from the
// members.
void TfrmProtocoloDetalhe::Carrega(const TProtocoloPesquisa &p, const QDate &dataServidor, const QString &chaveExp,
                                   TOrvIBTransaction *transaction)
{
    protocolo_ = p;
    chaveExp_ = chaveExp;
    btnImprimir->setVisible(p.Assinado);
    transaction_ = transaction;
    lblProtocoloNo->setText(QString::number(p.ID));
    lblDataEmissao->setText(detailDate(p.Emissao));
    lblFirma->setText(p.Nome);
    lblDataAssinatura->setText(detailDate(p.AssinaturaData));
    lblHoraAssinatura->setText(p.AssinaturaHora.isValid() ? p.AssinaturaHora.toString(QStringLiteral("hh:mm:ss"))
                                                          : QString());
    lblUsuario->setText(p.AssinadoPor);
    lblIP->setText(p.AssinaturaIP);
    lblProtocolo->setText(p.IDMD5);
    impostos_ = ImpostosDoProtocolo(transaction->Handle(), p.ID);
    int i = 0;
    // The counter gives the first tax INDICE 0, the next 1, following impostos_. An invalid due
    // date is stored as an empty QVariant, so the table holds no value rather than a broken date.
    // The amount is stored already formatted with two decimals, for display and not for
    // calculation.
    FillTable(CONTEM, impostos_, [&](const TImpostoProtocolo &t) {
        const auto set = [this](const char *field, const QVariant &value) {
            CONTEM->FieldByName(QString::fromLatin1(field))->SetValue(value);
        };
        set("INDICE", i++);
        // Due-date warnings only while the protocol waits for its signature.
        set("AVISO", int(AvisoVencimento(!p.Cancelado() && !p.Assinado, t.Vencimento, dataServidor)));
        set("TITULO", t.Titulo);
        set("calcUsuario", t.Usuario);
        set("calcPERIODO_APURACAO", t.Periodo);
        set("VENCIMENTO", t.Vencimento.isValid() ? QVariant(t.Vencimento) : QVariant());
        set("calcValor", FormatFloat(QStringLiteral("#,##0.00"), t.Valor.ToDouble()));
        set("calcORIGEM", t.Origem);
        set("OBS", t.Obs);
    });
    loadUsers();
}

// Reads the allowed and refused users and rebuilds the list. The query replaces usuarios_ as a
// whole, so running it again after a reconnection leaves no duplicates. List lines and usuarios_
// must keep the same order, because lblEditarClick and reloadUsers use a line's position as an
// index into usuarios_.
void TfrmProtocoloDetalhe::loadUsers()
{
    RunInTransactionReconnectingOnce(transaction_,
                                     [&] { usuarios_ = UsuariosDoProtocolo(transaction_->Handle(), protocolo_.ID); });
    // The created lines are kept so that their first column can be spanned after the fill: Qt
    // applies spanning only to an item that is already in a tree.
    const QList<QTreeWidgetItem *> lines =
        FillTreeList(ListUsuarios, usuarios_, [](const TUsuarioProtocolo &u, QTreeWidgetItem &line) {
            line.setText(0, u.Permitido ? QStringLiteral("Sim") : QStringLiteral("Não"));
            line.setText(1, u.Usuario);
            line.setText(2, u.Email);
            // Tests the stored number before asking for its display form, so a user without a
            // cellphone gets an empty text in the panel.
            line.setText(3, u.Tel1.isEmpty() ? QString() : u.Celular1());
            line.setText(4, u.Tel2.isEmpty() ? QString() : u.Celular2());
            // The tooltip gives the login and the e-mail whole when the panel cuts them.
            line.setToolTip(0, u.Email.isEmpty() ? u.Usuario : u.Usuario + QStringLiteral(" (") + u.Email + QLatin1Char(')'));
        });
    // The first column holds the user's whole panel.
    for (QTreeWidgetItem *line : lines)
        line->setFirstColumnSpanned(true);
}

// Gives the position in impostos_ of the grid's current tax, or -1 when the table is closed or
// empty. It goes by the stored INDICE and not by the grid's row. The range is checked too: with
// three taxes, 2 is accepted and 3 gives -1, so callers need only test for a negative result.
int TfrmProtocoloDetalhe::ImpostoAtual() const
{
    if (!CONTEM->Active() || CONTEM->IsEmpty())
        return -1;
    const int row = CONTEM->FieldByName(QStringLiteral("INDICE"))->AsInteger();
    return row >= 0 && row < impostos_.size() ? row : -1;
}

// Joins the portal key, the page chosen for the guide's type and the tax's ID: a tax with ID 57
// ends in "?guia_id=57". The result is empty when there is no current tax.
QString TfrmProtocoloDetalhe::EnderecoGuia() const
{
    const int row = ImpostoAtual();
    if (row < 0)
        return QString();
    const TImpostoProtocolo &t = impostos_[row];
    return chaveExp_ + QLatin1Char('/') + PaginaGuia(t.Guia, t.AnexoID > 0) + QStringLiteral("?guia_id=") +
           QString::number(t.ID);
}

void TfrmProtocoloDetalhe::VerGuiaClick()
{
    const int row = ImpostoAtual();
    if (row < 0)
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

// Whether the user's permission may be switched. With Usuarios 2 it may, whatever the link. With 1
// it may only if this user has no link: VinculoID 0 passes and 9 does not. With 0 it may not. The
// answer rests on values read earlier, so AlteraPermissaoProtocolo tests the last-user rule again
// in its delete.
bool PodeTrocarPermissao(const TUsuarioProtocolo &u)
{
    return u.Usuarios > 1 || (u.Usuarios == 1 && u.VinculoID < 1);
}

// Adds or removes the user's link to the protocol inside the caller's transaction, without
// committing. True means a row was written and logged, and false that the stored state was already
// the wanted one. A clash with another workstation goes to RaiseRowChanged, which lblEditarClick
// handles as a refusal, so the caller must roll back on an exception.
bool AlteraPermissaoProtocolo(TOrvIBTransaction *transaction, const TProtocoloPesquisa &p, const TUsuarioProtocolo &u,
                              bool permitir)
{
    FbStatement st(&transaction->Handle());
    if (permitir) {
        // RDB$DATABASE is Firebird's one-row table, so the select yields one row to insert, or
        // none when the link exists already. The casts give the parameters a type, which Firebird
        // cannot infer for a bare parameter in a select list.
        st.Prepare(QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, "
                                  "ANOREFERENCIA, MESREFERENCIA) select cast(:CLIENTEID as integer), cast(:PROTOCOLOID "
                                  "as integer), cast(:USUARIO as integer), cast(:ANO as integer), cast(:MES as integer) "
                                  "from RDB$DATABASE where not exists (select 1 from PROTOCOLO_USUARIO where "
                                  "PROTOCOLOID = :PROTOCOLOID and TARVIX_USUARIOID = :USUARIO)"));
        st.SetInt64(QStringLiteral("ANO"), p.Ano);
        st.SetInt64(QStringLiteral("MES"), p.Mes);
    } else {
        // Never the protocol's last allowed user: another workstation may have taken the others.
        st.Prepare(QStringLiteral("delete from PROTOCOLO_USUARIO where CLIENTEID = :CLIENTEID and PROTOCOLOID = "
                                  ":PROTOCOLOID and TARVIX_USUARIOID = :USUARIO and exists (select 1 from "
                                  "PROTOCOLO_USUARIO X where X.CLIENTEID = :CLIENTEID and X.PROTOCOLOID = :PROTOCOLOID "
                                  "and X.TARVIX_USUARIOID <> :USUARIO)"));
    }
    // These three names occur in both statements, some more than once, so they are set here for
    // either branch. ANO and MES exist only in the insert and are set there.
    st.SetInt64(QStringLiteral("CLIENTEID"), p.ClienteID);
    st.SetInt64(QStringLiteral("PROTOCOLOID"), p.ID);
    st.SetInt64(QStringLiteral("USUARIO"), u.TarvixUsuarioID);
    try {
        st.Execute();
    } catch (const EFbError &error) {
        // The "not exists" test cannot see a link that another transaction has inserted but not
        // committed, so the key may still refuse the insert. That case becomes a changed-row
        // refusal the user can answer; any other database error goes on unchanged.
        if (!error.IsKeyTakenElsewhere()) // the key of one link per user
            throw;
        RaiseRowChanged(QStringLiteral("PROTOCOLO_USUARIO: user %1 of protocol %2 being changed by another "
                                       "transaction: %3")
                            .arg(u.TarvixUsuarioID)
                            .arg(p.ID)
                            .arg(error.Message()));
    }
    // For an insert, no row means the link was there. For a delete there are two causes: the link
    // was gone, or no other user is left. With users 4 and 7 allowed, removing 7 deletes a row;
    // with 7 alone it deletes none.
    if (st.RowsAffected() == 0) {
        // Allowed already, or already taken away: the state the user asked for stands.
        if (permitir)
            return false;
        // Tells the two causes apart. A count of 0 means someone else already removed the link, so
        // nothing is left to do. A count above 0 means the user is still linked and the delete was
        // held back by the last-user condition.
        st.Prepare(QStringLiteral("select count(*) from PROTOCOLO_USUARIO where PROTOCOLOID = :PROTOCOLOID and "
                                  "TARVIX_USUARIOID = :USUARIO"));
        st.SetInt64(QStringLiteral("PROTOCOLOID"), p.ID);
        st.SetInt64(QStringLiteral("USUARIO"), u.TarvixUsuarioID);
        st.Execute();
        const bool ficou = st.Fetch() && st.AsInt64(0) > 0;
        st.Close();
        if (!ficou)
            return false;
        RaiseRowChanged(QStringLiteral("PROTOCOLO_USUARIO: user %1 is the last allowed user of protocol %2 since "
                                       "another transaction took the others away")
                            .arg(u.TarvixUsuarioID)
                            .arg(p.ID));
    }
    // Reached only when a row was written, so repeated requests leave no log entry. The log call
    // gets the caller's transaction, the one that carries the change.
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Manutenção Protocolo Eletrônico"),
                                       QStringLiteral("frmManutencaoProtocolo"),
                                       QStringLiteral("Usuário ") + u.Usuario +
                                           (permitir ? QStringLiteral(" adicionado ao e-Protocolo No.: ")
                                                     : QStringLiteral(" retirado do e-Protocolo No.: ")) +
                                           QString::number(p.ID),
                                       p.ID);
    return true;
}

// Edits the current user, looping until the window is cancelled, the save succeeds, or the user
// turns out to be gone after a reload. Only a changed-row refusal starts another round. With no
// current line the index is -1 and nothing opens.
void TfrmProtocoloDetalhe::lblEditarClick()
{
    const int row = ListUsuarios->indexOfTopLevelItem(ListUsuarios->currentItem());
    if (row < 0 || row >= usuarios_.size())
        return;
    // A copy, not a reference: reloadUsers replaces usuarios_ while this user is still in use.
    TUsuarioProtocolo u = usuarios_[row];
    // After a refusal the window opens again with what the user typed: on "Sim" over what is
    // stored now, the fields the other workstation changed showing its values; on "Não" as it was.
    struct Digitado {
        TUsuarioProtocolo Lido;
        TCelulares Celulares;
        bool Permitir = false;
    };
    std::optional<Digitado> digitado;
    for (;;) {
        TFormPtr<TfrmProtocoloDetalheCelular> form(CreateForm<TfrmProtocoloDetalheCelular>(this));
        // The stored values are loaded first and the typed ones put back over them. After an
        // accepted reload, u already holds the new values while digitado->Lido still holds those
        // the user was typing over.
        form->Carrega(protocolo_.ID, u);
        if (digitado)
            form->MantemDigitado(digitado->Lido, digitado->Celulares, digitado->Permitir);
        form->ShowModal();
        if (!form->Aceito())
            return;
        // The permission and the cellphones are saved together: a refusal of either writes nothing.
        TOrvIBTransaction tr;
        // Writes go in a separate transaction on the same database, open only for the save, so no
        // lock is held while the user types. Read committed lets its statements see links that
        // other workstations have committed meanwhile, on which the last-user test depends.
        tr.SetDefaultDatabase(transaction_->DefaultDatabase());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        bool permissao = false;
        bool celulares = false;
        try {
            if (form->PermissaoAlterada())
                permissao = AlteraPermissaoProtocolo(&tr, protocolo_, u, form->chbPermitir->isChecked());
            celulares = GravaCelularesUsuario(&tr, u, form->Celulares());
            // Inside the try, so a failure at the commit itself is rolled back like any other.
            tr.Commit();
        } catch (const ERecordChanged &changed) {
            // Rolls back before asking, so that no lock is kept while the question waits for an
            // answer. What was typed is saved along with the u it was typed over, before u can be
            // replaced below.
            tr.Rollback();
            digitado = Digitado{u, form->Celulares(), form->chbPermitir->isChecked()};
            if (!AskToReloadAfterRefusal(Caption(), changed))
                continue;
            reloadUsers(u.TarvixUsuarioID);
            // Looks the user up by ID because the reloaded list may have other positions or lack
            // the user.
            const auto stored = std::find_if(usuarios_.cbegin(), usuarios_.cend(), [&u](const TUsuarioProtocolo &s) {
                return s.TarvixUsuarioID == u.TarvixUsuarioID;
            });
            if (stored == usuarios_.cend())
                return; // the user is gone from the protocol's client: the list shows it
            u = *stored;
            continue;
        } catch (...) {
            tr.Rollback();
            throw;
        }
        // Once set, it stays set over later edits in the same window. A change of cellphones alone
        // does not set it.
        alterado_ = alterado_ || permissao;
        reloadUsers(u.TarvixUsuarioID);
        // Nothing is queued when neither the permission nor the cellphones changed, since the test
        // stops before the call. The queue's window is shown only for a result of 0 or more.
        if ((permissao || celulares) && UploadQueue().AdicionaCadastro(true) >= 0)
            UploadQueue().MostraJanela();
        return;
    }
}

// Reloads the users and puts the selection back on the given one, found by ID because its position
// may have moved. If it is no longer listed, no line is selected here.
void TfrmProtocoloDetalhe::reloadUsers(int tarvixUsuarioId)
{
    // The window's reading transaction moves on to see what is stored now.
    transaction_->Commit();
    // Started again at once, because the reads that follow in this window, and those of the caller
    // after it closes, use this same transaction.
    transaction_->StartTransaction();
    loadUsers();
    for (int i = 0; i < usuarios_.size(); ++i)
        if (usuarios_[i].TarvixUsuarioID == tarvixUsuarioId)
            ListUsuarios->setCurrentItem(ListUsuarios->topLevelItem(i));
}

// Reads the receipt's data in full before printing, so the transaction is not involved while the
// report is shown or printed.
void TfrmProtocoloDetalhe::btnImprimirClick()
{
    TComprovanteAssinatura dados;
    RunInTransactionReconnectingOnce(transaction_, [&] { dados = DadosComprovante(transaction_->Handle(), protocolo_); });
    ImprimeComprovanteAssinatura(dados, this);
}

TfrmHistoricoProtocoloCancelado::TfrmHistoricoProtocoloCancelado(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmHistoricoProtocoloCancelado"));
    SetCaption(QStringLiteral("Histórico de e-Protocolo Cancelado"));
    resize(760, 520);
    auto *layout = new QVBoxLayout(pnArea);
    // The cancelled protocol with its reason, and its signature, each in its frame side by side.
    auto *groups = new QHBoxLayout;
    gbProtocolo = makeGroup(pnArea, QStringLiteral("gbProtocolo"), QStringLiteral(" e-Protocolo Cancelado "));
    lblProtocoloNo = addValue(gbProtocolo, 0, 0, QStringLiteral("e-Protocolo:"), QStringLiteral("lblProtocoloNo"), 3);
    lblDataEmissao = addValue(gbProtocolo, 1, 0, QStringLiteral("Data Emissão:"), QStringLiteral("lblDataEmissao"), 3);
    lblFirma = addValue(gbProtocolo, 2, 0, QStringLiteral("Firma:"), QStringLiteral("lblFirma"), 3);
    lblDataCancelamento = addValue(gbProtocolo, 3, 0, QStringLiteral("Data Cancelamento:"),
                                   QStringLiteral("lblDataCancelamento"), 3);
    lblCanceladoPor =
        addValue(gbProtocolo, 4, 0, QStringLiteral("Cancelado por:"), QStringLiteral("lblCanceladoPor"), 3);
    auto *protocolGrid = static_cast<QGridLayout *>(gbProtocolo->layout());
    // Rows 0 to 4 are taken by the values above, so the reason gets row 5. Its caption is aligned
    // to the top because the box beside it is several lines high.
    protocolGrid->addWidget(new QLabel(QStringLiteral("Motivo:"), gbProtocolo), 5, 0, Qt::AlignTop);
    memMotivo = new QPlainTextEdit(gbProtocolo);
    memMotivo->setObjectName(QStringLiteral("memMotivo"));
    memMotivo->setReadOnly(true);
    // Room for four lines plus 10 pixels: with a line spacing of 15 the box is 70 high. A longer
    // reason scrolls.
    memMotivo->setFixedHeight(4 * memMotivo->fontMetrics().lineSpacing() + 10);
    protocolGrid->addWidget(memMotivo, 5, 1, 1, 3);
    gbAssinatura = makeGroup(pnArea, QStringLiteral("gbAssinatura"), QStringLiteral(" Assinatura "));
    lblDataAssinatura =
        addValue(gbAssinatura, 0, 0, QStringLiteral("Data Assinatura:"), QStringLiteral("lblDataAssinatura"), 3);
    lblHoraAssinatura =
        addValue(gbAssinatura, 1, 0, QStringLiteral("Hora Assinatura:"), QStringLiteral("lblHoraAssinatura"), 3);
    lblUsuario = addValue(gbAssinatura, 2, 0, QStringLiteral("Usuário:"), QStringLiteral("lblUsuario"), 3);
    lblIP = addValue(gbAssinatura, 3, 0, QStringLiteral("IP:"), QStringLiteral("lblIP"), 3);
    lblProtocolo = addValue(gbAssinatura, 4, 0, QStringLiteral("Protocolo:"), QStringLiteral("lblProtocolo"), 3);
    // This group has five rows against six on the left. The empty row 5 takes the spare height,
    // keeping the signature's lines together at the top.
    static_cast<QGridLayout *>(gbAssinatura->layout())->setRowStretch(5, 1);
    groups->addWidget(gbProtocolo, 1);
    groups->addWidget(gbAssinatura, 1);
    layout->addLayout(groups);
    // The cancelled taxes, two lines per row, in red on the error icon.
    IMPOSTO_CANCELADO = new TOrvMemoryData(this);
    IMPOSTO_CANCELADO->setObjectName(QStringLiteral("IMPOSTO_CANCELADO"));
    DeclareFields(IMPOSTO_CANCELADO, {QStringLiteral("IMPOSTOID:i"), QStringLiteral("TITULO:60"),
                                      QStringLiteral("NOME_COMPLETO:60"), QStringLiteral("REFERENCIA:7"),
                                      QStringLiteral("VENCIMENTO:d"), QStringLiteral("VALOR:20"),
                                      QStringLiteral("calcORIGEM:20")});
    GridCancelados = makeDataGrid(
        pnArea, QStringLiteral("GridCancelados"), IMPOSTO_CANCELADO,
        {{QStringLiteral("IMPOSTOID"), QStringLiteral(" "), 26},
         {QStringLiteral("TITULO"), QStringLiteral("Imposto/Cancelado Por"), 300, QStringLiteral("NOME_COMPLETO")},
         {QStringLiteral("REFERENCIA"), QStringLiteral("Referência/Vencimento"), 130, QStringLiteral("VENCIMENTO")},
         {QStringLiteral("VALOR"), QStringLiteral("Valor/Origem"), 110, QStringLiteral("calcORIGEM")}});
    GridCancelados->Columns()[3]->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GridCancelados->OnRowColor = [](int) { return CorCancelado(); };
    GridCancelados->OnDrawColumnCell = [this](QPainter &painter, const QRect &rect, int, TCmColumn *column,
                                              TGridDrawState state) {
        if (!column || column->FieldName() != u"IMPOSTOID")
            return;
        // The cell is painted over here, so it has to repeat the row's red itself, or the
        // highlight when selected. The explicit QBrush gives both sides of the choice the same
        // type.
        painter.fillRect(rect, (state & gdSelected) ? GridCancelados->palette().highlight() : QBrush(CorCancelado()));
        painter.drawPixmap(rect.left() + 4, rect.top() + 4,
                           QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    };
    layout->addWidget(GridCancelados, 1);
    btnOK->hide();
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Uses the transaction only during this call and keeps no pointer to it, as nothing in this window
// reads or writes afterwards.
void TfrmHistoricoProtocoloCancelado::Carrega(const TProtocoloPesquisa &p, TOrvIBTransaction *transaction)
{
    lblProtocoloNo->setText(QString::number(p.ID));
    lblDataEmissao->setText(detailDate(p.Emissao));
    lblFirma->setText(p.Nome);
    lblDataCancelamento->setText(detailDate(p.CanceladoEm));
    lblCanceladoPor->setText(p.CanceladoPor);
    memMotivo->setPlainText(p.CanceladoMotivo);
    lblDataAssinatura->setText(detailDate(p.AssinaturaData));
    lblHoraAssinatura->setText(p.AssinaturaHora.isValid() ? p.AssinaturaHora.toString(QStringLiteral("hh:mm:ss"))
                                                          : QString());
    lblUsuario->setText(p.AssinadoPor);
    lblIP->setText(p.AssinaturaIP);
    lblProtocolo->setText(p.IDMD5);
    FillTable(IMPOSTO_CANCELADO, ImpostosCancelados(transaction->Handle(), p.ID), [this](const TImpostoCancelado &c) {
        // Sets a field of the row being filled. REFERENCIA is month and year, such as "03/2024",
        // which just fits its 7 characters; an invalid date gives an empty text there and no value
        // in VENCIMENTO.
        const auto set = [this](const char *field, const QVariant &value) {
            IMPOSTO_CANCELADO->FieldByName(QString::fromLatin1(field))->SetValue(value);
        };
        set("IMPOSTOID", c.ImpostoID);
        set("TITULO", c.Titulo);
        set("NOME_COMPLETO", c.CanceladoPor);
        set("REFERENCIA", c.Referencia.isValid() ? c.Referencia.toString(QStringLiteral("MM/yyyy")) : QString());
        set("VENCIMENTO", c.Vencimento.isValid() ? QVariant(c.Vencimento) : QVariant());
        set("VALOR", FormatFloat(QStringLiteral("#,##0.00"), c.Valor.ToDouble()));
    });
}

// Runs the detail until it is closed and tells the caller whether to refresh its own list. The
// transaction must be active on entry. It is active again on return, but may have been committed
// and restarted by reloadUsers, so the caller should not count on its earlier snapshot.
bool MostraDetalheProtocolo(const TProtocoloPesquisa &protocolo, const QDate &dataServidor, const QString &chaveExp,
                            TOrvIBTransaction *transaction, QWidget *owner)
{
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(owner));
    form->Carrega(protocolo, dataServidor, chaveExp, transaction);
    form->ShowModal();
    return form->Alterado();
}

// Returns nothing, since the history window changes no data that the caller would have to read
// again.
void MostraHistoricoCancelado(const TProtocoloPesquisa &protocolo, TOrvIBTransaction *transaction, QWidget *owner)
{
    TFormPtr<TfrmHistoricoProtocoloCancelado> form(CreateForm<TfrmHistoricoProtocoloCancelado>(owner));
    form->Carrega(protocolo, transaction);
    form->ShowModal();
}

} // namespace tarvix
