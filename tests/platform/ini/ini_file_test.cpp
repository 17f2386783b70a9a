/*
 * Checks INI files down to their bytes: what a rewrite keeps, how values are read, which encodings
 * are understood, what is refused and when changes reach the disk. TMemIniFile gathers edits in
 * memory until UpdateFile writes them, while TIniFile's edits can be read from the file by another
 * object straight away. Tests that use the disk work in their own temporary folder, and compare
 * raw bytes or reopen the file with a second object, so that the editing object's memory cannot
 * hide a bad write. Section and key names match in any case.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/core/win1252.h"
#include "platform/ini/ini_file.h"
#include "support/temp_dir.h"

using namespace tarvix;

namespace {

// Opens without the Text flag, so line ends and encoded bytes reach the disk exactly as given, and
// any old content is replaced. A failed ASSERT_TRUE leaves only this helper; the calling test goes
// on. The file is closed on return, before the caller opens it again.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes fails instead
// of stopping the test.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(IniFile, RewriteKeepsOrderCommentsCaseAndUnknownSections)
{
    test::TempDir dir;
    const QString path = dir.File(QStringLiteral("connection.ini"));
    WriteBytes(path, "; configuração da estação\r\n"
                     "[Connection]\r\n"
                     "DataBaseName = servidor:/dados/TARVIX.FDB\r\n"
                     "# comentário\r\n"
                     "Other=1\r\n"
                     "\r\n"
                     "[CONTRATO_106]\r\n"
                     "IMPORTA_IRRF_PCC=ATIVO\r\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("CONNECTION"), QStringLiteral("databasename"), QString()),
              QStringLiteral("servidor:/dados/TARVIX.FDB"));
    // The match ignores case, and the line keeps its own spelling up to the equals sign:
    // "DataBaseName =" stays, with its blank, and only what follows the sign is replaced.
    ini.WriteString(QStringLiteral("connection"), QStringLiteral("DATABASENAME"), QStringLiteral("outro:/x.fdb"));
    // A new key goes after the section's last entry, Other=1, and before the blank line that
    // separates it from the next section.
    ini.WriteInteger(QStringLiteral("CONNECTION"), QStringLiteral("MSG_KEEP_ALIVE"), 5);
    // An unknown section is added at the end of the file after a blank line, and true is stored as
    // 1.
    ini.WriteBool(QStringLiteral("TRACE_FILE"), QStringLiteral("ATIVO"), true);
    ini.UpdateFile();

    EXPECT_EQ(ReadBytes(path), QByteArray("; configuração da estação\r\n"
                                          "[Connection]\r\n"
                                          "DataBaseName =outro:/x.fdb\r\n"
                                          "# comentário\r\n"
                                          "Other=1\r\n"
                                          "MSG_KEEP_ALIVE=5\r\n"
                                          "\r\n"
                                          "[CONTRATO_106]\r\n"
                                          "IMPORTA_IRRF_PCC=ATIVO\r\n"
                                          "\r\n"
                                          "[TRACE_FILE]\r\n"
                                          "ATIVO=1\r\n"));
    TMemIniFile again(path);
    EXPECT_EQ(again.ReadSections(), (QStringList{QStringLiteral("Connection"), QStringLiteral("CONTRATO_106"),
                                                 QStringLiteral("TRACE_FILE")}));
    // Comment lines survive the rewrite but are not reported as keys.
    EXPECT_EQ(again.ReadSection(QStringLiteral("connection")),
              (QStringList{QStringLiteral("DataBaseName"), QStringLiteral("Other"), QStringLiteral("MSG_KEEP_ALIVE")}));
}

TEST(IniFile, ReadsValuesAsTheProfileFunctionsDo)
{
    // The braces matter: with QString() in their place this line would declare a function. The
    // text comes from SetText, so no file is needed.
    TMemIniFile ini(QString{});
    ini.SetText(QStringLiteral("[A]\n"
                               "quoted=\"  com aspas  \"\n"
                               "single='x'\n"
                               "half=\"x\n"
                               "dec=42\n"
                               "hex=0x10\n"
                               "dollar=$FF\n"
                               "neg=-7\n"
                               "junk=abc\n"
                               "empty=\n"
                               "two=2\n"
                               "S=S\n"
                               "long=%1\n"
                               "[B]\n"
                               "dec=99\n")
                    .arg(QString(3000, QLatin1Char('x'))));
    const QString a = QStringLiteral("a");
    // A matching pair of quotes is removed and the blanks inside are kept; a lone quote, as in
    // half, stays part of the value.
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("QUOTED"), {}), QStringLiteral("  com aspas  "));
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("single"), {}), QStringLiteral("x"));
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("half"), {}), QStringLiteral("\"x"));
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("missing"), QStringLiteral("def")), QStringLiteral("def"));
    // A key that is present but empty gives an empty text; the default is only for a missing key.
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("empty"), QStringLiteral("def")), QString());
    // The 3,000 characters stored are cut to 2,047 on reading.
    EXPECT_EQ(ini.ReadString(a, QStringLiteral("long"), {}).size(), 2047);

    // Both 0x and $ introduce hexadecimal: 0x10 is 16, $FF is 255. Unlike ReadString, an empty
    // value falls back to the default here, as does text that is not a number.
    struct Case { const char *key; qint32 expected; } cases[] = {
        {"dec", 42}, {"hex", 16}, {"dollar", 255}, {"neg", -7}, {"junk", -1}, {"empty", -1}, {"missing", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadInteger(a, QString::fromLatin1(c.key), -1), c.expected) << c.key;
    // Booleans are read as numbers, any non-zero one being true. S and junk are not numbers, so
    // each returns the default passed, once false and once true.
    EXPECT_TRUE(ini.ReadBool(a, QStringLiteral("two"), false));
    EXPECT_FALSE(ini.ReadBool(a, QStringLiteral("S"), false));
    EXPECT_TRUE(ini.ReadBool(a, QStringLiteral("junk"), true));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("B"), QStringLiteral("dec"), 0), 99);
}

TEST(IniFile, DecodesUtf8AndWindows1252Files)
{
    test::TempDir dir;
    const QString text = QStringLiteral("[S]\nNOME=Ação São João\n");
    // mark tells whether the file must begin with the UTF-8 byte order mark after it is saved. In
    // Windows-1252 the letters çã are the bytes E7 E3, which cannot occur in valid UTF-8.
    const struct { const char *name; QByteArray bytes; bool mark; } cases[] = {
        {"utf8", text.toUtf8(), false},
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), true},
        {"cp1252", ToWin1252(text), false},
    };
    for (const auto &c : cases) {
        const QString path = dir.File(QString::fromLatin1(c.name) + QStringLiteral(".ini"));
        WriteBytes(path, c.bytes);
        TMemIniFile ini(path);
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("nome"), {}), QStringLiteral("Ação São João")) << c.name;
        // Adds an accented value so that saving has to encode again; the mark must be neither lost
        // nor added, and the old name must still decode.
        ini.WriteString(QStringLiteral("S"), QStringLiteral("X"), QStringLiteral("é"));
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(path).startsWith("\xEF\xBB\xBF"), c.mark) << c.name;
        EXPECT_EQ(TMemIniFile(path).ReadString(QStringLiteral("S"), QStringLiteral("NOME"), {}),
                  QStringLiteral("Ação São João")) << c.name;
    }
}

TEST(IniFile, RefusesWhatWouldBreakTheFileAndReportsWriteFailures)
{
    test::TempDir dir;
    TMemIniFile ini(dir.File(QStringLiteral("a.ini")));
    // Written as it is, this value would spill into a section and a key of its own, so its line
    // breaks become blanks.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("linha1\n[OUTRA]\nX=1"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("OUTRA")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("linha1 [OUTRA] X=1"));
    // Names are refused rather than altered: A=B would read back as key A, and S] would close its
    // header early.
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("A=B"), QStringLiteral("v")), EIniFileException);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S]"), QStringLiteral("A"), QStringLiteral("v")), EIniFileException);

    // A missing folder raises nothing while edits stay in memory; the error comes from UpdateFile.
    TMemIniFile nowhere(dir.File(QStringLiteral("no/such/folder/b.ini")));
    nowhere.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    try {
        nowhere.UpdateFile();
        FAIL() << "expected a write failure";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + nowhere.FileName());
    }
}

TEST(IniFile, DeletesKeysAndSectionsAndWritesThroughWhenAsked)
{
    test::TempDir dir;
    const QString path = dir.File(QStringLiteral("c.ini"));
    {
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("K2"), QStringLiteral("2"));
        ini.WriteString(QStringLiteral("B"), QStringLiteral("K"), QStringLiteral("3"));
        // Reads through a second object while ini is still alive, which proves that the write did
        // not wait for the destructor.
        EXPECT_TRUE(TMemIniFile(path).ValueExists(QStringLiteral("b"), QStringLiteral("k")));
        ini.DeleteKey(QStringLiteral("a"), QStringLiteral("k1"));
        ini.EraseSection(QStringLiteral("b"));
    }
    // Section B leaves neither header nor blank line. A new file gets plain \n line ends, while
    // the \r\n file above kept its own.
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\nK2=2\n"));

    TMemIniFile secret(dir.File(QStringLiteral("secret.ini")));
    // Set before UpdateFile, because that call creates the file whose permissions are checked
    // below.
    secret.SetNewFileOwnerOnly(true);
    secret.WriteString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v"));
    secret.UpdateFile();
    EXPECT_EQ(QFileInfo(secret.FileName()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}
