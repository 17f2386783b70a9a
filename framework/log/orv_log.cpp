/*
 * Turns trace calls and exceptions into timestamped lines, each offered to a per-thread day file
 * and to an event entry according to two separate levels. The public logging calls only format
 * text; they end in WriteLine, directly or through ReportException, and WriteLine filters, masks
 * and passes the text to WriteToFile. Lines marked as having more to come gather in a pending list
 * until a closing line makes FlushEvents hand them over as one entry. A single recursive mutex
 * guards the settings, the pending list and the remembered exceptions, because the locked writers
 * call getters that lock again.
 */
#include "framework/log/orv_log.h"

#include "framework/log/log_files.h"

#include <cxxabi.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdlib>
#include <typeinfo>

#include "framework/log/secret_mask.h"
#include "framework/system/orv_file_utils.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

// The limit is tested before the new line is added, and one line is dropped at a time, so the file
// settles at 501 lines.
constexpr int kMaxErrorFileLines = 500;
// Exceptions remembered for the "REPEATED EXCEPTION" check; older ones are let go.
constexpr std::size_t kMaxRememberedExceptions = 64;

// Pads to at least seven digits, so 42 becomes "0000042"; a longer number is kept whole. The
// result is part of the file names, so changing the width splits a thread's log over two files.
QString ThreadNumber(quint64 id) { return QStringLiteral("%1").arg(id, 7, 10, QLatin1Char('0')); }

QString Address(const void *p)
{
    return QString::number(reinterpret_cast<quintptr>(p), 16).toUpper();
}

// The logs keep the technical detail under the user's message.
QString MessageWithDetail(const std::exception &error)
{
    // An exception outside the Exception family, or one without detail, falls back to the plain
    // message.
    const auto *own = dynamic_cast<const Exception *>(&error);
    if (!own || own->Detail().isEmpty())
        return ExceptionMessage(error);
    return own->Message() + QLatin1Char('\n') + own->Detail();
}

} // namespace

QString OrvLogLevelTag(quint8 level)
{
    switch (level) {
    case kLogError: return QStringLiteral("**ERROR**:");
    case kLogWarning: return QStringLiteral("WARNING..:");
    case kLogMessage: return QStringLiteral("MESSAGE..:");
    case kLogDebug: return QStringLiteral("DEBUG....:");
    case kLogTrace: return QStringLiteral("TRACE....:");
    case kLogDev: return QStringLiteral("DEV......:");
    default: return QStringLiteral("NONE");
    }
}

QString ExceptionClassName(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->ClassName();
    int status = 0;
    // The argument is a reference to a polymorphic type, so typeid gives the class actually
    // thrown, not std::exception.
    const char *mangled = typeid(error).name();
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // The demangler allocates its result with malloc, so it must be released with free, and only
    // after the text has been copied into the QString. Freeing null after a failed demangling does
    // nothing.
    std::free(demangled);
    return name;
}

TOrvLog::TOrvLog() = default;

QString TOrvLog::LogFolder() const
{
    // WriteLine already holds this mutex when it gets here through DayFolder; a non-recursive
    // mutex would deadlock.
    std::lock_guard lock(mutex_);
    if (folder_.isEmpty())
        return LogBaseFolder();
    return IncludePathDelimiter(AbsolutePath(folder_));
}

QString TOrvLog::LogName() const
{
    std::lock_guard lock(mutex_);
    if (name_.isEmpty())
        return TOrvSystemSingleton::GetInstance()->GetProgramName();
    // A name that was set may carry an extension; it is cut off because the callers append ".log"
    // or a thread number themselves.
    return FileNameWithoutExt(name_);
}

QString TOrvLog::DayFolder(const QDate &day) const
{
    return LogFolder() + QStringLiteral("Log/") + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/');
}

QString TOrvLog::ErrorFileName() const { return LogFolder() + QStringLiteral("LOG.ERR"); }

void TOrvLog::TraceBegin(const QString &unit, const TOrvObject *object, const QString &method)
{
    // A null object is allowed and is logged with the class name "nil".
    const QString cls = object ? object->ClassName() : QStringLiteral("nil");
    WriteLine(QStringLiteral("%1.%2->%3...: %4").arg(unit, cls, method, QStringLiteral("BEGIN")), kLogTrace, false);
}

void TOrvLog::TraceEnd(const QString &unit, const TOrvObject *object, const QString &method)
{
    const QString cls = object ? object->ClassName() : QStringLiteral("nil");
    WriteLine(QStringLiteral("%1.%2->%3...: %4").arg(unit, cls, method, QStringLiteral("END")), kLogTrace, false);
}

void TOrvLog::LogText(const QString &unit, const QString &name, quint8 level, const QString &text)
{
    WriteLine(QStringLiteral("%1.%2...: %3").arg(unit, name, text), level, false);
}

void TOrvLog::LogError(quint8 level, const QString &context, const std::exception &error)
{
    ReportException(ExceptionClassName(error), error, context, level);
}

void TOrvLog::LogObjectText(const QString &unit, const TOrvObject *object, quint8 level, const QString &name,
                            const QString &value)
{
    LogClassText(unit, object ? object->ClassName() : QStringLiteral("nil"), level, name, value);
}

void TOrvLog::LogObjectError(const QString &, const TOrvObject *, const QString &, const std::exception &error,
                             const QString &context, quint8 level)
{
    ReportException(ExceptionClassName(error), error, context, level);
}

void TOrvLog::LogClassText(const QString &unit, const QString &className, quint8 level, const QString &name,
                           const QString &value)
{
    // The value comes before the name in these lines.
    WriteLine(QStringLiteral("%1.%2->%3...: %4").arg(unit, className, value, name), level, false);
}

void TOrvLog::LogClassError(const QString &, const QString &, const QString &, const std::exception &error,
                            const QString &context, quint8 level)
{
    ReportException(ExceptionClassName(error), error, context, level);
}

void TOrvLog::SetLogName(const QString &name)
{
    std::lock_guard lock(mutex_);
    name_ = name;
}

void TOrvLog::SetLogFolder(const QString &folder)
{
    std::lock_guard lock(mutex_);
    folder_ = folder;
}

void TOrvLog::SetKeepDays(int days)
{
    {
        // The inner block ends the lock before CleanUp, so other threads can go on logging while
        // old folders are being deleted.
        std::lock_guard lock(mutex_);
        keepDays_ = days < 0 ? 0 : days;
    }
    CleanUp();
}

int TOrvLog::GetKeepDays() const
{
    std::lock_guard lock(mutex_);
    return keepDays_;
}

void TOrvLog::SetLevel(quint8 level)
{
    std::lock_guard lock(mutex_);
    // Both levels change under one lock, so no writer sees the new file level together with the
    // old event level.
    fileLevel_ = eventLevel_ = level;
}

void TOrvLog::SetFileLevel(quint8 level)
{
    std::lock_guard lock(mutex_);
    fileLevel_ = level;
}

quint8 TOrvLog::GetFileLevel() const
{
    std::lock_guard lock(mutex_);
    return fileLevel_;
}

void TOrvLog::SetEventLevel(quint8 level)
{
    std::lock_guard lock(mutex_);
    eventLevel_ = level;
}

quint8 TOrvLog::GetEventLevel() const
{
    std::lock_guard lock(mutex_);
    return eventLevel_;
}

void TOrvLog::SetDBLogContext(std::shared_ptr<IOrvDBLogContext> context)
{
    std::lock_guard lock(mutex_);
    dbLogContext_ = std::move(context);
}

std::shared_ptr<IOrvDBLogContext> TOrvLog::GetDBLogContext() const
{
    std::lock_guard lock(mutex_);
    return dbLogContext_;
}

void TOrvLog::SetEventSink(TOrvEventSink sink)
{
    std::lock_guard lock(mutex_);
    eventSink_ = std::move(sink);
}

void TOrvLog::WriteLine(const QString &text, quint8 level, bool moreToCome)
{
    try {
        std::lock_guard lock(mutex_);
        // Folding happens before the filter, so a level setting of kLogDebug also lets kLogDev
        // lines through, and they carry the DEBUG tag.
        if (level == kLogDev)
            level = kLogDebug;
        // A higher number means less important. The line is dropped here only if both targets
        // refuse it; WriteToFile then tests each target on its own. With file level 3 and event
        // level 1, a warning (2) reaches the file but not the event entry.
        if (level > fileLevel_ && level > eventLevel_)
            return;
        const QString day = DayFolder(QDate::currentDate());
        const QString name = LogName();
        auto system = TOrvSystemSingleton::GetInstance();
        const quint64 thread = TOrvSystem::CurrentThreadID();
        const quint64 mainThread = system->GetMainThreadID();
        // A line from another thread first leaves a trace-level pointer in the main log, the file
        // without a number, so a reader can find the thread's own file. It is passed with the main
        // thread's key and therefore also resets the main thread's elapsed time.
        if (thread != mainThread) {
            WriteToFile(day + name + QStringLiteral(".log"),
                        QStringLiteral("Running thread ID: ") + ThreadNumber(thread), true, kLogTrace, mainThread);
        }
        // Masking happens here, before the text splits into file line and event entry, so both
        // receive the masked form.
        WriteToFile(day + name + QLatin1Char('_') + ThreadNumber(thread) + QStringLiteral(".log"),
                    MaskSecrets(text), moreToCome, level, thread);
    } catch (const std::exception &e) {
        LogFailure(QString::fromUtf8(e.what()));
    }
}

void TOrvLog::WriteToFile(const QString &file, const QString &text, bool moreToCome, quint8 level, quint64 key)
{
    const qint64 now = timer_.ElapsedMilliseconds();
    const auto mark = marks_.find(key);
    // Time since the previous line with the same key. A key without a mark is measured from zero,
    // which gives the timer's full reading. The mark moves even when neither level accepts the
    // line.
    const qint64 elapsed = now - (mark == marks_.end() ? 0 : mark->second);
    marks_[key] = now;
    // The milliseconds are split into hours, minutes, seconds and remainder: 3723004 gives 3723004
    // / 3600000 = 1, 62 % 60 = 2, 3723 % 60 = 3 and 4, written as "01:02:03.004".
    const QString body = QStringLiteral("{elapsed %1:%2:%3.%4ms} %5 %6")
                             .arg(elapsed / 3600000, 2, 10, QLatin1Char('0'))
                             .arg((elapsed / 60000) % 60, 2, 10, QLatin1Char('0'))
                             .arg((elapsed / 1000) % 60, 2, 10, QLatin1Char('0'))
                             .arg(elapsed % 1000, 3, 10, QLatin1Char('0'))
                             .arg(OrvLogLevelTag(level), text);

    QString warning;
    if (fileLevel_ >= level) {
        // The path contains the date, so the folder may be missing at the first line of a new day;
        // creating an existing one does no harm.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        const QByteArray line = QStringLiteral("[%1] %2\r\n")
                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")),
                                         body)
                                    .toUtf8();
        // A short write counts as a failure just like a refused open. The warning is kept until
        // the event part is done, so a full disk does not cost the event entry its line.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write(line) != line.size()) {
            warning = QStringLiteral("WARNING: Log to file \"%1\" failed. Error message: \"%2\"")
                          .arg(file, out.errorString());
        }
    }
    if (eventLevel_ >= level) {
        pendingEvents_ << QStringLiteral("ThreadID: %1 %2").arg(ThreadNumber(key), body);
        // The entry takes the most severe level among its lines, which is the lowest number: a
        // trace line (5) followed by an error (1) makes it an error entry. kLogNone stands for
        // "nothing pending yet" and so must not win the comparison.
        if (pendingEventLevel_ == kLogNone || (level != kLogNone && level < pendingEventLevel_))
            pendingEventLevel_ = level;
        if (!moreToCome)
            FlushEvents(pendingEventLevel_);
    }
    if (!warning.isEmpty()) {
        // The warning goes to the sink whatever the event level is; without a sink it lands in the
        // error file.
        if (eventSink_)
            eventSink_(LogName(), TOrvEventType::Warning, warning);
        else
            LogFailure(warning);
    }
}

void TOrvLog::FlushEvents(quint8 level)
{
    // The pending state is copied and reset before the sink is called. A sink that logs again on
    // the same thread passes the recursive mutex, and would otherwise find the old lines still
    // queued and send them twice.
    const QString entry = pendingEvents_.join(QStringLiteral("\r\n"));
    pendingEvents_.clear();
    pendingEventLevel_ = kLogNone;
    if (level == kLogNone)
        return;
    const TOrvEventType type = level == kLogError     ? TOrvEventType::Error
                               : level == kLogWarning ? TOrvEventType::Warning
                                                      : TOrvEventType::Information;
    if (eventSink_) {
        eventSink_(LogName(), type, entry);
        return;
    }
    // The flag is set before the file is opened, so the note is attempted once per log object even
    // if that attempt fails.
    if (!noEventLogNoted_) {
        noEventLogNoted_ = true;
        const quint64 thread = TOrvSystem::CurrentThreadID();
        QFile out(DayFolder(QDate::currentDate()) + LogName() + QLatin1Char('_') + ThreadNumber(thread)
                  + QStringLiteral(".log"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Append)) {
            out.write(QStringLiteral("[%1] Event log not available on this system: its entries are kept only in "
                                     "these files\r\n")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")))
                          .toUtf8());
        }
    }
}

void TOrvLog::ReportException(const QString &className, const std::exception &error, const QString &context,
                              quint8 level)
{
    // Held for the whole report, so that lines from other threads cannot land between its lines or
    // close its event entry early. The nested locks in WriteLine rely on the mutex being
    // recursive.
    std::lock_guard lock(mutex_);
    const void *address = &error;
    for (const ReportedException &r : reported_) {
        // An exception caught, logged and rethrown at several levels arrives with the same class
        // and address; after its first full report it gets just this one line.
        if (r.className == className && r.address == address) {
            WriteLine(QStringLiteral("REPEATED EXCEPTION: %1 of Pointer %2").arg(className, Address(address)), level,
                      true);
            return;
        }
    }
    // Holding the exception keeps its address from being reused by a later, different one.
    ReportedException remembered{className, address, {}};
    // Only an exception_ptr can keep the object alive, and the caller passes a plain reference.
    // Rethrowing the current exception gives access to its object, and the address comparison
    // shows whether it is the one being reported. An exception of another type ends in the empty
    // handler and is not held.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            if (&e == &error)
                remembered.keepAlive = current;
        } catch (...) {
        }
    }
    if (!remembered.keepAlive) {
        // Not the exception in flight: its address may be reused, so it is not remembered.
        remembered.address = nullptr;
    }
    reported_.push_back(std::move(remembered));
    // The 65th entry pushes out the oldest and releases the exception it held; if that one is
    // reported again, it gets a full report.
    if (reported_.size() > kMaxRememberedExceptions)
        reported_.erase(reported_.begin());

    // Every line from here to the closing rule says that more is to come, so the event entry
    // receives the report as one block. A line added after the rule would fall outside it.
    WriteLine(QString(80, QLatin1Char('_')), level, true);
    WriteLine(context.isEmpty() ? QStringLiteral("General Exception") : context, level, true);
    WriteLine(QStringLiteral("- Class...: ") + className, level, true);
    WriteLine(QStringLiteral("- Pointer.: %1").arg(Address(address)), level, true);
    QString message = MessageWithDetail(error);
    QString trace;
    // A message may carry a trace behind this marker. The 11 skipped below is the marker's length,
    // so the two must change together. Without a marker the whole text is the message and the
    // trace section is left out.
    const qsizetype marker = message.indexOf(QLatin1String("<<Message<<"));
    if (marker >= 0) {
        trace = message.mid(marker + 11);
        message = message.left(marker);
    }
    WriteLine(QStringLiteral("+ Message:"), level, true);
    // The two-character break comes first in the pattern; otherwise "\r\n" would count as two
    // breaks and add an empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : message.split(lineBreak))
        WriteLine(QStringLiteral("  ") + line, level, true);
    if (marker >= 0) {
        WriteLine(QStringLiteral("+ Trace:"), level, true);
        int n = 0;
        for (const QString &line : trace.split(lineBreak))
            WriteLine(QStringLiteral("  %1. %2").arg(++n, 2, 10, QLatin1Char('0')).arg(line), level, true);
    }
    WriteLine(QStringLiteral("+ CallStack:"), level, true);
    WriteLine(QStringLiteral("  01. CallStack N/A"), level, true);
    // The only line of the report with moreToCome false: it flushes the event entry.
    WriteLine(QString(80, QChar(175)), level, false);
}

void TOrvLog::LogFailure(const QString &message)
{
    // Rewrites the whole file on each call: read, trim, append, write back. It must not go through
    // WriteLine, whose own failures end here.
    try {
        const QString path = ErrorFileName();
        QStringList lines;
        QFile in(path);
        if (in.open(QIODevice::ReadOnly)) {
            static const QRegularExpression pattern(QStringLiteral("\r\n|\n"));
            lines = QString::fromUtf8(in.readAll()).split(pattern);
            // The file ends with a line break, so splitting "a\r\nb\r\n" gives "a", "b" and an
            // empty text. Without removing the last, each call would add a blank line.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            in.close();
        }
        if (lines.size() > kMaxErrorFileLines)
            lines.removeFirst();
        lines << QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")) + QStringLiteral(" - ")
                     + MaskSecrets(message);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    } catch (...) {
        // The last resort has nowhere else to report.
    }
}

void TOrvLog::CleanUp()
{
    try {
        const int days = GetKeepDays();
        if (days <= 0)
            return; // 0 keeps everything
        // Days strictly before the limit go. With 7 days to keep on 10 March, the limit is 3
        // March: the folder of the 3rd stays and that of the 2nd is removed.
        const QDate limit = QDate::currentDate().addDays(-days);
        const QDir dir(LogFolder() + QStringLiteral("Log"));
        // The whole name must look like a date, which protects other entries beside the day
        // folders, such as "EXCEPTION" and "DBA".
        static const QRegularExpression dated(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"));
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            const auto m = dated.match(entry.fileName());
            if (!m.hasMatch())
                continue;
            const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            // A name can match the pattern without being a real date, such as "2023-02-30"; it is
            // left alone.
            if (!date.isValid() || date >= limit)
                continue;
            // Old trace days are removed outright: a desktop trash may live on another
            // device or be missing altogether, and logs have no business there.
            if (entry.isDir())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
    } catch (const std::exception &e) {
        LogFailure(QString::fromUtf8(e.what()));
    }
}

} // namespace tarvix
