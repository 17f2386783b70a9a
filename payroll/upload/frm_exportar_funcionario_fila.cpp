/*
 * Shows the clients released for import as a list with ticks, hands the ticked ones to the queue
 * keeper in `fila_`, and mirrors its lines as progress rows. CarregarEmpresas fills the list when
 * the form shows; the export button runs EnfileirarSelecionados, which collects the ticks and then
 * refreshes the grid. AtualizarGrade is where rows are made and deleted: the button, the menu
 * actions and the repaint from queue items lead to it. It keeps `rows_` and `rowLines_` parallel,
 * entry i of one describing entry i of the other.
 */
#include "payroll/upload/frm_exportar_funcionario_fila.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/labels/name_room.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "payroll/upload/fila_funcionarios.h"
#include "registry/core/upload_queue.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"

namespace tarvix {

namespace {

// The tick has a column of its own, as in the other upload windows' client lists.
enum ColunaEmpresa { eMarca, eCodigo, eNome, eQtd, eId };

// The progress grid: room for eight rows of 18 pixels.
constexpr int kFuncUploadRows = 8;
constexpr int kFuncUploadRowHeight = 18;

// Returns the client id stored for the current user and module, or 0 when there is no data module,
// no globals, or the stored text is not a whole number. CarregarEmpresas takes 0 as no remembered
// client.
int clienteLembrado()
{
    if (!ClsDBDataModule || !ClsDBDataModule->CmSQLGlobals())
        return 0;
    bool ok = false;
    const int id = ClsDBDataModule
                       ->GetParamFor(QStringLiteral("APELIDO"), ClsDBDataModule->CmSQLGlobals()->Usuario(),
                                     QString::number(ClsDBDataModule->CmSQLGlobals()->ModuloID()))
                       .toInt(&ok);
    return ok ? id : 0;
}

} // namespace

TfrmExportarFuncionarioFila::TfrmExportarFuncionarioFila(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmExportarFuncionarioFila"));
    SetCaption(QStringLiteral("Exportar Funcionários/Eventos Cliente"));
    resize(760, 560);
    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, [this] { Close(); });

    auto *layout = new QVBoxLayout(pnArea);
    ListEmpresas = new QTreeWidget(pnArea);
    ListEmpresas->setObjectName(QStringLiteral("ListEmpresas"));
    ListEmpresas->setRootIsDecorated(false);
    ListEmpresas->setHeaderLabels({QString(), QStringLiteral("Código"), QStringLiteral("Razão Social / Nome"),
                                   QStringLiteral("Quant. Func."), QString()});
    // The hidden column carries the client's database id as text, which EnfileirarSelecionados
    // turns back into a number.
    ListEmpresas->setColumnHidden(eId, true);
    ListEmpresas->setColumnWidth(eMarca, 27);
    ListEmpresas->setColumnWidth(eCodigo, 110);
    ListEmpresas->setColumnWidth(eNome, 420);
    layout->addWidget(ListEmpresas, 2);
    auto *row = new QHBoxLayout;
    chbMarcarTodos = new QCheckBox(QStringLiteral("Marcar todos"), pnArea);
    row->addWidget(chbMarcarTodos);
    row->addStretch();
    btnExportarWeb = new QPushButton(QStringLiteral("&Exportar Web"), pnArea);
    btnExportarWeb->setObjectName(QStringLiteral("btnExportarWeb"));
    row->addWidget(btnExportarWeb);
    layout->addLayout(row);

    // The progress grid: its header, and one row per queued client under it. Nothing gives a
    // client's upload a reference month, so the grid has no "Ref.:" column.
    hdrUpload = new TUploadGridHeader({{QStringLiteral("Código"), 70, false},
                                       {QStringLiteral("Razão Social / Nome"), 260, false},
                                       {QStringLiteral("Progresso Upload"), 300, false}},
                                      pnArea);
    hdrUpload->setObjectName(QStringLiteral("hdrUpload"));
    layout->addWidget(hdrUpload);
    gridUpload = new TUploadRowsArea(hdrUpload, kFuncUploadRowHeight, kFuncUploadRows, pnArea);
    gridUpload->setObjectName(QStringLiteral("gridUpload"));
    gridUpload->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(gridUpload, 1);
    // Header and grid stay hidden until AtualizarGrade finds at least one row.
    hdrUpload->setVisible(false);
    gridUpload->setVisible(false);
    // The grid appears under the list once a client is queued: the window is as wide as its rows
    // from the start (a code and a name of their full lengths), so it neither widens nor moves then.
    hdrUpload->resizeSection(0, std::max(hdrUpload->sectionSize(0), NameRoomFor(hdrUpload, 8)));
    // The `max` lets a section widen to fit its text but never shrink below the width it already
    // has.
    hdrUpload->resizeSection(1, std::max(hdrUpload->sectionSize(1), NameRoomFor(hdrUpload, 50)));
    // The width adds the sections, the frame on both sides and a vertical scroll bar, so the rows
    // still fit when the bar appears. For example, sections of 630 pixels, a frame of 1 and a bar
    // of 16 give 648.
    ListEmpresas->setMinimumWidth(hdrUpload->length() + 2 * gridUpload->frameWidth() +
                                  gridUpload->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    mnuUpload = new QMenu(this);
    // The menu actions change lines or queue items without painting anything, so each refreshes
    // the grid itself.
    ConnectGuarded(mnuUpload->addAction(QStringLiteral("Cancelar envios")), &QAction::triggered, this, [this] {
        fila_->CancelarEnvios();
        AtualizarGrade();
    });
    ConnectGuarded(mnuUpload->addAction(QStringLiteral("Limpar exportações completadas")), &QAction::triggered, this, [this] {
        fila_->LimparConcluidas();
        AtualizarGrade();
    });
    ConnectGuarded(mnuUpload->addAction(QStringLiteral("Exportar novamente os movimentos que falharam")),
            &QAction::triggered, this, [this] {
                fila_->ReenviarFalhas();
                AtualizarGrade();
            });
    // A scroll area reports this position in viewport coordinates, so the viewport does the
    // mapping; mapping from the grid itself would shift the menu by the frame.
    ConnectGuarded(gridUpload, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mnuUpload->popup(gridUpload->viewport()->mapToGlobal(pos)); });
    // Sets the tick of each listed client both ways, so switching it off also clears the
    // remembered client's tick.
    ConnectGuarded(chbMarcarTodos, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < ListEmpresas->topLevelItemCount(); ++i)
            ListEmpresas->topLevelItem(i)->setCheckState(eMarca, on ? Qt::Checked : Qt::Unchecked);
    });
    ConnectGuarded(btnExportarWeb, &QPushButton::clicked, this, [this] { EnfileirarSelecionados(); });

    UploadQueue().RecarregaOpcoes();
    // The keeper receives this form as the context, so a change reported on a sending thread
    // reaches AtualizarGrade on the form's own thread. The lambdas above use `fila_` only when
    // triggered, which is why it can be created last.
    fila_ = std::make_unique<TFilaFuncionarios>(UploadQueue(), this, [this] { AtualizarGrade(); });
}

TfrmExportarFuncionarioFila::~TfrmExportarFuncionarioFila() = default;

void TfrmExportarFuncionarioFila::FormShow()
{
    CarregarEmpresas();
}

// Rebuilds the list from the database, so ticks the user had set are lost on a new call; the
// queued lines and their progress rows are not touched.
void TfrmExportarFuncionarioFila::CarregarEmpresas()
{
    const int lembrado = clienteLembrado();
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(ClsDBDataModule->dbMain());
    transaction.SetParams(ReadCommittedParams());
    transaction.StartTransaction();
    TCmIBSQL st;
    st.SetDatabase(ClsDBDataModule->dbMain());
    st.SetTransaction(&transaction);
    st.SetSQL(QStringLiteral("select C.ID, C.CODIGO, C.NOME, (select count(ID) from FUNCIONARIO where CLIENTEID = "
                             "C.ID) as QTD_FUNC from CLIENTE C where C.IMPORTAR_DADOS = '1' order by C.CODIGO"));
    ListEmpresas->clear();
    // The list takes the register's clients at once: one insertion, not one per client.
    QList<QTreeWidgetItem *> items;
    auto unlisted = qScopeGuard([&items] { qDeleteAll(items); }); // a failed read lists nothing
    // If a read throws here, the list has already been cleared and stays empty, while the guard
    // frees the items made so far.
    for (st.ExecQuery(); !st.Eof(); st.Next()) {
        const int id = st.FieldByName(QStringLiteral("ID")).AsInteger();
        auto *item = new QTreeWidgetItem;
        item->setText(eCodigo, st.FieldByName(QStringLiteral("CODIGO")).AsString());
        item->setText(eNome, st.FieldByName(QStringLiteral("NOME")).AsString());
        item->setText(eQtd, QString::number(st.FieldByName(QStringLiteral("QTD_FUNC")).AsInteger()));
        item->setText(eId, QString::number(id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The test for a positive id keeps the 0 of "nothing remembered" from ticking a client
        // whose id reads as 0.
        item->setCheckState(eMarca, id == lembrado && lembrado > 0 ? Qt::Checked : Qt::Unchecked);
        // The remembered client goes to the top, out of code order; the others keep the order of
        // the query. With codes 10, 20 and 30 and 20 remembered, the list shows 20, 10, 30.
        if (id == lembrado && lembrado > 0)
            items.prepend(item);
        else
            items.append(item);
    }
    ListEmpresas->addTopLevelItems(items);
    // The tree owns the items from here on, yet `items` still holds their pointers; without the
    // dismissal the guard would delete them under the tree.
    unlisted.dismiss();
    st.Close();
    transaction.Commit();
}

void TfrmExportarFuncionarioFila::EnfileirarSelecionados()
{
    // The button and the cursor are restored at the end of the method, which the catch below lets
    // the code reach. Override cursors are stacked by Qt, so this one needs its own matching
    // restore.
    btnExportarWeb->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QList<TClienteFila> marcados;
    for (int i = 0; i < ListEmpresas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListEmpresas->topLevelItem(i);
        if (item->checkState(eMarca) == Qt::Checked)
            marcados.append({item->text(eId).toInt(), item->text(eCodigo), item->text(eNome)});
    }
    try {
        // Clients handled before an exception keep their lines, and the refresh that follows shows
        // them.
        fila_->EnfileirarSelecionados(marcados);
    } catch (const std::exception &) {
        // The clients after the failing one are not queued; the window stays usable.
    }
    AtualizarGrade();
    QGuiApplication::restoreOverrideCursor();
    btnExportarWeb->setEnabled(true);
}

// Compares the shown rows with the keeper's lines, deletes and adds what differs, then refreshes
// the rows that remain. A refused client shown with index -1 and later queued as item 5 no longer
// matches its old row, so that row is deleted and a new one bound to item 5 is made.
void TfrmExportarFuncionarioFila::AtualizarGrade()
{
    // The rows follow the queued lines: a cleared line's row goes, a new line's row comes.
    // A row is its line's by the queue item and the client: the refused lines share index -1.
    const QList<TLinhaFila> &linhas = fila_->Linhas();
    const auto same = [](const TLinhaFila &a, const TLinhaFila &b) { return a.Indice == b.Indice && a.Codigo == b.Codigo; };
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        const TLinhaFila shown = rowLines_.at(i);
        if (std::none_of(linhas.begin(), linhas.end(), [&](const TLinhaFila &l) { return same(l, shown); })) {
            // The row and its remembered line leave together; removing just one would shift the
            // pairing of the entries after it.
            delete rows_.takeAt(i);
            rowLines_.removeAt(i);
        }
    }
    for (const TLinhaFila &l : linhas) {
        // A row already shown is kept, so a progress repaint does not rebuild the widgets.
        if (std::any_of(rowLines_.begin(), rowLines_.end(), [&](const TLinhaFila &r) { return same(l, r); }))
            continue;
        auto *row = new TUploadRowView(UploadQueue(), l.Indice, {l.Codigo, l.Nome}, this);
        gridUpload->AddRow(row);
        rows_ << row;
        rowLines_ << l;
    }
    for (TUploadRowView *row : rows_)
        row->Refresh();
    hdrUpload->setVisible(!rows_.isEmpty());
    gridUpload->setVisible(!rows_.isEmpty());
}

} // namespace tarvix
