#pragma once
// Shared pieces of the report tests: an in-memory sales table and PDF text extraction.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "platform/data/memorydata.h"

namespace tarvix::test {

struct Sale {
    QString Client;
    QString Item;
    double Value;
};

// CLIENTE (40), ITEM (40), VALOR (float, "#,##0.00"), in the order given.
inline std::unique_ptr<TOrvMemoryData> MakeSales(const std::vector<Sale> &rows)
{
    auto data = std::make_unique<TOrvMemoryData>();
    data->FieldDefs().Add(QStringLiteral("CLIENTE"), ftString, 40);
    data->FieldDefs().Add(QStringLiteral("ITEM"), ftString, 40);
    data->FieldDefs().Add(QStringLiteral("VALOR"), ftFloat);
    data->Open();
    for (const Sale &row : rows) {
        data->Append();
        data->FieldByName(QStringLiteral("CLIENTE"))->SetAsString(row.Client);
        data->FieldByName(QStringLiteral("ITEM"))->SetAsString(row.Item);
        data->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(row.Value);
        data->Post();
    }
    data->First();
    return data;
}

// Rows "<client> item 1..n" with values 1..n for each client in turn.
inline std::vector<Sale> SalesOf(const std::vector<std::pair<QString, int>> &clients)
{
    std::vector<Sale> rows;
    for (const auto &[client, count] : clients) {
        for (int i = 1; i <= count; ++i)
            rows.push_back({client, QStringLiteral("%1 item %2").arg(client).arg(i), double(i)});
    }
    return rows;
}

// The text of each page of a PDF, through pdftotext (pages end in form feeds).
inline QStringList PdfPages(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace tarvix::test
