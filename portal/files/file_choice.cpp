/*
 * Decides whether the files picked for the portal can be sent, and supplies the proposed
 * description and the merged PDF. A refusal is returned as caption and text, so showing it is left
 * to the caller.
 */
#include "portal/files/file_choice.h"

#include <QFileInfo>
#include <QLocale>

#include "framework/util/orvutils.h"
#include "registry/attachments/attachment_store.h"
#include "taxes/pdfmerge/pdf_merge.h"

namespace tarvix {

QString LimitKbText(qint64 limit)
{
    // The Brazilian locale writes 1536000 bytes as "1.500,0"; the grouping dot is then dropped and
    // the decimal comma stays.
    QString text = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(limit) / 1024.0, 'f', 1);
    return text.remove(QLatin1Char('.'));
}

TFileChoiceError CheckChosenFiles(const QStringList &files, qint64 limit)
{
    const QString caption = QStringLiteral("Erro ao adicionar um arquivo.");
    // Several files are judged as one merged PDF, so their sum is what counts: two of 600 KB fail
    // a limit of 1000 KB, while a sum equal to the limit passes.
    if (files.size() > 1) {
        qint64 total = 0;
        for (const QString &file : files) {
            if (QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
                return {caption, QStringLiteral("Um dos arquivos selecionados não é um PDF.")};
            total += std::max<qint64>(0, FileSizeOf(file));
        }
        if (total > limit)
            return {QStringLiteral("Erro ao adicionar um arquivo combinado."),
                    QStringLiteral("Arquivo combinado maior que o limite de ") + LimitKbText(limit) + QStringLiteral("Kb.")};
        return {};
    }
    if (files.isEmpty())
        return {};
    if (!IsAllowedAttachmentExtension(files.first()))
        return {caption, QStringLiteral("O arquivo selecionado possui uma extensão não permitida para envio.")};
    if (FileSizeOf(files.first()) > limit)
        return {caption, QStringLiteral("Arquivo maior que o limite de ") + LimitKbText(limit) + QStringLiteral("Kb.")};
    return {};
}

QString DescriptionFromFile(const QString &path)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Letter case is ignored, so "guia.pdf.PDF" gives "guia"; a name without a suffix is kept
    // whole.
    if (!extension.isEmpty())
        name.remove(extension, Qt::CaseInsensitive);
    return name;
}

QString MergePdfs(const QStringList &files, QWidget *owner) { return MergePdfFiles(files, owner); }

} // namespace tarvix
