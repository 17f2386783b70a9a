// The windows' plain text edits (not the program's own edits) over a real office database: a
// character the database cannot store is refused at the field, however it comes, with the note
// the program's edits show; accented Portuguese goes in.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/common/field_note.h"
#include "framework/data/cm_sql_globals.h"
#include "registry/dialogs/dialog_imput_box.h"
#include "support/menu_paste.h"
#include "support/message_script.h"
#include "support/recording_queue.h"
#include "taxes/eprotocol/frm_cancelar_protocolo.h"
#include "taxes/manual/frm_lancar_impostos.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

QString Note(const QString &character)
{
    return QStringLiteral("O caractere \"%1\" não pode ser gravado no banco de dados.").arg(character);
}

// Each character as the keyboard gives it, accents and symbols included: a key with no code
// of its own comes as its upper-case character, as the platform sends it.
void Type(QWidget *edit, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
            continue;
        }
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

QString TextOf(const QWidget *edit)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(edit))
        return line->text();
    return qobject_cast<const QPlainTextEdit *>(edit)->toPlainText();
}

// Pastes the clipboard by the keyboard, or through "Colar" of the edit's context menu.
void Paste(QWidget *edit, bool byMenu)
{
    if (!byMenu) {
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    auto *plain = qobject_cast<QPlainTextEdit *>(edit);
    QWidget *target = plain ? plain->viewport() : edit;
    test::PasteByMenu(target, QPoint(5, 5));
}

class UnstorableText : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        SetCurrentUploadQueue(&queue_);
        module_->CmSQLGlobals()->SetIsSupervisor(true);
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (501, '00000001', 'Alfa Ltda')"),
              QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                             "CLIENTEID, TUDO) values (70, 'x', 3, 2024, 1, '2024-04-01', 1, 501, 'N')")});
        const QString moduleId = QString::number(module_->CmSQLGlobals()->ModuloID());
        module_->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("15/03/2024"), QStringLiteral("ADMIN"),
                             moduleId);
        module_->SetParamFor(QStringLiteral("APELIDO"), QStringLiteral("501"), QStringLiteral("ADMIN"), moduleId);
    }
    void TearDown() override
    {
        window_.reset();
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }

    // Shows the window as the user opens it, ready for typing into the named edit.
    QWidget *Open(const QString &window, const QString &edit)
    {
        if (window == QLatin1String("Impostos Manuais")) {
            auto *form = CreateForm<TfrmLancarImpostos>(nullptr);
            window_.reset(form);
            form->Show();
            QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        } else if (window == QLatin1String("Cancelar e-Protocolo")) {
            auto *form = CreateForm<TfrmCancelarProtocolo>(nullptr);
            window_.reset(form);
            form->SetProtocoloID(70);
            form->Show();
        } else {
            window_.reset(CreateForm<TClsDialogImputBox>(nullptr));
            window_->Show();
        }
        QApplication::setActiveWindow(window_.get());
        return window_->findChild<QWidget *>(edit);
    }

    test::RecordingQueue queue_;
    TFormPtr<TForm> window_;
};

TEST_F(UnstorableText, WindowsPlainEditsRefuseWhatTheDatabaseCannotStore)
{
    const struct {
        const char *window, *edit;
        bool pasteByMenu;
    } cases[] = {
        {"Impostos Manuais", "memObs", false},
        {"Impostos Manuais", "memObs", true},
        {"Impostos Manuais", "edtCodServ", false},
        {"Cancelar e-Protocolo", "txtMotivo", false},
        {"Motivo", "cmmMotivo", true},
    };
    test::ScriptedMessages boxes;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " / " + c.edit + (c.pasteByMenu ? " / menu" : ""));
        QWidget *edit = Open(QString::fromLatin1(c.window), QString::fromLatin1(c.edit));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        QTest::mouseClick(qobject_cast<QPlainTextEdit *>(edit) ? qobject_cast<QPlainTextEdit *>(edit)->viewport() : edit,
                          Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(edit->hasFocus());

        // Portuguese accents are Windows-1252: they go in.
        Type(edit, QStringLiteral("Ação É ü"));
        EXPECT_EQ(TextOf(edit), QStringLiteral("Ação É ü"));
        EXPECT_TRUE(VisibleFieldNote(edit).isEmpty());
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);

        Type(edit, QStringLiteral("EMPRESA ╬╬╬ CAIXA"));
        EXPECT_EQ(TextOf(edit), QStringLiteral("EMPRESA  CAIXA"));
        EXPECT_EQ(VisibleFieldNote(edit), Note(QStringLiteral("╬")));

        // A paste that brings one is refused whole, and the note names it; another goes in.
        QApplication::clipboard()->setText(QStringLiteral("☃ Ltda"));
        Paste(edit, c.pasteByMenu);
        EXPECT_EQ(TextOf(edit), QStringLiteral("EMPRESA  CAIXA"));
        EXPECT_EQ(VisibleFieldNote(edit), Note(QStringLiteral("☃")));
        QApplication::clipboard()->setText(QStringLiteral(" Ação"));
        Paste(edit, c.pasteByMenu);
        EXPECT_EQ(TextOf(edit), QStringLiteral("EMPRESA  CAIXA Ação"));
        // Closing over a tax being typed asks first.
        if (QLatin1String(c.window) == QLatin1String("Impostos Manuais"))
            boxes.Expect(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxResult::Yes);
        window_->Close();
        window_.reset();
    }
    boxes.VerifyAllShown();
}

} // namespace
} // namespace tarvix
