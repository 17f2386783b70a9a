#pragma once
// The framework's own exception and the raising helpers that every layer above calls.

#include <QString>
#include <QVariantList>

#include "framework/util/orvformat.h"
#include "platform/core/exceptions.h"

namespace tarvix {

class EOrvException : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EOrvException"); }
};

// A routine called with an argument outside its range (RoundCurrency's decimals).
class EInvalidArgument : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInvalidArgument"); }
};

// Raises E (EOrvException unless another class is asked for) with the message.
template <class E = EOrvException>
[[noreturn]] void RaiseOrvError(const QString &message)
{
    throw E(message);
}

template <class E = EOrvException>
[[noreturn]] void RaiseOrvErrorFmt(const QString &format, const QVariantList &args)
{
    throw E(OrvFormat(format, args));
}

} // namespace tarvix
