/*
 * Exercises the file and program helpers against the real system: temporary names, names made from
 * data, file sizes, child processes, links and host names. Each test works in its own temporary
 * folder or catches the call before it leaves the process, then compares results with what the
 * file system or the caught calls show. The failure results matter as much as the successes, since
 * callers tell them apart only by -1, false or an empty string.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "framework/util/orvutils.h"
#include "support/temp_dir.h"

using namespace tarvix;

TEST(TempFiles, PrivateFolderAndUniqueNamesLeaveNoFile)
{
    const QString folder = GetTempFolder();
    ASSERT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_EQ(folder, GetTempFolder());
    struct stat st{};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type bits: only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    QSet<QString> names;
    for (int i = 0; i < 50; ++i) {
        const QString name = CreateTempFileName(QString(), QStringLiteral("PDFxyz"));
        EXPECT_TRUE(name.startsWith(folder + QStringLiteral("PDF"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".tmp")));
        // No file is created, so a later call cannot avoid a repeated name by finding it on disk;
        // the 50 names must differ by themselves.
        EXPECT_FALSE(QFileInfo::exists(name));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50);

    tarvix::test::TempDir dir;
    const QString pdf = CreateTempFileName(dir.Path(), QStringLiteral("rel"), QStringLiteral(".pdf"));
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), QFileInfo(dir.Path()).absoluteFilePath());
    EXPECT_TRUE(pdf.endsWith(QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // A folder that does not exist falls back to the private one; names never leave it.
    const QString other = CreateTempFileName(dir.File(QStringLiteral("nada")), QStringLiteral("../x"), QStringLiteral("../../y"));
    EXPECT_TRUE(other.startsWith(folder)) << other.toStdString();
    // Both the prefix and the extension tried to climb out with ../, so no slash may follow the
    // folder.
    EXPECT_FALSE(other.mid(folder.size()).contains(QLatin1Char('/'))) << other.toStdString();
}

TEST(SafePathComponent, NamesFromDataStayOneComponentInsideTheFolder)
{
    // Forbidden characters are replaced one for one: the seven after C give seven underscores.
    // Dots are replaced only when they are the whole name, because .._.._etc without separators is
    // an ordinary name.
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("Contábil 2024"), QStringLiteral("Contábil 2024")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral("../../etc"), QStringLiteral(".._.._etc")},
        {QStringLiteral("..\\..\\x"), QStringLiteral(".._.._x")},
        {QStringLiteral("C:*?\"<>|"), QStringLiteral("C_______")},
        {QStringLiteral("a\nb\tc"), QStringLiteral("a_b_c")},
        {QString(), QString()},
    };
    tarvix::test::TempDir dir;
    for (const auto &c : cases) {
        EXPECT_EQ(SafePathComponent(c.in), c.out) << c.in.toStdString();
        // An empty name stays empty, and joined to the folder it would give the folder itself, so
        // the check below does not apply.
        if (c.out.isEmpty())
            continue;
        const QString path = QDir(dir.Path()).filePath(SafePathComponent(c.in));
        // cleanPath resolves any remaining .. first, so a name that climbs out would show another
        // parent folder.
        EXPECT_EQ(QFileInfo(QDir::cleanPath(path)).absolutePath(), QFileInfo(dir.Path()).absoluteFilePath())
            << c.in.toStdString();
    }
}

TEST(FileSize, LargeFilesWildcardsAndMissing)
{
    tarvix::test::TempDir dir;
    QFile big(dir.File(QStringLiteral("grande.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // That is 3,221,225,489 bytes, above the signed 32-bit limit of 2,147,483,647.
    const qint64 size = 3LL * 1024 * 1024 * 1024 + 17; // sparse: past the 32-bit size
    ASSERT_TRUE(big.resize(size));
    big.close();
    EXPECT_EQ(FileSizeOf(big.fileName()), size);
    EXPECT_EQ(FileSizeOf(dir.File(QStringLiteral("gra*.bin"))), size);
    // -1 rather than 0, which would look like an empty file.
    EXPECT_EQ(FileSizeOf(dir.File(QStringLiteral("nada*.bin"))), -1);
    EXPECT_EQ(FileSizeOf(dir.File(QStringLiteral("nada.bin"))), -1);
}

TEST(ExternalPrograms, ArgumentsReachTheProgramUnchangedAndExitCodesComeBack)
{
    tarvix::test::TempDir dir;
    const QString out = dir.File(QStringLiteral("args.txt"));
    // Quotes, semicolons and $() are plain text to the program: no shell is involved.
    const QStringList args = {QStringLiteral("-c"), QStringLiteral("printf '%s|' \"$@\" > \"$0\"; exit 3"), out,
                              QStringLiteral("a b"), QStringLiteral("$(touch pwned); x")};
    // After the script, sh takes the next argument as $0 and the rest as $@. The script thus
    // writes to out, prints the two remaining arguments with a bar after each, and ends with 3.
    EXPECT_EQ(ExecuteAndWait(QStringLiteral("/bin/sh"), args), 3);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a b|$(touch pwned); x|"));
    // Had a shell expanded the last argument, touch would have created this file in the current
    // folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));

    EXPECT_EQ(ExecuteAndWaitProcessing(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 5")}), 5);
    EXPECT_EQ(ExecuteAndWait(dir.File(QStringLiteral("nao-existe")), {}), -1);
    EXPECT_EQ(ExecuteAndWaitProcessing(dir.File(QStringLiteral("nao-existe")), {}), -1);
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"), QStringLiteral("exit 7")}, dir.Path(), 1, true), 7);
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), QStringLiteral("sh"),
                                  {QStringLiteral("-c"), QStringLiteral("exit 0")}, QString(), 1, false), 0);
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), dir.File(QStringLiteral("nao-existe")), {}, QString(), 1, true), -1);
    // A verb other than open gives -1 here even though the program exists.
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("print"), QStringLiteral("/bin/sh"), {}, QString(), 1, true), -1);
}

namespace {
// Receives links in place of the desktop. Qt calls the slot by its name in text, so it needs
// Q_OBJECT and the moc include that ends this file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

TEST(ExternalPrograms, OpenUrlOnlyForHttpAndHttps)
{
    // The schemes to be refused are caught too, so a wrong opening would be recorded instead of
    // starting a program.
    UrlCatcher catcher;
    for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "smb"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    EXPECT_TRUE(OpenURL(QStringLiteral("www.exemplo.com.br/ajuda")));
    EXPECT_TRUE(OpenURL(QStringLiteral("https://portal.exemplo.com.br/tvx_2via.php?id=1")));
    // Each refused address contains http somewhere after its scheme, so a search for that text
    // would wrongly accept it.
    EXPECT_FALSE(OpenURL(QStringLiteral("file:///etc/passwd?http")));
    EXPECT_FALSE(OpenURL(QStringLiteral("ftp://exemplo.com/http")));
    EXPECT_FALSE(OpenURL(QStringLiteral("smb://servidor/http/x")));
    EXPECT_FALSE(OpenURL(QStringLiteral("http://")));
    // Removed before the ASSERT, which can leave the test early, so that Qt does not keep a
    // pointer to the destroyed catcher.
    for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "smb"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("http://www.exemplo.com.br/ajuda")));
    EXPECT_EQ(catcher.urls[1].scheme(), QStringLiteral("https"));
}

TEST(ExternalPrograms, HostNameOnlyForIpv4Addresses)
{
    EXPECT_EQ(GetHostNameFromIP(QStringLiteral("nao-e-endereco")), QString());
    // A valid IPv6 address, yet it gives an empty name just as text that is no address does.
    EXPECT_EQ(GetHostNameFromIP(QStringLiteral("::1")), QString());
}

#include "files_test.moc"
