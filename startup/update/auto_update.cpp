/*
 * Asks the update service for a list of programs, looks for a newer version of this one and, if
 * the user agrees, starts the updater. The reply passes through ParseUpdateList, and
 * CheckForUpdate compares its entries with the installed files through IsUpdateNewer.
 * TThreadAutoUpdate runs whatever work it is given off the user-interface thread and handles the
 * end in Finished. The two classes meet only in the shared update-started flag: both must hold the
 * same one, or the updater starts while the program stays open.
 */
#include "startup/update/auto_update.h"

#include "framework/app/guarded_slots.h"
#include "framework/system/worker_threads.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvexception.h"
#include "startup/pdfprinter/companion_programs.h"
#include "startup/update/file_version.h"

namespace tarvix {

namespace {

const TOrvUnitLog updateLog(QStringLiteral("auto_update"));

// A file name from the list may only name a file of the program folder itself.
bool IsPlainFileName(const QString &name)
{
    // Both kinds of slash are refused on every platform, so "sub/a.exe" and "..\a.exe" fail alike.
    // An embedded null is refused too, since system calls would end the path there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

// Reads by nesting depth and ignores the names of the root (1) and the entries (2); only the
// children (3) are told apart by name. Unknown children are skipped.
QList<TUpdateListItem> ParseUpdateList(const QByteArray &reply)
{
    QList<TUpdateListItem> items;
    QXmlStreamReader xml(reply);
    int depth = 0;
    TUpdateListItem current;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2) {
                current = TUpdateListItem();
            } else if (depth == 3) {
                const QString name = xml.name().toString();
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                // Without this the count would drift: after the first child, depth would stay at
                // 3, and the entry's end would no longer be seen at 2 and stored.
                --depth; // readElementText consumed the end element
                if (name == QLatin1String("codigo")) {
                    bool ok = false;
                    const int value = text.toInt(&ok);
                    current.Codigo = ok ? value : 0;
                } else if (name == QLatin1String("versao")) {
                    current.Versao = text;
                } else if (name == QLatin1String("executavel")) {
                    current.Executavel = text;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                items << current;
            --depth;
        }
    }
    // A parse error also ends the loop, so it is checked afterwards. Entries read before the error
    // are discarded with the exception.
    if (xml.hasError())
        RaiseOrvError(QStringLiteral("Lista de atualizações inválida: %1 (linha %2)")
                          .arg(xml.errorString())
                          .arg(xml.lineNumber()));
    return items;
}

QString UpdateAddressFor(const QString &serviceBase, const QDateTime &when)
{
    // The base is given without a trailing slash. Case matters in the format: "MM" is the month
    // and "mm" the minutes, so 14:07:09 ends the stamp with 140709.
    return serviceBase + QStringLiteral("/autoupdate/autoupdate.php?date=") +
           when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

TCmAutoUpdateWarning::TCmAutoUpdateWarning() : ProgramFolder(CompanionProgramFolder()) {}

bool TCmAutoUpdateWarning::IsUpdateNewer(const QString &fileName, const QString &version) const
{
    if (!IsPlainFileName(fileName))
        return false;
    const QString path = ProgramFolder + fileName;
    if (!QFileInfo(path).isFile())
        return false;
    const auto current = ReadFileVersion(path);
    const QString text = current ? current->ToString() : QStringLiteral("0.0.0.0");
    return IsVersionOlder(text, version);
}

void TCmAutoUpdateWarning::CheckForUpdate()
{
    // Checked before the request, so an installation without the updater causes no network
    // traffic.
    const QString updater = ProgramFolder + kUpdaterFileName;
    if (!QFileInfo(updater).isFile())
        return;

    THttpRequestOptions options;
    options.Proxy = Proxy;
    options.ConnectTimeoutMs = kConnectTimeoutMs;
    const THttpResult reply = HttpGet(UpdateAddress, options);
    // The program is ending: no question about an update.
    if (WorkerStopRequested())
        return;
    Success = reply.Ok;
    if (!reply.Ok) {
        updateLog.Write(kLogWarning, QStringLiteral("CheckForUpdate"),
            QStringLiteral("Update service not reached: %1").arg(reply.Error));
        return;
    }
    // An empty body means there is nothing to offer; the parser would treat it as a broken
    // document and raise.
    if (reply.Body.isEmpty())
        return;

    const QList<TUpdateListItem> items = ParseUpdateList(reply.Body);
    const TUpdateListItem *found = nullptr;
    for (const TUpdateListItem &item : items) {
        // The first entry that fits wins, even if a later one has a higher version. The pointer
        // refers into items, which must stay unchanged while it is used.
        if (!item.Versao.isEmpty() && item.Codigo == Module && IsUpdateNewer(item.Executavel, item.Versao)) {
            found = &item;
            break;
        }
    }
    if (!found)
        return;

    const int answer = ShowMessageBox(
        QStringLiteral("Aviso para atualização automática"),
        QStringLiteral("Uma nova versão (") + found->Versao +
            QStringLiteral(") deste software está disponivel para download.") + QLatin1Char('\r') +
            QStringLiteral("Deseja atualizar agora?"),
        BoxIcon::Question, BoxButtons::YesNo);
    if (answer != BoxResult::Yes)
        return;
    ShowMessageBox(QStringLiteral("Aviso de encerramento de sistema"),
                   QStringLiteral("O sistema será encerrado agora para atualização automática."), BoxIcon::Warning,
                   BoxButtons::Ok);
    // StartUpdater, when set, replaces the elevated start, and its result alone decides whether
    // the program goes on to end.
    const bool started = StartUpdater ? StartUpdater(updater) : ExecutarComoAdmin(nullptr, updater);
    if (!started) {
        // The program stays open: ending it would leave the user with neither the old nor a
        // new version running.
        updateLog.Write(kLogError, QStringLiteral("CheckForUpdate"), QStringLiteral("Updater not started: %1").arg(updater));
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Não foi possível iniciar a atualização automática.\n"
                                      "O sistema continuará aberto."),
                       BoxIcon::Error, BoxButtons::Ok);
        return;
    }
    // Set only once the updater has started. The program is not ended here on the worker thread;
    // Finished reads the flag later.
    if (UpdateStarted)
        UpdateStarted->store(true);
}

// Connecting and tracking come before start, so even a very short run is not missed. The object
// deletes itself in Finished and therefore has to be created with new.
TThreadAutoUpdate::TThreadAutoUpdate(std::shared_ptr<std::atomic<bool>> updateStarted, std::function<void()> work,
                                     std::function<void()> terminate)
    : updateStarted_(std::move(updateStarted)), work_(std::move(work)), terminate_(std::move(terminate))
{
    ConnectGuarded(this, &QThread::finished, this, &TThreadAutoUpdate::Finished);
    TrackWorkerThread(this);
    start(QThread::LowPriority);
}

// Catches everything, because an exception leaving a thread's run would end the whole program.
// This includes the one ParseUpdateList raises for a malformed reply.
void TThreadAutoUpdate::run()
{
    try {
        if (work_)
            work_();
    } catch (const std::exception &e) {
        // Nothing is shown: the program goes on without the check.
        TOrvLogSingleton::GetInstance()->LogError(kLogWarning, QStringLiteral("TThreadAutoUpdate"), e);
    } catch (...) {
        updateLog.Write(kLogWarning, QStringLiteral("TThreadAutoUpdate"), QStringLiteral("Unknown error in the update check"));
    }
}

void TThreadAutoUpdate::Finished()
{
    if (updateStarted_ && updateStarted_->load()) {
        updateLog.Write(kLogMessage, QStringLiteral("TThreadAutoUpdate"), QStringLiteral("Ending the program for the update"));
        if (terminate_)
            terminate_();
        else
            QCoreApplication::exit(0);
    }
    // Still reached after an exit request, since QCoreApplication::exit only tells the event loop
    // to leave and then returns. Deletion is deferred so that receivers of Done can still use the
    // object.
    emit Done();
    deleteLater();
}

} // namespace tarvix
