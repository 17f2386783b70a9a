#pragma once
// The client library catches SIGINT and SIGTERM itself and, by default, shuts every
// connection of the process down while the process runs on. Refusing that shutdown leaves the
// decision to the program: `onSignal` is called (possibly from a signal handler, so it may
// only do async-signal-safe work) and the connections stay usable until the program closes
// them in order.

namespace tarvix {

void RefuseEngineShutdownOnSignals(void (*onSignal)());

} // namespace tarvix
