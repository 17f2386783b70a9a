// The employee uploads queued from the payroll window: each client once, a refused client's row
// saying the portal is not configured, status texts, and repaints handed to the window's thread.

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "forms/core/form.h"
#include "framework/data/cm_sql_globals.h"
#include "payroll/upload/fila_funcionarios.h"
#include "payroll/upload/frm_exportar_funcionario_fila.h"
#include "payroll_fixture.h"
#include "registry/core/upload_queue.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"
#include "support/recording_queue.h"

namespace tarvix::test {
namespace {


TEST(EmployeeUploadQueue, EachClientOnceAndARefusedClientKeepsALineTriedAgain)
{
    RecordingQueue queue;
    queue.refusedPrefix = QStringLiteral("X");
    SetCurrentUploadQueue(&queue);
    QObject window;
    int repaints = 0;
    TFilaFuncionarios fila(UploadQueue(), &window, [&] {
        EXPECT_EQ(QThread::currentThread(), window.thread());
        ++repaints;
    });
    const QList<TClienteFila> ticked{{12, "00000012", "PADARIA"}, {14, "X0000014", "RECUSADO"}, {13, "00000013", "OFICINA"}};
    EXPECT_EQ(fila.EnfileirarSelecionados(ticked), 2);
    EXPECT_EQ(fila.EnfileirarSelecionados(ticked), 0) << "pressing the button twice";
    EXPECT_EQ(queue.queued, (QStringList{"00000012", "00000013"}));
    // The refused client's line, tried again at the second press and refused again.
    ASSERT_EQ(fila.Linhas().size(), 3);
    EXPECT_EQ(fila.Linhas()[2].Codigo, "X0000014");
    EXPECT_EQ(fila.Linhas()[2].Indice, -1);
    EXPECT_EQ(queue.items[0]->Funcionario.ClienteId, 12);

    // A sender thread reports progress beyond the maximum: 100%, repainted on the window's thread.
    TUpload &item = *queue.items[0];
    item.SetMaximo(4);
    std::thread sender([&] {
        item.SetPosicao(9);
        item.NotifyChanged();
    });
    sender.join();
    EXPECT_EQ(repaints, 0);
    QCoreApplication::processEvents();
    EXPECT_GE(repaints, 1) << "every change repaints, on the window's thread";
    EXPECT_EQ(PercentualEnvio(item.Maximo(), item.GetPosicao()), 100);

    // Sent rows are cleared and can be queued again; failed ones go back in line.
    queue.items[0]->Status.Concluido = true;
    queue.items[0]->Status.Enviado = true;
    queue.items[1]->Status.Concluido = true;
    fila.LimparConcluidas();
    ASSERT_EQ(fila.Linhas().size(), 2);
    EXPECT_EQ(fila.Linhas()[0].Codigo, "00000013");
    fila.ReenviarFalhas();
    EXPECT_FALSE(queue.items[1]->Status.Concluido);
    EXPECT_EQ(fila.EnfileirarSelecionados(ticked), 1);
    EXPECT_EQ(fila.Linhas().size(), 3) << "the refused client once, tried again";
    fila.CancelarEnvios();
    EXPECT_EQ(queue.cancelled, 1);
    SetCurrentUploadQueue(nullptr);
}

using EmployeeUploadWindowTest = PayrollTest;

TEST_F(EmployeeUploadWindowTest, RememberedClientFirstAndTickedEachQueuedOnce)
{
    // IMPORTAR_DADOS is a text: a client holding a letter there is simply not released.
    Exec(QStringList{"update CLIENTE set IMPORTAR_DADOS = '1'",
                     "update CLIENTE set NOME = 'PANIFICAÇÃO E CONFEITARIA SÃO JOÃO DAS AMÉRICAS LT' where ID = 12",
                     "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (14, 'X0000014', 'RECUSADO', '1')",
                     "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (15, '00000015', 'BLOQUEADO', 'S')"});
    module_->SetParamFor("APELIDO", "13", module_->CmSQLGlobals()->Usuario(),
                         QString::number(module_->CmSQLGlobals()->ModuloID()));
    RecordingQueue queue;
    queue.refusedPrefix = QStringLiteral("X");
    SetCurrentUploadQueue(&queue);
    {
        TFormPtr<TfrmExportarFuncionarioFila> form(CreateForm<TfrmExportarFuncionarioFila>(nullptr));
        form->Show();
        QTreeWidget *list = form->ListEmpresas;
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(0)->text(1), "00000013");
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(list->topLevelItem(1)->text(1), "00000012");
        EXPECT_EQ(list->topLevelItem(1)->text(3), "2");
        EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);

        // The grid appearing under the list neither widens nor moves the window, a client's name
        // of its full length in its row.
        QCoreApplication::processEvents();
        const QRect opened = form->frameGeometry();
        QTest::mouseClick(form->chbMarcarTodos, Qt::LeftButton);
        ASSERT_TRUE(form->chbMarcarTodos->isChecked());
        QTest::mouseClick(form->btnExportarWeb, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->frameGeometry(), opened);
        form->EnfileirarSelecionados();
        EXPECT_EQ(queue.queued, (QStringList{"00000013", "00000012"}));
        // Each queued client's row under the grid's titles, its state beside its progress.
        EXPECT_EQ(form->hdrUpload->Titles(), (QStringList{"Código", "Razão Social / Nome", "Progresso Upload"}));
        // The client the queue refused (no portal configured) is not left without a word.
        ASSERT_EQ(form->Rows().size(), 3);
        EXPECT_EQ(form->Rows().last()->StatusText(), "Portal não configurado");
        EXPECT_EQ(form->Rows().first()->StatusText().trimmed(), "Aguardando na fila...");
        EXPECT_EQ(form->Rows().first()->CellWidths().mid(0, 2), form->hdrUpload->Widths().mid(0, 2));
        // A failure's reason shows as the row's state; a sent row goes with "Limpar exportações completadas".
        queue.items[0]->Status.Concluido = true;
        queue.items[0]->Status.ComErro = true;
        queue.items[0]->SetMensagem(QStringLiteral("Senha inválida"));
        queue.items[1]->Status.Concluido = true;
        queue.items[1]->Status.Enviado = true;
        form->AtualizarGrade();
        EXPECT_EQ(form->Rows().first()->StatusText().trimmed(), "Senha inválida");
        EXPECT_EQ(form->Rows().at(1)->StatusText().trimmed(), "Completado");
        form->mnuUpload->actions().at(1)->trigger();
        ASSERT_EQ(form->Rows().size(), 2);
        EXPECT_EQ(form->Rows().first()->Index(), 0);
        form->Close();
    }
    SetCurrentUploadQueue(nullptr);
}

} // namespace
} // namespace tarvix::test
