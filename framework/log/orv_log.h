#pragma once
// The trace and error log: leveled lines in a folder per day under "<log folder>Log/", one
// file per thread, and structured reports of exceptions. The log never raises; its own
// failures go to "LOG.ERR" in the log folder. Secrets in the texts are masked.
//
// There is no Windows event log here. Its entries go to an event sink that a caller may
// install (tests, syslog); without one they are dropped, and the first dropped entry leaves
// one line in the file saying so.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/system/orv_object.h"
#include "framework/system/orv_system.h"

namespace tarvix {

enum TOrvLogLevel : quint8 {
    kLogNone = 0,
    kLogError = 1,
    kLogWarning = 2,
    kLogMessage = 3,
    kLogDebug = 4,
    kLogTrace = 5,
    kLogDev = 6, // written as kLogDebug
};

// "**ERROR**:", "WARNING..:" ...; "NONE" for 0 and unknown levels.
QString OrvLogLevelTag(quint8 level);

// Kept for the database log that may use it; the trace log itself does not.
class IOrvDBLogContext {
public:
    virtual ~IOrvDBLogContext() = default;
};

// The event-log entry types by level: 1 error, 2 warning, 3 and above information.
enum class TOrvEventType { Error = 1, Warning = 2, Information = 3 };
using TOrvEventSink = std::function<void(const QString &source, TOrvEventType type, const QString &text)>;

class TOrvLog : public TOrvObject {
public:
    TOrvLog();
    QString ClassName() const override { return QStringLiteral("TOrvLog"); }

    void TraceBegin(const QString &unit, const TOrvObject *object, const QString &method);
    void TraceEnd(const QString &unit, const TOrvObject *object, const QString &method);
    void LogText(const QString &unit, const QString &name, quint8 level, const QString &text);
    void LogError(quint8 level, const QString &context, const std::exception &error);
    void LogObjectText(const QString &unit, const TOrvObject *object, quint8 level, const QString &name,
                       const QString &value);
    void LogObjectError(const QString &unit, const TOrvObject *object, const QString &method,
                        const std::exception &error, const QString &context, quint8 level);
    void LogClassText(const QString &unit, const QString &className, quint8 level, const QString &name,
                      const QString &value);
    void LogClassError(const QString &unit, const QString &className, const QString &method,
                       const std::exception &error, const QString &context, quint8 level);

    void SetLogName(const QString &name);
    void SetLogFolder(const QString &folder);
    void SetKeepDays(int days); // negative becomes 0; then removes day folders older than that
    int GetKeepDays() const;
    void SetLevel(quint8 level); // both levels
    quint8 GetLevel() const { return GetFileLevel(); }
    void SetFileLevel(quint8 level);
    quint8 GetFileLevel() const;
    void SetEventLevel(quint8 level);
    quint8 GetEventLevel() const;
    void SetDBLogContext(std::shared_ptr<IOrvDBLogContext> context);
    std::shared_ptr<IOrvDBLogContext> GetDBLogContext() const;

    void SetEventSink(TOrvEventSink sink);

    // "<program folder>" or the folder set, with a trailing "/".
    QString LogFolder() const;
    // The log name: the program's name or the one set.
    QString LogName() const;
    // "<log folder>Log/yyyy-mm-dd/".
    QString DayFolder(const QDate &day) const;
    QString ErrorFileName() const; // "<log folder>LOG.ERR"

private:
    struct ReportedException {
        QString className;
        const void *address = nullptr;
        std::exception_ptr keepAlive; // holds the object so its address is not reused meanwhile
    };

    void WriteLine(const QString &text, quint8 level, bool moreToCome);
    void WriteToFile(const QString &file, const QString &text, bool moreToCome, quint8 level, quint64 key);
    void FlushEvents(quint8 level);
    void ReportException(const QString &className, const std::exception &error, const QString &context,
                         quint8 level);
    void LogFailure(const QString &message);
    void CleanUp();

    mutable std::recursive_mutex mutex_;
    QString folder_;
    QString name_;
    quint8 fileLevel_ = kLogMessage;
    quint8 eventLevel_ = kLogMessage;
    int keepDays_ = 0;
    TOrvHighResTimer timer_;
    std::map<quint64, qint64> marks_; // thread -> timer reading of its last line
    QStringList pendingEvents_;
    quint8 pendingEventLevel_ = kLogNone;
    std::vector<ReportedException> reported_;
    std::shared_ptr<IOrvDBLogContext> dbLogContext_;
    TOrvEventSink eventSink_;
    bool noEventLogNoted_ = false;
};

using TOrvLogSingleton = TOrvSingleton<TOrvLog>;

// The class name the logs write for an exception: the Exception family's own, or the C++ type.
QString ExceptionClassName(const std::exception &error);

} // namespace tarvix
