// The e-Protocol detail and the history of a cancelled e-Protocol with values at their columns'
// full length (logins and e-mails of 128 characters, a reason of 255): each window stays on the
// screen with its buttons, a value too long for its place shows its start with "…" and whole in
// its tooltip, and a user's panel shows the login and the e-mail both.
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/elided_label.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "taxes/search/frm_protocolo_detalhe.h"
#include "tests/registry/support/registry_modules_fixture.h"
#include "support/grid_titles.h"

namespace tarvix {
namespace {

// U+2026 is a single QChar, so chopped(1) in the checks below removes exactly this mark and leaves
// the bare start of the value.
const QString kEllipsis = QStringLiteral("…");

// Texts of a declared length in their widest form: capitals, accents, no spaces to break at.
QString Wide(const QString &pattern, int length)
{
    // The integer division rounds down, so one extra repeat guarantees enough text before the cut.
    // For "0f3a9c" and 32: 32 / 6 + 1 = 6 repeats, 36 characters, cut to 32. The pattern must not
    // be empty, because its size is the divisor.
    return pattern.repeated(length / pattern.size() + 1).left(length);
}

// Before each test, seeds a client with two users and one signed e-Protocol, fills a matching
// search record in memory, and opens the transaction that both forms load through. The two helpers
// hold the checks the tests share.
class EProtocolLongValues : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the steps below already use module_ and Exec.
        RegistryModulesTest::SetUp();
        login_ = Wide(QStringLiteral("MÁRCIA.CONCEIÇÃO.MÜLLER."), 128);
        // 110 characters plus the 18 of "@escritorio.com.br" make exactly 128.
        email_ = Wide(QStringLiteral("departamento.fiscal.contábil."), 110) + QStringLiteral("@escritorio.com.br");
        name_ = Wide(QStringLiteral("MÁQUINAS WAGNER & MÜLLER "), 80);
        const int admin = module_->CmSQLGlobals()->UsuarioID();
        // Rows go in after the ones whose IDs they carry: client, users, protocol, then the link
        // between them. User 602 gets no PROTOCOLO_USUARIO row, yet the detail test expects two
        // panels, so a client's user without that link must be listed too. The values are pasted
        // into the SQL text, so the patterns must stay free of single quotes.
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (501, 'ALFA', '%1', '1')")
                  .arg(name_.left(50)),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values (601, 501, '%1', "
                             "'%2', 'N')")
                  .arg(login_, email_),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values (602, 501, 'bia', "
                             "'bia@alfa.com.br', 'N')"),
              QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                             "CLIENTEID, TUDO, ASSINADO) values (80, '%2', 3, 2024, 1, '2024-04-02', %1, 501, 'N', '1')")
                  .arg(admin)
                  .arg(Wide(QStringLiteral("0f3a9c"), 32)),
              QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, ANOREFERENCIA, "
                             "MESREFERENCIA) values (501, 80, 601, 2024, 3)")});
        // ID, client, name and hash repeat the inserted rows and must change together with them.
        // The cancellation and the signature's date, time, user and IP are set only here; the
        // inserts above do not carry them.
        protocolo_.ID = 80;
        protocolo_.ClienteID = 501;
        protocolo_.Codigo = QStringLiteral("ALFA");
        protocolo_.Nome = name_.left(50);
        protocolo_.Ano = 2024;
        protocolo_.Mes = 3;
        protocolo_.QtdDoc = 1;
        protocolo_.Assinado = true;
        protocolo_.Emissao = QDate(2024, 4, 2);
        protocolo_.AssinaturaData = QDate(2024, 4, 3);
        protocolo_.AssinaturaHora = QTime(14, 5, 9);
        protocolo_.AssinadoPor = login_;
        // The full notation of eight groups of four digits, 39 characters, which the detail must
        // show without cutting.
        protocolo_.AssinaturaIP = QStringLiteral("2001:0db8:85a3:0000:0000:8a2e:0370:7334");
        protocolo_.IDMD5 = Wide(QStringLiteral("0f3a9c"), 32);
        protocolo_.CanceladoEm = QDate(2024, 4, 9);
        protocolo_.CanceladoPor = Wide(QStringLiteral("JOÃO "), 60);
        protocolo_.CanceladoMotivo = Wide(QStringLiteral("Guia emitida com o valor errado, refazer. "), 255);
        // Database and parameters are set before the transaction starts, and it starts only after
        // the rows have been inserted.
        tr_.SetDefaultDatabase(module_->dbMain());
        tr_.SetParams(ReadCommittedParams());
        tr_.StartTransaction();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, perhaps with no transaction started, hence
        // the check. The rollback precedes the base tear-down because tr_ works on the module's
        // database.
        if (tr_.InTransaction())
            tr_.Rollback();
        RegistryModulesTest::TearDown();
    }

    // The window and its buttons on the screen; each value one line, its start shown.
    void ExpectOnScreen(TClsCustomDialog *form, const QList<QAbstractButton *> &buttons)
    {
        const QRect screen = form->screen()->availableGeometry();
        // The minimum width is checked apart from the actual frame: a layout that demands more
        // than the screen fails here whatever size the window was given.
        EXPECT_LE(form->minimumSizeHint().width(), screen.width());
        EXPECT_TRUE(screen.contains(form->frameGeometry())) << form->frameGeometry().width() << " px";
        for (QAbstractButton *button : buttons) {
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(button->isVisible());
            // isVisible() stays true for a button lying beyond the screen's edge, so its rectangle
            // is also checked in global coordinates.
            EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint()), button->size())));
        }
    }
    void ExpectStartShown(QLabel *label, const QString &text)
    {
        SCOPED_TRACE(label->objectName().toStdString());
        auto *elided = qobject_cast<TElidedLabel *>(label);
        // ASSERT leaves only this helper; the calling test carries on with its next check.
        ASSERT_NE(elided, nullptr);
        (void)label->grab();
        // text() must still hold the whole value; only ShownText(), read after the grab has
        // painted the label, is shortened.
        EXPECT_EQ(label->text(), text);
        // Wrapped text would need at least two line heights.
        EXPECT_LT(label->height(), 2 * label->fontMetrics().height()) << "one line";
        EXPECT_TRUE(label->window()->rect().contains(QRect(label->mapTo(label->window(), QPoint()), label->size())));
        const QString shown = elided->ShownText();
        EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
        // At least seven characters of the value plus the "…", so a label squeezed down to almost
        // nothing fails.
        EXPECT_GE(shown.size(), 8);
        EXPECT_TRUE(text.startsWith(shown.chopped(1)));
        EXPECT_EQ(label->toolTip(), text);
    }

    QString login_, email_, name_;
    TProtocoloPesquisa protocolo_;
    // Passed by pointer to each form's Carrega, and still open until TearDown, after the test's
    // form is gone.
    TOrvIBTransaction tr_;
};

TEST_F(EProtocolLongValues, DetailStaysOnTheScreenAndShowsEachUsersLoginAndEmail)
{
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
    form->Carrega(protocolo_, QDate(2024, 4, 2), QString(), &tr_);
    form->Show();
    // Lets the pending show and layout events run, so the geometry read below is the final one.
    QApplication::processEvents();
    ExpectOnScreen(form.get(), {form->btnImprimir, form->btnCancel});
    ExpectStartShown(form->lblUsuario, login_);
    (void)form->lblIP->grab();
    // ExpectStartShown does not fit here, as it demands an ellipsis; this value must appear uncut.
    EXPECT_EQ(static_cast<TElidedLabel *>(form->lblIP)->ShownText(), protocolo_.AssinaturaIP) << "an IPv6 address whole";

    // The users' panels: the long login and its e-mail both show, each cut with "…".
    QTreeWidget *list = form->ListUsuarios;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The header's length is the sum of its sections, so a larger value would mean scrolling
    // sideways.
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "no panel wider than the list";
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        const QString login = item->text(1), email = item->text(2);
        SCOPED_TRACE(login.toStdString());
        // The option is built by hand with the list's own font, metrics and item rectangle, so
        // PainelUsuarioEmail computes its texts for the real panel width without a paint event.
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.font = list->font();
        option.fontMetrics = list->fontMetrics();
        const QModelIndex index = list->indexFromItem(item);
        option.rect = list->visualRect(index);
        // The index is that of column 0, which must take nearly the whole width although login and
        // e-mail are stored in columns 1 and 2. Two pixels of slack are allowed.
        EXPECT_GE(option.rect.width(), list->viewport()->width() - 2) << "the panel spans the list";
        const auto [shownLogin, shownEmail] = PainelUsuarioEmail(option, index);
        // True only for user 601. For "bia" the same checks demand the opposite: login and e-mail
        // whole, with no ellipsis.
        const bool cut = login == login_;
        EXPECT_EQ(shownLogin.endsWith(kEllipsis), cut) << shownLogin.toStdString();
        EXPECT_EQ(shownEmail.endsWith(kEllipsis), cut) << shownEmail.toStdString();
        EXPECT_TRUE(login.startsWith(cut ? shownLogin.chopped(1) : shownLogin));
        EXPECT_TRUE(email.startsWith(cut ? shownEmail.chopped(1) : shownEmail));
        EXPECT_GE(shownEmail.size(), 8) << "the e-mail is not hidden";
        EXPECT_EQ(item->toolTip(0), login + QStringLiteral(" (") + email + QLatin1Char(')'));
    }
    form->Close();
}

TEST_F(EProtocolLongValues, CancelledHistoryFramesItsDataWithTheReasonInAReadOnlyMemo)
{
    TFormPtr<TfrmHistoricoProtocoloCancelado> form(CreateForm<TfrmHistoricoProtocoloCancelado>(nullptr));
    form->Carrega(protocolo_, &tr_);
    form->Show();
    QApplication::processEvents();
    ExpectOnScreen(form.get(), {form->btnCancel});
    // One row per value: the frame it belongs in, that frame's exact title with its surrounding
    // spaces, the caption text, and the widget showing the value.
    const struct {
        QGroupBox *box;
        const char *title, *caption;
        QWidget *value;
    } fields[] = {
        {form->gbProtocolo, " e-Protocolo Cancelado ", "e-Protocolo:", form->lblProtocoloNo},
        {form->gbProtocolo, " e-Protocolo Cancelado ", "Data Emissão:", form->lblDataEmissao},
        {form->gbProtocolo, " e-Protocolo Cancelado ", "Firma:", form->lblFirma},
        {form->gbProtocolo, " e-Protocolo Cancelado ", "Data Cancelamento:", form->lblDataCancelamento},
        {form->gbProtocolo, " e-Protocolo Cancelado ", "Cancelado por:", form->lblCanceladoPor},
        {form->gbProtocolo, " e-Protocolo Cancelado ", "Motivo:", form->memMotivo},
        {form->gbAssinatura, " Assinatura ", "Data Assinatura:", form->lblDataAssinatura},
        {form->gbAssinatura, " Assinatura ", "Hora Assinatura:", form->lblHoraAssinatura},
        {form->gbAssinatura, " Assinatura ", "Usuário:", form->lblUsuario},
        {form->gbAssinatura, " Assinatura ", "IP:", form->lblIP},
        {form->gbAssinatura, " Assinatura ", "Protocolo:", form->lblProtocolo},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.caption);
        ASSERT_NE(f.box, nullptr);
        ASSERT_NE(f.value, nullptr);
        EXPECT_EQ(f.box->title(), QString::fromUtf8(f.title));
        EXPECT_TRUE(f.box->isAncestorOf(f.value));
        // The caption is found by its exact text among all labels nested in the frame, so a
        // renamed caption leaves this null and stops the test.
        QLabel *caption = nullptr;
        for (QLabel *label : f.box->findChildren<QLabel *>())
            if (label->text() == QString::fromUtf8(f.caption))
                caption = label;
        ASSERT_NE(caption, nullptr);
        // geometry() is relative to the parent widget, so this comparison relies on caption and
        // value sharing a parent.
        EXPECT_LT(caption->geometry().right(), f.value->geometry().left());
    }
    EXPECT_FALSE(form->gbProtocolo->geometry().intersects(form->gbAssinatura->geometry()));
    // Day first with leading zeros: QDate(2024, 4, 9) becomes 09/04/2024.
    EXPECT_EQ(form->lblDataCancelamento->text(), QStringLiteral("09/04/2024"));
    EXPECT_TRUE(form->memMotivo->isReadOnly());
    // The memo must hold all 255 characters, unlike the labels below, which show only a start.
    EXPECT_EQ(form->memMotivo->toPlainText(), protocolo_.CanceladoMotivo);
    ExpectStartShown(form->lblUsuario, login_);
    // The 60 characters end in a space and the text is compared exactly, so trimming the value
    // would fail here.
    ExpectStartShown(form->lblCanceladoPor, protocolo_.CanceladoPor);
    // Each tax's value with its origin under it.
    EXPECT_EQ(test::GridTitles(form->GridCancelados),
              QStringList({QStringLiteral(" "), QStringLiteral("Imposto/Cancelado Por"),
                           QStringLiteral("Referência/Vencimento"), QStringLiteral("Valor/Origem")}));
    form->Close();
}

} // namespace
} // namespace tarvix
