// The movement import dispatcher: which importer each source system code runs, the importer
// family's registry, the importer library's C interface (loaded by absolute path for one run)
// and the errors that end a run.

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "framework/library/orv_library.h"
#include "framework/util/orvexception.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/movement_import.h"
#include "registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

TEST(MovementImportChoice, SourceSystemCodeChoosesTheImporter)
{
    using K = TMovementImportChoice;
    struct Case {
        const char *code;
        int asplan, banco;
        K::Kind kind;
        const char *importer;
    } cases[] = {
        {"", 1, 0, K::Module, "TdmImportacao"},
        {"1", 1, 0, K::Module, "TdmImportacao"},
        {"1 ", 1, 0, K::None, ""},
        {"01", 1, 0, K::None, ""},
        {"2", 1, 0, K::Module, "TdmImportacaoAsplan"},
        {"2", 2, 0, K::Library, "libImpordex.so"},
        {"2", 3, 0, K::None, ""},
        {"3", 1, 0, K::Module, "TdmImportacaoProsoft"},
        {"8", 1, 0, K::Module, "TdmImportacaoGlanData"},
        {"9", 1, 0, K::Module, "TdmImportacaoAlterdata"},
        {"9", 1, 2, K::Module, "TdmImportacaoAlterdata"},
        {"9", 1, 1, K::Library, "libVendrel.so"},
        {"9", 1, 5, K::None, ""},
        {"10", 1, 0, K::Module, "TdmImportacaoDominio"},
        {"11", 1, 0, K::None, ""},
        {"15", 1, 0, K::Module, "TdmImportacaoSCI"},
        {"16", 1, 0, K::None, ""},
        {"-1", 1, 0, K::None, ""},
    };
    for (const Case &c : cases) {
        const TMovementImportChoice choice = ChooseMovementImporter(QLatin1String(c.code), c.asplan, c.banco);
        EXPECT_EQ(choice.kind, c.kind) << "'" << c.code << "' " << c.asplan << "/" << c.banco;
        EXPECT_EQ(choice.Importer, QLatin1String(c.importer)) << c.code;
        EXPECT_EQ(choice.OwnedByMainModule, QLatin1String(c.code) == QLatin1String("15"));
    }
}

// An in-program importer that records its run.
struct Recorder {
    QObject *owner = nullptr;
    TInfoImportMov info;
    int runs = 0;
    bool alive = false;
};

class RecordingImporter : public TMovementImporter {
public:
    RecordingImporter(Recorder &r, QObject *owner) : r_(r)
    {
        r_.owner = owner;
        r_.alive = true;
    }
    ~RecordingImporter() override { r_.alive = false; }
    void ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log) override
    {
        r_.info = info;
        ++r_.runs;
        log->clear();
        log->appendPlainText(QStringLiteral("Importando %1/%2").arg(info.Mes).arg(info.Ano));
        if (info.Codigo == QLatin1String("ERRO"))
            throw EOrvException(QStringLiteral("falhou"));
    }

private:
    Recorder &r_;
};

class MovementImportTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        for (const char *name : {"TdmImportacao", "TdmImportacaoSCI"})
            RegisterMovementImporter(QLatin1String(name), [this](QObject *owner) {
                return std::make_unique<RecordingImporter>(recorder_, owner);
            });
        tarvix_->LoadHolidays = [this] { ++holidayLoads_; };
    }
    void TearDown() override
    {
        UnregisterMovementImporter(QStringLiteral("TdmImportacao"));
        UnregisterMovementImporter(QStringLiteral("TdmImportacaoSCI"));
        RegistryModulesTest::TearDown();
    }

    Recorder recorder_;
    int holidayLoads_ = 0;
    QObject form_;
    QPlainTextEdit log_;
};

TEST_F(MovementImportTest, OfficeOptionRunsTheRegisteredImporterOnceWithItsOwner)
{
    TInfoImportMov info;
    info.Mes = 3;
    info.Ano = 2024;
    info.Codigo = QStringLiteral("00000001");

    tarvix_->ImportMovement(&form_, info, &log_, nullptr); // DIR_SISTEMA empty counts as "1"
    EXPECT_EQ(recorder_.runs, 1);
    EXPECT_EQ(recorder_.owner, &form_);
    EXPECT_FALSE(recorder_.alive); // freed after the run
    EXPECT_EQ(recorder_.info.Codigo, QStringLiteral("00000001"));
    EXPECT_EQ(log_.toPlainText(), QStringLiteral("Importando 3/2024"));
    EXPECT_EQ(holidayLoads_, 1);

    Store(QStringLiteral("DIR_SISTEMA"), QStringLiteral("15"));
    info.Codigo = QStringLiteral("ERRO");
    EXPECT_THROW(tarvix_->ImportMovement(&form_, info, &log_, nullptr), EOrvException);
    EXPECT_EQ(recorder_.owner, tarvix_); // SCI belongs to the main data module
    EXPECT_FALSE(recorder_.alive);        // freed also when the run raised

    // A code without importer imports nothing and says nothing.
    Store(QStringLiteral("DIR_SISTEMA"), QStringLiteral("1 "));
    tarvix_->ImportMovement(&form_, info, &log_, nullptr);
    EXPECT_EQ(recorder_.runs, 2);

    // An importer that is not part of the program yet says so.
    Store(QStringLiteral("DIR_SISTEMA"), QStringLiteral("3"));
    try {
        tarvix_->ImportMovement(&form_, info, &log_, nullptr);
        FAIL() << "no error";
    } catch (const EOrvException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Prosoft"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ainda não está disponível")));
    }
}

TEST_F(MovementImportTest, ImporterLibraryRunsThroughItsCInterfaceAndIsUnloadedAfterwards)
{
    const QString folder = QStringLiteral(TARVIX_TEST_IMPORTER_DIR);
    const QString path = folder + QStringLiteral("libImpordex.so");
    TMovementImportContext context;
    context.ProgramFolder = folder;
    context.UsuarioID = 7;
    context.ModuloID = 8;
    context.LibraryOptions = {{QStringLiteral("DIR_ASPLAN"), QStringLiteral("/dados/asplan")}};
    const TMovementImportChoice choice = ChooseMovementImporter(QStringLiteral("2"), 2, 0);
    TInfoImportMov info;
    info.Mes = 5;
    info.Ano = 2024;
    info.Codigo = QStringLiteral("00000042");

    TOrvMemoryData result;
    result.FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 10);
    result.FieldDefs().Add(QStringLiteral("VALOR"), ftString, 10);
    result.Open();
    log_.setPlainText(QStringLiteral("linha antiga"));
    RunMovementImport(choice, &form_, info, &log_, &result, context);
    EXPECT_EQ(log_.toPlainText(),
              QStringLiteral("mes=5 ano=2024 escolha=3 cliente=00000042 usuario=7 modulo=8 dir=/dados/asplan"));
    EXPECT_EQ(result.RecordCount(), 2);
    result.First();
    EXPECT_EQ(result.FieldByName(QStringLiteral("CODIGO"))->AsString(), QStringLiteral("PIS"));
    EXPECT_FALSE(IsModuleLoaded(path));

    // Without a result data set the library gets none; a second run loads it again.
    RunMovementImport(choice, &form_, info, &log_, nullptr, context);
    EXPECT_EQ(result.RecordCount(), 2);

    // A failure the library reports reaches the caller with its text; the library is unloaded.
    info.Codigo = QStringLiteral("FALHA");
    try {
        RunMovementImport(choice, &form_, info, &log_, nullptr, context);
        FAIL() << "no error";
    } catch (const EOrvException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("tabela de movimento não encontrada")));
    }
    EXPECT_FALSE(IsModuleLoaded(path));

    // A library that is not in the program folder ends the run with an error.
    context.ProgramFolder = dir_.Path() + QLatin1Char('/');
    EXPECT_THROW(RunMovementImport(choice, &form_, info, &log_, nullptr, context), EOrvException);
    // Nor does it come from anywhere else: an export that is missing is an error too.
    context.ProgramFolder = folder;
    TMovementImportChoice wrongEntry = choice;
    wrongEntry.Entry = QStringLiteral("ImportaAlterData_Movimento");
    EXPECT_THROW(RunMovementImport(wrongEntry, &form_, info, &log_, nullptr, context), EOrvException);
    EXPECT_FALSE(IsModuleLoaded(path));
}

} // namespace
} // namespace tarvix::test
