#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "controls/buttons/cm_button.h"
#include "platform/registry/registry.h"
#include "startup/pdfprinter/companion_programs.h"
#include "startup/pdfprinter/conf_pdf_creator.h"
#include "startup/support/startup_fixtures.h"
#include "support/message_script.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

TEST(ConfPDFCreator, ShowsInstalledAndRequiredVersionsAndInstalls)
{
    test::TempDir registry, program, other;
    const QString previousRoot = TRegistry::RootFolder();
    TRegistry::SetRootFolder(registry.Path());
    SetCompanionProgramFolder(program.Path());

    TFormPtr<TfrmConfPDFCreator> form(CreateForm<TfrmConfPDFCreator>(nullptr));
    EXPECT_EQ(form->Caption(), "Instalar / Atualizar Pelorin");
    form->Show();
    EXPECT_EQ(form->lblVersaoInstalada->text(), "Versão Instalada: (não instalada)");
    EXPECT_EQ(form->lblVersaoDisponivel->text(), "Versão Disponível: (1.0.0.91)");
    form->Hide();

    // A path to a deleted file still reads "não instalada"; a file shows its version.
    const QString installed = other.Path() + "/Pelorin.exe";
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\PDFCreator\\Program", true));
        reg.WriteString("RunProgramAfterSavingProgramname", installed);
    }
    form->Show();
    EXPECT_EQ(form->lblVersaoInstalada->text(), "Versão Instalada: (não instalada)");
    form->Hide();
    test::WriteVersionedProgram(installed, "1.0.0.100");
    form->Show();
    EXPECT_EQ(form->lblVersaoInstalada->text(), "Versão Instalada: (1.0.0.100)");

    // The button removes an outdated installation copy and says that installing the Windows
    // program is not available here.
    QDir(program.Path()).mkpath("InstalacaoPelorin");
    const QString copy = program.Path() + "/InstalacaoPelorin/Velnor.exe";
    test::WriteVersionedProgram(copy, "1.0.0.5");
    test::ScriptedMessages boxes;
    boxes.Expect("A instalação e a atualização do Pelorin não estão disponíveis neste sistema", BoxResult::Ok);
    QTest::mouseClick(form->CmButton1, Qt::LeftButton);
    boxes.VerifyAllShown();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(program.Path() + "/Pelorin.exe"));

    form.reset();
    SetCompanionProgramFolder({});
    TRegistry::SetRootFolder(previousRoot);
}

// Opened on its own, as the menu opens it, the window is left by its OK (Enter on it, or a
// click) and by Esc, as by its close box.
TEST(ConfPDFCreator, OpenedOnItsOwnIsLeftByOkAndByEsc)
{
    TFormPtr<TfrmConfPDFCreator> form(CreateForm<TfrmConfPDFCreator>(nullptr));
    const std::vector<std::pair<const char *, std::function<void()>>> ways{
        {"Enter on OK", [&] { form->btnOK->setFocus(); QTest::keyClick(form->btnOK, Qt::Key_Return); }},
        {"OK clicked", [&] { QTest::mouseClick(form->btnOK, Qt::LeftButton); }},
        {"Esc", [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }},
    };
    for (const auto &[name, leave] : ways) {
        form->Show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(form->isVisible()) << name;
        leave();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->isVisible()) << name;
    }
}

} // namespace
} // namespace tarvix
