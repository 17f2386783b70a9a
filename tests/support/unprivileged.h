#pragma once
// Runs a piece of a test with the file rights of an ordinary user ("nobody"): the tests run as
// root, who may read and write any file. The effective ids go back to root afterwards.

#include <functional>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvix::test {

struct UnprivilegedUser {
    uid_t uid = 65534;
    gid_t gid = 65534;
    UnprivilegedUser()
    {
        if (const passwd *pw = ::getpwnam("nobody")) {
            uid = pw->pw_uid;
            gid = pw->pw_gid;
        }
    }
};

inline void AsUnprivilegedUser(const std::function<void()> &work)
{
    const UnprivilegedUser user;
    ASSERT_EQ(::setegid(user.gid), 0);
    ASSERT_EQ(::seteuid(user.uid), 0);
    struct Restore {
        ~Restore()
        {
            [[maybe_unused]] const int a = ::seteuid(0);
            [[maybe_unused]] const int b = ::setegid(0);
        }
    } restore;
    work();
}

} // namespace tarvix::test
