#pragma once
// The framework's shared routines: text and digit helpers, CPF and CNPJ check digits, month
// bounds, files and temporary names, external programs, URLs, GUIDs and the coding of the
// user name handed to a sibling program. Free functions without state; any thread may call
// them except the two waits that keep the window painted.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "framework/util/orvexception.h"
#include "platform/core/currency.h"

namespace tarvix {

// --- Text -------------------------------------------------------------------------------

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };

// Full path of the running module: the library when the code runs inside one.
QString GetModuleName();
// Without rfReplaceAll only the first occurrence is replaced.
QString ReplaceString(const QString &text, const QString &oldText, const QString &newText, int flags);
// Remove false keeps only the characters of charSet; true drops them.
QString FilterChars(const QString &charSet, const QString &text, bool remove);
// The digits of text fitted to width: align 0 pads/keeps left, 1 right, 2 centred.
QString FormatDigits(const QString &text, int width, int align, bool zeroFill);
QString ReplaceLineBreaks(const QString &text, const QString &separator);
QString ReplaceMarkerByLineBreak(const QString &text, const QString &marker);
// The host name of a dotted IPv4 address; empty when it has none or the text is no address.
QString GetHostNameFromIP(const QString &address);
QString OnlyDigits(const QString &text);
QString StripAccents(const QString &text);

// The user name on a sibling program's command line: letters shifted by one code except
// the accented ones (and those just below them), over the Windows-1252 codes.
QString EncodeUserParam(const QString &text);
QString DecodeUserParam(const QString &text);
QByteArray EncodeUserParamBytes(const QByteArray &bytes);
QByteArray DecodeUserParamBytes(const QByteArray &bytes);

// --- Documents and dates ----------------------------------------------------------------

// Bare numbers only: punctuation or another length fails. Computed gets the number with the
// check digits the first 9 (CPF) or 12 (CNPJ, letters allowed) characters call for.
bool IsValidCPF(const QString &text, QString &computed);
bool IsValidCPF(const QString &text);
bool IsValidCNPJ(const QString &text, QString &computed);
bool IsValidCNPJ(const QString &text);
// The characters a CNPJ is made of, upper-cased: digits and, since the alphanumeric CNPJ,
// letters (the first twelve places may hold them). A numeric CNPJ gives its digits.
QString CNPJCharacters(const QString &text);
// "XX.XXX.XXX/XXXX-XX" over the first 14 characters of CNPJCharacters; a shorter text fills
// the places it has, as the numeric display mask does.
QString FormatCNPJ(const QString &text);
// A CEP as CLIENTE and the office's data keep it, "99999-999", from any of the forms met:
// eight digits with or without dots and hyphen, or seven whose leading zero a numeric field
// dropped (1310100 is 01310-100). Empty when the digits make no CEP: none, too few, too many.
QString FormatCEP(const QString &text);

// Mode 0: a date (and time) text; 1: a "dd/mm/yyyy" text whose month and year make a date;
// 2: "dd/mm" of the current year. Never raises.
bool IsValidDateText(const QString &text, int mode);
QDate FirstDayOfMonth(const QDate &date);
QDate LastDayOfMonth(const QDate &date);

// --- Numbers ----------------------------------------------------------------------------

// Cut (not rounded) to the decimals, toward zero.
Currency TruncDecimals(int decimals, double value);
// Rounded half away from zero through the value's decimal text.
Currency RoundDecimalsText(int decimals, double value);

// --- Files and programs -----------------------------------------------------------------

// Size in bytes of the first entry matching the name (wildcards allowed); -1 when none.
qint64 FileSizeOf(const QString &fileName);
// A name taken from data or typed by a user, made fit to be one file or folder name inside
// a folder: separators, drive colons, wildcards, quotes, pipes and control characters become
// "_", and a name made only of dots ("." or "..") becomes as many "_". Empty stays empty.
QString SafePathComponent(const QString &text);
// The process's private temporary folder (mode 0700, removed at exit), with a final "/".
QString GetTempFolder();
// A unique name "<3 letters of prefix><hex>.tmp" in folder (the private folder when folder is
// empty or missing), its extension changed to newExt when given. No file is left behind.
QString CreateTempFileName(const QString &folder, const QString &prefix, const QString &newExt = {});

// Runs the program with its arguments (never through a shell) and waits for it; the exit
// code, or -1 when it cannot start or does not end normally. showWindow is accepted for the
// callers' sake and has no effect here.
int ExecuteAndWait(const QString &program, const QStringList &arguments, int showWindow = 1);
// The same, keeping the windows painted while it waits (main thread).
int ExecuteAndWaitProcessing(const QString &program, const QStringList &arguments, int showWindow = 1);
// Verb "open" on a program runs it; on a document hands it to the desktop (no wait possible).
// Without wait: 0 once started. -1 when it cannot start.
int ShellExecuteAndWait(const QString &verb, const QString &fileName, const QStringList &parameters,
                        const QString &directory, int showCmd, bool wait);

// Opens an http or https address in the desktop's browser ("http://" put in front when the
// text holds no "http"). Any other scheme is refused and logged; false then.
bool OpenURL(const QString &address);

// Windows only: there is no embedded browser engine to configure here.
int GetIEMajorVersion();
void SetBrowserEmulation();

// --- GUIDs ------------------------------------------------------------------------------

QUuid NullGUIDValue();
// Empty text: the null GUID; 36 characters get braces; anything else not a GUID raises.
QUuid OrvStringToGUID(const QString &text);
QString GUIDToText(const QUuid &guid, bool noBraces = false, bool noDashes = false);
bool IsNullGUID(const QUuid &guid);

} // namespace tarvix
