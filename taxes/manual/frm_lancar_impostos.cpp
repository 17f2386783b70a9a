/*
 * Lets an office user type, change and delete one client's taxes of a month, with an optional
 * attached guide. FormShow starts the window's transaction, then CarregaImpostos reads the tax
 * catalogue and Carrega the month's rows, in that order because the grid takes its titles and
 * revenue codes from the catalogue maps. Novo and Alterar place a record in editado_ and switch
 * the window to editing; Gravar reads the edits back over it, checks, writes and commits.
 * Attachments added or removed meanwhile share that transaction, so Cancelar's rollback undoes
 * them too. After a protocolled tax changes, its movement is sent again.
 */
#include "taxes/manual/frm_lancar_impostos.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/simple/tree_fill.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/labels/cm_panel.h"
#include "forms/data/reload_offer.h"
#include "forms/menu/cls_menu_form.h"
#include "framework/app/guarded_slots.h"
#include "taxes/authgroups/authorised_taxes.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "controls/simple/orv_date_edit.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "platform/core/formats.h"
#include "platform/fb/fb_statement.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dataset_builder.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/common/client_picker.h"
#include "taxes/common/consistency_list.h"
#include "taxes/common/frm_visualizar_guia.h"
#include "taxes/eprotocol/movement_resend.h"
#include "taxes/imported/frm_autorizar_impostos_importados.h"
#include "taxes/pdfmerge/pdf_merge.h"

namespace tarvix {

namespace {

// The grid's column of the rows' origin, shown only with every origin.
constexpr int ColOrigem = 6;

// "1.234,56" (or "1234.56") as a value; empty gives zero.
Currency parseMoney(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return Currency();
    // Only a comma makes the dots thousands marks: "1.234,56" becomes "1234.56". Without a comma
    // the dot is the decimal point, so "1.234" reads as a little over one, not as a thousand.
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

// Zero is shown as an empty edit, and parseMoney reads an empty edit as zero, so a stored zero
// comes back unchanged.
void setMoney(TCmTavinFloat *edit, Currency value)
{
    if (value == Currency())
        edit->SetIsNull(true);
    else
        edit->SetFloatValue(value.ToDouble());
}

QString moneyText(Currency value)
{
    return value == Currency() ? QString() : FormatFloat(QStringLiteral("#,##0.00"), value.ToDouble());
}

// The typed date; empty gives no date, digits that make no date are refused.
QDate parseDate(const TCmTavinDate *edit)
{
    // The test is for digits, not for an empty text, so an edit holding nothing but separators
    // still counts as no date.
    const QString typed = edit->Text();
    if (!typed.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return QDate();
    const QDate d = edit->Date();
    if (!d.isValid())
        throw Exception(QStringLiteral("A data \"%1\" não é válida.").arg(edit->EditText().trimmed()));
    return d;
}

// A caption's part in parentheses goes on a line of its own, so the long captions some taxes
// give an edit do not widen the captions' column.
QString CaptionLines(QString caption)
{
    return caption.replace(QStringLiteral(" ("), QStringLiteral("\n("));
}

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The name is more than a label: AplicaCamposImposto compares it with the names of the required
// fields to choose the colour.
TCmTavinDate *dateEdit(QWidget *parent, const QString &name)
{
    auto *edit = new TCmTavinDate(parent);
    edit->setObjectName(name);
    return edit;
}

TCmTavinFloat *numberEdit(QWidget *parent, const QString &name)
{
    auto *edit = new TCmTavinFloat(parent);
    edit->setObjectName(name);
    edit->SetAlignment(taRightJustify);
    return edit;
}

// A result other than null also proves that ClsDBDataModule exists; Alterar and Excluir rely on
// this when they use it after testing only the user.
TCmSQLGlobals *manualUser()
{
    return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
}

// With `ofUser` the value belongs to the current user and module, otherwise to no user and module
// "8". A missing user or a failed read gives an empty text, so callers fall back to their
// defaults.
QString manualParam(const QString &name, bool ofUser)
{
    TCmSQLGlobals *g = manualUser();
    if (!g)
        return QString();
    const QString v = ClsDBDataModule->GetParamFor(name, ofUser ? g->Usuario() : QString(),
                                                   ofUser ? QString::number(g->ModuloID()) : QStringLiteral("8"));
    return v == TClsDBDataModule::ParamReadFailure() ? QString() : v;
}

// Stores under the same user and module that manualParam reads with `ofUser` true. Without a user
// nothing is stored.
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
    // Room for every column of the grid beside the edits, on a screen 1280 pixels wide.
    resize(1230, 680);  // the client's upper-case name beside its key included
    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Data Competência"), pnArea));
    edtDataRef = new TOrvDateEdit(pnArea);
    edtDataRef->setObjectName(QStringLiteral("edtDataRef"));
    edtDataRef->SetDateRequired(true);
    top->addWidget(edtDataRef);
    top->addWidget(new QLabel(QStringLiteral("Cliente"), pnArea));
    edtCliente = new TClientePicker(pnArea);
    top->addWidget(edtCliente, 1);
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
                           QStringLiteral("Valor"), QStringLiteral("Cód. Receita"), QStringLiteral("e-Protocolo"),
                           QStringLiteral("Origem")});
    // The pane beside follows the columns' own widths (AjustaPainelGrade): a stretched last
    // column would feed its stretch back into them and move the edits.
    Grid->header()->setStretchLastSection(false);
    // Each column as wide as its title or the widest value it shows; the title, 220.
    const QFontMetrics metrics(Grid->font());
    // One sample per column, in the order of the header labels. The title's is empty because that
    // column takes a fixed 220 pixels.
    const QStringList widest{QStringLiteral("00000"), QString(), QStringLiteral("00/00/0000"),
                             QStringLiteral("00.000.000,00"), QStringLiteral("0000-00"), QStringLiteral("000000"),
                             QStringLiteral("Capturado")};
    for (int c = 0; c < widest.size(); ++c)
        Grid->header()->resizeSection(c, c == 1 ? 220
                                                : qMax(Grid->header()->sectionSizeHint(c),
                                                       metrics.horizontalAdvance(widest[c]) + 16));
    Grid->setColumnHidden(ColOrigem, true);

    auto *editor = new QWidget(split);
    splGrid = split;
    pnlEdicao = editor;
    editor->setObjectName(QStringLiteral("pnlEdicao"));
    auto *form = new QFormLayout(editor);
    // The catalogue with the client's configuration of each tax (CONFIGURADO set when the
    // client has it); the lookup's window offers only the taxes the user may choose.
    IMPOSTO = BuildDataSet(this, {QStringLiteral("IMPOSTO"), QStringLiteral("IMPOSTO"),
                                  QStringLiteral("select I.*, CI.IMPOSTOID as CONFIGURADO, CI.COD_REC_NOVO from IMPOSTO I "
                                                 "left outer join CLIENTE_IMPOSTO CI on (CI.IMPOSTOID = I.ID and "
                                                 "CI.CLIENTEID = :ID) order by I.ID"),
                                  {}, {}});
    IMPOSTO->OnFilterRecord = [this](TDataSet *ds, bool &accept) { accept = ImpostoOferecido(ds); };
    edtImposto = new TLookUpPicker(editor);
    edtImposto->setObjectName(QStringLiteral("edtImposto"));
    edtImposto->Edit->setObjectName(QStringLiteral("edtImpostoID"));
    edtImposto->SetUp(IMPOSTO, QStringLiteral("ID"), QStringLiteral("ID;TITULO;CODIGO_RECEITA"), QStringLiteral("TITULO"),
                      QStringLiteral("Pesquisa de Impostos"));
    edtImposto->SetNameLength(35);  // IMPOSTO.TITULO
    edtImposto->SetLabels({{QStringLiteral("ID"), QStringLiteral("Código")},
                           {QStringLiteral("TITULO"), QStringLiteral("Imposto")},
                           {QStringLiteral("CODIGO_RECEITA"), QStringLiteral("Cód. Receita")}});
    // The filter is on only while the search window is open. The rest of the time ChooseBy must
    // also find taxes that are not offered, such as a deactivated one that a stored row still
    // uses.
    edtImposto->OnInitDialog = [this] { IMPOSTO->SetFiltered(true); };
    edtImposto->OnCloseDialog = [this] { IMPOSTO->SetFiltered(false); };
    form->addRow(QStringLiteral("Cód. Imposto"), edtImposto);
    formEdicao_ = form;
    edtPeriodoApuracao = dateEdit(editor, QStringLiteral("edtPeriodoApuracao"));
    form->addRow(QStringLiteral("Período Apuração"), edtPeriodoApuracao);
    edtVencimento = dateEdit(editor, QStringLiteral("edtVencimento"));
    form->addRow(QStringLiteral("Vencimento"), edtVencimento);
    edtQuota = new QComboBox(editor);
    edtQuota->setObjectName(QStringLiteral("edtQuota"));
    // Entry 0 is "none", so the quota is the index less one: index 3 is "2 - 2ª Quota", quota 2.
    // The first character of each text is the value that is stored and searched for.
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
    edtCodServ->setMaxLength(20);  // IMPOSTO_DISPONIVEL.CODIGO_SERVICO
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
    lblAnexo->setObjectName(QStringLiteral("lblAnexo"));
    lblTamanho = new QLabel(editor);
    lblTamanho->setObjectName(QStringLiteral("lblTamanho"));
    lblExpira = new QLabel(editor);
    lblExpira->setObjectName(QStringLiteral("lblExpira"));
    btnSalvarAnexo = new TCmButton(editor);
    btnSalvarAnexo->setObjectName(QStringLiteral("btnSalvarAnexo"));
    btnSalvarAnexo->setText(QStringLiteral("Restaurar anexo"));
    btnVisualizar = new TCmButton(editor);
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    btnVisualizar->setText(QStringLiteral("Visualizar Arquivo"));
    anexo->addWidget(btnAnexo);
    anexo->addWidget(lblAnexo, 1);
    form->addRow(QStringLiteral(" Anexo "), anexo);
    auto *anexoInfo = new QHBoxLayout();
    anexoInfo->addWidget(new QLabel(QStringLiteral("Tamanho:"), editor));
    anexoInfo->addWidget(lblTamanho);
    anexoInfo->addWidget(new QLabel(QStringLiteral("Exprira em:"), editor));
    anexoInfo->addWidget(lblExpira, 1);
    form->addRow(QString(), anexoInfo);
    // The buttons of an attached file on a line of their own keep the edits' pane narrow.
    auto *anexoButtons = new QHBoxLayout();
    anexoButtons->addWidget(btnSalvarAnexo);
    anexoButtons->addWidget(btnVisualizar);
    anexoButtons->addStretch(1);
    form->addRow(QString(), anexoButtons);
    form->addRow(new QLabel(QStringLiteral("Campo azul é de preenchimento obrigatório."), editor));
    // Runs once every row exists and before SetEditando below, which applies a tax's fields and
    // hides rows: the widths must be measured with all of them visible.
    MantemEdicoesNoLugar();
    split->setChildrenCollapsible(false);
    split->installEventFilter(this);
    // Columns widen to their texts as rows arrive (and as the office's fonts say): the grid's
    // pane follows them, as it follows the splitter's size.
    ConnectGuarded(Grid->header(), &QHeaderView::sectionResized, this, [this] { AjustaPainelGrade(); });
    // setSizes does not emit this signal, so only a drag by the user sets the flag. From then on
    // AjustaPainelGrade leaves the division alone.
    ConnectGuarded(split, &QSplitter::splitterMoved, this, [this] { paneMovedByUser_ = true; });
    layout->addWidget(split, 1);

    auto *nav = new QHBoxLayout();
    bbtNew = new TCmButton(pnArea);
    bbtNew->setText(QStringLiteral("&Novo"));
    bbtModify = new TCmButton(pnArea);
    bbtModify->setText(QStringLiteral("A&lterar"));  // "A" is "C&ancelar"'s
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
    // Read committed lets each reload see what other workstations have committed, although the
    // window keeps one transaction open from FormShow to FormClose.
    transaction_->SetParams(ReadCommittedParams());
    transaction_->SetDefaultAction(TARollback);
    emAlteracao_ = CriaImpostoManualEmAlteracao(this);
    // Comes after all the widgets and the transaction are built, because it visits the edits and
    // repaints them.
    SetEditando(false);
    MostraGrupoAnexo(TImpostoManual());

    ConnectGuarded(bbtNew, &QAbstractButton::clicked, this, [this] { Novo(); });
    ConnectGuarded(bbtModify, &QAbstractButton::clicked, this, [this] { Alterar(); });
    ConnectGuarded(bbtDelete, &QAbstractButton::clicked, this, [this] { Excluir(); });
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { Gravar(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { CancelarPerguntando(); });
    // Choosing a tax or a quota proposes its dates again. PreencheEdicoes causes the same signals,
    // and its filling_ flag keeps the stored dates from being replaced.
    ConnectGuarded(edtImposto, &TLookUpPicker::Chosen, this, [this] { PreparaCamposImposto(); });
    ConnectGuarded(edtQuota, &QComboBox::currentIndexChanged, this, [this] { PreparaCamposImposto(); });
    // The fine, interest, total and pay-until edits belong to an overdue guide, and open only
    // during an edit. The colours are applied afterwards because the box also decides whether a
    // quota's interest is required.
    ConnectGuarded(chbAtrasado, &QAbstractButton::toggled, this, [this](bool on) {
        for (QWidget *w : {static_cast<QWidget *>(edtValorMulta), static_cast<QWidget *>(edtValorJuros),
                           static_cast<QWidget *>(edtPagarAte), static_cast<QWidget *>(edtValorTotal)})
            w->setEnabled(on && editando_);
        AplicaCamposImposto();
    });
    ConnectGuarded(btnAnexo, &QAbstractButton::clicked, this, [this] {
        if (!editando_)
            return;
        // One button does both jobs, as its text says: with an attachment it removes it, without
        // one it asks for files. The removal runs in the window's transaction, so cancelling the
        // edit brings the attachment back.
        if (editado_.AnexoID > 0) {
            if (dmTarvix)
                dmTarvix->Attachments().DeleteAttachment(editado_.AnexoID, transaction_);
            editado_.AnexoID = 0;
            editado_.AnexoNome.clear();
            MostraGrupoAnexo(editado_);
            return;
        }
        const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Anexar"), QString(),
                                                                QStringLiteral("Todos arquivos (*.*)"));
        if (files.isEmpty() || !dmTarvix)
            return;
        QString caption;
        // An empty answer accepts the files; otherwise it is the message to show, with its caption
        // in `caption`.
        const QString refusal =
            TfrmAutorizarImpostosImportados::ValidaArquivosAnexo(files, dmTarvix->GetTaxAttachmentLimit(), &caption);
        if (!refusal.isEmpty()) {
            ShowMessageBox(caption, refusal, BoxIcon::Error);
            return;
        }
        AnexarArquivos(files);
    });
    // Uses the attachment on display, not the one of editado_, so it also works while the user
    // only browses the rows.
    ConnectGuarded(btnVisualizar, &QAbstractButton::clicked, this, [this] {
        MostraAnexoGuia(anexoMostrado_.AnexoID, anexoMostrado_.AnexoNome, transaction_, this);
    });
    ConnectGuarded(btnSalvarAnexo, &QAbstractButton::clicked, this, [this] {
        if (anexoMostrado_.AnexoID <= 0 || !dmTarvix)
            return;
        // The file dialog asks before replacing an existing file.
        const QString target =
            QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"), anexoMostrado_.AnexoNome);
        if (!target.isEmpty())
            dmTarvix->Attachments().ExtractAttachment(anexoMostrado_.AnexoID, target, nullptr, transaction_,
                                                      transaction_->DefaultDatabase(), true);
    });
    // The edits and the attachment group show the selected row while browsing.
    ConnectGuarded(Grid, &QTreeWidget::currentItemChanged, this, [this] {
        // The position is checked against rows_ because the signal can come while the grid is
        // being refilled, when its lines and rows_ may not agree. No valid row empties the edits.
        const int row = LinhaAtual();
        if (!editando_)
            PreencheEdicoes(row >= 0 && row < rows_.size() ? rows_[row] : TImpostoManual());
    });
    // The new month is also handed to the shared globals before the reload. FormShow blocks this
    // signal while it restores the saved date.
    ConnectGuarded(edtDataRef, &QDateEdit::dateChanged, this, [this] {
        if (TCmSQLGlobals *g = manualUser())
            g->DataAtual().SetData(QDateTime(DataReferencia(), QTime(0, 0)));
        Carrega();
    });
    // The catalogue comes first: it holds the client's own revenue codes, which the grid shows.
    ConnectGuarded(edtCliente, &TLookUpPicker::Chosen, this, [this] {
        CarregaImpostos();
        Carrega();
    });
    // `clicked` answers only to the user, so the setChecked calls of FormShow cause no load. This
    // box limits the taxes offered in the search, not the rows of the grid, hence no Carrega.
    ConnectGuarded(chbListaImpostos, &QAbstractButton::clicked, this, [this] { CarregaImpostos(); });
    ConnectGuarded(chbVisualizarImpostos, &QAbstractButton::clicked, this, [this] {
        Grid->setColumnHidden(ColOrigem, !chbVisualizarImpostos->isChecked());
        // A hidden column takes no width, so showing or hiding one changes the room the grid
        // needs.
        AjustaPainelGrade();
        Carrega();
    });
    AplicaCamposImposto();
}

int TfrmLancarImpostos::ClienteID() const
{
    return edtCliente->ClienteID();
}

void TfrmLancarImpostos::SetClienteID(int id)
{
    edtCliente->SetClienteID(id);
}

QDate TfrmLancarImpostos::DataReferencia() const
{
    return edtDataRef->date();
}

void TfrmLancarImpostos::SetDataReferencia(const QDate &date)
{
    edtDataRef->setDate(date);
}

void TfrmLancarImpostos::CarregaImpostos()
{
    // Before FormShow has started the transaction there is nothing to read with. One that was lost
    // with the connection does not stop here.
    if (!transaction_->InTransaction() && !transaction_->Died())
        return;
    // Remembered before the dataset closes, since the picker reads its choice from it; the choice
    // is put back at the end.
    const int chosen = edtImposto->Integer(QStringLiteral("ID"));
    IMPOSTO->Close();
    IMPOSTO->SetTransaction(transaction_);
    // This ID is the client's: the query uses it to join CLIENTE_IMPOSTO, and returns every tax
    // whether the client has it or not.
    IMPOSTO->ParamByName(QStringLiteral("ID")).SetAsInteger(ClienteID());
    IMPOSTO->Open();
    // Carrega reads these maps for every grid line. They are filled without the search filter, so
    // a row of a deactivated tax keeps its title and code.
    titulos_.clear();
    receitas_.clear();
    for (IMPOSTO->First(); !IMPOSTO->Eof(); IMPOSTO->Next()) {
        const int id = IMPOSTO->FieldByName(QStringLiteral("ID"))->AsInteger();
        titulos_.insert(id, IMPOSTO->FieldByName(QStringLiteral("TITULO"))->AsString().trimmed());
        // The client's own revenue code when it has one.
        const QString proprio = IMPOSTO->FieldByName(QStringLiteral("COD_REC_NOVO"))->AsString().trimmed();
        receitas_.insert(id, proprio.isEmpty()
                                 ? IMPOSTO->FieldByName(QStringLiteral("CODIGO_RECEITA"))->AsString().trimmed()
                                 : proprio);
    }
    // Without the blocker the restored choice would run PreparaCamposImposto and replace dates
    // already typed.
    const QSignalBlocker block(edtImposto);
    if (chosen > 0)
        edtImposto->ChooseBy(QStringLiteral("ID"), chosen);
}

bool TfrmLancarImpostos::ImpostoOferecido(TDataSet *imposto) const
{
    // Active taxes, only the client's when asked, only the user's groups when they are in use.
    const int id = imposto->FieldByName(QStringLiteral("ID"))->AsInteger();
    // A deactivation date in any form, even a future one, takes the tax off the list.
    if (!imposto->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->IsNull())
        return false;
    // CONFIGURADO comes from the outer join, so it is null when the client has no CLIENTE_IMPOSTO
    // row for the tax.
    if (chbListaImpostos->isChecked() && imposto->FieldByName(QStringLiteral("CONFIGURADO"))->IsNull())
        return false;
    return NosGrupos(id);
}

bool TfrmLancarImpostos::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event still goes on to the base class and the splitter. The first resize
    // also gives the panes their starting widths.
    if (watched == splGrid && event->type() == QEvent::Resize)
        AjustaPainelGrade();
    return TClsCustomDialog::eventFilter(watched, event);
}

void TfrmLancarImpostos::MantemEdicoesNoLugar()
{
    // The captions that some taxes change, and the rows that some taxes show, would otherwise move
    // the edits' column (and the pane) while the user types: every caption takes the width of the
    // widest one any tax shows, and the pane the width all its rows need.
    QStringList captions{CaptionLines(QStringLiteral("Referência (Campo 5 DARF)")), QStringLiteral("Outras Entidades"),
                         QStringLiteral("Cód. Pagamento"), QStringLiteral("Valor Juros(1%)")};
    // Only rows whose label is a QLabel count. Their present captions join the longer ones listed
    // above, which appear only for certain taxes.
    QList<QLabel *> labels;
    for (int row = 0; row < formEdicao_->rowCount(); ++row)
        if (QLayoutItem *item = formEdicao_->itemAt(row, QFormLayout::LabelRole))
            if (auto *label = qobject_cast<QLabel *>(item->widget())) {
                labels << label;
                captions << label->text();
            }
    int widest = 0;
    // Each line of a caption is measured alone, so one broken by CaptionLines counts for its
    // longer half, not for its full length.
    for (const QString &caption : captions)
        for (const QString &line : caption.split(QLatin1Char('\n')))
            widest = qMax(widest, pnlEdicao->fontMetrics().horizontalAdvance(line));
    for (QLabel *label : labels)
        label->setMinimumWidth(widest + 2 * label->margin() + 2 * label->frameWidth());
    // Built with every row and button shown: the least width of its widest contents.
    pnlEdicao->setMinimumWidth(pnlEdicao->minimumSizeHint().width());
}

// Gives the grid what its visible columns need and the edits the rest, but not less than their
// minimum. With 1200 pixels, 700 of columns, a frame of 1 and a scroll bar of 16, the grid needs
// 718 and the edits get 482. With 1000 pixels and a minimum of 420 for the edits, the grid gets
// 580 and scrolls.
void TfrmLancarImpostos::AjustaPainelGrade()
{
    const int total = splGrid->width() - splGrid->handleWidth();
    // Before the first layout the splitter may have no usable width, and dividing it then would
    // give negative sizes.
    if (paneMovedByUser_ || total <= 0)
        return;
    int columns = 0;
    for (int c = 0; c < Grid->columnCount(); ++c)
        if (!Grid->isColumnHidden(c))
            columns += Grid->columnWidth(c);
    const int needed =
        columns + 2 * Grid->frameWidth() + Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid);
    const int edits = qMax(qMax(pnlEdicao->minimumWidth(), pnlEdicao->minimumSizeHint().width()), total - needed);
    splGrid->setSizes({total - edits, edits});
}

void TfrmLancarImpostos::FormShow()
{
    transaction_->SetDefaultDatabase(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
    // Without a database in use the window opens empty. No transaction starts, so later calls to
    // CarregaImpostos and Carrega return at once.
    if (!transaction_->DefaultDatabase() || !transaction_->DefaultDatabase()->InUse())
        return;
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    if (ClsDBDataModule)
        CarregaFeriados(ClsDBDataModule->dbMain());
    // Only "T" switches a parameter on; an empty text, which is also what a failed read gives,
    // leaves it off.
    usaGrupoAut_ = manualParam(QStringLiteral("USA_GRUPO_AUT"), false) == QLatin1String("T");
    bloqueioApuracao_ = manualParam(QStringLiteral("BLOQ_APURA"), false) == QLatin1String("T");
    gpsCont_ = manualParam(QStringLiteral("GPS_CONT"), false) == QLatin1String("T");
    // Despite its name the list holds the IDs of the taxes the user's groups allow, and NosGrupos
    // looks for a tax ID in it. It has effect only when usaGrupoAut_ is on.
    grupos_.clear();
    if (TCmSQLGlobals *g = manualUser()) {
        FbStatement st(&transaction_->Handle());
        st.Prepare(AuthorisedTaxesOfUserSql());
        st.SetInt64(QStringLiteral("USUARIOID"), g->UsuarioID());
        st.Execute();
        while (st.Fetch())
            grupos_ << int(st.AsInt64(0));
        st.Close();
    }
    chbListaImpostos->setChecked(manualParam(QStringLiteral("TVX_LIST_IMP"), true) == QLatin1String("T"));
    chbVisualizarImpostos->setChecked(manualParam(QStringLiteral("VIEW_ALL_TAX"), true) == QLatin1String("T"));
    Grid->setColumnHidden(ColOrigem, !chbVisualizarImpostos->isChecked());
    // The picker needs its clients before the saved one can be chosen below.
    edtCliente->Carrega(transaction_);
    const QString saved = manualParam(QStringLiteral("DATA_REFERENCIA"), true);
    // A missing or malformed saved date falls back to today.
    const QDate date = IsValidDateText(saved, 1) ? QDate::fromString(saved, QStringLiteral("dd/MM/yyyy")) : QDate();
    {
        const QSignalBlocker block(edtDataRef);
        edtDataRef->setDate(date.isValid() ? date : QDate::currentDate());
    }
    {
        // Date and client are set with their signals blocked, so the window loads once, below,
        // with both in place. The parameter APELIDO holds the client's ID; an empty one converts
        // to 0.
        const QSignalBlocker block(edtCliente);
        SetClienteID(manualParam(QStringLiteral("APELIDO"), true).toInt());
    }
    CarregaImpostos();
    Carrega();
}

void TfrmLancarImpostos::FormClose(TCloseAction &action)
{
    if (editando_) {
        // Closing drops the tax being typed only when the user says so, as every register asks.
        if (!ConfirmYesNo(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxIcon::Question)) {
            // caNone keeps the window open, and returning here leaves the saved settings and the
            // transaction as they are.
            action = caNone;
            return;
        }
        Cancelar();
    }
    // The same format that FormShow parses; changing one without the other would lose the saved
    // month.
    setManualParam(QStringLiteral("DATA_REFERENCIA"), DataReferencia().toString(QStringLiteral("dd/MM/yyyy")));
    setManualParam(QStringLiteral("APELIDO"), QString::number(ClienteID()));
    setManualParam(QStringLiteral("TVX_LIST_IMP"), chbListaImpostos->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    setManualParam(QStringLiteral("VIEW_ALL_TAX"),
                   chbVisualizarImpostos->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    // What Gravar and Excluir did is already committed, so this only ends the transaction that
    // their CommitRetaining kept open.
    if (transaction_->InTransaction())
        transaction_->Rollback();
}

void TfrmLancarImpostos::Carrega()
{
    if (!transaction_->InTransaction() && !transaction_->Died())
        return;
    const QDate ref = DataReferencia();
    // The row the user was on stays current (the one just saved, after Gravar), or else the
    // first: "Alterar" and "Excluir" act on the current row without a click in the grid.
    int current = linhaGravada_;
    linhaGravada_ = 0;
    // The current row is remembered by ID before rows_ is replaced, because its position may
    // change. linhaGravada_ wins when set and serves for one load only.
    if (const int row = LinhaAtual(); current <= 0 && row >= 0 && row < rows_.size())
        current = rows_[row].ID;
    // The block may run a second time after a reconnection; it assigns the whole list, so a failed
    // first try leaves no rows behind.
    RunInTransactionReconnectingOnce(transaction_, [&] {
        rows_ = CarregaImpostosManuais(transaction_->Handle(), ClienteID(), ref.year(), ref.month(),
                                       chbVisualizarImpostos->isChecked());
    });
    // Line i of the grid must stay rows_[i], since LinhaAtual's position is used directly as an
    // index. Sorting the grid by itself would make Alterar and Excluir act on another tax.
    FillTreeList(Grid, rows_, [this](const TImpostoManual &r, QTreeWidgetItem &line) {
        line.setText(0, QString::number(r.ImpostoID));
        line.setText(1, titulos_.value(r.ImpostoID));
        line.setText(2, dateText(r.Vencimento));
        line.setText(3, FormatFloat(QStringLiteral("#,##0.00"), r.Valor.ToDouble()));
        line.setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        line.setText(4, receitas_.value(r.ImpostoID));
        line.setText(5, r.ProtocoloID > 0 ? QString::number(r.ProtocoloID) : QString());
        // Any origin other than "I" and "C" is shown as typed.
        line.setText(ColOrigem, r.Origem == QLatin1String("I")   ? QStringLiteral("Importado")
                        : r.Origem == QLatin1String("C") ? QStringLiteral("Capturado")
                                                         : QStringLiteral("Digitado"));
    });
    // A row that is gone leaves 0, the first line. With IDs 5, 9 and 12 and 9 current, keep is 1;
    // once 9 is deleted the selection goes to 5.
    int keep = 0;
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_[row].ID == current)
            keep = row;
    if (!rows_.isEmpty())
        Grid->setCurrentItem(Grid->topLevelItem(keep));
    // The edits show what is stored (the current row, or nothing in a month without rows), not
    // what an edit left there.
    if (!editando_) {
        const int row = LinhaAtual();
        PreencheEdicoes(row >= 0 && row < rows_.size() ? rows_[row] : TImpostoManual());
    }
    bbtNew->setEnabled(ref.isValid());
}

int TfrmLancarImpostos::LinhaAtual() const
{
    // Gives -1 when no line is current, which the callers test before indexing rows_.
    return Grid->indexOfTopLevelItem(Grid->currentItem());
}

// The client's details that PrazosImpostoManual receives along with the tax and the month; the
// other members keep their defaults.
TInfoImportMov TfrmLancarImpostos::ContextoCliente() const
{
    TInfoImportMov info;
    info.UF = edtCliente->UF();
    info.Cidade = edtCliente->Cidade();
    info.InstituicaoFinanceira = edtCliente->InstituicaoFinanceira();
    return info;
}

bool TfrmLancarImpostos::NosGrupos(int impostoId) const
{
    // When authorisation groups are not in use every tax passes, whatever the list holds.
    return !usaGrupoAut_ || grupos_.contains(impostoId);
}

void TfrmLancarImpostos::SetEditando(bool editing)
{
    editando_ = editing;
    // Client, month and row are locked during an edit because Edicao takes the client and month
    // from these controls: changing them would move the tax being typed.
    edtDataRef->setEnabled(!editing);
    edtCliente->setEnabled(!editing);
    Grid->setEnabled(!editing);
    bbtNew->setEnabled(!editing);
    bbtModify->setEnabled(!editing);
    bbtDelete->setEnabled(!editing);
    btnOK->setEnabled(editing);
    btnCancel->setEnabled(editing);
    // This also reaches the line edits inside composite controls. Those of the date and the client
    // are left out because they follow the opposite rule.
    for (QWidget *w : findChildren<QLineEdit *>())
        if (!edtDataRef->isAncestorOf(w) && !edtCliente->isAncestorOf(w))
            w->setEnabled(editing);
    for (QWidget *w : {static_cast<QWidget *>(edtImposto), static_cast<QWidget *>(edtQuota),
                       static_cast<QWidget *>(memObs), static_cast<QWidget *>(chbAtrasado),
                       static_cast<QWidget *>(chb13), static_cast<QWidget *>(btnAnexo)})
        w->setEnabled(editing);
    // Must follow the loop above, which may have enabled these edits: they stay closed unless the
    // guide is marked overdue.
    const bool late = editing && chbAtrasado->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edtValorMulta), static_cast<QWidget *>(edtValorJuros),
                       static_cast<QWidget *>(edtPagarAte), static_cast<QWidget *>(edtValorTotal)})
        w->setEnabled(late);
    // Ending an edit clears the mark of a changed protocol, so Gravar has to read it before
    // calling this.
    if (!editing)
        protocoloAlterado_ = false;
    // An edit enabled again takes back the colours it had before; the required ones are
    // painted anew.
    AplicaCamposImposto();
}

void TfrmLancarImpostos::PreencheEdicoes(const TImpostoManual &r)
{
    // Setting the tax and the quota fires the signals that propose dates. With this flag
    // PreparaCamposImposto stops before it overwrites the stored ones.
    filling_ = true;
    if (r.ImpostoID > 0)
        edtImposto->ChooseBy(QStringLiteral("ID"), r.ImpostoID);
    else
        edtImposto->Clear();
    edtPeriodoApuracao->SetDate(r.Periodo);
    edtVencimento->SetDate(r.Vencimento);
    edtPagarAte->SetDate(r.PagarAte);
    setMoney(edtResiduo, r.Residuo);
    setMoney(edtBaseCalculo, r.Base);
    setMoney(edtBaseCalcAcum, r.BaseAcumulada);
    setMoney(edtValor, r.Valor);
    setMoney(edtAliq, r.Aliquota);
    // For guide 5 the rate column carries the 13th salary mark: 1 is ticked. Another guide with a
    // rate of 1 ticks the box too, but Edicao reads it only for guide 5.
    chb13->setChecked(r.Aliquota == Currency::FromDouble(1));
    edtCodServ->setText(r.CodigoServico);
    setMoney(edtValorMulta, r.Multa);
    setMoney(edtValorJuros, r.Juros);
    setMoney(edtValorTotal, r.Total);
    setMoney(edtRetido, r.RetidoFonte);
    chbAtrasado->setChecked(r.Atrasado);
    memObs->setPlainText(r.Obs);
    // A stored "2" finds "2 - 2ª Quota" by its first character. Every entry starts with an empty
    // text, so an empty quota is tested for below instead of trusting this search.
    const int quota = edtQuota->findText(r.Quota, Qt::MatchStartsWith);
    edtQuota->setCurrentIndex(r.Quota.isEmpty() || quota < 0 ? 0 : quota);
    MostraGrupoAnexo(r);
    filling_ = false;
    // Applied once more with every edit filled, since captions and colours depend on the tax, the
    // quota and the overdue box together.
    AplicaCamposImposto();
}

void TfrmLancarImpostos::MostraGrupoAnexo(const TImpostoManual &r)
{
    // Kept for the view and restore buttons, which act on whatever is shown here.
    anexoMostrado_ = r;
    const bool tem = r.AnexoID > 0;
    // An attachment without a name is shown by its number, for instance "Anexo nº 57".
    lblAnexo->setText(tem ? (r.AnexoNome.isEmpty() ? QStringLiteral("Anexo nº %1").arg(r.AnexoID) : r.AnexoNome)
                          : QString());
    // The stored size is in bytes: 2560 is shown as 2.5 KB.
    lblTamanho->setText(tem ? QStringLiteral("[") + FormatFloat(QStringLiteral("#.0"), r.AnexoTamanho / 1024.0) +
                                  QStringLiteral("]KB")
                            : QString());
    QString expira;
    // "0000-00-00" stands for no expiry. It is tested first because it is no real date and would
    // otherwise come out as an empty text.
    if (tem && r.AnexoExpira == QLatin1String("0000-00-00"))
        expira = QStringLiteral("Nunca Expira");
    else if (tem)
        expira = QDate::fromString(r.AnexoExpira, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
    lblExpira->setText(expira);
    btnAnexo->setText(tem ? QStringLiteral("Remover...") : QStringLiteral("Anexar..."));
    btnSalvarAnexo->setVisible(tem);
    btnVisualizar->setVisible(tem);
}

void TfrmLancarImpostos::Novo()
{
    if (editando_ || !edtCliente->HasChoice())
        return;
    // A blank record has ID 0, which marks the tax as new for the rest of the edit, and no
    // attachment or protocol from the previous one. emAlteracao_ stays closed in this case.
    editado_ = TImpostoManual();
    editado_.ClienteID = ClienteID();
    editado_.Ano = DataReferencia().year();
    editado_.Mes = DataReferencia().month();
    PreencheEdicoes(editado_);
    SetEditando(true);
    // Only after SetEditando: a disabled edit cannot take the focus.
    edtImposto->Edit->setFocus(Qt::OtherFocusReason);
}

// Refuses in turn a tax outside the user's groups, one that was not typed here, and a protocolled
// one without permission or confirmation. Only then is the stored row opened; true means the
// window is now editing.
bool TfrmLancarImpostos::Alterar()
{
    const int row = LinhaAtual();
    if (editando_ || row < 0 || row >= rows_.size())
        return false;
    const TImpostoManual &r = rows_[row];
    if (!NosGrupos(r.ImpostoID)) {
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
        // Remembered until the save, which then writes a second history line and sends the
        // movement again.
        protocoloAlterado_ = true;
    }
    // The row as stored now: the save compares with it.
    bool existe = false;
    RunInTransactionReconnectingOnce(transaction_, [&] {
        existe = AbreImpostoManualEmAlteracao(emAlteracao_, transaction_, r.ID);
    });
    // The row may have been deleted since the list was read. The mark is dropped because no edit
    // begins, and the list is read again so that the row disappears.
    if (!existe) {
        protocoloAlterado_ = false;
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."),
                       BoxIcon::Warning);
        Carrega();
        return false;
    }
    // The edits start from the row as just read, not from the list, which another workstation may
    // have overtaken.
    editado_ = ImpostoManualDoConjunto(emAlteracao_, r);
    PreencheEdicoes(editado_);
    const bool alterado = protocoloAlterado_;
    SetEditando(true);
    protocoloAlterado_ = alterado;
    return true;
}

TImpostoManual TfrmLancarImpostos::Edicao() const
{
    // Starts from editado_ so that what has no edit of its own (ID, protocol, attachment) goes
    // through unchanged. Any text that makes no number or date raises, and Gravar shows the
    // message.
    TImpostoManual r = editado_;
    r.ClienteID = ClienteID();
    r.Ano = DataReferencia().year();
    r.Mes = DataReferencia().month();
    r.ImpostoID = edtImposto->Integer(QStringLiteral("ID"));
    r.Periodo = parseDate(edtPeriodoApuracao);
    r.Vencimento = parseDate(edtVencimento);
    r.PagarAte = parseDate(edtPagarAte);
    r.Residuo = parseMoney(edtResiduo->text());
    r.Base = parseMoney(edtBaseCalculo->text());
    r.BaseAcumulada = parseMoney(edtBaseCalcAcum->text());
    r.Valor = parseMoney(edtValor->text());
    r.Aliquota = parseMoney(edtAliq->text());
    // For guide 5 the rate is not what was typed but the 13th salary mark: 1 when ticked, 0 when
    // not.
    if (edtImposto->Integer(QStringLiteral("GUIA")) == 5)
        r.Aliquota = chb13->isChecked() ? Currency::FromDouble(1) : Currency();
    r.CodigoServico = edtCodServ->text().trimmed();
    r.Multa = parseMoney(edtValorMulta->text());
    r.Juros = parseMoney(edtValorJuros->text());
    r.Total = parseMoney(edtValorTotal->text());
    r.RetidoFonte = parseMoney(edtRetido->text());
    r.Atrasado = chbAtrasado->isChecked();
    r.Obs = memObs->toPlainText().left(240);
    // Reverses PreencheEdicoes: "3 - 3ª Quota" gives "3", and the blank first entry gives an empty
    // quota.
    r.Quota = edtQuota->currentIndex() > 0 ? edtQuota->currentText().left(1) : QString();
    return r;
}

void TfrmLancarImpostos::AplicaCamposImposto()
{
    const int id = edtImposto->Integer(QStringLiteral("ID"));
    // Without a chosen tax the guide is given as 0 rather than read from the picker.
    const TCamposImposto campos =
        CamposDoImposto(id, edtImposto->HasChoice() ? edtImposto->Integer(QStringLiteral("GUIA")) : 0,
                        edtCliente->UsaQuota());
    QStringList obrigatorios = campos.Obrigatorios;
    // Quotas 2 and 3 pay interest, unless the guide is overdue (then it has its own edits).
    const int quota = edtQuota->currentIndex() > 0 ? edtQuota->currentIndex() - 1 : -1;
    // Index 3 is quota 2 and index 4 is quota 3, the two with interest. Index 1 is the single
    // quota 0, and no choice gives -1, so neither asks for any.
    const bool jurosQuota = campos.MostraQuota && (quota == 2 || quota == 3) && !chbAtrasado->isChecked();
    if (jurosQuota)
        obrigatorios << QStringLiteral("edtValorJuros");
    // Each edit is painted on every call, white when not required; otherwise the colour would
    // remain from the tax chosen before.
    for (QWidget *w : {static_cast<QWidget *>(edtPeriodoApuracao), static_cast<QWidget *>(edtVencimento),
                       static_cast<QWidget *>(edtBaseCalculo), static_cast<QWidget *>(edtValor),
                       static_cast<QWidget *>(edtCodServ), static_cast<QWidget *>(edtBaseCalcAcum),
                       static_cast<QWidget *>(edtAliq), static_cast<QWidget *>(edtQuota),
                       static_cast<QWidget *>(edtValorJuros)}) {
        QPalette palette = w->palette();
        const QColor base = obrigatorios.contains(w->objectName()) ? CorObrigatorio() : QColor(Qt::white);
        // Only the active and inactive groups change, so a disabled edit keeps its own look. The
        // button role is set as well because some styles draw a combo box with it.
        palette.setColor(QPalette::Active, QPalette::Base, base);
        palette.setColor(QPalette::Inactive, QPalette::Base, base);
        palette.setColor(QPalette::Active, QPalette::Button, base);
        palette.setColor(QPalette::Inactive, QPalette::Button, base);
        w->setPalette(palette);
    }
    const auto caption = [this](QWidget *field, const QString &text) {
        if (auto *label = qobject_cast<QLabel *>(formEdicao_->labelForField(field)))
            label->setText(text);
    };
    caption(edtBaseCalculo, campos.RotuloBase);
    caption(edtCodServ, CaptionLines(campos.RotuloServico));
    caption(edtValorJuros, jurosQuota ? QStringLiteral("Valor Juros(1%)") : QStringLiteral("Valor Juros"));
    formEdicao_->setRowVisible(edtQuota, campos.MostraQuota);
    formEdicao_->setRowVisible(edtAliq, campos.MostraAliquota);
    formEdicao_->setRowVisible(chb13, campos.Mostra13);
}

void TfrmLancarImpostos::PreparaCamposImposto()
{
    // Captions and colours follow the tax even while browsing; the dates and enabled states below
    // change only when the user chooses during an edit.
    AplicaCamposImposto();
    if (filling_ || !editando_)
        return;
    const int id = edtImposto->Integer(QStringLiteral("ID"));
    const int guia = edtImposto->Integer(QStringLiteral("GUIA"));
    const bool usaQuota = edtCliente->UsaQuota();
    // A quota can be chosen only for taxes 6 and 7 with guide 1, and only for a client that pays
    // by quota.
    const bool quotaVisivel = (id == 6 || id == 7) && guia == 1 && usaQuota;
    edtQuota->setEnabled(quotaVisivel);
    // The box and the rate exclude each other, since both end up in the same stored field.
    chb13->setEnabled(guia == 5);
    edtAliq->setEnabled(guia != 5);
    const int quota = edtQuota->currentIndex() > 0 ? edtQuota->currentIndex() - 1 : -1;
    const QDate ref = DataReferencia();
    const TPrazoManual p = PrazosImpostoManual(id, ref.year(), ref.month(), ContextoCliente(), usaQuota, quota, gpsCont_);
    // These replace whatever was typed, so a new tax or quota always starts from its own dates.
    edtPeriodoApuracao->SetDate(p.Periodo);
    edtVencimento->SetDate(p.Vencimento);
    // Unlike the two dates above, an existing pay-until date stays when the calculation gives
    // none.
    if (p.PagarAte.isValid())
        edtPagarAte->SetDate(p.PagarAte);
    const bool jurosQuota = quota == 2 || quota == 3;
    // On time, interest exists only for quotas 2 and 3, and is emptied for the others so that an
    // amount from an earlier choice is not saved. Overdue, the amount typed by the user is left
    // alone.
    if (!chbAtrasado->isChecked()) {
        edtValorJuros->setEnabled(jurosQuota);
        if (!jurosQuota)
            edtValorJuros->SetIsNull(true);
    }
    // Painted again because an edit that was just enabled takes back its earlier colours.
    AplicaCamposImposto();
}

void TfrmLancarImpostos::AnexarArquivos(const QStringList &files)
{
    if (!editando_ || files.isEmpty() || !dmTarvix)
        return;
    QString file = files.first();
    // A single file is attached as it is. Several are first merged into one PDF, and only that
    // temporary file is deleted afterwards; the user's own files stay.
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
        // The merged file is removed on failure as well, before the error goes on to the caller.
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
    // Only the record in memory points to the new attachment so far; the tax row gets it at
    // Gravar, and Cancelar's rollback drops it.
    editado_.AnexoID = info.ID;
    // The extension comes from the file that was stored, so merged files get the merged one's. It
    // is taken from the path text alone, so it works although that file has been removed: "guia"
    // and "pdf" give "guia.pdf".
    editado_.AnexoNome = info.FILENAME + QLatin1Char('.') + QFileInfo(file).suffix();
    editado_.AnexoTamanho = info.FILESIZE;
    editado_.AnexoExpira = info.EXPIRA;
    MostraGrupoAnexo(editado_);
}

// Reads the edits, checks them, writes and commits. Each refusal or error returns false with the
// window still editing and the typed values on screen.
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
    // Each step connects again once when the server restarted since the window's last action.
    TCatalogoImposto imposto;
    RunInTransactionReconnectingOnce(transaction_, [&] {
        imposto = LeCatalogoImposto(transaction_->Handle(), r.ClienteID, r.ImpostoID, r.Periodo);
    });
    TRegrasManual regras;
    regras.ClienteUsaQuota = edtCliente->UsaQuota();
    regras.BloqueioApuracao = bloqueioApuracao_;
    // Both taxes count when a row is changed: the one chosen now and the one stored. Otherwise a
    // user could turn a tax of somebody else's group into one of their own.
    regras.ForaDosGrupos = !NosGrupos(r.ImpostoID) || (editado_.ID > 0 && !NosGrupos(editado_.ImpostoID));
    const QList<TConsistencia> checks = ValidaImpostoManual(r, imposto, regras);
    // Errors refuse the row; warnings alone let the user save it with "&Sim".
    QList<TItemConsistencia> items;
    for (const TConsistencia &c : checks)
        items.append({c.Controle, c.Mensagem, c.Erro});
    // Returns here either on an error or when the user declines the warnings; nothing has been
    // written yet.
    if (!ConfirmaConsistencias(this, items))
        return false;
    try {
        // A new tax takes its ID at each try: a try lost with the connection leaves none.
        RunInTransactionReconnectingOnce(transaction_, [&] {
            TImpostoManual tentativa = r;
            GravaEdicao(tentativa, imposto.Titulo);
            // The record takes the new ID only after the whole try, commit included, has
            // succeeded.
            r = tentativa;
        });
    } catch (const ERecordChanged &changed) {
        // Nothing was written (the attachment added meanwhile stays for the next Gravar).
        OfereceRecarregar(changed);
        return false;
    } catch (const std::exception &e) {
        // The rollback comes before the row is opened again, so the reopened row is the stored one
        // and not the failed change.
        DesfazTransacaoSemAviso();
        // A change posted before the failure was undone with it: editing the row again, as
        // stored, keeps the edits on screen for the next Gravar.
        if (editado_.ID > 0 && emAlteracao_->State() != dsEdit) {
            try {
                AbreImpostoManualEmAlteracao(emAlteracao_, transaction_, editado_.ID);
            } catch (const std::exception &) {
                // The server is still away: the next Gravar says so.
            }
        }
        ShowMessageBox(QStringLiteral("Erro encontrado"), QStringLiteral("O imposto não foi gravado.\n") + ExceptionMessage(e),
                       BoxIcon::Error);
        return false;
    }
    emAlteracao_->Close();
    // Read before SetEditando(false), which clears the mark.
    const bool reenviar = protocoloAlterado_ && r.ProtocoloID > 0;
    SetEditando(false);
    // Set before Carrega, which makes this row the current one; a new tax would otherwise leave
    // the selection where it was.
    linhaGravada_ = r.ID;
    Carrega();
    // Sent only after the commit and the reload, so a failure in sending does not undo the saved
    // tax.
    if (reenviar)
        ReenviaMovimento({TReenvioProtocolo{r.Ano, r.Mes, r.ClienteID, r.ProtocoloID,
                                            edtCliente->Codigo(),
                                            edtCliente->Nome()}},
                         this);
    return true;
}

void TfrmLancarImpostos::GravaEdicao(TImpostoManual &r, const QString &titulo)
{
    TCmSQLGlobals *g = manualUser();
    // The row is written first because a new tax receives its ID there, and the history line below
    // needs it.
    GravaImpostoManual(transaction_, r, g ? g->UsuarioID() : 0, emAlteracao_);
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction_, Caption(), objectName(),
                                       QStringLiteral("Imposto %1 de %2, vencimento %3, valor %4")
                                           .arg(titulo, edtCliente->Codigo(),
                                                dateText(r.Vencimento), moneyText(r.Valor)),
                                       r.ID);
    // This second line is filed under the protocol window's name and the protocol's number, not
    // under this window and the tax.
    if (protocoloAlterado_ && r.ProtocoloID > 0 && ClsDBDataModule)
        ClsDBDataModule->LogUserAction(
            transaction_, QStringLiteral("Manutenção Protocolo Eletrônico"), QStringLiteral("frmManutencaoProtocolo"),
            QStringLiteral("Envio de alterações: ") + titulo + QStringLiteral(" vencto: ") +
                dateText(r.Vencimento) + QStringLiteral(", ref.: ") + QString::number(r.Mes) + QLatin1Char('/') +
                QString::number(r.Ano) + QStringLiteral(", período apuração: ") + dateText(r.Periodo) +
                QStringLiteral(", valor: ") + FormatFloat(QStringLiteral("#,##0.00"), r.Valor.ToDouble()) +
                QStringLiteral(", Protocolo: ") + QString::number(r.ProtocoloID) + QStringLiteral(", Cód.Emp: ") +
                edtCliente->Codigo(),
            r.ProtocoloID);
    // Tax and history lines are committed together, so neither can exist without the other. The
    // retaining form keeps the transaction open for the reload that follows.
    transaction_->CommitRetaining();
}

// Called mostly while another error is being handled, so its own failure is logged and not raised:
// raising would hide the message the user needs.
void TfrmLancarImpostos::DesfazTransacaoSemAviso()
{
    try {
        transaction_->RollbackRetaining();
    } catch (const std::exception &error) {
        // The server is still away: the transaction starts again at the next action.
        if (ClsDBDataModule)
            ClsDBDataModule->LogError(QStringLiteral("Tela: ") + Caption() + QStringLiteral(" Erro: ") +
                                      ExceptionMessage(error));
    }
}

void TfrmLancarImpostos::OfereceRecarregar(const ERecordChanged &changed)
{
    // If the user declines, the typed values stay as they are. A new tax has no stored row to
    // reload, so it stops here as well.
    if (!AskToReloadAfterRefusal(Caption(), changed) || emAlteracao_->State() != dsEdit)
        return;
    RunInTransactionReconnectingOnce(transaction_, [this] { emAlteracao_->ReloadRecord(); });
    // From here the stored values replace what was typed, and the next Gravar compares with the
    // row as it was just reloaded.
    editado_ = ImpostoManualDoConjunto(emAlteracao_, editado_);
    PreencheEdicoes(editado_);
}

void TfrmLancarImpostos::CancelarPerguntando()
{
    if (editando_ && ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxIcon::Question))
        Cancelar();
}

void TfrmLancarImpostos::Cancelar()
{
    if (!editando_)
        return;
    // Only a change has this dataset open; a new tax skips the block. The pending edit is
    // cancelled before closing so that it is not posted.
    if (emAlteracao_->Active()) {
        if (emAlteracao_->State() == dsEdit)
            emAlteracao_->Cancel();
        emAlteracao_->Close();
    }
    // An attachment added during the edit goes with it.
    DesfazTransacaoSemAviso();
    SetEditando(false);
    // Reads the month again, which also puts stored values back into the edits.
    Carrega();
}

void TfrmLancarImpostos::Excluir()
{
    const int row = LinhaAtual();
    if (editando_ || row < 0 || row >= rows_.size())
        return;
    // A copy, not a reference: Carrega replaces rows_ below, and the record is still needed
    // afterwards to send the protocol again.
    const TImpostoManual r = rows_[row];
    if (!NosGrupos(r.ImpostoID)) {
        ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Desculpe, você não tem permissão para apagar este imposto."),
                       BoxIcon::Warning);
        return;
    }
    // Wider than Alterar: a captured tax may be deleted here but not changed.
    if (r.Origem != QLatin1String("D") && r.Origem != QLatin1String("C")) {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Nesta tela só é permitido realizar alterações em impostos digitados/capturados.\r"
                                      "Vá até a tela \"Autorizar impostos\"."),
                       BoxIcon::Information);
        return;
    }
    // A tax without a protocol needs one confirmation. One with a protocol needs the permission
    // first and then a confirmation that names the protocol.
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
        // Taken from the grid before anything reloads it; both the deletion and the history line
        // use it.
        const QString titulo = Grid->currentItem()->text(1);
        RunInTransactionReconnectingOnce(transaction_, [&] {
            // The deletion and its log row together, once the row was deleted.
            if (ExcluiImpostoManual(transaction_, r, titulo, edtCliente->Codigo()) && ClsDBDataModule)
                ClsDBDataModule->LogUserAction(transaction_, Caption(), objectName(),
                                               QStringLiteral("Excluído: Imposto %1 de %2, vencimento %3, valor %4")
                                                   .arg(titulo, edtCliente->Codigo(), dateText(r.Vencimento),
                                                        moneyText(r.Valor)),
                                               r.ID);
            // Inside the block, so that a connection lost at the commit repeats the deletion and
            // its history line together.
            transaction_->CommitRetaining();
        });
    } catch (const ERecordChanged &changed) {
        // Nothing deleted: another workstation changed the tax since the list was read.
        DesfazTransacaoSemAviso();
        // The list is read again only if the user agrees; otherwise it keeps showing the row as it
        // was.
        if (AskToReloadAfterRefusal(Caption(), changed))
            Carrega();
        return;
    } catch (const std::exception &e) {
        DesfazTransacaoSemAviso();
        ShowMessageBox(QStringLiteral("Erro encontrado"), QStringLiteral("O imposto não foi excluído.\n") + ExceptionMessage(e),
                       BoxIcon::Error);
        return;
    }
    Carrega();
    // Only after the committed deletion: the protocol has to be sent again without this tax.
    if (r.ProtocoloID > 0)
        ReenviaMovimento({TReenvioProtocolo{r.Ano, r.Mes, r.ClienteID, r.ProtocoloID,
                                            edtCliente->Codigo(),
                                            edtCliente->Nome()}},
                         this);
}

} // namespace tarvix
