#pragma once
// The exception family every layer raises. Messages are for the user (Portuguese);
// Detail() carries the technical text for the logs.

#include <QString>
#include <exception>

namespace tarvix {

class Exception : public std::exception {
public:
    explicit Exception(QString message, QString detail = {})
        : message_(std::move(message)), detail_(std::move(detail)), utf8_(message_.toUtf8()) {}
    const QString &Message() const { return message_; }
    const QString &Detail() const { return detail_; }
    const char *what() const noexcept override { return utf8_.constData(); }
    // The exception's class name, as written to the logs ("EAbort", "EDatabaseError"...).
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString message_;
    QString detail_;
    QByteArray utf8_;
};

// The silent exception: it stops an operation without any message to the user.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// Errors of data sets and fields (wrong field name, data set not open, bad conversion).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

} // namespace tarvix
