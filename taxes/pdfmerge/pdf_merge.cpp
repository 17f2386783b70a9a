#include "taxes/pdfmerge/pdf_merge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace tarvix {

namespace {

// A reader that refuses what it would otherwise repair silently: a damaged file is an error.
std::shared_ptr<QPDF> openStrictPdf(const QString &file)
{
    auto pdf = std::make_shared<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->setAttemptRecovery(false);
    pdf->processFile(QFile::encodeName(file).constData());
    return pdf;
}

QString mergeFailure(const QString &file, const QString &reason)
{
    return QStringLiteral("Não foi possível combinar o arquivo \"%1\": %2").arg(QFileInfo(file).fileName(), reason);
}

} // namespace

bool MergePdf(const QStringList &files, const QString &target, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (files.isEmpty())
        return fail(QStringLiteral("Não existem arquivos selecionados para efetuar a combinação."));

    // The sources stay open until the write: the copied pages refer to their objects.
    std::vector<std::shared_ptr<QPDF>> sources;
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper outPages(out);
    for (const QString &file : files) {
        if (!QFileInfo(file).isFile())
            return fail(mergeFailure(file, QStringLiteral("o arquivo não existe.")));
        std::shared_ptr<QPDF> source;
        try {
            source = openStrictPdf(file);
        } catch (const QPDFExc &e) {
            if (e.getErrorCode() == qpdf_e_password)
                return fail(mergeFailure(file, QStringLiteral("o PDF está protegido por senha ou criptografado.")));
            return fail(mergeFailure(file, QStringLiteral("o arquivo não é um PDF válido ou está danificado.")));
        } catch (const std::exception &) {
            return fail(mergeFailure(file, QStringLiteral("o arquivo não é um PDF válido ou está danificado.")));
        }
        if (source->isEncrypted())
            return fail(mergeFailure(file, QStringLiteral("o PDF está protegido por senha ou criptografado.")));
        try {
            const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source).getAllPages();
            if (pages.empty())
                return fail(mergeFailure(file, QStringLiteral("o PDF não tem páginas.")));
            for (const QPDFPageObjectHelper &page : pages)
                outPages.addPage(page, false);
        } catch (const std::exception &) {
            return fail(mergeFailure(file, QStringLiteral("o arquivo não é um PDF válido ou está danificado.")));
        }
        sources.push_back(std::move(source));
    }

    // Written beside the target under a name of its own, then put in place.
    const QFileInfo targetInfo(target);
    const QString partial = targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                            QStringLiteral(".parcial");
    QFile::remove(partial);
    try {
        // The writer keeps the name's pointer until write(): the bytes must outlive it.
        const QByteArray partialName = QFile::encodeName(partial);
        QPDFWriter writer(out, partialName.constData());
        writer.write();
    } catch (const std::exception &e) {
        QFile::remove(partial);
        return fail(QStringLiteral("Não foi possível gravar o arquivo combinado \"%1\": %2")
                        .arg(targetInfo.fileName(), QString::fromLocal8Bit(e.what())));
    }
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(partial);
        return fail(QStringLiteral("Não foi possível substituir o arquivo \"%1\".").arg(targetInfo.fileName()));
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return fail(QStringLiteral("Não foi possível gravar o arquivo combinado \"%1\".").arg(targetInfo.fileName()));
    }
    if (error)
        error->clear();
    return true;
}

int PdfPageCount(const QString &file)
{
    try {
        std::shared_ptr<QPDF> pdf = openStrictPdf(file);
        return int(QPDFPageDocumentHelper(*pdf).getAllPages().size());
    } catch (const std::exception &) {
        return -1;
    }
}

} // namespace tarvix
