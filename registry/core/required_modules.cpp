/*
 * Hands out the shared data modules by reference, testing the global pointer on each call and
 * throwing an Exception with a message for the user when it is null.
 */
#include "registry/core/required_modules.h"

#include "platform/core/exceptions.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

[[noreturn]] void ModuleMissing()
{
    throw Exception(QStringLiteral("Os dados do escritório não foram carregados: esta janela não pode ser aberta. "
                                   "Feche o programa e abra-o novamente."));
}

} // namespace

TdmCommon &RequiredDmCommon()
{
    if (!dmCommon)
        ModuleMissing();
    return *dmCommon;
}

TdmTarvix &RequiredDmTarvix()
{
    if (!dmTarvix)
        ModuleMissing();
    return *dmTarvix;
}

} // namespace tarvix
