// The e-Protocol windows end to end over a real database: generating from the tree and queueing
// the uploads, cancelling with a reason, and searching by period, state, client, tax and remark.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QToolButton>
#include <QMenu>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <QScrollBar>
#include <functional>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>

#include "registry/core/portal_sync_seam.h"
#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "support/grid_titles.h"
#include "taxes/search/frm_protocolo_detalhe.h"
#include "taxes/search/frm_protocolo_detalhe_celular.h"
#include "controls/simple/cm_check_box.h"
#include "forms/locate/locate_form.h"
#include "forms/search/find_form.h"
#include "forms/locate/lookup_picker.h"
#include "taxes/common/client_picker.h"
#include "framework/ui/window_messages.h"
#include "portal/sync/sync_state.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/ui/window_messages.h"
#include "support/recording_queue.h"
#include "taxes/eprotocol/frm_cancelar_protocolo.h"
#include "taxes/eprotocol/protocol_cancel.h"
#include "platform/fb/fb_trace.h"
#include "taxes/eprotocol/frm_manutencao_protocolo_novo.h"
#include "taxes/eprotocol/frm_protocolos_gerados.h"
#include "taxes/eprotocol/movement_resend.h"
#include "taxes/eprotocol/upload_list.h"
#include "taxes/search/frm_pesquisa_protocolo.h"
#include "taxes/search/protocol_detail.h"
#include "taxes/search/protocol_search.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Selects the search's first row with a click and gives the action of its context menu
// named `text` (null when the menu has none).
QAction *FirstRowAction(TfrmPesquisaProtocolo &form, const QString &text)
{
    QTest::mouseClick(form.Grid->viewport(), Qt::LeftButton, {},
                      QPoint(10, form.Grid->visualItemRect(form.Grid->topLevelItem(0)).center().y()));
    for (QAction *action : form.PopupMenu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class EProtocolWindows : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        SetCurrentUploadQueue(&queue_);
        module_->CmSQLGlobals()->SetIsSupervisor(true);
        admin_ = module_->CmSQLGlobals()->UsuarioID();
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (501, 'ALFA', 'Alfa Ltda', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (502, 'BETA', 'Beta SA', '1')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, SMS_TEL_1, SMS_TEL_2) "
                             "values (601, 501, 'ana', 'ana@alfa.com.br', 'S', '912345678', '')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values "
                             "(605, 502, 'eva', 'eva@beta.com.br', 'S')")});
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }
    // A protocol of 03/2024 of `cliente`, issued on `emissao` by the office's user, not cancelled.
    void Protocol(int id, int cliente, const QDate &emissao, const QString &assinado = QStringLiteral("0"),
                  const QString &md5 = QStringLiteral("md5"))
    {
        Exec(QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                            "CLIENTEID, TUDO, ASSINADO) values (%1, '%2', 3, 2024, 1, '%3', %4, %5, 'N', '%6')")
                 .arg(id)
                 .arg(md5, emissao.toString(Qt::ISODate))
                 .arg(admin_)
                 .arg(cliente)
                 .arg(assinado));
    }
    void Tax(int cliente, int imposto, double valor, int protocolo = 0, const QString &obs = {},
             const QString &vencimento = QStringLiteral("2024-04-19"), const QString &autorizado = QStringLiteral("1"))
    {
        Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                            "VENCIMENTO, AUTORIZADO, ORIGEM, PROTOCOLOID, USUARIOID, OBS) values (%1, %2, 3, 2024, %3, "
                            "'%4', '%5', 'D', %6, %7, '%8')")
                 .arg(cliente)
                 .arg(imposto)
                 .arg(valor)
                 .arg(vencimento, autorizado)
                 .arg(protocolo)
                 .arg(admin_)
                 .arg(obs));
    }
    test::RecordingQueue queue_;
    int admin_ = 0;
};

TEST_F(EProtocolWindows, GenerationTreeGeneratesTheTickedClientsAndQueuesThem)
{
    Tax(501, 4, 100);
    Tax(501, 5, 80);
    Tax(502, 14, 300);
    test::ScriptedMessages boxes;
    TFormPtr<TfrmManutencaoProtocoloNovo> form(CreateForm<TfrmManutencaoProtocoloNovo>(nullptr));
    form->Show();
    form->SetDataReferencia(QDate(2024, 3, 15));
    EXPECT_EQ(form->lblMes->text(), QStringLiteral("Março de 2024"));
    QTreeWidget *tree = form->VirtualTree;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *alfa = tree->topLevelItem(0);
    EXPECT_EQ(alfa->text(0), QStringLiteral("ALFA - Alfa Ltda"));
    ASSERT_EQ(alfa->childCount(), 3);  // two taxes and "Todos Usuários"
    EXPECT_EQ(alfa->child(2)->text(0), QStringLiteral("Todos Usuários"));
    EXPECT_EQ(alfa->child(2)->child(0)->text(0), QStringLiteral("Usuário: (ana) E-mail: (ana@alfa.com.br)"));

    // Nothing ticked: the consistency message, nothing written.
    test::ScriptedModals modals;
    const auto consistency = [&](const QStringList &lines) {
        modals.Expect<TClsErrorsForm>([lines](TClsErrorsForm *w) {
            EXPECT_EQ(w->Lines(), lines);
            w->bbtNo->click();
        });
    };
    consistency({QStringLiteral("[Erro] - Não há clientes selecionados para a geração de e-Protocolos.")});
    form->btnOKClick();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROTOCOLO")).toInt(), 0);

    // Alfa with one tax and its user; Beta's tax without a user is refused with Beta's name.
    alfa->child(0)->setCheckState(0, Qt::Checked);
    alfa->child(2)->child(0)->setCheckState(0, Qt::Checked);
    QTreeWidgetItem *beta = tree->topLevelItem(1);
    beta->child(0)->setCheckState(0, Qt::Checked);
    beta->child(1)->child(0)->setCheckState(0, Qt::Unchecked);
    consistency({QStringLiteral("[Erro] - Não há usuários:BETA - Beta SA")});
    form->btnOKClick();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROTOCOLO")).toInt(), 0);

    beta->setCheckState(0, Qt::Unchecked);
    form->chbEnviarCadastro->setChecked(true);
    form->btnOKClick();
    ASSERT_EQ(form->Gerados().size(), 1);
    EXPECT_EQ(form->btnProtocolos->text(), QStringLiteral("1 e-Protocolo(s) Gerado(s)..."));
    EXPECT_EQ(queue_.cadastros, QList<bool>{true});
    ASSERT_EQ(queue_.protocols.size(), 1);
    EXPECT_EQ(queue_.protocols[0].ProtocoloId, form->Gerados()[0].ProtocoloID);
    EXPECT_EQ(queue_.protocols[0].Referencia, QStringLiteral("01/03/2024"));
    EXPECT_EQ(queue_.protocols[0].CodigoEmpresa, QStringLiteral("ALFA"));
    EXPECT_EQ(form->ListUpload->UploadCount(), 2);
    modals.Expect<TfrmProtocolosGerados>([&](TfrmProtocolosGerados *w) {
        ASSERT_EQ(w->GridProtocolos->topLevelItemCount(), 1);
        QTreeWidgetItem *line = w->GridProtocolos->topLevelItem(0);
        EXPECT_EQ(line->text(0), QString::number(form->Gerados()[0].ProtocoloID));
        EXPECT_EQ(line->text(2) + line->text(3), QStringLiteral("ALFAAlfa Ltda"));
        w->btnCancel->click();
    });
    form->btnProtocolos->click();
    // The tree was read again: the generated tax left it, the other stayed.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    form->Close();
    boxes.VerifyAllShown();
}

// The generation window's upload lines are read whole: the progress column, the state beside the
// bar, widens to its texts (the window, at its first size, with it), and a failure's reason the
// screen cannot hold is read whole as the cell's tooltip.
TEST_F(EProtocolWindows, GenerationWindowShowsItsUploadLinesWhole)
{
    TFormPtr<TfrmManutencaoProtocoloNovo> form(CreateForm<TfrmManutencaoProtocoloNovo>(nullptr));
    form->Show();
    const QString failure = QStringLiteral("Erro:senha do portal recusada pelo servidor; confira a senha nas opções");
    for (int i = 0; i < 2; ++i) {
        const int index = queue_.addItem(std::make_unique<TUpload>(TUploadKind::Protocolo));
        TUpload *item = queue_.UploadItem(index);
        item->Status.Concluido = true;
        item->Status.ComErro = true;
        item->SetMensagem(i == 0 ? failure : failure + QStringLiteral(" ") + QString(300, QLatin1Char('x')));
        form->ListUpload->AddUpload(index, 70 + i, QStringLiteral("ALFA"), QStringLiteral("Alfa Ltda"), 2024, 3);
    }
    form->ListUpload->Refresh();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->ListUpload->StatusText(0), failure);
    // Without scrolling, each line and its reason show whole in view, but the reason longer than
    // the screen, which no column can hold: it is read whole as its tooltip.
    const int situation = form->ListUpload->columnCount() - 1;
    const QStringList cut = test::CutCellTexts(form->ListUpload, QStringLiteral("ListUpload"));
    EXPECT_EQ(cut.join('\n').toStdString(), "");
    QTreeWidgetItem *line = form->ListUpload->topLevelItem(1);
    const QRect cell = form->ListUpload->visualRect(form->ListUpload->model()->index(1, situation))
                           .intersected(form->ListUpload->viewport()->rect());
    ASSERT_FALSE(cell.isEmpty());
    QHelpEvent help(QEvent::ToolTip, cell.center(), form->ListUpload->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(form->ListUpload->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), line->text(situation));
    EXPECT_EQ(test::CutHeaderTitles(form->ListUpload->header(), QStringLiteral("ListUpload")).join('\n').toStdString(), "");
    QToolTip::hideText();
    queue_.items.clear();
    form->Close();
}

// The windows with an upload list open as wide as a line of full-length texts needs (within the
// screen) and keep that size when a line comes: the list needs no scroll to show a client's code
// and name of their columns' full length and the state, and the window does not
// widen under the user's eyes after a cancel or a generation.
TEST_F(EProtocolWindows, UploadListWindowsOpenAsWideAsAFullLengthLineAndKeepTheirSize)
{
    struct Kind {
        const char *name;
        std::function<TClsCustomDialog *()> make;
        std::function<TProtocolUploadList *(TClsCustomDialog *)> list;
    };
    const Kind kinds[] = {
        {"Cancelar e-Protocolo", [] { return static_cast<TClsCustomDialog *>(CreateForm<TfrmCancelarProtocolo>(nullptr)); },
         [](TClsCustomDialog *f) { return static_cast<TfrmCancelarProtocolo *>(f)->ListUpload; }},
        {"Gerar e-Protocolo", [] { return static_cast<TClsCustomDialog *>(CreateForm<TfrmManutencaoProtocoloNovo>(nullptr)); },
         [](TClsCustomDialog *f) { return static_cast<TfrmManutencaoProtocoloNovo *>(f)->ListUpload; }},
    };
    const QString code = QStringLiteral("WÁ999911");
    const QString name = QStringLiteral("MÁQUINAS E EQUIPAMENTOS MÜLLER & WAGNER DO BRASIL LTDA").left(50);
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        TFormPtr<TClsCustomDialog> form(kind.make());
        form->Show();
        QApplication::processEvents();
        TProtocolUploadList *list = kind.list(form.get());
        const QSize opened = form->size();
        EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
        // A line waiting in the queue, then one the queue refused (the portal not configured).
        const int index = queue_.addItem(std::make_unique<TUpload>(TUploadKind::Protocolo));
        list->AddUpload(index, 999999, code, name, 2024, 12);
        list->AddUpload(-1, 999998, code, name, 2024, 12);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(form->size(), opened);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
        EXPECT_EQ(test::CutCellTexts(list, QStringLiteral("ListUpload")).join('\n').toStdString(), "");
        queue_.items.clear();
        form->Close();
    }
}

// "&Fechar" is refused while any upload of the whole queue is unfinished, whether or not this
// window queued it; once the queue is done the window closes.
TEST_F(EProtocolWindows, GenerationWindowStaysOpenWhileAnyUploadOfTheQueueIsUnfinished)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmManutencaoProtocoloNovo> form(CreateForm<TfrmManutencaoProtocoloNovo>(nullptr));
    form->Show();
    ASSERT_EQ(form->ListUpload->UploadCount(), 0);
    queue_.pendentes = true;  // another window's upload
    boxes.Expect(QStringLiteral("Essa tela não pode ser fechada pois o processo de envio de movimento"), BoxResult::Ok);
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    // The box names the list's item and the keys that open the list's menu, which offers it.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown().at(0).Text.contains(QStringLiteral("\"Cancelar envios\"")));
    EXPECT_TRUE(boxes.Shown().at(0).Text.contains(QStringLiteral("Shift+F10")));
    QStringList items;
    QTimer::singleShot(0, [&items] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : menu->actions())
                items << action->text();
            menu->close();
        }
    });
    form->ListUpload->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->ListUpload, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(items.contains(QStringLiteral("Cancelar envios"))) << items.join(QLatin1Char('|')).toStdString();
    queue_.pendentes = false;
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    boxes.VerifyAllShown();
}

// What the tree shows of each node: the columns of a tax, its remark as the hint, the client
// last chosen in the program ticked and opened, every other client's row painted grey with all
// its nodes; a click on "only my taxes" reads the tree again with the other users' taxes.
TEST_F(EProtocolWindows, GenerationTreeShowsTheMonthAndReadsItAgainOnTheUserBox)
{
    Tax(501, 4, 1234.5, 0, QStringLiteral("guia de março"), QStringLiteral("2024-04-19"));
    Tax(502, 14, 300, 0, {}, QStringLiteral("2024-04-05"));
    Exec({QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME) values (77, 'OUTRO', 'Rui', 'Paz')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, AUTORIZADO, ORIGEM, USUARIOID) values (501, 5, 3, 2024, 7, '2024-04-25', '1', 'I', 77)")});
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("APELIDO"), QStringLiteral("502"), QStringLiteral("ADMIN"),
                                     QStringLiteral("8")));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmManutencaoProtocoloNovo> form(CreateForm<TfrmManutencaoProtocoloNovo>(nullptr));
    form->Show();
    form->SetDataReferencia(QDate(2024, 3, 15));
    QTreeWidget *tree = form->VirtualTree;
    ASSERT_TRUE(form->chbMeusImpostos->isChecked());
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *alfa = tree->topLevelItem(0);
    QTreeWidgetItem *beta = tree->topLevelItem(1);
    ASSERT_EQ(alfa->childCount(), 2);
    QTreeWidgetItem *pis = alfa->child(0);
    EXPECT_EQ(QStringList({pis->text(1), pis->text(2)}), QStringList({"19/04/2024", "1.234,50"}));
    EXPECT_TRUE(pis->text(3).startsWith(QStringLiteral("Digitador:")));
    EXPECT_EQ(pis->toolTip(0), QStringLiteral("guia de março"));
    EXPECT_EQ(beta->child(0)->text(1), QStringLiteral("05/04/2024"));
    EXPECT_EQ(beta->child(0)->toolTip(0), QString());

    // Beta is the current client: ticked through and opened; Alfa is neither.
    EXPECT_FALSE(alfa->isExpanded());
    EXPECT_FALSE(alfa->child(1)->isExpanded());
    EXPECT_EQ(alfa->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(beta->isExpanded());
    EXPECT_TRUE(beta->child(1)->isExpanded());
    EXPECT_EQ(beta->checkState(0), Qt::Checked);
    EXPECT_EQ(beta->child(1)->child(0)->checkState(0), Qt::Checked);
    // A child's tick shows on its parent.
    beta->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(beta->checkState(0), Qt::PartiallyChecked);

    // The second client's rows are grey in every column, the first's are not.
    const QColor grey(0xEA, 0xEA, 0xEA);
    for (QTreeWidgetItem *item : {beta, beta->child(0), beta->child(1), beta->child(1)->child(0)})
        for (int col = 0; col < tree->columnCount(); ++col)
            EXPECT_EQ(item->background(col).color(), grey) << item->text(0).toStdString() << " " << col;
    for (QTreeWidgetItem *item : {alfa, pis, alfa->child(1)->child(0)})
        EXPECT_EQ(item->background(0).style(), Qt::NoBrush) << item->text(0).toStdString();

    QTest::mouseClick(form->chbMeusImpostos, Qt::LeftButton, {}, QPoint(5, form->chbMeusImpostos->height() / 2));
    EXPECT_FALSE(form->chbMeusImpostos->isChecked());
    alfa = tree->topLevelItem(0);
    ASSERT_EQ(alfa->childCount(), 3);
    EXPECT_EQ(alfa->child(1)->text(3), QStringLiteral("Importador:Rui Paz"));
    EXPECT_EQ(alfa->child(1)->text(2), QStringLiteral("7,00"));
    form->Close();
    boxes.VerifyAllShown();
}

// "Exportar movimento web..." of the search's pop-up menu sends the protocol again without the
// notice the user must declare to have read.
TEST_F(EProtocolWindows, SearchSendsTheMovementAgainWithoutTheNotice)
{
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    Protocol(71, 501, today.addDays(-2));
    Tax(501, 4, 100, 71);
    QList<bool> notices;
    QList<int> protocols;
    SetReenvioMovimento([&](const QList<TReenvioProtocolo> &list, QWidget *, bool notificar) {
        for (const TReenvioProtocolo &p : list)
            protocols << p.ProtocoloID;
        notices << notificar;
    });
    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
    form->Show();
    ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
    QAction *exportar = FirstRowAction(*form, QStringLiteral("Exportar movimento web..."));
    ASSERT_NE(exportar, nullptr);
    exportar->trigger();
    SetReenvioMovimento({});
    EXPECT_EQ(protocols, QList<int>{71});
    EXPECT_EQ(notices, QList<bool>{false});
    form->Close();
}

// At 1280 pixels the list keeps every column in view with a client's full-length name in upper
// case, a 12-character phone and a 40-character "Gerado por": the company's name gives way,
// elided with the whole name as its tooltip, and the other texts show whole.
TEST_F(EProtocolWindows, SearchListKeepsItsLastColumnInViewWithFullLengthTexts)
{
    const QString name = QStringLiteral("PÃO DE AÇÚCAR COMÉRCIO DE ALIMENTOS IRMÃOS MÜLLER.");
    ASSERT_EQ(name.size(), 50);
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    Exec({QStringLiteral("update CLIENTE set NOME = '%1', TEL_DDD = '011', TEL = '9.8765-43210' where ID = 501").arg(name),
          QStringLiteral("update USUARIO set PRIMEIRO_NOME = 'MARIA CONCEIÇÃO BRÁS', ULTIMO_NOME = 'RIBEIRO MAGALHÃES "
                         "SÁ' where ID = %1")
              .arg(admin_)});
    Protocol(71, 501, today.addDays(-2));
    Tax(501, 4, 100, 71);
    QWidget mainWindow;
    mainWindow.show();
    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(&mainWindow));
    form->setWindowFlag(Qt::Window, true);
    form->Show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QTreeWidget *grid = form->Grid;
    ASSERT_EQ(grid->topLevelItemCount(), 1);
    QTreeWidgetItem *line = grid->topLevelItem(0);
    EXPECT_EQ(line->text(8), QStringLiteral("MARIA CONCEIÇÃO BRÁS RIBEIRO MAGALHÃES SÁ"));
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->frameGeometry())) << form->frameGeometry().width();
    const QHeaderView *header = grid->header();
    const int shown = grid->viewport()->width();
    for (int c = 0; c < header->count(); ++c) {
        SCOPED_TRACE(header->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), shown) << "past the list's edge";
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "title cut";
        if (c == 3) { // the company: elided, whole in its tooltip
            EXPECT_EQ(line->toolTip(c), name);
        } else if (!line->text(c).isEmpty()) {
            EXPECT_GE(header->sectionSize(c), grid->sizeHintForIndex(grid->model()->index(0, c)).width()) << line->text(c).toStdString();
        }
    }
    EXPECT_GE(header->sectionSize(3), 150) << "the company keeps room for the start of its name";
    form->Close();
}

// "Individual" at the window's opening size: the empty code boxes read "Código" whole, and a
// client's code of its full eight characters, typed and chosen, shows whole beside its name,
// digits ("00000001") and wide letters ("SAÚDE801") alike.
TEST_F(EProtocolWindows, SearchShowsTheClientsWholeCodeAndTheEmptyBoxesTitles)
{
    Exec({QStringLiteral("update CLIENTE set CODIGO = '00000001' where ID = 501"),
          QStringLiteral("update CLIENTE set CODIGO = 'SAÚDE801' where ID = 502")});
    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->rgClientes->button(1), Qt::LeftButton); // "Individual"
    ASSERT_TRUE(form->gbIndividual->isVisible());
    QCoreApplication::processEvents();
    const auto textRoom = [](const QLineEdit *edit) {
        return edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
    };
    for (const QLineEdit *edit : {form->edtApelido, form->edtImposto}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        ASSERT_TRUE(edit->text().isEmpty());
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()), textRoom(edit));
    }
    for (const QString &code : {QStringLiteral("00000001"), QStringLiteral("SAÚDE801")}) {
        SCOPED_TRACE(code.toStdString());
        form->edtApelido->setFocus();
        form->edtApelido->selectAll();
        QTest::keyClicks(form->edtApelido, code);
        QTest::keyClick(form->edtApelido, Qt::Key_Tab);
        EXPECT_EQ(form->edtApelido->text(), code);
        EXPECT_LE(form->edtApelido->fontMetrics().horizontalAdvance(code), textRoom(form->edtApelido));
        EXPECT_TRUE(test::ShowsWhole(form.get(), code));
    }
    form->Close();
}

// "Individual": the client and the tax are chosen through their find windows (under display
// titles) or by the typed code and Enter; each choice searches again.
TEST_F(EProtocolWindows, SearchChoosesClientAndTaxThroughTheirFindWindows)
{
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    for (const auto &[id, cliente] : {std::pair{71, 501}, std::pair{72, 502}, std::pair{73, 501}})
        Protocol(id, cliente, today.addDays(-id + 70));
    Tax(501, 4, 100, 71);
    Tax(502, 14, 300, 72);
    Tax(501, 8, 70, 73);
    TClsFindForm::RegisterWithDataForms();
    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    const auto listed = [&] {
        QList<int> ids;
        for (int i = 0; i < form->Grid->topLevelItemCount(); ++i)
            ids << form->Grid->topLevelItem(i)->text(1).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    ASSERT_EQ(listed(), QList<int>({71, 72, 73}));
    QTest::mouseClick(form->rgClientes->button(1), Qt::LeftButton);  // "Individual"
    ASSERT_TRUE(form->gbIndividual->isVisible());

    QStringList clientTitles, taxTitles;
    const auto choose = [](QStringList &titles, const QVariant &id) {
        return [&titles, id](TForm *w) {
            auto *find = qobject_cast<TClsLocateForm *>(w);
            ASSERT_NE(find, nullptr);
            titles = test::GridTitles(find->grdBrowse);
            ASSERT_TRUE(find->grdBrowse->DataSet()->Locate(QStringLiteral("ID"), id));
            QTest::mouseClick(find->btOk, Qt::LeftButton);
        };
    };
    {
        test::ScriptedModals modals;
        modals.Expect<TClsLocateForm>(choose(clientTitles, 501));
        QTest::mouseClick(form->pkCliente->Button, Qt::LeftButton);
        modals.VerifyAllShown();
    }
    EXPECT_EQ(clientTitles.mid(0, 2), QStringList({QStringLiteral("Código"), QStringLiteral("Razão Social/Nome")}));
    EXPECT_EQ(form->edtApelido->text(), QStringLiteral("ALFA"));
    EXPECT_EQ(listed(), QList<int>({71, 73}));
    // The end of a signature synchronisation reads again on a new snapshot; the look-ups still open.
    SendWindowMessage(form.get(), WindowMessage::SyncProtocolos, 1);
    EXPECT_EQ(listed(), QList<int>({71, 73}));
    {
        test::ScriptedModals modals;
        modals.Expect<TClsLocateForm>(choose(taxTitles, 8));
        form->edtImposto->setFocus();
        QTest::keyClick(form->edtImposto, Qt::Key_Return, Qt::ControlModifier);
        modals.VerifyAllShown();
    }
    EXPECT_EQ(taxTitles, QStringList({QStringLiteral("Código"), QStringLiteral("Imposto"), QStringLiteral("Cód. Receita")}));
    EXPECT_EQ(form->edtImposto->text(), QStringLiteral("8"));
    EXPECT_EQ(listed(), QList<int>({73}));

    // The other client by its typed code; the tax cleared from the keyboard.
    form->edtImposto->selectAll();
    QTest::keyClick(form->edtImposto, Qt::Key_Backspace);
    QTest::keyClick(form->edtImposto, Qt::Key_Return);
    form->edtApelido->setFocus();
    form->edtApelido->selectAll();
    QTest::keyClicks(form->edtApelido, QStringLiteral("BETA"));
    QTest::keyClick(form->edtApelido, Qt::Key_Return);
    EXPECT_EQ(listed(), QList<int>({72}));
    form->Close();
}

// Before the first signature synchronisation the label says so rather than showing a zero date;
// the end of a run shows the date and time it recorded.
TEST_F(EProtocolWindows, SearchShowsTheLastSynchronisationOrThatNoneRan)
{
    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
    form->Show();
    EXPECT_EQ(form->lblUltimaSincronizacao->text(), QStringLiteral("Nenhuma sincronização realizada"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::ShowsWhole(form.get(), form->lblUltimaSincronizacao->text()));
    Exec(QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values (1, '2026-11-30', "
                        "'14:05:09')"));
    SendWindowMessage(form.get(), WindowMessage::User + 2000, 1);
    EXPECT_EQ(form->lblUltimaSincronizacao->text(),
              QStringLiteral("Última sincronização realizada em 30/11/2026 - 14:05:09"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::ShowsWhole(form.get(), form->lblUltimaSincronizacao->text()));

    // A later run that failed shows first, with the reason it stored beside its start (the one
    // this program kept only where none was stored: the server was gone too); the last success
    // keeps its time.
    Exec({QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values (-1, '2026-11-30', "
                         "'14:05:09')"),
          QStringLiteral("update SINC set LAST_SINC_DATE = '2026-12-01', LAST_SINC_TIME = '08:00:00' where TYPE_SINC = 1")});
    const QString head = QStringLiteral("Falha na sincronização de 01/12/2026 - 08:00:00");
    const QString last = QStringLiteral(".\nÚltima sincronização realizada em 30/11/2026 - 14:05:09");
    const auto shown = [&] {
        SendWindowMessage(form.get(), WindowMessage::User + 2000, 1);
        return form->lblUltimaSincronizacao->text();
    };
    SetSyncFailure(1, QStringLiteral("não foi possível conectar ao portal"));
    EXPECT_EQ(shown(), head + QStringLiteral(": não foi possível conectar ao portal") + last);
    Exec(QStringLiteral("update SINC set MOTIVO_FALHA = 'o portal respondeu com erro HTTP 503' where TYPE_SINC = 1"));
    EXPECT_EQ(shown(), head + QStringLiteral(": o portal respondeu com erro HTTP 503") + last);
    SetSyncFailure(1, QString());
    EXPECT_EQ(shown(), head + QStringLiteral(": o portal respondeu com erro HTTP 503") + last);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::ShowsWhole(form.get(), form->lblUltimaSincronizacao->text()));
    Exec(QStringLiteral("update SINC set MOTIVO_FALHA = null where TYPE_SINC = 1"));
    EXPECT_EQ(shown(), head + last);
    form->Close();
}

TEST_F(EProtocolWindows, CancelWindowNeedsAReasonAndConfirmationThenQueuesTheProtocol)
{
    Exec(QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                        "CLIENTEID, TUDO) values (70, 'x', 3, 2024, 1, '2024-04-01', 1, 501, 'N')"));
    Tax(501, 4, 100, 70);
    // A client's code and name of their columns' full length: the window stays on the screen.
    Exec(QStringLiteral("update CLIENTE set CODIGO = 'WÁ999911', NOME = '%1' where ID = 501")
             .arg(QStringLiteral("MÁQUINAS E EQUIPAMENTOS MÜLLER & WAGNER DO BRASIL LTDA").left(50)));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmCancelarProtocolo> form(CreateForm<TfrmCancelarProtocolo>(nullptr));
    form->SetProtocoloID(70);
    form->Show();
    QApplication::processEvents();
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
    QApplication::setActiveWindow(form.get());
    // The reason is typed as the window opens: the focus is in it, not on a button.
    ASSERT_EQ(QApplication::focusWidget(), form->txtMotivo);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234 67890"));
    EXPECT_EQ(form->txtMotivo->toPlainText(), QStringLiteral("1234 67890"));
    boxes.Expect(QStringLiteral("Informe o motivo do cancelamento"), BoxResult::Ok);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    boxes.VerifyAllShown();
    QTest::mouseClick(form->txtMotivo->viewport(), Qt::LeftButton);
    QTest::keyClick(form->txtMotivo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->txtMotivo, QStringLiteral("Valor errado"));
    boxes.Expect(QStringLiteral("Deseja realmente cancelar este protocolo?"), BoxResult::No);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_FALSE(form->Cancelado());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_CANCELADO")).toInt(), 0);
    boxes.Expect(QStringLiteral("Deseja realmente cancelar este protocolo?"), BoxResult::Yes);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_TRUE(form->Cancelado());
    EXPECT_EQ(Scalar(QStringLiteral("select CANCELADOMOTIVO from PROTOCOLO where ID = 70")).toString(),
              QStringLiteral("Valor errado"));
    ASSERT_EQ(queue_.protocols.size(), 1);
    EXPECT_EQ(queue_.protocols[0].ProtocoloId, 70);
    boxes.VerifyAllShown();
    QApplication::processEvents();
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
}

// Two workstations cancel the same protocol at once: the other commits its cancellation while this
// one is about to write. This one's cancellation takes the protocol first, so it finds it taken:
// nothing of its own is written (no second set of cancelled taxes, the other's reason and user
// stay), the user reads that another workstation cancelled it, and the search shows it so.
TEST_F(EProtocolWindows, CancelFromTwoWorkstationsAtOnceRecordsOnlyTheFirst)
{
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    Exec(QStringLiteral("update USUARIO set PRIMEIRO_NOME = 'Carla', ULTIMO_NOME = 'Mendes' where ID = %1").arg(admin_));
    Protocol(70, 501, today.addDays(-2));
    Tax(501, 4, 100, 70);
    Tax(501, 5, 50, 70);
    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
    form->Show();
    ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
    QAction *cancelar = FirstRowAction(*form, QStringLiteral("Cancelar e-Protocolo..."));
    ASSERT_NE(cancelar, nullptr);

    // The other workstation: its own transaction, committed when this one writes its first row.
    bool otherDone = false;
    const auto otherCancels = [&](const QString &sql, const QStringList &) {
        const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        if (otherDone || (verb != u"insert" && verb != u"update" && verb != u"delete"))
            return;
        otherDone = true;
        TOrvIBTransaction other;
        other.SetDefaultDatabase(module_->dbMain());
        other.SetParams(ReadCommittedParams());
        CancelaProtocolo(&other, 70, QStringLiteral("Cancelado pela outra estação"), admin_);
        other.Commit();
    };
    test::ScriptedModals modals;
    test::ScriptedMessages boxes;
    modals.Expect<TfrmCancelarProtocolo>([&](TfrmCancelarProtocolo *w) {
        QTest::mouseClick(w->txtMotivo->viewport(), Qt::LeftButton);
        QTest::keyClicks(w->txtMotivo, QStringLiteral("Guia com valor errado"));
        boxes.Expect(QStringLiteral("Deseja realmente cancelar este protocolo?"), BoxResult::Yes);
        boxes.Expect(QStringLiteral("O e-Protocolo Nº 70 já está cancelado: outra estação de trabalho o cancelou"),
                     BoxResult::Ok);
        SetFbTraceHook(otherCancels);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        SetFbTraceHook({});
        boxes.VerifyAllShown();
        EXPECT_FALSE(w->Cancelado());
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    });
    cancelar->trigger();
    modals.VerifyAllShown();
    ASSERT_TRUE(otherDone);
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID from IMPOSTO_CANCELADO where PROTOCOLOID = 70 order by 1")),
              (QList<QVariantList>{{4}, {5}}));
    EXPECT_EQ(Scalar(QStringLiteral("select CANCELADOMOTIVO from PROTOCOLO where ID = 70")).toString(),
              QStringLiteral("Cancelado pela outra estação"));
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")), QStringList{QStringLiteral("Cancelamento protocolo No. 70")});
    EXPECT_TRUE(queue_.protocols.isEmpty()) << "this workstation queued nothing";
    EXPECT_EQ(form->Grid->topLevelItemCount(), 0) << "the search reads again: no longer waiting for its signature";
    form->Close();

    // The other workstation is cancelling another protocol right now, not yet committed: this one
    // writes nothing and says so in Portuguese (not with the engine's lock text); the other's
    // cancellation then goes through alone.
    Protocol(71, 501, today.addDays(-2), QStringLiteral("0"), QStringLiteral("md5b"));
    Tax(501, 6, 30, 71);
    TOrvIBTransaction other;
    other.SetDefaultDatabase(module_->dbMain());
    other.SetParams(ReadCommittedParams());
    CancelaProtocolo(&other, 71, QStringLiteral("Cancelado pela outra estação"), admin_);
    modals.Expect<TfrmCancelarProtocolo>([&](TfrmCancelarProtocolo *w) {
        QTest::mouseClick(w->txtMotivo->viewport(), Qt::LeftButton);
        QTest::keyClicks(w->txtMotivo, QStringLiteral("Guia com valor errado"));
        boxes.Expect(QStringLiteral("Deseja realmente cancelar este protocolo?"), BoxResult::Yes);
        boxes.Expect(QStringLiteral("O e-Protocolo Nº 71 está sendo cancelado ou alterado em outra estação de trabalho "
                                    "neste momento. Nada foi gravado"),
                     BoxResult::Ok);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        boxes.VerifyAllShown();
        EXPECT_FALSE(w->Cancelado());
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ExecutaCancelamento(71, nullptr));
    modals.VerifyAllShown();
    ASSERT_FALSE(boxes.Shown().isEmpty());
    const QString shown = boxes.Shown().last().Text;
    EXPECT_FALSE(shown.contains(QLatin1String("lock"), Qt::CaseInsensitive)) << shown.toStdString();
    other.Commit();
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID from IMPOSTO_CANCELADO where PROTOCOLOID = 71")),
              (QList<QVariantList>{{6}}));
    EXPECT_EQ(Scalar(QStringLiteral("select CANCELADOMOTIVO from PROTOCOLO where ID = 71")).toString(),
              QStringLiteral("Cancelado pela outra estação"));
    EXPECT_TRUE(queue_.protocols.isEmpty());
}

TEST_F(EProtocolWindows, SearchByPeriodStateClientTaxAndRemark)
{
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    Protocol(71, 501, today.addDays(-10), QStringLiteral("0"));
    Protocol(72, 502, today.addDays(-50), QStringLiteral("1"));
    Protocol(73, 501, today.addMonths(-5), QStringLiteral("0"));
    Protocol(74, 502, today.addDays(-3), QStringLiteral("0"));  // cancelled: no authorised tax
    Tax(501, 4, 100, 71, QStringLiteral("Multa de mora"), today.addDays(1).toString(Qt::ISODate));
    Tax(501, 5, 50, 71, QStringLiteral("100% pago"), today.addDays(5).toString(Qt::ISODate));
    Tax(502, 14, 300, 72, QStringLiteral("juros"));
    Tax(501, 8, 70, 73, QStringLiteral("JUROS de 2023"), today.addDays(-1).toString(Qt::ISODate));
    Tax(502, 9, 10, 74, QString(), QStringLiteral("2024-04-19"), QStringLiteral("0"));

    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    auto ids = [&](TFiltroProtocolo f) {
        f.DataServidor = today;
        QList<int> out;
        for (const TProtocoloPesquisa &p : PesquisaProtocolos(tr.Handle(), f))
            out << p.ID;
        return out;
    };
    TFiltroProtocolo f;
    EXPECT_EQ(ids(f), QList<int>({71}));                      // three months, not signed
    f.Periodo = 3;
    EXPECT_EQ(ids(f), QList<int>({71, 73}));
    f.Assinado = true;
    f.Cancelado = true;
    EXPECT_EQ(ids(f), QList<int>({71, 72, 73, 74}));
    f.Periodo = 0;
    EXPECT_EQ(ids(f), QList<int>({71, 74}));
    f.Periodo = 3;
    f.NaoAssinado = f.Assinado = f.Cancelado = false;         // none ticked: not signed counts
    EXPECT_EQ(ids(f), QList<int>({71, 73}));
    f.NaoEnviado = true;
    f.Assinado = f.Cancelado = true;                           // ignored beside "not sent"
    EXPECT_EQ(ids(f), QList<int>({71, 73}));
    f.NaoEnviado = false;
    f.Assinado = f.NaoAssinado = f.Cancelado = true;
    f.ClienteID = ClientePorCodigo(tr.Handle(), QStringLiteral("ALFA"));
    EXPECT_EQ(ids(f), QList<int>({71, 73}));
    EXPECT_EQ(ClientePorCodigo(tr.Handle(), QStringLiteral("NADA")), 0);
    f.ImpostoID = ImpostoExistente(tr.Handle(), QStringLiteral("8"));
    EXPECT_EQ(ids(f), QList<int>({73}));
    EXPECT_EQ(ImpostoExistente(tr.Handle(), QStringLiteral("9999")), 0);
    f.ClienteID = 0;
    f.ImpostoID = 0;
    f.Obs = QStringLiteral("  juros   mora ");                 // any word, any case; blanks make no word
    EXPECT_EQ(ids(f), QList<int>({71, 72, 73}));
    f.Obs = QStringLiteral("100%");                            // the wildcard is a plain character
    EXPECT_EQ(ids(f), QList<int>({71}));
    f.Obs = QStringLiteral("%");
    EXPECT_EQ(ids(f), QList<int>({71}));

    f = TFiltroProtocolo();
    f.Periodo = 3;
    f.Assinado = f.Cancelado = true;
    f.DataServidor = today;
    const QList<TProtocoloPesquisa> rows = PesquisaProtocolos(tr.Handle(), f);
    tr.Rollback();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].Status(), QStringLiteral("Não Assinado"));
    EXPECT_EQ(rows[0].QtdDoc, 2);
    EXPECT_EQ(rows[0].Celulares, 1);
    EXPECT_EQ(rows[0].QtdExpirando, 1);
    EXPECT_EQ(rows[0].VencimentoTexto(today), today.addDays(1).toString(QStringLiteral("dd/MM/yyyy")) +
                                                  QStringLiteral(" [resta 1 dia]"));
    EXPECT_EQ(rows[0].EnviadoTexto(), QStringLiteral("Não Enviado"));
    EXPECT_EQ(rows[1].Status(), QStringLiteral("Assinado"));
    EXPECT_EQ(rows[1].EnviadoTexto(), QStringLiteral("Desnecessário email"));
    EXPECT_EQ(rows[2].VencimentoTexto(today).right(10), QStringLiteral(" [vencido]"));
    EXPECT_EQ(rows[3].Status(), QStringLiteral("Cancelado"));
    EXPECT_EQ(rows[3].VencimentoTexto(today), QStringLiteral("[cancelado]"));
    // The grid's pictures: the state first, then the nearest due date of a protocol to sign.
    EXPECT_EQ(IconeEstadoProtocolo(rows[0]), TIconeProtocolo::Vencendo);
    EXPECT_EQ(IconeEstadoProtocolo(rows[1]), TIconeProtocolo::Assinado);
    EXPECT_EQ(IconeEstadoProtocolo(rows[2]), TIconeProtocolo::Vencido);
    EXPECT_EQ(IconeEstadoProtocolo(rows[3]), TIconeProtocolo::Cancelado);

    TProtocoloPesquisa p;
    p.QtdDoc = 1;
    p.PrimeiroVencimento = today;
    EXPECT_TRUE(p.VencimentoTexto(today).endsWith(QStringLiteral(" [vence HOJE]")));
    p.PrimeiroVencimento = today.addDays(5);
    EXPECT_TRUE(p.VencimentoTexto(today).endsWith(QStringLiteral(" [restam 5 dias]")));
    p.EnvioData = QDate(1899, 12, 30);
    EXPECT_EQ(p.EnviadoTexto(), QStringLiteral("Não Enviado"));
    EXPECT_EQ(InicioPeriodoProtocolo(0, QDate(2024, 3, 31)), QDate(2024, 2, 29));
}

// Each upload line carries a progress bar and a state picture that follow its queue item as the
// window refreshes: waiting, sending (position capped at the maximum), sent, failed, refused by
// the queue, and waiting again after "Exportar novamente os movimentos que falharam".
TEST(ProtocolUploadList, BarsAndStatePicturesFollowTheQueueItems)
{
    test::RecordingQueue queue;
    SetCurrentUploadQueue(&queue);
    queue.addItem(std::make_unique<TUpload>(TUploadKind::Protocolo));
    queue.addItem(std::make_unique<TUpload>(TUploadKind::Protocolo));
    TUpload *sent = queue.UploadItem(0);
    TUpload *failed = queue.UploadItem(1);
    TProtocolUploadList list;
    list.SetShowTries(true);
    list.AddUpload(0, 70, QStringLiteral("ALFA"), QStringLiteral("Alfa Ltda"), 2024, 3);
    list.AddUpload(1, 71, QStringLiteral("BETA"), QStringLiteral("Beta SA"), 2024, 3);
    list.AddUpload(-1, 72, QStringLiteral("GAMA"), QStringLiteral("Gama ME"), 2024, 3);

    struct Line {
        TIconeProtocolo state;
        int percent;
        QString status;
    };
    const auto expectLines = [&](const QList<Line> &lines, const char *when) {
        for (int row = 0; row < lines.size(); ++row) {
            SCOPED_TRACE(std::string(when) + ", line " + std::to_string(row));
            EXPECT_EQ(list.StateIcon(row), lines[row].state);
            EXPECT_FALSE(list.topLevelItem(row)->icon(list.columnCount() - 1).isNull()) << "the progress column shows it";
            EXPECT_EQ(list.ShownPercent(row), lines[row].percent);
            EXPECT_EQ(list.StatusText(row), lines[row].status);
        }
    };
    const QString refused = QStringLiteral("Não enviado: o portal não está configurado.");
    expectLines({{TIconeProtocolo::EnvioAguardando, 0, QStringLiteral("Aguardando na fila...")},
                 {TIconeProtocolo::EnvioAguardando, 0, QStringLiteral("Aguardando na fila...")},
                 {TIconeProtocolo::EnvioFalha, 0, refused}},
                "queued");

    sent->SetMaximo(200);
    sent->SetPosicao(50);
    sent->Status.Tentativas = 1;
    sent->Status.Enviando = true;
    failed->SetMaximo(80);
    failed->SetPosicao(20);
    failed->Status.Concluido = true;
    failed->Status.ComErro = true;
    failed->SetMensagem(QStringLiteral("Senha do portal inválida"));
    list.Refresh();
    expectLines({{TIconeProtocolo::EnvioEnviando, 25, QStringLiteral("Enviando...   ...tente 1")},
                 {TIconeProtocolo::EnvioFalha, 25, QStringLiteral("Senha do portal inválida")}},
                "sending");

    sent->SetPosicao(260);
    list.Refresh();
    EXPECT_EQ(list.ShownPercent(0), 100);
    EXPECT_EQ(sent->GetPosicao(), 200) << "a position past the maximum is capped";

    sent->Status.Enviando = false;
    sent->Status.Enviado = true;
    sent->Status.Concluido = true;
    list.Refresh();
    expectLines({{TIconeProtocolo::EnvioCompletado, 100, QStringLiteral("Completado")}}, "sent");

    list.ExportarNovamenteFalhas();
    expectLines({{TIconeProtocolo::EnvioCompletado, 100, QStringLiteral("Completado")},
                 {TIconeProtocolo::EnvioAguardando, 0, QStringLiteral("Aguardando na fila...")}},
                "sent again");
    SetCurrentUploadQueue(nullptr);
}

TEST(EProtocolDetail, DueDateWarningsOnlyWhileUnsigned)
{
    const QDate servidor(2024, 4, 10);
    struct Case {
        bool naoAssinado;
        QDate vencimento;
        TAvisoVencimento aviso;
    };
    const Case cases[] = {
        {true, QDate(2024, 4, 9), TAvisoVencimento::Vencido},   {true, QDate(2024, 4, 10), TAvisoVencimento::Vencido},
        {true, QDate(2024, 4, 11), TAvisoVencimento::Vencendo}, {true, QDate(2024, 4, 13), TAvisoVencimento::Vencendo},
        {true, QDate(2024, 4, 14), TAvisoVencimento::Nenhum},   {false, QDate(2024, 4, 1), TAvisoVencimento::Nenhum},
        {true, QDate(), TAvisoVencimento::Nenhum},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AvisoVencimento(c.naoAssinado, c.vencimento, servidor), c.aviso)
            << c.vencimento.toString(Qt::ISODate).toStdString() << " " << c.naoAssinado;
}

TEST(EProtocolDetail, GuidePagesAndCellphones)
{
    EXPECT_EQ(PaginaGuia(5, true), QStringLiteral("tvx_guia_anexo.php"));
    EXPECT_EQ(PaginaGuia(1, false), QStringLiteral("tvx_guia_darf.php"));
    EXPECT_EQ(PaginaGuia(4, false), QStringLiteral("tvx_guia_iss.php"));
    EXPECT_EQ(PaginaGuia(6, false), QString());
    struct Case {
        TCelulares c;
        QStringList errors;
    };
    const QString p = QStringLiteral("< CELULARES > - ");
    const Case cases[] = {
        {{"55", "11", "912345678", "55", "", ""}, {}},
        {{"55", "11", "32345678", "55", "", ""}, {}},
        {{"55", "", "", "55", "11", "32345678"}, {p + "Número do celular 2 inválido!"}},
        {{"55", "11", "912345678", "55", "11", "912345678"},
         {p + "Número do celular 2 não pode ser igual ao celular 1!", p + "Número do celular 2 não pode ser igual ao celular 1!"}},
        {{"", "11", "", "55", "", ""}, {p + "Falta informar o celular 1!", p + "Falta informar o celular 1!"}},
        {{"999", "", "", "55", "", ""}, {p + "Falta informar o Código País 1 correto DDI!"}},
        {{"55", "", "", "55", "", ""}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidarCelulares(c.c), c.errors) << c.c.Tel1.toStdString() << "/" << c.c.Tel2.toStdString();
}

} // namespace
} // namespace tarvix

namespace tarvix {
namespace {

// Whether the grid's cell shows more than one colour inside the square of `size` pixels drawn
// 4 pixels from its top-left corner (a picture drawn there).
bool CellShowsPicture(TCmDBGrid *grid, int row, int column, int size)
{
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QRect square(cell.left() + 4, cell.top() + 4, size, size);
    const QRgb first = image.pixel(square.topLeft());
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// The row of the grid whose `field` shows `text`, -1 when none.
int GridRow(TCmDBGrid *grid, const QString &field, const QString &text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->RowDisplayText(row, field) == text)
            return row;
    return -1;
}

// The detail of a standing protocol and the history of a cancelled one, opened from the search
// by a double click: the taxes on two lines under display titles, the due-date warnings drawn in
// the icon column, and the cancelled taxes on the red rows.
// A signer's cellphone saved in the protocol's detail (its "editar", typed in the cellphone
// window) shows in the list's "Qtd. Celular(es)" as soon as the detail closes, on the same
// protocol, as does one another workstation saved meanwhile.
TEST_F(EProtocolWindows, SearchListShowsWhatTheDetailSavedWhenItCloses)
{
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    Protocol(71, 501, today.addDays(-2));
    Protocol(75, 502, today.addDays(-1));
    Tax(501, 4, 100, 71, QString(), today.addDays(10).toString(Qt::ISODate));
    Tax(502, 4, 200, 75, QString(), today.addDays(10).toString(Qt::ISODate));
    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
    form->Show();
    QTest::mouseClick(form->chkCancelado, Qt::LeftButton);
    const auto row = [&](int id) -> QTreeWidgetItem * {
        for (int i = 0; i < form->Grid->topLevelItemCount(); ++i)
            if (form->Grid->topLevelItem(i)->text(1) == QString::number(id))
                return form->Grid->topLevelItem(i);
        return nullptr;
    };
    ASSERT_NE(row(75), nullptr);
    EXPECT_EQ(row(75)->text(5), QStringLiteral("0"));
    const auto openDetail = [&](const std::function<void(TfrmProtocoloDetalhe *)> &inDetail) {
        test::ScriptedModals modals;
        modals.Expect<TfrmProtocoloDetalhe>([&](TfrmProtocoloDetalhe *w) {
            inDetail(w);
            QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        });
        const QPoint at(10, form->Grid->visualItemRect(row(75)).center().y());
        QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form->Grid->viewport(), Qt::LeftButton, {}, at);
        modals.VerifyAllShown();
    };
    // Typed in the cellphone window of the signer's "editar".
    openDetail([&](TfrmProtocoloDetalhe *w) {
        QTreeWidgetItem *eva = nullptr;
        for (int i = 0; i < w->ListUsuarios->topLevelItemCount(); ++i)
            if (w->ListUsuarios->topLevelItem(i)->text(1) == QStringLiteral("eva"))
                eva = w->ListUsuarios->topLevelItem(i);
        ASSERT_NE(eva, nullptr);
        test::ScriptedModals phones;
        phones.Expect<TfrmProtocoloDetalheCelular>([](TfrmProtocoloDetalheCelular *c) {
            for (const auto &[edit, text] : {std::pair{c->edDDD1, "11"}, std::pair{c->edTel1, "987654321"}}) {
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClicks(edit, QString::fromLatin1(text));
            }
            QTest::mouseClick(c->btnOK, Qt::LeftButton);
        });
        QWidget *panels = w->ListUsuarios->viewport();
        QTest::mouseClick(panels, Qt::LeftButton, {},
                          QPoint(panels->width() - 20, w->ListUsuarios->visualItemRect(eva).center().y()));
        phones.VerifyAllShown();
    });
    EXPECT_EQ(Scalar(QStringLiteral("select SMS_TEL_1 from TARVIX_USUARIO where ID = 605")).toString().trimmed(),
              QStringLiteral("987654321"));
    ASSERT_NE(row(75), nullptr);
    EXPECT_EQ(row(75)->text(5), QStringLiteral("1"));
    EXPECT_EQ(form->Grid->currentItem(), row(75));
    // Saved by another workstation while the detail is open.
    openDetail([&](TfrmProtocoloDetalhe *) {
        Exec(QStringLiteral("update TARVIX_USUARIO set SMS_COD_PAIS_2 = '55', SMS_DDD_2 = '21', SMS_TEL_2 = "
                            "'933334444' where ID = 605"));
    });
    ASSERT_NE(row(75), nullptr);
    EXPECT_EQ(row(75)->text(5), QStringLiteral("2"));
    EXPECT_EQ(form->Grid->currentItem(), row(75));
    form->Close();
}

TEST_F(EProtocolWindows, DetailAndCancelledHistoryGridsOpenedFromTheSearch)
{
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    Protocol(71, 501, today.addDays(-2));
    Exec({QStringLiteral("update USUARIO set PRIMEIRO_NOME = 'Carla', ULTIMO_NOME = 'Mendes' where ID = %1").arg(admin_),
          QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                         "CLIENTEID, TUDO, ASSINADO, CANCELADOPOR, CANCELADOEM, CANCELADOMOTIVO) values (74, 'md5', 3, "
                         "2024, 1, '%1', %2, 502, 'N', '0', %2, '%1', 'Valor errado no mês')")
              .arg(today.addDays(-3).toString(Qt::ISODate))
              .arg(admin_),
          QStringLiteral("insert into IMPOSTO_CANCELADO (PROTOCOLOID, IMPOSTOID, REFERENCIA, VENCIMENTO, VALOR) values "
                         "(74, 9, '2024-03-01', '2024-04-19', 10)"),
          QStringLiteral("insert into IMPOSTO_CANCELADO (PROTOCOLOID, IMPOSTOID, REFERENCIA, VENCIMENTO, VALOR) values "
                         "(74, 14, '2024-03-01', '2024-04-20', 1234.5)")});
    Tax(501, 4, 100, 71, QStringLiteral("Multa de mora"), today.addDays(1).toString(Qt::ISODate));
    Tax(501, 5, 50, 71, QString(), today.addDays(10).toString(Qt::ISODate));
    Tax(502, 9, 10, 74, QString(), QStringLiteral("2024-04-19"), QStringLiteral("0"));
    const QString titulo4 = Scalar(QStringLiteral("select TITULO from IMPOSTO where ID = 4")).toString().trimmed();
    const QString titulo5 = Scalar(QStringLiteral("select TITULO from IMPOSTO where ID = 5")).toString().trimmed();
    const QString titulo14 = Scalar(QStringLiteral("select TITULO from IMPOSTO where ID = 14")).toString().trimmed();

    TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
    form->Show();
    QTest::mouseClick(form->chkCancelado, Qt::LeftButton);
    const auto doubleClick = [&](int id) {
        for (int i = 0; i < form->Grid->topLevelItemCount(); ++i)
            if (form->Grid->topLevelItem(i)->text(1) == QString::number(id)) {
                const QPoint at(10, form->Grid->visualItemRect(form->Grid->topLevelItem(i)).center().y());
                QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(form->Grid->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        ADD_FAILURE() << "protocol " << id << " is not listed";
    };

    test::ScriptedModals modals;
    modals.Expect<TfrmProtocoloDetalhe>([&](TfrmProtocoloDetalhe *w) {
        TCmDBGrid *grid = w->GridImpostos;
        EXPECT_EQ(test::GridTitles(grid), QStringList({QStringLiteral(" "), QStringLiteral("Imposto/Criado ou autorizado por"),
                                                       QStringLiteral("Perio. Apur./Vencimento"),
                                                       QStringLiteral("Valor/Origem")}));
        EXPECT_EQ(test::RawGridTitles(w), QStringList());
        EXPECT_EQ(test::NarrowViews(w), QStringList());
        const int dueTomorrow = GridRow(grid, QStringLiteral("TITULO"), titulo4);
        const int dueLater = GridRow(grid, QStringLiteral("TITULO"), titulo5);
        ASSERT_GE(dueTomorrow, 0);
        ASSERT_GE(dueLater, 0);
        // The second lines: who created the tax, its due date, its origin.
        EXPECT_EQ(grid->RowDisplayText(dueTomorrow, QStringLiteral("calcUsuario")), QStringLiteral("Carla Mendes"));
        EXPECT_EQ(grid->RowDisplayText(dueTomorrow, QStringLiteral("VENCIMENTO")),
                  today.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(grid->RowDisplayText(dueTomorrow, QStringLiteral("calcValor")), QStringLiteral("100,00"));
        EXPECT_EQ(grid->RowDisplayText(dueTomorrow, QStringLiteral("calcORIGEM")), QStringLiteral("Digitado"));
        // Two lines per row, and the expiring picture only on the tax due tomorrow.
        EXPECT_GE(grid->rowHeight(dueTomorrow), 2 * grid->fontMetrics().height());
        EXPECT_TRUE(CellShowsPicture(grid, dueTomorrow, 0, 24));
        EXPECT_FALSE(CellShowsPicture(grid, dueLater, 0, 24));
        w->btnCancel->click();
    });
    doubleClick(71);
    modals.Expect<TfrmHistoricoProtocoloCancelado>([&](TfrmHistoricoProtocoloCancelado *w) {
        TCmDBGrid *grid = w->GridCancelados;
        EXPECT_EQ(test::GridTitles(grid), QStringList({QStringLiteral(" "), QStringLiteral("Imposto/Cancelado Por"),
                                                       QStringLiteral("Referência/Vencimento"), QStringLiteral("Valor/Origem")}));
        EXPECT_EQ(test::RawGridTitles(w), QStringList());
        EXPECT_EQ(test::NarrowViews(w), QStringList());
        const int row = GridRow(grid, QStringLiteral("TITULO"), titulo14);
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid->RowDisplayText(row, QStringLiteral("NOME_COMPLETO")), QStringLiteral("Carla Mendes"));
        EXPECT_EQ(grid->RowDisplayText(row, QStringLiteral("REFERENCIA")), QStringLiteral("03/2024"));
        EXPECT_EQ(grid->RowDisplayText(row, QStringLiteral("VENCIMENTO")), QStringLiteral("20/04/2024"));
        EXPECT_EQ(grid->RowDisplayText(row, QStringLiteral("VALOR")), QStringLiteral("1.234,50"));
        // Rows not selected are red, each with the error picture.
        const int other = 1 - grid->currentIndex().row();
        EXPECT_EQ(grid->CellColor(other, 1), QColor(255, 64, 64));
        EXPECT_TRUE(CellShowsPicture(grid, other, 0, 16));
        w->btnCancel->click();
    });
    doubleClick(74);
    modals.VerifyAllShown();
    form->Close();
}

} // namespace
} // namespace tarvix
