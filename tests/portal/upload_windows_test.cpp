// The upload windows over a queue whose sends do not start (the test moves the items): one
// register upload at a time, protocols queued once per month, progress capped at the maximum,
// closing refused while uploads are pending.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "controls/common/widget_cover.h"
#include "controls/pictures/upload_pictures.h"
#include "controls/simple/orv_date_edit.h"
#include "forms/core/form.h"
#include "portal/queue/upload_center.h"
#include "portal/queue/upload_center_core.h"
#include "portal/windows/frm_exportar_cadastro_fila.h"
#include "portal/windows/frm_exportar_movimento_fila.h"
#include "controls/buttons/cm_button.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"
#include "support/grid_titles.h"
#include "support/message_script.h"
#include "support/office_fixture.h"
#include "support/whole_reads.h"

#include "tests/importers/query_plans.h"
#include "tests/portal/upload_header_span.h"

namespace tarvix::test {
namespace {

// A portal configured at an address nobody answers: items queue, nothing is sent.
TPortalSettings ConfiguredSettings()
{
    TPortalSettings settings;
    settings.Option.Exportacao.CHAVE_EXP = QStringLiteral("http://127.0.0.1:1");
    settings.Option.Exportacao.SENHA_EXP = QStringLiteral("x");
    return settings;
}

class UploadWindowsTest : public OfficeFormTest {
protected:
    void SetUp() override
    {
        OfficeFormTest::SetUp();
        queue_ = std::make_unique<TUploadCenterCore>(
            [this] {
                TPortalSettings settings;
                settings.Option.Exportacao.CHAVE_EXP = QStringLiteral("http://127.0.0.1:1");
                settings.Option.Exportacao.SENHA_EXP = configured_ ? QStringLiteral("x") : QString();
                return settings;
            },
            nullptr, [](TUploadKind) { return TUploadSender(); });
        queue_->SetTimerEnabled(false);
        SetCurrentUploadQueue(queue_.get());
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        queue_.reset();
        OfficeFormTest::TearDown();
    }
    void Finish(int index, bool sent)
    {
        TUpload *item = queue_->UploadItem(index);
        item->Status.Concluido = true;
        item->Status.Enviado = sent;
        item->NotifyChanged();
    }

    bool configured_ = true;
    std::unique_ptr<TUploadCenterCore> queue_;
};

TEST_F(UploadWindowsTest, RegisterWindowQueuesOneUploadAtATimeAndGuardsClosing)
{
    TFormPtr<TfrmExportarCadastroFila> form(CreateForm<TfrmExportarCadastroFila>(nullptr));
    form->Show();
    // The progress grid's header, with the row lined up under it.
    EXPECT_EQ(form->hdrUpload->Titles(),
              (QStringList{"Código", "Razão Social / Nome", "Ref.:", "Progresso Upload"}));
    // The progress section, at least its 265 pixels, reaches the rows' right edge.
    EXPECT_EQ(form->hdrUpload->Widths().mid(0, 3), (QList<int>{70, 260, 56}));
    EXPECT_GE(form->hdrUpload->Widths().last(), 265);
    EXPECT_EQ(HeaderShortOfRows(form->hdrUpload, form->grdUpload).toStdString(), "");
    EXPECT_TRUE(form->hdrUpload->isVisible());
    QTest::mouseClick(form->btnExportar, Qt::LeftButton);
    QTest::mouseClick(form->btnExportar, Qt::LeftButton);
    EXPECT_EQ(queue_->Count(), 1);
    ASSERT_NE(form->Row(), nullptr);
    EXPECT_EQ(form->Row()->CellWidths(), (QList<int>{70 + 260 + 56, form->hdrUpload->Widths().last()}))
        << "the text spans code, name and month";
    EXPECT_EQ(HeaderShortOfRows(form->hdrUpload, form->grdUpload).toStdString(), "");
    EXPECT_EQ(form->Row()->height(), 21);
    EXPECT_GE(form->grdUpload->contentsRect().height(), 2 * 21) << "room for two rows";
    EXPECT_LE(std::abs(form->Row()->mapTo(form.get(), QPoint(0, 0)).x() - form->hdrUpload->mapTo(form.get(), QPoint(0, 0)).x()),
              form->grdUpload->frameWidth());
    EXPECT_TRUE(queue_->UploadItem(0)->SomenteAlterados);
    EXPECT_EQ(form->Row()->StatusText(), QStringLiteral("Aguardando na fila..."));

    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Essa tela não pode ser fechada"), BoxResult::Ok);
        form->Close();
        EXPECT_TRUE(form->isVisible());
    }
    // Position beyond the maximum: shown as 100% and set back.
    TUpload *item = queue_->UploadItem(0);
    item->SetMaximo(200);
    item->SetPosicao(250);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Row()->Percent(), 100);
    EXPECT_EQ(item->GetPosicao(), 200);

    // while sending, the row says which try it is
    item->Status.Enviando = true;
    item->Status.Tentativas = 2;
    form->Row()->Refresh();
    EXPECT_EQ(form->Row()->StatusText(), QStringLiteral("Enviando...    ...tente 2"));
    item->Status.Enviando = false;

    Finish(0, false);
    item->Status.ComErro = true;
    item->SetMensagem(QStringLiteral("Erro:senha inválida"));
    form->Row()->Refresh();
    EXPECT_EQ(form->Row()->StatusText(), QStringLiteral("Erro:senha inválida"));
    form->Exportar();
    EXPECT_EQ(queue_->Count(), 2) << "a finished upload is replaced by a new one";
    form->CancelarEnvio();
    EXPECT_FALSE(queue_->HaPendentes());
    form->Close();
    EXPECT_FALSE(form->isVisible());
}

// Every state of an upload shows its own picture beside its status text: in the rows of the
// upload windows (the label just left of the text) and in the queue window's grid (the status
// cell's picture).
TEST_F(UploadWindowsTest, EachStateShowsItsPictureBesideItsText)
{
    const auto image = [](TUploadPicture p) {
        return UploadPicture(p).pixmap(kUploadPictureSize, kUploadPictureSize).toImage();
    };
    const TUploadPicture all[] = {TUploadPicture::Fila, TUploadPicture::Enviando, TUploadPicture::Enviado,
                                  TUploadPicture::Falha};
    for (TUploadPicture a : all)
        for (TUploadPicture b : all)
            if (a != b) {
                EXPECT_NE(image(a), image(b)) << UploadPictureName(a).toStdString();
            }

    TFormPtr<TfrmExportarCadastroFila> form(CreateForm<TfrmExportarCadastroFila>(nullptr));
    form->Show();
    QTest::mouseClick(form->btnExportar, Qt::LeftButton);
    ASSERT_NE(form->Row(), nullptr);
    TfrmUploadCenter center(ConfiguredSettings, nullptr, [](TUploadKind) { return TUploadSender(); });
    center.Core().SetTimerEnabled(false);
    ASSERT_EQ(center.Core().AdicionaCadastro(false), 0);

    const struct {
        const char *state;
        bool enviando, concluido, enviado, comErro;
        QString text;
        TUploadPicture picture;
    } cases[] = {
        {"queued", false, false, false, false, QStringLiteral("Aguardando na fila..."), TUploadPicture::Fila},
        {"sending", true, false, false, false, QStringLiteral("Enviando...    ...tente 1"), TUploadPicture::Enviando},
        {"sent", false, true, true, false, QStringLiteral("Completado"), TUploadPicture::Enviado},
        {"failed", false, true, false, false, QStringLiteral("Falha"), TUploadPicture::Falha},
        {"failed with its reason", false, true, false, true, QStringLiteral("Erro:conexão"), TUploadPicture::Falha},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        for (TUpload *item : {queue_->UploadItem(0), center.Core().UploadItem(0)}) {
            item->Status.Enviando = c.enviando;
            item->Status.Concluido = c.concluido;
            item->Status.Enviado = c.enviado;
            item->Status.ComErro = c.comErro;
            item->Status.Tentativas = 1;
            item->SetMensagem(c.comErro ? c.text : QString());
            item->NotifyChanged();
        }
        QCoreApplication::processEvents();

        TUploadRowView *row = form->Row();
        row->Refresh();
        ASSERT_EQ(row->StatusText(), c.text);
        QLabel *picture = row->StatusPicture();
        EXPECT_TRUE(picture->isVisible());
        EXPECT_EQ(picture->property(kUploadPictureName).toString(), UploadPictureName(c.picture));
        EXPECT_EQ(picture->pixmap().toImage(), image(c.picture));
        // Beside the text: on its line, just left of it.
        QLabel *text = nullptr;
        for (QLabel *label : row->findChildren<QLabel *>())
            if (label->text() == c.text)
                text = label;
        ASSERT_NE(text, nullptr);
        const QRect pictureAt(picture->mapTo(row, QPoint()), picture->size());
        const QRect textAt(text->mapTo(row, QPoint()), text->size());
        EXPECT_LE(pictureAt.right(), textAt.left());
        EXPECT_LE(textAt.left() - pictureAt.right(), 12);
        EXPECT_TRUE(pictureAt.top() < textAt.bottom() && textAt.top() < pictureAt.bottom());

        QTableWidgetItem *cell = center.Grid()->item(0, 3);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(), c.text);
        EXPECT_EQ(cell->data(kUploadPictureRole).toString(), UploadPictureName(c.picture));
        EXPECT_EQ(cell->icon().pixmap(kUploadPictureSize, kUploadPictureSize).toImage(), image(c.picture));
    }
    form->CancelarEnvio();
}

TEST_F(UploadWindowsTest, RefusedUploadShowsThePortalIsNotConfigured)
{
    configured_ = false;
    queue_->RecarregaOpcoes();
    TFormPtr<TfrmExportarCadastroFila> form(CreateForm<TfrmExportarCadastroFila>(nullptr));
    form->Exportar();
    EXPECT_EQ(queue_->Count(), 0);
    EXPECT_EQ(form->Row()->StatusText(), QStringLiteral("Portal não configurado"));
}

TEST_F(UploadWindowsTest, MovementWindowQueuesEachProtocolOncePerMonth)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (11, 'C11', 'Açougue')"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (500, 3, 2024, 10)"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (501, 3, 2024, 10)"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (502, 3, 2024, 11)")});
    module_->SetParam(QStringLiteral("APELIDO"), QStringLiteral("10"));
    module_->SetParam(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("15/03/2024"));
    TFormPtr<TfrmExportarMovimentoFila> form(CreateForm<TfrmExportarMovimentoFila>(nullptr));
    form->Show();
    QTreeWidget *list = form->ListEmpresas;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Protocolo Nº"));
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Razão Social / Nome"));
    EXPECT_EQ(CutHeaderTitles(list->header(), QStringLiteral("ListEmpresas")).join('\n').toStdString(), "");
    EXPECT_TRUE(list->isColumnHidden(4)) << "the client's ID";
    // The remembered client's protocols first, checked and in bold.
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("Padaria"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("Padaria"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(list->topLevelItem(1)->font(0).bold());
    EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(form->hdrUpload->isVisible()) << "no progress grid before the first upload";

    // The third protocol ticked by a click in its box; "Exportar web" twice queues each once.
    QTreeWidgetItem *third = list->topLevelItem(2);
    const QRect box = list->visualItemRect(third);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
    ASSERT_EQ(third->checkState(0), Qt::Checked);
    QTest::mouseClick(form->btnExportar, Qt::LeftButton);
    QTest::mouseClick(form->btnExportar, Qt::LeftButton);
    EXPECT_EQ(queue_->Count(), 3);
    // The progress grid: its titled header, the rows' cells under its sections.
    ASSERT_TRUE(form->hdrUpload->isVisible());
    EXPECT_EQ(form->hdrUpload->Titles(),
              (QStringList{"Protocolo Nº", "Código", "Razão Social / Nome", "Progresso Upload"}));
    EXPECT_EQ(CutHeaderTitles(form->hdrUpload, QStringLiteral("hdrUpload")).join('\n').toStdString(), "");
    ASSERT_EQ(form->Rows().size(), 3);
    EXPECT_EQ(form->Rows().first()->CellWidths(), form->hdrUpload->Widths());
    EXPECT_EQ(HeaderShortOfRows(form->hdrUpload, form->scroll).toStdString(), "");
    EXPECT_EQ(form->Rows().last()->StatusText().trimmed(), QStringLiteral("Aguardando na fila..."));
    EXPECT_EQ(queue_->UploadItem(0)->DataReferencia(), QDate(2024, 3, 15));
    form->edtDataRef->setDate(QDate(2024, 4, 1));
    EXPECT_EQ(list->topLevelItemCount(), 0);

    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("processo de envio de movimento"), BoxResult::Ok);
        form->Close();
    }
    form->CancelarEnvios();
    form->Close();
    EXPECT_EQ(module_->GetParam(QStringLiteral("DATA_REFERENCIA")), QStringLiteral("01/04/2024"));
}

// The upload windows that refuse to close while their sends run say how to cancel them by the
// mouse and by the keys: Tab reaches the progress list and Shift+F10 there opens its menu, whose
// item the box names.
TEST_F(UploadWindowsTest, TheBoxRefusingToCloseNamesTheListsMenuItemAndItsKeys)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (500, 3, 2024, 10)")});
    module_->SetParam(QStringLiteral("APELIDO"), QStringLiteral("10"));
    module_->SetParam(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("15/03/2024"));
    const struct {
        const char *window, *item;
        std::function<TForm *()> make;
        std::function<QWidget *(TForm *)> list;
        std::function<void(TForm *)> queue;
    } rows[] = {
        {"Exportar Cadastro", "Cancelar envio", [] { return CreateForm<TfrmExportarCadastroFila>(nullptr); },
         [](TForm *f) { return static_cast<TfrmExportarCadastroFila *>(f)->grdUpload; },
         [](TForm *f) { QTest::mouseClick(static_cast<TfrmExportarCadastroFila *>(f)->btnExportar, Qt::LeftButton); }},
        {"Exportar Movimento", "Cancelar envios", [] { return CreateForm<TfrmExportarMovimentoFila>(nullptr); },
         [](TForm *f) { return static_cast<TfrmExportarMovimentoFila *>(f)->scroll; },
         [](TForm *f) { QTest::mouseClick(static_cast<TfrmExportarMovimentoFila *>(f)->btnExportar, Qt::LeftButton); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.window);
        const QString item = QString::fromLatin1(row.item);
        TFormPtr<TForm> form(row.make());
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        row.queue(form.get());
        ASSERT_TRUE(queue_->HaPendentes());
        {
            ScriptedMessages boxes;
            boxes.Expect(QStringLiteral("Essa tela não pode ser fechada"), BoxResult::Ok);
            form->Close();
            EXPECT_TRUE(form->isVisible());
            ASSERT_EQ(boxes.Shown().size(), 1);
            const QString text = boxes.Shown().at(0).Text;
            EXPECT_TRUE(text.contains(QLatin1Char('"') + item + QLatin1Char('"'))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("botão direito do mouse"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Shift+F10 com a lista em foco"))) << text.toStdString();
        }
        // Tab reaches the list.
        QWidget *list = row.list(form.get());
        for (int i = 0; i < 40 && QApplication::focusWidget() != list; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), list);
        // Shift+F10 opens the list's menu; its item cancels the sends.
        QStringList items;
        QTimer::singleShot(0, [&items, &item] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *cancel = nullptr;
            for (QAction *action : menu->actions()) {
                items << action->text();
                if (action->text() == item)
                    cancel = action;
            }
            menu->close();
            if (cancel)
                cancel->trigger();
        });
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(items.contains(item)) << items.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(queue_->HaPendentes());
        form->Close();
        EXPECT_FALSE(form->isVisible());
    }
}

// The month's list reads the protocols of that month, not every protocol of the office's years
// (support/whole_reads.h), and so does another month chosen in the window.
TEST_F(UploadWindowsTest, MovementWindowReadsTheMonthsProtocolsByAnIndex)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (500, 3, 2024, 10)"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (501, 4, 2024, 10)")});
    module_->SetParam(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("15/03/2024"));
    RepeatedQueries traced;
    TFormPtr<TfrmExportarMovimentoFila> form(CreateForm<TfrmExportarMovimentoFila>(nullptr));
    form->Show();
    EXPECT_EQ(form->ListEmpresas->topLevelItemCount(), 1);
    // The next month, picked in the date's calendar by keys.
    form->edtDataRef->setFocus();
    QTest::keyClick(form->edtDataRef, Qt::Key_F4);
    QWidget *days = QApplication::focusWidget();
    ASSERT_TRUE(days && form->edtDataRef->calendarWidget()->isAncestorOf(days));
    QTest::keyClick(days, Qt::Key_PageDown);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(form->ListEmpresas->topLevelItem(0)->text(1), QStringLiteral("501"));
    EXPECT_EQ(WholeReads(module_->dbMain(), traced.Executed()).join(QStringLiteral("\n\n")).toStdString(), "");
    form->Close();
}

TEST_F(UploadWindowsTest, HandOverWithNoticeNeedsTheAcknowledgement)
{
    TFormPtr<TfrmExportarMovimentoFila> form(CreateForm<TfrmExportarMovimentoFila>(nullptr));
    form->EnqueueMovementUpload(2024, 3, true, QStringLiteral("Padaria"), QStringLiteral("C10"), 10, 500);
    form->Show();
    EXPECT_FALSE(form->pnlSelecao->isVisible());
    EXPECT_TRUE(form->chbCiente->isVisible());
    EXPECT_EQ(queue_->UploadItem(0)->Referencia, QStringLiteral("1/3/2024"));
    // While sending, the protocol's row says which try it is, repainted on the item's notice.
    ASSERT_EQ(form->Rows().size(), 1);
    TUpload *item = queue_->UploadItem(0);
    item->Status.Enviando = true;
    item->Status.Tentativas = 3;
    ASSERT_TRUE(item->OnAlteracao);
    item->OnAlteracao(item);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Rows().first()->StatusText(), QStringLiteral("Enviando...    ...tente 3"));
    item->Status.Enviando = false;
    Finish(0, true);
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("declarar ter lido"), BoxResult::Ok);
        form->Close();
        EXPECT_TRUE(form->isVisible());
    }
    form->chbCiente->setChecked(true);
    form->Close();
    EXPECT_FALSE(form->isVisible());
}

// A row's texts are read whole at the window's opening size: a client code of the register's
// full length widens its section (every row follows), a name longer than its room and a
// failure's reason show whole as their tooltip.
TEST_F(UploadWindowsTest, MovementRowsShowTheClientCodeWholeAndTheRestAsTooltip)
{
    const QString name = QStringLiteral("Comércio de Materiais de Construção Irmãos Beta Ltda");
    TFormPtr<TfrmExportarMovimentoFila> form(CreateForm<TfrmExportarMovimentoFila>(nullptr));
    form->EnqueueMovementUpload(2024, 3, false, name, QStringLiteral("00000000"), 10, 500);
    form->Show();
    ASSERT_EQ(form->Rows().size(), 1);
    const TUploadRowView *row = form->Rows().first();
    EXPECT_EQ(row->CellWidths(), form->hdrUpload->Widths());
    const auto shown = [](const QLabel *label) {
        return label->fontMetrics().horizontalAdvance(label->text()) + label->indent() <= label->width();
    };
    const QString failure = QStringLiteral("Erro:senha do portal recusada pelo servidor (verifique as opções do escritório)");
    TUpload *item = queue_->UploadItem(0);
    item->Status.Concluido = true;
    item->Status.Enviado = false;
    item->Status.ComErro = true;
    item->SetMensagem(failure);
    item->NotifyChanged();
    QCoreApplication::processEvents();
    int codes = 0;
    for (const QLabel *label : row->findChildren<QLabel *>()) {
        SCOPED_TRACE(label->text().toStdString());
        if (label->text() == QLatin1String("00000000")) {
            ++codes;
            EXPECT_TRUE(shown(label)) << label->width();
        } else if (label->text() == name || label->text().contains(QStringLiteral("senha"))) {
            EXPECT_TRUE(shown(label) || label->toolTip() == label->text());
        }
    }
    EXPECT_EQ(codes, 1);
    EXPECT_TRUE(row->StatusText().contains(QStringLiteral("senha"))) << row->StatusText().toStdString();
    form->CancelarEnvios();
}

// An upload's status is read in its row where the window has room for it: the bar gives way, and
// a status the 300-pixel progress section cannot hold widens that section (every row lines up
// under it again) as far as the list reaches. A full-length failure longer than that shows the
// part the list's edge leaves, and whole as its tooltip. Judged by the part of the status the
// list shows, without scrolling.
TEST_F(UploadWindowsTest, MovementRowsShowTheirStatusWholeInTheRoomTheListLeaves)
{
    const QString name = QStringLiteral("Comércio de Materiais de Construção Irmãos Beta Ltda");
    TFormPtr<TfrmExportarMovimentoFila> form(CreateForm<TfrmExportarMovimentoFila>(nullptr));
    form->EnqueueMovementUpload(2024, 3, false, name, QStringLiteral("00000000"), 10, 500);
    form->EnqueueMovementUpload(2024, 3, false, name, QStringLiteral("00000001"), 11, 501);
    form->Show();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Rows().size(), 2);
    QWidget *viewport = form->scroll->viewport();
    const int declared = form->hdrUpload->Widths().last();
    ASSERT_GE(declared, 300) << "the progress section reaches the list's edge, 300 pixels at least";
    const auto visibleWidth = [viewport](const QWidget *w) {
        return QRect(w->mapTo(viewport, QPoint()), w->size()).intersected(viewport->rect()).width();
    };

    const struct {
        const char *state;
        bool sending;
        QString text;
        bool whole; // the list has room for all of it
    } cases[] = {
        {"sending", true, QStringLiteral("Enviando...    ...tente 12"), true},
        {"a failure the room holds", false, QStringLiteral("Exception: o servidor não respondeu"), true},
        {"a full-length failure", false,
         QStringLiteral("Exception: o servidor de arquivos do portal está sem espaço para este escritório; libere "
                        "arquivos antigos na Central de Arquivos ou contrate mais espaço com o suporte técnico"),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        TUpload *item = queue_->UploadItem(0);
        item->Status.Enviando = c.sending;
        item->Status.Tentativas = 12;
        item->Status.Concluido = !c.sending;
        item->Status.Enviado = false;
        item->Status.ComErro = !c.sending;
        item->SetMensagem(c.sending ? QString() : c.text);
        item->NotifyChanged();
        QCoreApplication::processEvents();

        TUploadRowView *row = form->Rows().first();
        const QLabel *status = row->StatusLabel();
        ASSERT_EQ(status->text(), c.text);
        const int need = status->fontMetrics().horizontalAdvance(c.text);
        // Each state's text is longer than what the bar left it in the declared 300 pixels.
        EXPECT_GT(need, (300 - 2 * 3 - 3 * 6 - status->fontMetrics().horizontalAdvance(QStringLiteral("100%")) -
                         kUploadPictureSize) / 2);
        if (c.whole) {
            EXPECT_LE(need, visibleWidth(status)) << status->width();
        } else {
            // The progress cell reaches the list's edge, the status shows up to it and whole as tooltip.
            const QWidget *cell = status->parentWidget();
            EXPECT_GE(QRect(cell->mapTo(viewport, QPoint()), cell->size()).right(), viewport->width() - 24);
            EXPECT_GE(visibleWidth(status), need / 3);
            EXPECT_EQ(status->toolTip(), c.text);
        }
        EXPECT_EQ(status->toolTip(), c.text);
        // The rows keep lining up under the header, and nothing lies past the list's edge.
        for (const TUploadRowView *each : form->Rows())
            EXPECT_EQ(each->CellWidths(), form->hdrUpload->Widths());
        EXPECT_GE(form->hdrUpload->Widths().last(), declared);
        EXPECT_LE(form->scroll->widget()->width(), viewport->width());
        EXPECT_FALSE(form->scroll->horizontalScrollBar()->isVisible());
        EXPECT_EQ(CutHeaderTitles(form->hdrUpload, QStringLiteral("hdrUpload")).join('\n').toStdString(), "");
    }
    form->CancelarEnvios();
}

// Central Upload's status column takes the room its other columns leave, whatever a failure's
// reason: the row needs no scroll to reach it; a reason the room holds shows whole, a longer one
// as much as the room holds and whole as the cell's tooltip. Judged by the part the grid shows.
TEST_F(UploadWindowsTest, CentralUploadStatusTakesTheRoomLeftAndAFailureReadsWhole)
{
    InstallWidgetCover(); // the columns fitted to their texts, as in the program
    TfrmUploadCenter center(ConfiguredSettings, nullptr, [](TUploadKind) { return TUploadSender(); });
    center.Core().SetTimerEnabled(false);
    ASSERT_EQ(center.Core().AdicionaProtocolo(QStringLiteral("01/03/2024"), QStringLiteral("00000000"), 500, 10,
                                              QStringLiteral("Comércio de Materiais de Construção Irmãos Beta Ltda")),
              0);
    center.MostraJanela();
    QCoreApplication::processEvents();
    QTableWidget *grid = center.Grid();
    const struct {
        const char *state;
        QString text;
        bool whole;
    } cases[] = {
        {"a short failure", QStringLiteral("Exception: o servidor não respondeu"), true},
        {"a full-length failure",
         QStringLiteral("Exception: o servidor de arquivos do portal está sem espaço para este escritório; libere "
                        "arquivos antigos na Central de Arquivos ou contrate mais espaço com o suporte técnico"),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        TUpload *item = center.Core().UploadItem(0);
        item->Status.Concluido = true;
        item->Status.ComErro = true;
        item->SetMensagem(c.text);
        item->NotifyChanged();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QTableWidgetItem *cell = grid->item(0, 3);
        ASSERT_EQ(cell->text(), c.text);
        EXPECT_EQ(cell->toolTip(), c.text);
        const QRect shown = grid->visualItemRect(cell).intersected(grid->viewport()->rect());
        EXPECT_GE(shown.right() + 1, grid->viewport()->rect().right()) << "the column reaches the grid's edge";
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        if (c.whole) {
            EXPECT_EQ(CutCellTexts(grid, QStringLiteral("grid")).join('\n').toStdString(), "");
        }
    }
    center.Core().CancelaPendentes();
}

} // namespace
} // namespace tarvix::test
