#pragma once
// Combining PDF files into one: the core that writes the merged file (no window, callable from
// tests and other libraries) and MergePdfFiles, which lets the user choose and order the files
// in the dialog "Combinação de arquivos PDF" first.

#include <QString>
#include <QStringList>

class QWidget;

namespace tarvix {

// Writes the pages of `files`, file after file and page after page, into the new PDF `target`.
// Every input is read before anything is written; the target appears whole or not at all (an
// earlier file of that name is left as it was on failure). A missing, damaged, encrypted or
// non-PDF input fails naming the file in `error`. False on failure.
bool MergePdf(const QStringList &files, const QString &target, QString *error = nullptr);

// Pages of a PDF file; -1 when it cannot be read.
int PdfPageCount(const QString &file);

// Shows the files in the dialog, ticked and in order; the user reorders them, unticks some,
// previews the result and confirms. The path of the merged temporary PDF (the caller owns it
// and deletes it after use), or empty when the user declined.
QString MergePdfFiles(const QStringList &files, QWidget *owner);

} // namespace tarvix
