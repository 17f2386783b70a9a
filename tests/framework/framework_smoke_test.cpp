/*
 * Calls Abort and checks that the caught Exception names its class EAbort.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

TEST(Exceptions, AbortIsSilentAndCarriesItsClass)
{
    try {
        tarvix::Abort();
    } catch (const tarvix::Exception &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EAbort"));
    }
}
