/*
 * Exercises the base object's ownership rules, the singleton that needs a registered class, the
 * facts reported about the program and machine, and the path and folder helpers. Two tests touch
 * state that outlives a single object: the class registered with a singleton and the program path
 * set through a static call. The singleton test therefore resets before and after itself, and the
 * path test sets each path just before reading it.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "framework/system/orv_file_utils.h"
#include "framework/system/orv_object.h"
#include "framework/system/orv_system.h"
#include "support/temp_dir.h"

using namespace tarvix;

namespace {

// Counts the calls of the construction hook, so a test can see that Create ran it exactly once.
// The class name doubles as the object's name until SetName gives another.
class TProbe : public TOrvObject {
public:
    QString ClassName() const override { return QStringLiteral("TProbe"); }
    int afterConstruction = 0;

protected:
    void AfterConstruction() override { ++afterConstruction; }
};

// Supplies the text of the exception GetInstance throws while no class is registered.
struct ProbeFamily {
    static QString UndefinedMessage() { return QStringLiteral("OrvConfig Class is undefined"); }
};
using ProbeSingleton = TOrvRegisteredSingleton<TOrvObject, ProbeFamily>;

} // namespace

TEST(OrvObject, OwnerKeepsChildrenAndRemovesThemByIdentity)
{
    auto owner = TOrvObject::Create<TProbe>(nullptr);
    auto a = TOrvObject::Create<TProbe>(owner);
    auto b = TOrvObject::Create<TProbe>(owner);
    auto stranger = TOrvObject::Create<TProbe>(nullptr);
    EXPECT_EQ(a->afterConstruction, 1);
    EXPECT_EQ(a->GetOwner(), owner);
    EXPECT_EQ(a->GetObjectName(), QStringLiteral("TProbe"));
    a->SetName(QStringLiteral("primeiro"));
    EXPECT_EQ(a->GetObjectName(), QStringLiteral("primeiro"));

    // Removing an object that is not a child leaves the list as it was.
    owner->RemoveChild(stranger);
    EXPECT_EQ(owner->Children(), (std::vector<IOrvObjectPtr>{a, b}));
    owner->RemoveChild(a);
    // The second removal finds nothing and changes nothing. The first left a null in a's slot
    // instead of moving b up, so code that walks Children() must expect null entries.
    owner->RemoveChild(a);
    EXPECT_EQ(owner->Children(), (std::vector<IOrvObjectPtr>{nullptr, b}));

    // The child's back reference does not keep its owner alive.
    std::weak_ptr<TProbe> weakOwner = owner;
    // Drops the last strong reference to the owner; b lives on through the local pointer and then
    // reports a null owner.
    owner.reset();
    EXPECT_TRUE(weakOwner.expired());
    EXPECT_EQ(b->GetOwner(), nullptr);
}

TEST(OrvObject, RegisteredSingletonNeedsItsClass)
{
    ProbeSingleton::Reset();
    try {
        ProbeSingleton::GetInstance();
        FAIL() << "expected an exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("OrvConfig Class is undefined"));
    }
    ProbeSingleton::RegisterClass<TProbe>();
    auto first = ProbeSingleton::GetInstance();
    EXPECT_EQ(ProbeSingleton::GetInstance(), first);
    EXPECT_EQ(ProbeSingleton::GetInstanceAs<TProbe>(), first);
    // Asking for the instance as an unrelated type throws instead of returning null.
    EXPECT_THROW(ProbeSingleton::GetInstanceAs<TOrvSystem>(), EInvalidCast);
    ProbeSingleton::Reset();
}

TEST(OrvSystem, ProgramPathsAndFacts)
{
    TOrvSystem::SetProgramFilePathForTesting(QStringLiteral("/opt/tarvix/TarvixCore"));
    auto sys = TOrvSystemSingleton::GetInstance();
    EXPECT_EQ(sys, TOrvSystemSingleton::GetInstance());
    EXPECT_EQ(sys->GetProgramFolder(), QStringLiteral("/opt/tarvix/"));
    EXPECT_EQ(sys->GetProgramFileName(), QStringLiteral("TarvixCore"));
    EXPECT_EQ(sys->GetProgramName(), QStringLiteral("TarvixCore"));
    // The instance was obtained before this change and still reports the new name, so the path is
    // not fixed when the singleton is created.
    TOrvSystem::SetProgramFilePathForTesting(QStringLiteral("/opt/tarvix/TarvixCore.dll"));
    EXPECT_EQ(sys->GetProgramName(), QStringLiteral("TarvixCore"));
    TOrvSystem::SetProgramFilePathForTesting(QString());
    EXPECT_TRUE(sys->GetProgramFolder().endsWith(QLatin1Char('/')));
    EXPECT_EQ(sys->GetModuleFolder(), sys->GetProgramFolder()); // linked into the test program

    EXPECT_EQ(sys->GetMainThreadID(), TOrvSystem::CurrentThreadID());
    EXPECT_FALSE(sys->GetComputerName().isEmpty());
    EXPECT_FALSE(sys->GetUserName().isEmpty());
    EXPECT_EQ(sys->GetFileVersion().ToString(), QStringLiteral("1.0.0.77"));
    TOrvWindowsVersion v;
    sys->GetWindowsVersion(v);
    EXPECT_EQ(v.Product, 0);
}

TEST(OrvSystem, WindowsProductTable)
{
    // The version numbers alone don't decide the product: 6.1 gives 11 for a workstation and 12
    // otherwise, and 4.10 gives 3 with " A" and 2 without.
    const struct { quint32 major, minor; bool nt, workstation; const char *sp; int product; } cases[] = {
        {4, 0, false, true, "", 1},   {4, 10, false, true, " A", 3}, {4, 10, false, true, "", 2},
        {4, 90, false, true, "", 5},  {5, 1, true, true, "", 7},     {6, 1, true, true, "", 11},
        {6, 1, true, false, "", 12},  {10, 0, true, false, "", 18},  {6, 4, true, true, "", 0},
        {3, 51, true, true, "", 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OrvWindowsProduct(c.major, c.minor, c.nt, c.workstation, QString::fromLatin1(c.sp)), c.product)
            << c.major << "." << c.minor;
    }
}

TEST(OrvFileUtils, PathsAndFolders)
{
    test::TempDir dir;
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/a/b/TarvixCore.dll")), QStringLiteral("TarvixCore"));
    EXPECT_EQ(IncludePathDelimiter(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(IncludePathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a/"));
    EXPECT_EQ(AbsolutePath(QStringLiteral("/a/./b/../c")), QStringLiteral("/a/c"));
    const QString deep = dir.File(QStringLiteral("x/y/z"));
    EXPECT_FALSE(FolderExists(deep));
    EXPECT_TRUE(CreateFolders(deep));
    EXPECT_TRUE(FolderExists(deep));
    // An existing folder does not count as a file.
    EXPECT_FALSE(CheckFileExists(deep));
    EXPECT_FALSE(DeleteToRecycleBin(dir.File(QStringLiteral("nada"))));
}
