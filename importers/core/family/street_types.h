#pragma once

#include <QString>

namespace tarvix {

// The street-type word ("Rua", "Avenida", ...) of the numbered list several source systems
// share: 1 to 44; any other number has none (empty).
QString TipoLogradouroNumerado(int code);

} // namespace tarvix
