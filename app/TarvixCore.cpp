#include "startup/app/tarvix_core.h"

int main(int argc, char *argv[]) { return tarvix::RunTarvixCore(argc, argv); }
