/*
 * Checks how a helper program's version is read, compared and acted on, using small files written
 * with a chosen version number. The fixture points the registry and the program folder at
 * temporary directories, so a path stored through SetAfterSaveProgram is the one the checks then
 * look up. VerificarPelorin is driven along two paths: the copy kept in the program folder, and
 * the program registered to run after saving, which may lead to a question. Tests that expect
 * boxes create a ScriptedMessages with the answers before the call and verify afterwards that they
 * were shown.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "startup/pdfprinter/companion_programs.h"
#include "startup/support/startup_fixtures.h"
#include "support/message_script.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

// A program folder and a registry of its own for each test.
struct CompanionFixture : ::testing::Test {
    CompanionFixture()
    {
        // The old root has to be read before the switch, or the destructor would have nothing to
        // restore.
        previousRoot = TRegistry::RootFolder();
        TRegistry::SetRootFolder(registryDir.Path());
        SetCompanionProgramFolder(programDir.Path());
        folder = programDir.Path() + "/";
    }
    ~CompanionFixture() override
    {
        // Both settings outlive the fixture object. They are reset in the destructor body, which
        // runs before the members are destroyed, so neither still points at a temporary directory
        // when that directory goes.
        SetCompanionProgramFolder({});
        TRegistry::SetRootFolder(previousRoot);
    }
    void SetAfterSaveProgram(const QString &path)
    {
        TRegistry reg;
        // The registry starts empty, so the key has to be created on opening. A failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_TRUE(reg.OpenKey("\\Software\\PDFCreator\\Program", true));
        reg.WriteString("RunProgramAfterSavingProgramname", path);
    }
    QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    test::TempDir registryDir, programDir, otherDir;
    QString previousRoot;
    QString folder;
};

TEST_F(CompanionFixture, InstalledVersionOfTheAfterSavingProgram)
{
    // Starting from "x" makes the emptiness check prove that the call clears the string, not
    // merely that it leaves it alone.
    QString version = "x";
    EXPECT_FALSE(IsAfterSaveProgramOlder(version)); // no registry value
    EXPECT_TRUE(version.isEmpty());

    const QString program = otherDir.Path() + "/Pelorin.exe";
    SetAfterSaveProgram(program);
    EXPECT_FALSE(IsAfterSaveProgramOlder(version)); // a path to no file
    EXPECT_TRUE(version.isEmpty());

    struct Case {
        const char *installed;
        bool older;
    } cases[] = {{"1.0.0.90", true}, {"1.0.0.91", false}, {"1.0.0.100", false}, {"0.9.0.200", true}};
    for (const auto &c : cases) {
        test::WriteVersionedProgram(program, c.installed);
        EXPECT_EQ(IsAfterSaveProgramOlder(version), c.older) << c.installed;
        EXPECT_EQ(version, c.installed);
    }
    // A file without version information counts as 1.0.0.0.
    QFile::remove(program);
    QFile plain(program);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("MZ no version");
    plain.close();
    EXPECT_TRUE(IsAfterSaveProgramOlder(version));
    EXPECT_EQ(version, "1.0.0.0");
    // A missing file is not reported as outdated, unlike a file that exists without a version.
    EXPECT_FALSE(IsFileOlderThanRequired(folder + "missing.exe"));
}

TEST_F(CompanionFixture, PelorinFileKeptAtItsMinimumVersion)
{
    const QString pelorin = folder + "Pelorin.exe";
    QByteArray copy;
    {
        test::WriteVersionedProgram(otherDir.Path() + "/copy.exe", "1.0.0.91");
        copy = ReadAll(otherDir.Path() + "/copy.exe");
    }

    test::WriteVersionedProgram(pelorin, "1.0.0.12");
    const QByteArray current = ReadAll(pelorin);
    VerificarPelorin(copy);
    EXPECT_EQ(ReadAll(pelorin), current); // left alone

    test::WriteVersionedProgram(pelorin, "1.0.0.11");
    VerificarPelorin(copy);
    EXPECT_EQ(ReadAll(pelorin), copy); // replaced

    QFile::remove(pelorin);
    VerificarPelorin(copy);
    EXPECT_EQ(ReadAll(pelorin), copy); // written when missing

    // This build carries no copy: an outdated file stays rather than vanishing.
    test::WriteVersionedProgram(pelorin, "1.0.0.11");
    const QByteArray outdated = ReadAll(pelorin);
    VerificarPelorin();
    EXPECT_EQ(ReadAll(pelorin), outdated);
}

TEST_F(CompanionFixture, OutdatedAfterSavingProgramOffersTheUpdate)
{
    const QString program = otherDir.Path() + "/Pelorin.exe";
    SetAfterSaveProgram(program);
    // The folder's file is current, which leaves the after-saving program as the outdated one that
    // brings up the question.
    test::WriteVersionedProgram(folder + "Pelorin.exe", "1.0.0.91");
    QDir(folder).mkpath("InstalacaoPelorin");
    const QString installer = folder + "InstalacaoPelorin/Velnor.exe";

    // Newer or equal: no question.
    test::WriteVersionedProgram(program, "1.0.0.100");
    {
        test::ScriptedMessages boxes;
        VerificarPelorin();
    }

    // Older, answer No: nothing is touched.
    test::WriteVersionedProgram(program, "1.0.0.90");
    test::WriteVersionedProgram(installer, "1.0.0.90");
    {
        test::ScriptedMessages boxes;
        boxes.Expect("Já está disponível uma nova versão do Pelorin.\nDeseja atualizar o Pelorin agora?", BoxResult::No);
        VerificarPelorin();
        boxes.VerifyAllShown();
        EXPECT_EQ(boxes.Shown()[0].Caption, "Aviso de atualização Pelorin");
    }
    EXPECT_TRUE(QFileInfo::exists(installer));

    // Yes: the outdated installation copy goes; Pelorin.exe (a Windows program) is not run.
    {
        test::ScriptedMessages boxes;
        boxes.Expect("Deseja atualizar o Pelorin agora?", BoxResult::Yes);
        VerificarPelorin();
        boxes.VerifyAllShown();
    }
    EXPECT_FALSE(QFileInfo::exists(installer));
    EXPECT_TRUE(QFileInfo::exists(folder + "Pelorin.exe"));

    // A current installation copy stays.
    test::WriteVersionedProgram(installer, "1.0.0.91");
    InstalarAtualizarPelorin(nullptr);
    EXPECT_TRUE(QFileInfo::exists(installer));
}

TEST_F(CompanionFixture, UnreadableVersionIsReportedThenCountsAsZero)
{
    const QString program = otherDir.Path() + "/Pelorin.exe";
    SetAfterSaveProgram(program);
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MZ corrompido");
    f.close();
    test::ScriptedMessages boxes;
    // The order matters: the error box comes first, then the question, because a version that
    // cannot be read is treated as older than the required one. The checks on Shown()[0] below
    // rely on that order.
    boxes.Expect("Não foi possível detectar a versão do Pelorin, o arquivo pode estar corrompido.\n"
                 "Tente reinstalar o Pelorin para corrigir o problema.",
                 BoxResult::Ok)
        .Expect("Deseja atualizar o Pelorin agora?", BoxResult::No);
    VerificarPelorin();
    boxes.VerifyAllShown();
    EXPECT_EQ(boxes.Shown()[0].Caption, "Atenção!");
    EXPECT_EQ(boxes.Shown()[0].Icon, BoxIcon::Error);
}

TEST_F(CompanionFixture, WindowsProgramsAreNeverStarted)
{
    // The file exists and is current, so the refusal below cannot come from a missing or outdated
    // program; the second call covers the missing one.
    test::WriteVersionedProgram(folder + "Pelorin.exe", "1.0.0.91");
    EXPECT_FALSE(ExecutarComoAdmin(nullptr, folder + "Pelorin.exe"));
    EXPECT_FALSE(ExecutarComoAdmin(nullptr, folder + "missing"));
    EXPECT_FALSE(PostQuitToWindowClass("TfrmVelnor"));
}

} // namespace
} // namespace tarvix
