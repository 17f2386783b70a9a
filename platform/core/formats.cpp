#include "platform/core/formats.h"
// Implemented by the data-set work; placeholder so the library links until then.
