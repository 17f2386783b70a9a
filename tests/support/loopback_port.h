#pragma once

namespace tarvix::test {

// A loopback port nobody listens on right now (the system's choice for a socket bound to
// port 0); 0 when none could be had.
int FreeLoopbackPort();

} // namespace tarvix::test
