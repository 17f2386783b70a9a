/*
 * Builds an open in-memory dataset of four columns behind a data source, so that data-aware
 * widgets can be bound to live rows. The constructor defines the columns, opens the dataset,
 * attaches the source and appends its rows through Add. Name and Id read whichever row is current,
 * so their results follow the cursor as a test or widget moves it. TypeText does not touch the
 * table: it sends key events straight to a widget.
 */
#pragma once
// A small in-memory table of people for the widget tests of the grid, labels, check boxes and
// areas.

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QWidget>
#include <QString>
#include <memory>

#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

namespace tarvix::test {

struct PeopleTable {
    std::unique_ptr<TOrvMemoryData> data = std::make_unique<TOrvMemoryData>();
    // Declared after data, so it is destroyed first, while the dataset it points to still exists.
    std::unique_ptr<TDataSource> source = std::make_unique<TDataSource>();

    explicit PeopleTable(bool fill = true)
    {
        data->setObjectName(QStringLiteral("mdPessoas"));
        data->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        data->FieldDefs().Add(QStringLiteral("NOME"), ftString, 30);
        data->FieldDefs().Add(QStringLiteral("VALOR"), ftFloat);
        data->FieldDefs().Add(QStringLiteral("FLAGS"), ftString, 4);
        data->Open();
        data->FieldByName(QStringLiteral("NOME"))->SetDisplayLabel(QStringLiteral("Nome"));
        source->SetDataSet(data.get());
        // With fill false the dataset is left open, bound and empty.
        if (fill) {
            Add(1, QStringLiteral("Mariana"), 10.5, QStringLiteral("TTFT"));
            Add(2, QStringLiteral("ana Paula"), 3, QStringLiteral("FFFF"));
            Add(3, QStringLiteral("Bruno"), 7.25, QStringLiteral("TTTT"));
            Add(4, QStringLiteral("Anabela"), 1, QStringLiteral("T?TT"));
            // The appends moved the cursor, so tests start on Mariana.
            data->First();
        }
    }

    void Add(int id, const QString &name, double value, const QString &flags)
    {
        data->Append();
        data->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        data->FieldByName(QStringLiteral("NOME"))->SetAsString(name);
        data->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(value);
        data->FieldByName(QStringLiteral("FLAGS"))->SetAsString(flags);
        data->Post();
    }

    QString Name() const { return data->FieldByName(QStringLiteral("NOME"))->AsString(); }
    int Id() const { return data->FieldByName(QStringLiteral("ID"))->AsInteger(); }
};

// Types text key by key, accents included (QTest's own typing knows only ASCII).
inline void TypeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // Only ASCII letters and digits get a key code, in upper case as Qt's codes are: "a" gives
        // Key_A, while "ã" or a space gives 0 and travels only as the event's text.
        QKeyEvent press(QEvent::KeyPress, c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace tarvix::test
