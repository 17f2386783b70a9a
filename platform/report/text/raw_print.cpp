/*
 * Makes spool files in a private temporary folder and sends a finished one to the printer as a
 * single raw job. The caller takes a name from MakeTempPrintFileName, fills the file and passes it
 * to RawPrintTextFile, which reads it, rewrites the line ends, submits the bytes and deletes the
 * file. The job goes through the queue held in QueueSlot, which SetRawPrintQueue can exchange. The
 * standard queue starts an external program and feeds it the data on its input.
 */
#include "platform/report/text/raw_print.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace tarvix {

namespace {

std::shared_ptr<TRawPrintQueue> &QueueSlot()
{
    // Built on first use, so it does not depend on the order in which other files' statics are set
    // up. Returning a reference to the pointer lets SetRawPrintQueue replace it.
    static std::shared_ptr<TRawPrintQueue> queue = std::make_shared<TCupsRawPrintQueue>();
    return queue;
}

QString PrintErrorText(const QString &title)
{
    return QStringLiteral("Erro imprimindo documento \"%1\".").arg(title);
}

// Removes the spool file whatever way RawPrintTextFile leaves.
class SpoolRemover {
public:
    explicit SpoolRemover(QString path) : path_(std::move(path)) {}
    ~SpoolRemover() { QFile::remove(path_); }
    SpoolRemover(const SpoolRemover &) = delete;
    SpoolRemover &operator=(const SpoolRemover &) = delete;

private:
    QString path_;
};

} // namespace

QString PrivateSpoolFolder()
{
    // Unique name, mode 0700, removed when the program ends.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvix-spool-XXXXXX"));
    if (!folder.isValid())
        throw ERAWPrintError(QStringLiteral("Não foi possível criar a pasta temporária de impressão."),
                             folder.errorString());
    return folder.path();
}

QString MakeTempPrintFileName()
{
    QTemporaryFile file(PrivateSpoolFolder() + QStringLiteral("/ZRPXXXXXX.tmp"));
    // The file has to outlive this object, since just its name is handed on.
    file.setAutoRemove(false);
    if (!file.open())
        throw ERAWPrintError(QStringLiteral("Não foi possível criar o arquivo temporário de impressão."),
                             file.errorString());
    const QString path = file.fileName();
    file.close();
    return path;
}

QString TCupsRawPrintQueue::DefaultPrinter() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool TCupsRawPrintQueue::PrinterAvailable(const QString &printer) const
{
    // An empty name counts as not available, so a system without a default printer ends in the
    // printer name error of RawPrintTextFile.
    return !printer.isEmpty() && QPrinterInfo::availablePrinterNames().contains(printer);
}

QStringList TCupsRawPrintQueue::JobArguments(const QString &printer, const QString &title)
{
    QStringList args;
    // Without a printer the -d pair is left out and lp picks its own default.
    if (!printer.isEmpty())
        args << QStringLiteral("-d") << printer;
    args << QStringLiteral("-t") << title << QStringLiteral("-o") << QStringLiteral("raw");
    return args;
}

void TCupsRawPrintQueue::Submit(const QString &printer, const QString &title, const QByteArray &data)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program_, JobArguments(printer, title));
    if (!process.waitForStarted(10000))
        throw ERAWPrintError(PrintErrorText(title), process.errorString());
    qint64 written = 0;
    // A write may take fewer bytes than offered, so the rest is offered again. A write that fails
    // only ends the loop; the short total is judged after the program has ended, when its error
    // text can be read.
    while (written < data.size()) {
        const qint64 n = process.write(data.constData() + written, data.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    // Closing the input marks the end of the data; without it lp would go on waiting for more
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs_)) {
        process.kill();
        // Gives the killed program a moment to end before its QProcess is destroyed.
        process.waitForFinished(2000);
        throw ERAWPrintError(PrintErrorText(title), QStringLiteral("print queue timed out"));
    }
    if (written != data.size() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw ERAWPrintError(PrintErrorText(title),
                             QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
}

TRawPrintQueue &RawPrintQueue()
{
    // The reference holds only while this queue stays installed or someone else keeps its pointer.
    return *QueueSlot();
}

std::shared_ptr<TRawPrintQueue> SetRawPrintQueue(std::shared_ptr<TRawPrintQueue> queue)
{
    std::shared_ptr<TRawPrintQueue> old = QueueSlot();
    QueueSlot() = queue ? std::move(queue) : std::make_shared<TCupsRawPrintQueue>();
    return old;
}

void RawPrintTextFile(const QString &spoolFile, const QString &title, const QString &printer)
{
    // Stands before the first step that can raise. As locals are destroyed in reverse order, the
    // file below is closed before it is removed.
    SpoolRemover remover(spoolFile);
    QFile file(spoolFile);
    if (!file.open(QIODevice::ReadOnly))
        throw ERAWPrintError(PrintErrorText(title), file.errorString());
    const QByteArray spool = file.readAll();
    file.close();

    TRawPrintQueue &queue = RawPrintQueue();
    const QString target = printer.isEmpty() ? queue.DefaultPrinter() : printer;
    if (!queue.PrinterAvailable(target))
        throw ERAWPrintErrorPrinterName(QStringLiteral("A impressora \"%1\" não está disponível.").arg(target));

    // The spool's lines end in CR LF (or LF); the printer gets each line followed by LF CR.
    QByteArray data;
    // Lines ending in CR LF keep their length, those ending in LF grow by one byte, and an
    // unterminated last line by two. This is a size hint; the array still grows when needed.
    data.reserve(spool.size() + spool.size() / 40 + 2);
    qsizetype start = 0;
    while (start < spool.size()) {
        qsizetype end = spool.indexOf('\n', start);
        const bool terminated = end >= 0;
        if (!terminated)
            end = spool.size();
        qsizetype lineEnd = end;
        // Drops one CR, and only right before the LF; a CR elsewhere in the line is data. The
        // spool "AB\r\nC" becomes "AB\n\rC\n\r".
        if (terminated && lineEnd > start && spool.at(lineEnd - 1) == '\r')
            --lineEnd;
        data.append(spool.constData() + start, lineEnd - start);
        data.append("\n\r", 2);
        start = end + 1;
    }
    queue.Submit(target, title, data);
}

} // namespace tarvix
