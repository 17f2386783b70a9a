#include "startup/app/tarvix_core.h"

#ifdef TARVIX_HAS_REGISTRY
#include "registry/registry_registration.h"
#endif

int main(int argc, char *argv[])
{
#ifdef TARVIX_HAS_REGISTRY
    tarvix::RegisterRegistryWindows();
#endif
    return tarvix::RunTarvixCore(argc, argv);
}
