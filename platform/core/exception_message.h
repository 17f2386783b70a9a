#pragma once
// The message of any exception, for logs and boxes that take whatever was thrown.

#include <QString>
#include <exception>

#include "platform/core/exceptions.h"

namespace tarvix {

// The family's Portuguese message, or what() of another exception.
inline QString ExceptionMessage(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

} // namespace tarvix
