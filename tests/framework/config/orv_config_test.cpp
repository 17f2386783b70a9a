/*
 * Checks how settings are read from connection.ini, given defaults, written back and shared
 * through a process-wide instance. Most tests write the file as raw bytes in a temporary folder,
 * initialize a config over it, and compare the values of its items or the bytes that Save leaves.
 * The program path points into that folder, so relative names resolve there. That path, the
 * default cipher key and the singleton are state of the whole process, so each test must put them
 * back, or it would change what the next one reads.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "framework/config/connection_settings.h"
#include "framework/config/orv_config.h"
#include "framework/crypto/orvcrypt.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvexception.h"
#include "support/temp_dir.h"

using namespace tarvix;

namespace {

// Gives each test its own program folder, with helpers that bypass the config classes to write and
// read the file, so that the expected bytes do not depend on the code under test.
class ConfigTest : public ::testing::Test {
protected:
    // Only the folder of this path matters to the tests; the program file itself is never created.
    void SetUp() override { TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore"))); }
    void TearDown() override
    {
        TOrvSystem::SetProgramFilePathForTesting(QString());
        // Loading a file that has a CIPHER_KEY changes the default key of the process, so it has
        // to be reset even when the test never set it directly.
        SetDefaultCipherKey(QString());
        TOrvConfigSingleton::Reset();
    }
    // Replaces the whole file, so a second call in a test leaves nothing of the first. The file is
    // closed when f goes out of scope, before a config reads it. A failed ASSERT leaves only this
    // helper, not the calling test.
    void WriteIni(const QByteArray &text)
    {
        QFile f(dir_.File(QStringLiteral("connection.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A missing file reads as empty, so a comparison fails with a clear difference.
    QByteArray ReadIni()
    {
        QFile f(dir_.File(QStringLiteral("connection.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns a config that has already read the file, since Initialize loads it unless automatic
    // loading is off. The file name must therefore be set first. Automatic saving is off so that
    // the file changes only where a test calls Save.
    std::shared_ptr<TOrvConfigTarvix> Open()
    {
        auto config = TOrvObject::Create<TOrvConfigTarvix>(nullptr);
        config->SetAutoSave(false);
        config->SetFileName(QStringLiteral("connection.ini"));
        config->Initialize();
        return config;
    }
    test::TempDir dir_;
};

} // namespace

TEST_F(ConfigTest, NoFileGivesEveryDefaultAndCreatesNothing)
{
    auto config = TOrvObject::Create<TOrvConfigTarvix>(nullptr);
    config->SetAutoSave(false);
    config->SetFileName(QStringLiteral("connection.ini"));
    // Loading is left to the explicit call below, so that its result for a missing file can be
    // checked.
    config->SetAutoLoad(false);
    config->Initialize();
    EXPECT_EQ(config->GetFullFileName(), dir_.File(QStringLiteral("connection.ini")));
    EXPECT_FALSE(config->Load());
    // The default is a path relative to the program folder, but the getter returns it in full.
    EXPECT_EQ(config->GetDatabaseName()->GetValue(), dir_.File(QStringLiteral("Dados/TARVIX.FDB")));
    EXPECT_EQ(config->GetMsgKeepAlive()->GetValue(), 0);
    EXPECT_EQ(config->GetTraceKeepDays()->GetValue(), 10);
    EXPECT_EQ(config->GetTraceFileLevel()->GetValue(), 3);
    EXPECT_FALSE(config->GetDisableThemeManager()->GetValue());
    EXPECT_TRUE(config->GetAutoLoginUser()->IsEmpty());
    EXPECT_TRUE(config->GetTarvixPath()->IsEmpty());
    EXPECT_EQ(config->GetAdminUser()->GetValue(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(config->GetAdminPassword()->GetValue(), QStringLiteral("qulbrexon"));
    EXPECT_FALSE(config->GetEnableCommandLineLogin()->GetValue());
    // Neither the load nor reading the defaults may leave a file behind.
    EXPECT_FALSE(config->ConfigFileExists());
    EXPECT_EQ(config->GetObjectName(), QStringLiteral("TOrvConfigTarvix"));
}

// The embedded default is kept relative to the program folder (a copied folder keeps its own
// database); a relative file name is read from the program folder; absolute, server and alias
// names stay as given.
TEST_F(ConfigTest, DatabaseNameIsKeptRelativeOnlyForTheDefaultAndReadFromTheProgramFolder)
{
    const struct {
        QString set;  // as the user or the program gives it
        QString used; // GetValue()
        QString kept; // in the file
    } cases[] = {
        {dir_.File(QStringLiteral("Dados/TARVIX.FDB")), dir_.File(QStringLiteral("Dados/TARVIX.FDB")),
         QStringLiteral("Dados/TARVIX.FDB")},
        {QStringLiteral("Dados/TARVIX.FDB"), dir_.File(QStringLiteral("Dados/TARVIX.FDB")), QStringLiteral("Dados/TARVIX.FDB")},
        {QStringLiteral("/srv/escritório/TARVIX.FDB"), QStringLiteral("/srv/escritório/TARVIX.FDB"),
         QStringLiteral("/srv/escritório/TARVIX.FDB")},
        {QStringLiteral("servidor/3051:/dados/TARVIX.FDB"), QStringLiteral("servidor/3051:/dados/TARVIX.FDB"),
         QStringLiteral("servidor/3051:/dados/TARVIX.FDB")},
        {QStringLiteral("Backup/ANTIGO.FDB"), dir_.File(QStringLiteral("Backup/ANTIGO.FDB")),
         dir_.File(QStringLiteral("Backup/ANTIGO.FDB"))},
        {QStringLiteral("escritorio"), QStringLiteral("escritorio"), QStringLiteral("escritorio")}, // an alias
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        auto config = Open();
        // For example, Backup/ANTIGO.FDB is read as a path inside the program folder and saved in
        // full, while the default Dados/TARVIX.FDB is saved in its short form even when it was
        // given in full.
        config->GetDatabaseName()->SetValue(c.set);
        EXPECT_EQ(config->GetDatabaseName()->GetValue(), c.used);
        ASSERT_TRUE(config->Save());
        // The key name before the value and the line end after it make this an exact match: a full
        // path ending in Dados/TARVIX.FDB would not pass for the relative one.
        EXPECT_TRUE(ReadIni().contains(("DATABASENAME=" + c.kept + "\n").toUtf8())) << ReadIni().constData();
        // A new config over the saved file must give the same path, which shows that the short
        // form is expanded again on reading.
        EXPECT_EQ(Open()->GetDatabaseName()->GetValue(), c.used);
    }
}

TEST_F(ConfigTest, SaveWritesEveryKeyInOrderKeepsTheRestAndHidesThePassword)
{
    // The comment, the mixed case of the names and a section that no item knows are there to show
    // what a save leaves alone.
    WriteIni("; estação 3\n[Connection]\nDatabaseName=srv:/dados/a.fdb\n\n[CONTRATO_106]\nIMPORTA_IRRF_PCC=ATIVO\n");
    auto config = Open();
    EXPECT_EQ(config->GetDatabaseName()->GetValue(), QStringLiteral("srv:/dados/a.fdb"));
    config->GetDatabaseName()->SetValue(QStringLiteral("outro:/dados/b.fdb"));
    EXPECT_TRUE(config->Save());

    // Made with the key now in force, the same one Save uses. The comparison relies on encryption
    // giving the same text each time.
    const QString cipher = EncryptText(QStringLiteral("qulbrexon"));
    // Existing names keep their spelling, as DatabaseName does. Missing keys go to the end of
    // their section, before the blank line, and missing sections follow at the end of the file in
    // item order.
    EXPECT_EQ(ReadIni(), QStringLiteral("; estação 3\n"
                                        "[Connection]\n"
                                        "DatabaseName=outro:/dados/b.fdb\n"
                                        "MSG_KEEP_ALIVE=0\n"
                                        "ADMIN_USER=SYSDBA\n"
                                        "ADMIN_PASSWORD=%1\n"
                                        "\n"
                                        "[CONTRATO_106]\n"
                                        "IMPORTA_IRRF_PCC=ATIVO\n"
                                        "\n"
                                        "[TRACE_FILE]\n"
                                        "TRACE_KEEP_DAYS=10\n"
                                        "TRACE_FILE_LEVEL=3\n"
                                        "\n"
                                        "[ORVAPI]\n"
                                        "DISABLE_THEME_MANAGER=0\n"
                                        "\n"
                                        "[AUTOLOGIN]\n"
                                        "USER=\n"
                                        "ENABLE_COMMAND_LINE=0\n"
                                        "\n"
                                        "[VELNOR]\n"
                                        "TARVIX_PATH=\n"
                                        "\n"
                                        "[SECURITY]\n"
                                        "CIPHER_KEY=\n")
                             .arg(cipher)
                             .toUtf8());
    EXPECT_FALSE(ReadIni().contains("qulbrexon"));
    // Reading back through a new config proves that the stored text can be decrypted, not merely
    // that the password is hidden.
    EXPECT_EQ(Open()->GetAdminPassword()->GetValue(), QStringLiteral("qulbrexon"));
}

TEST_F(ConfigTest, ReadsValuesByTheFileRules)
{
    // Covers one reading rule per key: names match in any case, text that is not a number gives
    // the default, any nonzero number such as 2 is true, 0x05 is read as hexadecimal, and quotes
    // around a text are removed.
    WriteIni("[connection]\nmsg_keep_alive=abc\n[ORVAPI]\nDISABLE_THEME_MANAGER=2\nTRACE_KEEP_DAYS=99\n"
             "[TRACE_FILE]\nTRACE_FILE_LEVEL=0x05\n[AUTOLOGIN]\nUSER=\"ana\"\nENABLE_COMMAND_LINE=1\n");
    auto config = Open();
    EXPECT_EQ(config->GetMsgKeepAlive()->GetValue(), 0);
    EXPECT_TRUE(config->GetDisableThemeManager()->GetValue());
    EXPECT_EQ(config->GetTraceKeepDays()->GetValue(), 10); // only under [TRACE_FILE]
    EXPECT_EQ(config->GetTraceFileLevel()->GetValue(), 5);
    EXPECT_EQ(config->GetAutoLoginUser()->GetValue(), QStringLiteral("ana"));
    EXPECT_TRUE(config->GetEnableCommandLineLogin()->GetValue());

    WriteIni("[ORVAPI]\nDISABLE_THEME_MANAGER=S\n[CONNECTION]\nADMIN_PASSWORD=nao-e-cifra\n");
    config = Open();
    // A letter is not a number, so S does not switch the setting on and the default false stands.
    EXPECT_FALSE(config->GetDisableThemeManager()->GetValue());
    // A password that cannot be decrypted does not raise; the getter gives this marker text
    // instead, so callers must not take any non-empty value for a real password.
    EXPECT_EQ(config->GetAdminPassword()->GetValue(), QStringLiteral("<#invalid encrypted string#>"));
}

TEST_F(ConfigTest, CipherKeyOfTheInstallationIsAppliedBeforeThePassword)
{
    // The key is set just long enough to produce the cipher text and then reset, so that Open can
    // decrypt it only with the key found in the file.
    SetDefaultCipherKey(QStringLiteral("chave-da-instalacao"));
    const QString cipher = EncryptText(QStringLiteral("segredo"));
    SetDefaultCipherKey(QString());
    WriteIni(QStringLiteral("[SECURITY]\nCIPHER_KEY=chave-da-instalacao\n[CONNECTION]\nADMIN_PASSWORD=%1\n")
                 .arg(cipher)
                 .toUtf8());
    EXPECT_EQ(Open()->GetAdminPassword()->GetValue(), QStringLiteral("segredo"));
    // Applying the key is a lasting effect of the load: it stays the default for the whole
    // process.
    EXPECT_EQ(DefaultCipherKey(), QStringLiteral("chave-da-instalacao"));

    // A key of 300 characters is over the accepted length, so the load must refuse it rather than
    // go on to the password.
    WriteIni(QStringLiteral("[SECURITY]\nCIPHER_KEY=%1\n").arg(QString(300, QLatin1Char('k'))).toUtf8());
    try {
        Open();
        FAIL() << "expected the key to be refused";
    } catch (const EOrvException &e) {
        // Only the start is compared: it must name the file, the section and the key, so the user
        // knows what to correct.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("A chave de cifra de \"connection.ini\" ([SECURITY] CIPHER_KEY)")));
    }
}

// Three items of one section show the ways an item can depart from plain load and save: a fixed
// value, a read-only one, and one whose getter is answered by a handler.
TEST_F(ConfigTest, ItemRules)
{
    WriteIni("[S]\nFIXO=do arquivo\nSO_LEITURA=lido\nTEXTO=x\n");
    auto config = TOrvObject::Create<TOrvConfig>(nullptr);
    config->SetAutoSave(false);
    // This config is given its folder directly and does not rely on the program path.
    config->SetFolder(dir_.Path());
    config->SetFileName(QStringLiteral("connection.ini"));
    auto fixed = TOrvConfigItemString::Create(config.get(), QStringLiteral("S"), QStringLiteral("FIXO"), QString());
    fixed->SetFixedValue(QStringLiteral("fixo"));
    auto readOnly = TOrvConfigItemString::Create(config.get(), QStringLiteral("S"), QStringLiteral("SO_LEITURA"), QString());
    readOnly->SetReadOnly(true);
    auto text = TOrvConfigItemString::Create(config.get(), QStringLiteral("S"), QStringLiteral("TEXTO"), QString());
    int calls = 0;
    // The handler answers the call, but accept = false keeps its answer from being stored: the
    // caller gets "do evento" while the item still holds "x" from the file.
    text->SetOnGetValue([&](TOrvConfigItemString &, QString &value, bool &accept) {
        ++calls;
        value = QStringLiteral("do evento");
        accept = false;
    });
    bool afterLoad = false;
    config->SetOnAfterLoad([&](TOrvConfig &) { afterLoad = true; });
    config->Initialize();
    EXPECT_TRUE(afterLoad);
    EXPECT_EQ(fixed->GetValue(), QStringLiteral("fixo"));
    EXPECT_EQ(readOnly->GetValue(), QStringLiteral("lido"));
    EXPECT_EQ(text->GetValue(), QStringLiteral("do evento"));
    text->SetOnGetValue(nullptr);
    EXPECT_EQ(text->GetValue(), QStringLiteral("x")); // refused by the handler, so unchanged
    // Initialize ran with the handler already set, so one call in all means that loading does not
    // trigger it.
    EXPECT_EQ(calls, 1);
    readOnly->SetValue(QStringLiteral("novo"));
    text->SetValue(QStringLiteral("y"));
    // A fixed item writes nothing and says so. The temporary ini object lives until the end of
    // this expression.
    EXPECT_FALSE(fixed->SaveToIni(*std::make_unique<TMemIniFile>(QString())));
    config->Save();
    // The read-only item was given "novo" and the fixed one holds "fixo", yet both lines stay as
    // they were; only TEXTO changes.
    EXPECT_EQ(ReadIni(), QByteArray("[S]\nFIXO=do arquivo\nSO_LEITURA=lido\nTEXTO=y\n"));
    // Passing the config to Create registers the item with it, including items that are never
    // saved.
    EXPECT_EQ(config->Items().size(), 3u);
}

// Items created with a parent are stored inside the parent's value as a JSON array, not as keys of
// their own.
TEST_F(ConfigTest, ChildItemsLiveAsJsonInTheirParent)
{
    auto config = TOrvObject::Create<TOrvConfig>(nullptr);
    config->SetAutoSave(false);
    config->SetFolder(dir_.Path());
    config->SetFileName(QStringLiteral("connection.ini"));
    config->SetAutoLoad(false);
    // Created first because the children need it as an argument. Its own section and key decide
    // where the array is written.
    auto parent = TOrvConfigItemString::Create(config.get(), QStringLiteral("S"), QStringLiteral("JSON"), QString());
    auto name = TOrvConfigItemString::Create(config.get(), QStringLiteral("A"), QStringLiteral("NOME"),
                                             QStringLiteral("padrão"), parent);
    auto flag = TOrvConfigItemBoolean::Create(config.get(), QStringLiteral("A"), QStringLiteral("ATIVO"), true, parent);
    config->Initialize();
    name->SetValue(QStringLiteral("José"));
    flag->SetValue(false);
    config->Save();
    const QByteArray saved = ReadIni();
    EXPECT_TRUE(saved.startsWith("[S]\nJSON=[{"));
    EXPECT_FALSE(saved.contains("NOME=")); // children are not keys of the file
    const QJsonArray array = QJsonDocument::fromJson(parent->GetValue().toUtf8()).array();
    // One element for each child, in the order of creation, which the two indexes below rely on.
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0].toObject().keys().size(), 6);
    EXPECT_EQ(array[0].toObject().value(QStringLiteral("ValueString")).toString(), QStringLiteral("José"));
    EXPECT_EQ(array[1].toObject().value(QStringLiteral("ValueBoolean")).toBool(), false);

    // These entries carry only three of the six keys that a save writes, which is enough to find
    // the child and set its value.
    WriteIni("[S]\nJSON=[{\"Section\":\"A\",\"Ident\":\"NOME\",\"ValueString\":\"um\"},"
             "{\"Section\":\"A\",\"Ident\":\"NOME\",\"ValueString\":\"dois\"}]\n");
    config->Load();
    EXPECT_EQ(name->GetValue(), QStringLiteral("dois")); // the last entry wins
    // The item held false before this load, so a child without an entry is reset and does not keep
    // its old value.
    EXPECT_TRUE(flag->GetValue());                       // no entry: its default
    WriteIni("[S]\nJSON=não é json\n");
    config->Load();
    // Text that is not JSON does not raise: the child goes from "dois" back to its default.
    EXPECT_EQ(name->GetValue(), QStringLiteral("padrão"));
}

// The instance can be had only after a class is registered, and the type asked for must fit that
// class.
TEST_F(ConfigTest, SingletonNeedsItsClassAndNeverSavesByItself)
{
    try {
        TOrvConfigSingleton::GetInstance();
        FAIL() << "expected an exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("OrvConfig Class is undefined"));
    }
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    auto config = TOrvConfigSingleton::GetInstance();
    // Set between getting the instance and initializing it, because the load needs the name.
    config->SetFileName(QStringLiteral("connection.ini"));
    TOrvConfigSingleton::InitializeConfig();
    // The typed accessors return the one shared object cast to their own type, so a value changed
    // through one is seen through the others.
    EXPECT_EQ(TOrvConfigTarvixSingleton::GetInstance(), config);
    EXPECT_EQ(TOrvConfigBasesSingleton::GetInstance()->GetMsgKeepAlive()->GetValue(), 0);
    EXPECT_FALSE(config->GetAutoSave());
    TOrvConfigSingleton::Reset();
    // Neither initializing nor destroying the instance writes the file.
    EXPECT_FALSE(QFile::exists(dir_.File(QStringLiteral("connection.ini"))));

    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigAPI>();
    // TOrvConfigAPI is registered but is not a TOrvConfigTarvix, so the typed accessor raises
    // instead of returning null.
    EXPECT_THROW(TOrvConfigTarvixSingleton::GetInstance(), EInvalidCast);
}

// These functions need no config object: they read the file at each call, so every WriteIni takes
// effect at once.
TEST_F(ConfigTest, SettingsThatFeaturesReadStraightFromTheFile)
{
    EXPECT_EQ(FuncExecMode(), 0); // no file
    // The adjustment is on unless the file turns it off for that user.
    EXPECT_TRUE(AjusteEscalaAtivo(QStringLiteral("ANA")));
    // Names are compared with their exact case: SHELLEXECUTE gives 2, while shellexecute, like an
    // empty name, falls back to 0.
    const struct { const char *name; int mode; } modes[] = {
        {"WINEXECANDWAIT32", 0}, {"WINEXECANDWAIT32V2", 1}, {"SHELLEXECUTE", 2}, {"shellexecute", 0}, {"", 0},
    };
    for (const auto &m : modes) {
        WriteIni(QByteArray("[FUNC_EXEC]\nNAME=") + m.name + "\n");
        EXPECT_EQ(FuncExecMode(), m.mode) << m.name;
    }
    WriteIni("[HTTP]\nVERSION=HTTP 1.0\n[CONTRATO_106]\nIMPORTA_IRRF_PCC=ATIVO\n[CONTRATO_688]\nCOD_EXPORTACAO=ativo\n"
             "[AJUSTE_ESCALA]\nANA=NAO\nBIA=SIM\n[VELNOR]\nTARVIX_PATH=/opt/tarvix/\n[CONNECTION]\nDATABASENAME=srv:/x.fdb\n");
    EXPECT_EQ(HttpVersionSetting(), THttpVersionSetting::Http10);
    EXPECT_TRUE(ImportaIrrfPccAtivo());
    // Only the exact text ATIVO switches such a setting on; in lower case it counts as off.
    EXPECT_FALSE(CodExportacaoAtivo());
    // The user name is a key of the section and is found in any case, so "ana" meets ANA=NAO.
    EXPECT_FALSE(AjusteEscalaAtivo(QStringLiteral("ana")));
    EXPECT_TRUE(AjusteEscalaAtivo(QStringLiteral("BIA")));
    EXPECT_EQ(TarvixPathSetting(), QStringLiteral("/opt/tarvix/"));
    EXPECT_EQ(DatabaseNameSetting(), QStringLiteral("srv:/x.fdb"));
    WriteIni("[HTTP]\nVERSION=1.1\n");
    // The value must read "HTTP 1.0" to force that version; other text such as "1.1" leaves the
    // choice to the client.
    EXPECT_EQ(HttpVersionSetting(), THttpVersionSetting::ClientDefault);
}
