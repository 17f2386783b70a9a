#pragma once
// The Portuguese texts of the Btrieve statuses (requester and engine), as the channel object
// shows them in ErrDescription and the importers show them in their messages. Standard C++
// only: the channel library compiles this table too.

namespace tarvix::btrieve {

// The text of `status` (UTF-8): empty for 0, "Mensagem de erro não mapeada" for a code without
// a row (negative, above 169, or one of the gaps).
const char *StatusText(int status);
// True when `status` has a row of its own in the table.
bool HasStatusText(int status);

} // namespace tarvix::btrieve
