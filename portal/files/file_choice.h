#pragma once
// The choice of a document for the portal: one file of an allowed kind within the file limit,
// or several PDF files (merged into one) whose sizes add up within it.

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

namespace tarvix {

struct TFileChoiceError {
    QString Caption;
    QString Text;  // empty: the choice is accepted
};

// The refusal of the open dialog for `files` (a size of -1 counts as 0), or none.
TFileChoiceError CheckChosenFiles(const QStringList &files, qint64 limit);
// "1500,0" for 1536000 bytes.
QString LimitKbText(qint64 limit);
// The description a chosen file proposes: its name with every occurrence of its extension removed.
QString DescriptionFromFile(const QString &path);

// Merges PDF files into one temporary PDF through the PDF merge of the tax windows (the user
// orders and confirms them); empty when declined or refused.
QString MergePdfs(const QStringList &files, QWidget *owner);

} // namespace tarvix
