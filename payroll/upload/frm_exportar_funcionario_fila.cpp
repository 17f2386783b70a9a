#include "payroll/upload/frm_exportar_funcionario_fila.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "payroll/upload/fila_funcionarios.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

enum ColunaEmpresa { eCodigo, eNome, eQtd, eId };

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
    ListEmpresas->setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Razão Social / Nome"),
                                   QStringLiteral("Quant. Func."), QString()});
    ListEmpresas->setColumnHidden(eId, true);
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

    gridUpload = new QTableWidget(0, 4, pnArea);
    gridUpload->setObjectName(QStringLiteral("gridUpload"));
    gridUpload->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Razão Social / Nome"),
                                           QStringLiteral("Progresso Upload"), QStringLiteral("Situação")});
    gridUpload->horizontalHeader()->setStretchLastSection(true);
    gridUpload->setColumnWidth(1, 300);
    gridUpload->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridUpload->setContextMenuPolicy(Qt::CustomContextMenu);
    gridUpload->setVisible(false);
    layout->addWidget(gridUpload, 1);

    mnuUpload = new QMenu(this);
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
    ConnectGuarded(gridUpload, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mnuUpload->popup(gridUpload->viewport()->mapToGlobal(pos)); });
    connect(chbMarcarTodos, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < ListEmpresas->topLevelItemCount(); ++i)
            ListEmpresas->topLevelItem(i)->setCheckState(eCodigo, on ? Qt::Checked : Qt::Unchecked);
    });
    ConnectGuarded(btnExportarWeb, &QPushButton::clicked, this, [this] { EnfileirarSelecionados(); });

    UploadQueue().RecarregaOpcoes();
    fila_ = std::make_unique<TFilaFuncionarios>(UploadQueue(), this, [this] { AtualizarGrade(); });
}

TfrmExportarFuncionarioFila::~TfrmExportarFuncionarioFila() = default;

void TfrmExportarFuncionarioFila::FormShow()
{
    CarregarEmpresas();
}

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
    for (st.ExecQuery(); !st.Eof(); st.Next()) {
        const int id = st.FieldByName(QStringLiteral("ID")).AsInteger();
        auto *item = new QTreeWidgetItem;
        item->setText(eCodigo, st.FieldByName(QStringLiteral("CODIGO")).AsString());
        item->setText(eNome, st.FieldByName(QStringLiteral("NOME")).AsString());
        item->setText(eQtd, QString::number(st.FieldByName(QStringLiteral("QTD_FUNC")).AsInteger()));
        item->setText(eId, QString::number(id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(eCodigo, id == lembrado && lembrado > 0 ? Qt::Checked : Qt::Unchecked);
        if (id == lembrado && lembrado > 0)
            items.prepend(item);
        else
            items.append(item);
    }
    ListEmpresas->addTopLevelItems(items);
    unlisted.dismiss();
    st.Close();
    transaction.Commit();
}

void TfrmExportarFuncionarioFila::EnfileirarSelecionados()
{
    btnExportarWeb->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QList<TClienteFila> marcados;
    for (int i = 0; i < ListEmpresas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListEmpresas->topLevelItem(i);
        if (item->checkState(eCodigo) == Qt::Checked)
            marcados.append({item->text(eId).toInt(), item->text(eCodigo), item->text(eNome)});
    }
    try {
        fila_->EnfileirarSelecionados(marcados);
    } catch (const std::exception &) {
        // The clients after the failing one are not queued; the window stays usable.
    }
    AtualizarGrade();
    QGuiApplication::restoreOverrideCursor();
    btnExportarWeb->setEnabled(true);
}

void TfrmExportarFuncionarioFila::AtualizarGrade()
{
    const QList<TLinhaFila> &linhas = fila_->Linhas();
    gridUpload->setVisible(!linhas.isEmpty());
    gridUpload->setRowCount(int(linhas.size()));
    for (int r = 0; r < linhas.size(); ++r) {
        const TLinhaFila &l = linhas[r];
        TUpload *item = UploadQueue().UploadItem(l.Indice);
        const auto set = [&](int column, const QString &text) {
            QTableWidgetItem *cell = gridUpload->item(r, column);
            if (!cell)
                gridUpload->setItem(r, column, cell = new QTableWidgetItem);
            cell->setText(text);
        };
        set(0, l.Codigo);
        set(1, l.Nome);
        auto *bar = qobject_cast<QProgressBar *>(gridUpload->cellWidget(r, 2));
        if (!bar) {
            bar = new QProgressBar(gridUpload);
            bar->setRange(0, 100);
            gridUpload->setCellWidget(r, 2, bar);
        }
        bar->setValue(item ? TFilaFuncionarios::Percentual(*item) : 0);
        set(3, item ? TFilaFuncionarios::StatusTexto(*item).trimmed() : QString());
        if (item)
            ShowUploadPicture(gridUpload->item(r, 3), UploadPictureOf(*item));
    }
}

} // namespace tarvix
