/*
 * Mostly stateless routines that take a value and hand back a new one; two statics are shared by
 * the whole process, the folder in GetTempFolder and the name counter in CreateTempFileName. The
 * program runners differ in the slice length and event handling they pass to runAndWait, which
 * starts the process and either blocks or loops in waitLoop. Rounding and cutting of numbers go
 * through decimal text and end in toCurrency. The CPF and CNPJ checks rebuild the number with
 * computed check digits and compare it with the input.
 */
#include "framework/util/orvutils.h"
#include <atomic>

#include <cmath>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "framework/util/floattext.h"
#include "platform/core/formats.h"
#include "platform/core/win1252.h"

namespace tarvix {
namespace {

// Both StripAccents and the user name coding rest on these ranges, so a change here alters both.
// The gaps (197, 198, 208 and others) match the '?' places of kMap.
bool isAccented(int code)
{
    return (code >= 192 && code <= 196) || (code >= 199 && code <= 207) || (code >= 209 && code <= 214)
           || (code >= 217 && code <= 220) || (code >= 224 && code <= 228) || (code >= 231 && code <= 239)
           || (code >= 241 && code <= 246) || (code >= 249 && code <= 252);
}

// False when no application object exists, in which case waitLoop just waits.
bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A name from a caller reduced to characters that cannot leave the folder.
QString safeNamePart(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c.unicode() >= 32 && !QStringLiteral("/\\:*?\"<>|").contains(c))
            out += c;
    // Stripping leading dots turns ".." into empty text and keeps an extension from gaining a
    // second point.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out;
}

// Value truncated (not rounded) to the decimals of its 15-digit text.
QString cutDecimals(const QString &text, int decimals)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text;
    return text.left(dot + 1 + qMax(decimals, 0));
}

Currency toCurrency(const QString &text)
{
    Currency c;
    if (!DecimalTextToCurrency(text, c))
        throw EConvertError(QStringLiteral("Valor fora do intervalo permitido: %1").arg(text));
    return c;
}

// Waits in slices of sliceMs and handles pending events between them, so the windows repaint.
// Unless pumpAll is set, user input stays queued, which keeps a click from starting another
// command in the middle of the wait.
int waitLoop(QProcess &process, int sliceMs, bool pumpAll)
{
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(sliceMs))
            break;
        if (onGuiThread())
            QCoreApplication::processEvents(pumpAll ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    // A slice that ran out leaves the error Timedout behind, so FailedToStart is tested by name
    // instead of treating every error as a failure.
    if (process.exitStatus() != QProcess::NormalExit || process.error() == QProcess::FailedToStart)
        return -1;
    return process.exitCode();
}

int runAndWait(const QString &program, const QStringList &arguments, const QString &directory, int sliceMs,
               bool pump, bool pumpAll)
{
    QProcess process;
    // Forwarded output goes straight to this process's own streams, so there is no pipe to read
    // while waiting. Mode and folder must be set before start.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return -1;
    // Without pump, sliceMs and pumpAll play no part: one call blocks until the program ends.
    if (!pump) {
        process.waitForFinished(-1);
        if (process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
    return waitLoop(process, sliceMs, pumpAll);
}

} // namespace

// --- Text -------------------------------------------------------------------------------

QString GetModuleName()
{
    // dladdr names the file whose code holds this very function. A relative name is passed over
    // because it depends on the current folder; the application path comes next, or the /proc link
    // when no application object exists.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&GetModuleName), &info) && info.dli_fname && info.dli_fname[0] == '/')
        return QFile::decodeName(info.dli_fname);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString ReplaceString(const QString &text, const QString &oldText, const QString &newText, int flags)
{
    // An empty pattern would be found at position 0 and put newText in front of the text.
    if (oldText.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & rfReplaceAll)
        return QString(text).replace(oldText, newText, cs);
    const qsizetype pos = text.indexOf(oldText, 0, cs);
    if (pos < 0)
        return text;
    return QString(text).replace(pos, oldText.size(), newText);
}

QString FilterChars(const QString &charSet, const QString &text, bool remove)
{
    QString out;
    for (QChar c : text)
        if (charSet.contains(c) != remove)
            out += c;
    return out;
}

QString FormatDigits(const QString &text, int width, int align, bool zeroFill)
{
    const QString d = OnlyDigits(text);
    if (width <= 0)
        return d;
    const int len = int(d.size());
    if (len < width) {
        const QChar pad = zeroFill ? QLatin1Char('0') : QLatin1Char(' ');
        // The two halves add up to the missing width, so align 0 and 1 use both at one end.
        // Centring with 3 missing places puts 1 left and 2 right.
        const int missing = width - len;
        const QString leftPad(missing / 2, pad);
        const QString rightPad(missing - missing / 2, pad);
        switch (align) {
        case 0: return d + leftPad + rightPad;
        case 1: return leftPad + rightPad + d;
        case 2: return leftPad + d + rightPad;
        default: return d;
        }
    }
    // Too many digits are cut, on both sides when centred: 12345 at width 2 starts at (5 - 2) / 2
    // = 1 and gives 23.
    switch (align) {
    case 0: return d.left(width);
    case 1: return d.right(width);
    case 2: return d.mid((len - width) / 2, width);
    default: return d;
    }
}

QString ReplaceLineBreaks(const QString &text, const QString &separator)
{
    // One pass, so that a separator holding CR or LF is not replaced again.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF and LF CR each count as one break; two equal characters, such as LF LF, are
            // two.
            const QChar other = c == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
            if (i + 1 < text.size() && text.at(i + 1) == other)
                ++i;
            out += separator;
        } else {
            out += c;
        }
    }
    return out;
}

QString ReplaceMarkerByLineBreak(const QString &text, const QString &marker)
{
    return ReplaceString(text, marker, QStringLiteral("\r\n"), rfReplaceAll | rfIgnoreCase);
}

QString GetHostNameFromIP(const QString &address)
{
    QHostAddress host;
    if (!host.setAddress(address.trimmed()) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    // Given an address, fromName does a reverse lookup and blocks until it ends. An address
    // without a name comes back as its own text, which the next test turns into an empty result.
    const QHostInfo info = QHostInfo::fromName(host.toString());
    if (info.error() != QHostInfo::NoError || info.hostName() == host.toString())
        return {};
    return info.hostName();
}

QString OnlyDigits(const QString &text)
{
    QString out;
    // QChar::isDigit would also let digits of other scripts through; this keeps ASCII digits
    // alone.
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

QString StripAccents(const QString &text)
{
    // Upper-case row first, lower case at +32; index = code - 192.
    static const char kMap[] = "AAAAA??CEEEEIIII?NOOOOO??UUUU???aaaaa??ceeeeiiii?nooooo??uuuu";
    // Works on precomposed letters, one for one, so the length stays the same; a separate
    // combining accent has a code above 252 and remains.
    QString out = text;
    for (QChar &c : out) {
        const int code = c.unicode();
        if (code >= 192 && code <= 252 && isAccented(code)) {
            const char m = kMap[code - 192];
            if (m != '?')
                c = QLatin1Char(m);
        }
    }
    return out;
}

QByteArray EncodeUserParamBytes(const QByteArray &bytes)
{
    QByteArray out = bytes;
    // 'A' (65) becomes 'B' (66), an accented 231 stays, 191 stays because its successor 192 is
    // accented, and 255 wraps to 0.
    for (char &ch : out) {
        const int code = quint8(ch);
        const int next = (code + 1) & 0xFF;
        if (!isAccented(code) && !isAccented(next))
            ch = char(next);
    }
    return out;
}

QByteArray DecodeUserParamBytes(const QByteArray &bytes)
{
    QByteArray out = bytes;
    for (char &ch : out) {
        const int code = quint8(ch);
        if (!isAccented(code))
            ch = char((code - 1) & 0xFF);
    }
    return out;
}

QString EncodeUserParam(const QString &text)
{
    return FromWin1252(EncodeUserParamBytes(ToWin1252(text)));
}

QString DecodeUserParam(const QString &text)
{
    return FromWin1252(DecodeUserParamBytes(ToWin1252(text)));
}

// --- Documents and dates ----------------------------------------------------------------

bool IsValidCPF(const QString &text, QString &computed)
{
    // Both check digits are rebuilt from the first nine characters and the whole text is then
    // compared, so a text that is not exactly 11 long fails.
    computed = text.left(9);
    auto digitAt = [&](int i) { // 1-based; missing or non-digit characters count as 0
        if (i > computed.size())
            return 0;
        const QChar c = computed.at(i - 1);
        return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.digitValue() : 0;
    };
    // Position i weighs top - i: 10 down to 2, then 11 down to 2 with the digit just appended, so
    // the call order matters. For 123456789 the first sum is 210, 210 % 11 = 1, r = 10, written 0;
    // the second is 255, 255 % 11 = 2, r = 9, giving 12345678909.
    auto appendCheck = [&](int count, int top) {
        int s = 0;
        for (int i = 1; i <= count; ++i)
            s += digitAt(i) * (top - i);
        const int r = 11 - s % 11;
        computed += r >= 10 ? QLatin1Char('0') : QChar(QLatin1Char('0').unicode() + r);
    };
    appendCheck(9, 11);
    appendCheck(10, 12);
    return text == computed;
}

bool IsValidCPF(const QString &text)
{
    QString computed;
    return IsValidCPF(text, computed);
}

bool IsValidCNPJ(const QString &text, QString &computed)
{
    computed.clear();
    const QString upper = text.toUpper();
    if (upper.size() < 12)
        return false;
    QString t = upper.left(12);
    // Letters count as their code minus 48 (A = 17), the rule of the alphanumeric CNPJ.
    auto value = [](QChar c) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return c.unicode() - 48;
        return 0;
    };
    auto appendCheck = [&](const int *weights, int count) {
        int s = 0;
        for (int i = 0; i < count; ++i)
            s += value(t.at(i)) * weights[i];
        // Multiplying by 10 gives the same digit as 11 minus the remainder: a sum of 2 gives 20 %
        // 11 = 9, and a sum of 12 gives 120 % 11 = 10, written 0.
        const int d = (s * 10) % 11;
        t += QChar(QLatin1Char('0').unicode() + (d == 10 ? 0 : d));
    };
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    appendCheck(w1, 12);
    appendCheck(w2, 13);
    computed = t;
    return upper == computed;
}

bool IsValidCNPJ(const QString &text)
{
    QString computed;
    return IsValidCNPJ(text, computed);
}

QString CNPJCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Compared by ASCII code, so an accented letter is dropped rather than upper-cased.
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))
            out += c;
        else if (u >= 'a' && u <= 'z')
            out += QChar(u - 32);
    }
    return out;
}

QString FormatCEP(const QString &text)
{
    QString digits = OnlyDigits(text);
    if (digits.size() == 7)
        digits.prepend(QLatin1Char('0'));
    if (digits.size() != 8)
        return QString();
    return digits.left(5) + QLatin1Char('-') + digits.mid(5);
}

QString FormatCNPJ(const QString &text)
{
    const QString chars = CNPJCharacters(text).left(14);
    static const int cuts[] = {2, 5, 8, 12};
    static const char seps[] = {'.', '.', '/', '-'};
    QString out;
    int from = 0;
    // cuts holds where each group ends. A separator is added only when characters follow, so 12345
    // becomes 12.345 with nothing trailing.
    for (int i = 0; i < 4 && from < chars.size(); ++i) {
        out += chars.mid(from, cuts[i] - from);
        from = cuts[i];
        if (from < chars.size())
            out += QLatin1Char(seps[i]);
    }
    if (from < chars.size())
        out += chars.mid(from);
    return out;
}

bool IsValidDateText(const QString &text, int mode)
{
    try {
        if (mode == 0) {
            QDateTime dt;
            return TryStrToDateTime(text, dt);
        }
        // Mode 1 puts 01 for the day, which is not looked at: 99/02/2024 is tried as 01/02/2024.
        // In mode 2 the answer for 29/02 depends on whether the current year is a leap year.
        QString candidate;
        if (mode == 1)
            candidate = QStringLiteral("01/") + text.mid(3, 2) + QLatin1Char('/') + text.mid(6, 4);
        else if (mode == 2)
            candidate = text.left(2) + QLatin1Char('/') + text.mid(3, 2) + QLatin1Char('/')
                        + QString::number(QDate::currentDate().year());
        else
            return false;
        QDate d;
        return TryStrToDate(candidate, d);
    } catch (...) {
        return false;
    }
}

QDate FirstDayOfMonth(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QDate LastDayOfMonth(const QDate &date)
{
    // Going through the first of the next month lets the calendar find the length: February 2024
    // goes to 1 March, then back to the 29th.
    return date.isValid() ? FirstDayOfMonth(date).addMonths(1).addDays(-1) : QDate();
}

// --- Numbers ----------------------------------------------------------------------------

Currency TruncDecimals(int decimals, double value)
{
    // Cut on the value's decimal text: 2.67 * 100 is 266.99999... in binary.
    return toCurrency(cutDecimals(PlainDecimalText(ToDecimalDigits(value)), decimals));
}

Currency RoundDecimalsText(int decimals, double value)
{
    const bool negative = value < 0;
    // Works on the magnitude, so that adding a half rounds away from zero on both sides of it.
    double x = std::fabs(value);
    double eps = 0;
    const QString text = PlainDecimalText(ToDecimalDigits(x));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (decimals > 0 && dot >= 0) {
        // Size minus dot counts the point as well, so n is one place past the last decimal of the
        // text. The tiny eps lifts a sum that binary arithmetic left just under a digit boundary.
        // For 2.675 at 2 decimals n is 4, eps is 0.0001, and 2.675 + 0.005 + 0.0001 = 2.6801 is
        // cut to 2.68.
        int n = int(text.size() - dot);
        if (n < decimals + 2)
            n = decimals + 2;
        eps = std::pow(10.0, -n);
    }
    x = x + 5.0 / std::pow(10.0, decimals + 1) + eps;
    QString cut = cutDecimals(PlainDecimalText(ToDecimalDigits(x)), decimals);
    // At 0 decimals cutDecimals leaves the point, as in "3.".
    if (cut.endsWith(QLatin1Char('.')))
        cut.chop(1);
    Currency c = toCurrency(cut);
    return negative ? -c : c;
}

// --- Files and programs -----------------------------------------------------------------

qint64 FileSizeOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    QFileInfo hit;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        // Sorting by name keeps the first match from depending on the order in which the file
        // system lists its entries.
        const QFileInfoList list = info.absoluteDir().entryInfoList(
            {name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        if (list.isEmpty())
            return -1;
        hit = list.first();
    } else {
        if (!info.exists())
            return -1;
        hit = info;
    }
    // A folder counts as 0, which keeps it apart from the -1 of no match.
    return hit.isDir() ? 0 : hit.size();
}

QString SafePathComponent(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size())
        out.fill(QLatin1Char('_'));
    return out;
}

QString GetTempFolder()
{
    // One private folder per process: nobody else can plant or read names in it.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarvix-XXXXXX"));
    // The static is built once, on the first call. If that fails it is not tried again, so each
    // later call raises too.
    if (!dir.isValid())
        throw Exception(QStringLiteral("Não foi possível criar a pasta temporária."), dir.errorString());
    return dir.path() + QLatin1Char('/');
}

QString CreateTempFileName(const QString &folder, const QString &prefix, const QString &newExt)
{
    QString dir = folder;
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = GetTempFolder();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString head = safeNamePart(prefix).left(3);
    QString ext;
    if (!newExt.isEmpty()) {
        ext = safeNamePart(newExt.startsWith(QLatin1Char('.')) ? newExt.mid(1) : newExt);
        ext = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    }
    // The probe file is removed again, so a random pick alone could hand the same name
    // to two calls in a row; a process-wide counter from a random start cannot.
    static std::atomic<quint32> next{QRandomGenerator::global()->bounded(0x10000u)};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // fetch_add hands concurrent calls different numbers; the mask wraps after FFFF, so a
        // number comes round again after 65536 steps.
        const QString base = head + QString::number(next.fetch_add(1) & 0xFFFFu, 16).toUpper();
        // The probe below tests just the .tmp name, so a final name with another extension needs
        // its own check.
        if (!ext.isEmpty() && QFileInfo::exists(dir + base + ext))
            continue;
        QFile file(dir + base + QStringLiteral(".tmp"));
        // NewOnly makes the open fail when the file exists, so creating it is the test itself. A
        // folder that cannot be written fails each attempt and ends in the exception below.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        file.close();
        file.remove();
        return dir + base + (ext.isEmpty() ? QStringLiteral(".tmp") : ext);
    }
    throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário em \"%1\".").arg(dir));
}

int ExecuteAndWait(const QString &program, const QStringList &arguments, int showWindow)
{
    Q_UNUSED(showWindow);
    return runAndWait(program, arguments, {}, 0, false, false);
}

int ExecuteAndWaitProcessing(const QString &program, const QStringList &arguments, int showWindow)
{
    Q_UNUSED(showWindow);
    return runAndWait(program, arguments, {}, 50, true, false);
}

int ShellExecuteAndWait(const QString &verb, const QString &fileName, const QStringList &parameters,
                        const QString &directory, int showCmd, bool wait)
{
    Q_UNUSED(showCmd);
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) {
        qWarning("ShellExecuteAndWait: verb \"%s\" is not supported here", qPrintable(verb));
        return -1;
    }
    const QFileInfo info(fileName);
    QString program;
    // An executable file is run by its full path; a bare name that matches nothing in the current
    // folder is looked up in PATH; an existing file left without a program is treated as a
    // document.
    if (info.isFile() && info.isExecutable())
        program = info.absoluteFilePath();
    else if (!info.exists() && !fileName.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(fileName);
    if (program.isEmpty()) {
        if (!info.isFile())
            return -1;
        // A document: the desktop picks its program, which we cannot wait for.
        if (wait)
            qInfo("ShellExecuteAndWait: \"%s\" is opened by the desktop; not waiting for it", qPrintable(fileName));
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 0 : -1;
    }
    if (!wait)
        return QProcess::startDetached(program, parameters, directory) ? 0 : -1;
    // All events are handled here, user input included, so the caller's own code can be entered
    // again before this returns.
    return runAndWait(program, parameters, directory, 100, true, true);
}

bool OpenURL(const QString &address)
{
    QString text = address.trimmed();
    if (!text.contains(QLatin1String("http"), Qt::CaseInsensitive))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is tested after parsing, because "http" anywhere in the text suppresses the
    // prefix: a file address with http in its path arrives here unprefixed and is refused.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning("OpenURL: refused \"%s\" (only http and https addresses are opened)", qPrintable(address));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

int GetIEMajorVersion()
{
    qInfo("GetIEMajorVersion: no embedded browser engine on this platform; 0");
    return 0;
}

void SetBrowserEmulation()
{
    qInfo("SetBrowserEmulation: Windows only; nothing to do on this platform");
}

// --- GUIDs ------------------------------------------------------------------------------

QUuid NullGUIDValue()
{
    return QUuid();
}

QUuid OrvStringToGUID(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QUuid();
    // 36 characters is the length of a dashed GUID without braces; adding them lets one pattern
    // serve both forms.
    if (t.size() == 36)
        t = QLatin1Char('{') + t + QLatin1Char('}');
    static const QRegularExpression kGuid(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    // Checked before converting, because fromString answers malformed text with a null GUID, which
    // the caller could not tell from empty input.
    if (!kGuid.match(t).hasMatch())
        throw EOrvException(QStringLiteral("Invalid GUID value passed to OrvStringToGUID: ") + t
                            + QStringLiteral("\r\nMessage: '") + t + QStringLiteral("' is not a valid GUID value"));
    return QUuid::fromString(t);
}

QString GUIDToText(const QUuid &guid, bool noBraces, bool noDashes)
{
    QString t = guid.toString(QUuid::WithBraces).toUpper();
    // Without braces 38 characters become 36, and 32 once the dashes go too, a form
    // OrvStringToGUID does not take back.
    if (noBraces)
        t = t.mid(1, t.size() - 2);
    if (noDashes)
        t.remove(QLatin1Char('-'));
    return t;
}

bool IsNullGUID(const QUuid &guid)
{
    return guid.isNull();
}

} // namespace tarvix
