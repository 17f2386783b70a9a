#pragma once
// The office fixture with the registry's two shared modules made as start-up makes them: the
// client data module, then the main data module.

#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "support/office_fixture.h"

namespace tarvix::test {

class RegistryModulesTest : public OfficeFormTest {
protected:
    void SetUp() override
    {
        OfficeFormTest::SetUp();
        common_ = TClsDataModule::Create<TdmCommon>(nullptr);
        tarvix_ = TClsDataModule::Create<TdmTarvix>(nullptr);
    }
    void TearDown() override
    {
        tarvix_->Free();
        common_->Free();
        OfficeFormTest::TearDown();
    }

    TdmCommon *common_ = nullptr;
    TdmTarvix *tarvix_ = nullptr;
};

} // namespace tarvix::test
