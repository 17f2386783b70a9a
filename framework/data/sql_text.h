#pragma once
// Text work on the office database's SQL: parameter names, plain identifiers, the ORDER BY
// that a data set takes from its OrderByFields, and the COUNT rewrite.

#include <QString>
#include <QStringList>

namespace tarvix {

// The ":NAME" parameters of a statement, distinct, in order of first appearance; literals,
// quoted identifiers and comments are skipped.
QStringList SqlParamNames(const QString &sql);

// A name that may be placed into SQL text as it is: a letter, then letters, digits, "_" or "$",
// at most 63 characters.
bool IsPlainIdentifier(const QString &name);
// Raises EDatabaseError naming `what` when `name` is not a plain identifier.
void CheckPlainIdentifier(const QString &name, const QString &what);

// The words that never count as a table alias when an ORDER BY entry is resolved.
const QStringList &OrderByReservedWords();
// One entry of OrderByFields resolved against the select text ("CLIENTE.NOME" becomes
// "C.NOME" when the select reads "from CLIENTE C ..."); empty when nothing resolves.
QString ResolveOrderByEntry(const QString &selectText, const QString &entry);
// The select text cut at its first ORDER BY, followed by " order by " and the resolved
// entries of `orderByFields` (";"-separated).
QString OrderedSelectText(const QString &selectText, const QString &orderByFields);

// Case-blind matching of office texts. The engine upper-cases a Windows-1252 text through
// Unicode, and "ƒ" and "µ" have upper cases that Windows-1252 lacks: UPPER fails on the whole
// statement ("Cannot transliterate character"). Every upper-case letter of Windows-1252 has its
// lower case there, so both sides are lower-cased: `CaseBlindSql` wraps the column's
// expression, `CaseBlindText` the value bound against it.
QString CaseBlindSql(const QString &expression);
QString CaseBlindText(const QString &text);

// Whether the text holds a COUNT(...) outside any CAST(...), which the engine returns as a
// 64-bit number that the forms read as an integer.
bool NeedsCountRewrite(const QString &sql);
// Every COUNT(...) wrapped as "CAST( count ( * ) as INTEGER )".
QString RewriteCount(const QString &sql);

} // namespace tarvix
