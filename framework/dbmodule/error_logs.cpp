/*
 * Turns the in-memory lists of exceptions and database errors into dated ini files. Both writers
 * take the same path: leave early when nothing is pending, open the file of the current second,
 * add one section per pending entry, flush, and only then mark those entries written. They change
 * the caller's list and take no lock, so the caller keeps other threads away from it meanwhile.
 */
#include "framework/dbmodule/error_logs.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QWidget>

#include "framework/system/orv_file_utils.h"
#include "framework/system/orv_system.h"
#include "framework/ui/window_messages.h"
#include "platform/ini/ini_file.h"

namespace tarvix {

namespace {

QString DatedLogFile(const QString &folder, const QDateTime &now)
{
    if (!QDir().mkpath(folder))
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(folder));
    return IncludePathDelimiter(folder) + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".INI");
}

QString FreeSectionName(const TMemIniFile &ini, const QString &base)
{
    QString name = base;
    // Numbering starts at 2 because the unnumbered name counts as the first: with "X" and "X (2)"
    // present the result is "X (3)".
    for (int n = 2; ini.SectionExists(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return name;
}

} // namespace

QString ErrorLogTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString ScreenFormsText()
{
    // Windows may only be read on their own thread; an entry logged elsewhere lists none.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return {};
    QString text;
    // Two windows titled "Clientes" and "Pedidos" give "Clientes|Pedidos|", with the bar after the
    // last one too.
    for (QWidget *form : ScreenForms())
        text += form->windowTitle() + QLatin1Char('|');
    return text;
}

QString ErrorLogComputerName()
{
    return TOrvSystemSingleton::GetInstance()->GetComputerName().left(255);
}

QString WriteExceptionLog(QList<TLogError> &entries, const QString &folder, const QDateTime &now,
                          const QString &forms)
{
    // An empty list also passes this test, so neither the folder nor a file is made for it.
    if (std::all_of(entries.cbegin(), entries.cend(), [](const TLogError &e) { return e.Written; }))
        return {};
    const QString file = DatedLogFile(folder, now);
    TMemIniFile ini(file);
    // Positions are collected first and marked after UpdateFile. Were an entry marked inside the
    // loop, a failed flush would lose it, since the next call skips written entries.
    QList<qsizetype> done;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TLogError &entry = entries[i];
        if (entry.Written)
            continue;
        // The section carries the time of the error while the file name carries the time of
        // writing, so the two can differ when an entry waited for a later write.
        const QString section =
            FreeSectionName(ini, QStringLiteral("OCORRENCIA EM ") + ErrorLogTimeText(entry.Time));
        ini.WriteString(section, QStringLiteral("COMPUTERNAME"), entry.ComputerName);
        ini.WriteString(section, QStringLiteral("MESSAGE"), entry.Message);
        ini.WriteString(section, QStringLiteral("FORMS"), forms);
        done.append(i);
    }
    ini.UpdateFile();
    for (qsizetype i : done)
        entries[i].Written = true;
    return file;
}

QString WriteDatabaseErrorLog(QList<TLogErrorDataBase> &entries, const QString &folder, const QDateTime &now,
                              const QString &forms)
{
    if (std::all_of(entries.cbegin(), entries.cend(), [](const TLogErrorDataBase &e) { return e.Written; }))
        return {};
    const QString file = DatedLogFile(folder, now);
    TMemIniFile ini(file);
    // Counts the whole list, entries written earlier included: with three old errors and one new
    // one the header says 4 although this call adds a single section, ERROR(3).
    ini.WriteInteger(QStringLiteral("CABECALHO"), QStringLiteral("QUANTIDADE"), qint32(entries.size()));
    QList<qsizetype> done;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TLogErrorDataBase &entry = entries[i];
        if (entry.Written)
            continue;
        // The index is unique within one run; a file left by an earlier run in the same
        // second may hold it already.
        const QString section = FreeSectionName(ini, QStringLiteral("ERROR(%1)").arg(i));
        ini.WriteString(section, QStringLiteral("COMPUTERNAME"), entry.ComputerName);
        ini.WriteString(section, QStringLiteral("SERVERNAME"), entry.ServerName);
        ini.WriteString(section, QStringLiteral("DATETIME"), ErrorLogTimeText(entry.Time));
        ini.WriteString(section, QStringLiteral("MESSAGE"), entry.MessageWithDetail());
        ini.WriteString(section, QStringLiteral("SQLCODE"), QString::number(entry.SQLCODE));
        ini.WriteString(section, QStringLiteral("FORMS"), forms);
        done.append(i);
    }
    ini.UpdateFile();
    for (qsizetype i : done)
        entries[i].Written = true;
    return file;
}

} // namespace tarvix
