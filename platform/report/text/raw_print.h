#pragma once
// Raw printing of text reports: the spool file holds the report's lines already in the
// printer's code page with its control codes; the job goes to a CUPS queue untouched.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/core/exceptions.h"

namespace tarvix {

class ERAWPrintError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERAWPrintError"); }
};

class ERAWPrintErrorPrinterName : public ERAWPrintError {
public:
    using ERAWPrintError::ERAWPrintError;
    QString ClassName() const override { return QStringLiteral("ERAWPrintErrorPrinterName"); }
};

// A new, empty spool file (mode 0600, prefix "ZRP") in this user's private temporary
// folder (mode 0700). The caller removes it; RawPrintTextFile does so itself.
QString MakeTempPrintFileName();

// The private folder that holds spool files; created on first use.
QString PrivateSpoolFolder();

// Where raw jobs go. The CUPS queue is the real one; tests substitute the program.
class TRawPrintQueue {
public:
    virtual ~TRawPrintQueue() = default;
    virtual QString DefaultPrinter() const = 0;
    virtual bool PrinterAvailable(const QString &printer) const = 0;
    // Sends the bytes as one raw job; raises ERAWPrintError when the queue refuses it.
    virtual void Submit(const QString &printer, const QString &title, const QByteArray &data) = 0;
};

// Submits through "lp -d <printer> -t <title> -o raw" with the data on its input, started
// with an argument list (never through a shell).
class TCupsRawPrintQueue : public TRawPrintQueue {
public:
    QString DefaultPrinter() const override;
    bool PrinterAvailable(const QString &printer) const override;
    void Submit(const QString &printer, const QString &title, const QByteArray &data) override;

    QString Program() const { return program_; }
    void SetProgram(const QString &program) { program_ = program; }
    int TimeoutMs() const { return timeoutMs_; }
    void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
    // The argument list for one job (without the data), as passed to the program.
    static QStringList JobArguments(const QString &printer, const QString &title);

private:
    QString program_ = QStringLiteral("lp");
    int timeoutMs_ = 60000;
};

// The queue every raw print uses (a TCupsRawPrintQueue unless replaced).
TRawPrintQueue &RawPrintQueue();
// Replaces the queue; an empty pointer brings the CUPS queue back. Returns the old one.
std::shared_ptr<TRawPrintQueue> SetRawPrintQueue(std::shared_ptr<TRawPrintQueue> queue);

// Prints the spool file on the printer (the default one when empty): each line of the
// file followed by line feed and carriage return, as one raw job titled `title`.
// The spool file is deleted on every path, also when the printer is missing or the job
// fails. Raises ERAWPrintErrorPrinterName "A impressora "%s" não está disponível." or
// ERAWPrintError "Erro imprimindo documento "%s".".
void RawPrintTextFile(const QString &spoolFile, const QString &title, const QString &printer = {});

} // namespace tarvix
