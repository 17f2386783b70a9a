/*
 * Builds known data and records what a data set does with it. RecordingLink and RecordEvents
 * append to the same journal, so a test can compare link notices and data set events as one
 * ordered list. FakeCursor copies rows from its source list, one for each successful fetch, and
 * notes posts and deletes as text without changing that list. The functions are inline so that
 * several test files can include them.
 */
#pragma once
// Shared pieces of the data-set tests: a small client table, a link that records what it hears,
// and a back end that serves rows one at a time as a database cursor does.

#include <functional>
#include <ostream>
#include <vector>

#include <QStringList>

#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

// Readable failure output for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// These overloads are global, as Qt's own types are, so GoogleTest finds them by
// argument-dependent lookup.
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }

namespace tarvix::testing {

// ID, NOME, VALOR (NUMERIC 2 decimals), DATA, with five rows.
inline void FillClients(TOrvMemoryData &t)
{
    t.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("NOME"), ftString, 40);
    // For this type the last argument is the number of decimals, whereas for text it's the length.
    t.FieldDefs().Add(QStringLiteral("VALOR"), ftBCD, 2);
    t.FieldDefs().Add(QStringLiteral("DATA"), ftDate);
    t.Open();
    struct R { int id; const char *nome; int cents; QDate data; } rows[] = {
        {1, "Padaria Sol", 150000, QDate(2024, 1, 10)},
        {2, "mercado azul", 2550, QDate(2024, 2, 1)},
        {3, "Álvaro Contábil", 0, QDate(2023, 12, 31)},
        {4, "Mercado Central", 99999, QDate(2024, 3, 5)},
        {5, "Oficina Zeca", -1000, QDate()},
    };
    for (const R &r : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->SetAsInteger(r.id);
        t.FieldByName(QStringLiteral("NOME"))->SetAsString(QString::fromUtf8(r.nome));
        // The integer counts hundredths: 2550 with scale 2 is 25.50.
        t.FieldByName(QStringLiteral("VALOR"))->SetAsCurrency(Currency::FromScaled(r.cents, 2));
        // Client 5 has an invalid date, so its DATA is never assigned.
        if (r.data.isValid())
            t.FieldByName(QStringLiteral("DATA"))->SetAsDate(r.data);
        t.Post();
    }
    t.First();
}

// Walks the whole table and puts the cursor back on the caller's record. If there was no record to
// mark, or the mark no longer holds, the cursor stays at the end.
inline QList<int> Ids(TDataSet &t)
{
    QList<int> out;
    const TBookmark keep = t.GetBookmark();
    // Keeps bound controls from hearing each step of the walk. It must be paired with the
    // EnableControls below.
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName(QStringLiteral("ID"))->AsInteger();
    if (keep && t.BookmarkValid(keep))
        t.GotoBookmark(keep);
    t.EnableControls();
    return out;
}

// Writes every notification it receives into a shared journal.
class RecordingLink : public TDataLink {
public:
    // The journal isn't owned and has to outlive the link.
    explicit RecordingLink(QStringList *journal, bool visual = true) : journal_(journal)
    {
        SetVisualControl(visual);
    }
    // Runs inside UpdateData, where a test can write to a field as a control does with text still
    // being typed.
    std::function<void()> onUpdateData;

protected:
    void ActiveChanged() override { log(QStringLiteral("ActiveChanged:%1").arg(Active())); }
    void CheckBrowseMode() override { log(QStringLiteral("CheckBrowseMode")); }
    void DataSetChanged() override { log(QStringLiteral("DataSetChanged")); }
    void DataSetScrolled(int distance) override { log(QStringLiteral("DataSetScrolled:%1").arg(distance)); }
    void EditingChanged() override { log(QStringLiteral("EditingChanged:%1").arg(Editing())); }
    void FocusControl(TField *field) override { log(QStringLiteral("FocusControl:") + field->FieldName()); }
    void LayoutChanged() override { log(QStringLiteral("LayoutChanged")); }
    // A null field means the whole record changed and is logged as a dash.
    void RecordChanged(TField *field) override
    {
        log(QStringLiteral("RecordChanged:") + (field ? field->FieldName() : QStringLiteral("-")));
    }
    void UpdateData() override
    {
        log(QStringLiteral("UpdateData"));
        if (onUpdateData)
            onUpdateData();
    }

private:
    void log(const QString &s) { journal_->append(s); }
    QStringList *journal_;
};

// Hooks every Before/After event of a data set into the journal.
inline void RecordEvents(TDataSet &ds, QStringList *journal)
{
    // Captures the name as a bare pointer, so it must be given string literals, which outlive the
    // handlers.
    auto hook = [journal](const char *name) {
        return [journal, name](TDataSet *) { journal->append(QString::fromLatin1(name)); };
    };
    // Each assignment replaces the handler before it. A test that sets its own handler later takes
    // that event out of the journal.
    ds.BeforeInsert = hook("BeforeInsert");
    ds.AfterInsert = hook("AfterInsert");
    ds.BeforeEdit = hook("BeforeEdit");
    ds.AfterEdit = hook("AfterEdit");
    ds.BeforePost = hook("BeforePost");
    ds.AfterPost = hook("AfterPost");
    ds.BeforeCancel = hook("BeforeCancel");
    ds.AfterCancel = hook("AfterCancel");
    ds.BeforeDelete = hook("BeforeDelete");
    ds.AfterDelete = hook("AfterDelete");
    ds.BeforeScroll = hook("BeforeScroll");
    ds.AfterScroll = hook("AfterScroll");
}

// A back end over a fixed list of rows, fetched one at a time; posts and deletes are recorded
// and can be made to fail, as a database would.
class FakeCursor : public TDataSet {
public:
    using TDataSet::TDataSet;
    // Closes here because virtual calls made from the base destructor would no longer reach this
    // class.
    ~FakeCursor() override { Close(); }

    QStringList columns = {QStringLiteral("ID"), QStringLiteral("NOME")};
    std::vector<RecordValues> source;
    // Adds up over all openings, since InternalOpen doesn't reset it.
    int fetched = 0;
    int opens = 0;
    QStringList writes;
    bool failPost = false;
    int generatedId = 0;  // when set, an inserted record gets it as ID

protected:
    void InternalOpen() override
    {
        ++opens;
        // Without clearing, a second opening would define both columns twice.
        FieldDefs().Clear();
        FieldDefs().Add(columns.at(0), ftInteger);
        FieldDefs().Add(columns.at(1), ftString, 30);
        next_ = 0;
    }
    bool FetchRecord(RecordValues &out) override
    {
        if (next_ >= source.size())
            return false;
        const RecordValues &row = source[next_++];
        // Copies no more than the shorter of the two rows, so a source row may be narrower or
        // wider than the record.
        for (size_t i = 0; i < row.size() && i < out.size(); ++i)
            out[i] = row[i];
        ++fetched;
        return true;
    }
    void InternalPost(bool inserting, RecordValues &values, const RecordValues &old) override
    {
        // Thrown before anything is written down, so a failed post leaves no entry in writes.
        if (failPost)
            throw EDatabaseError(QStringLiteral("violação de chave"));
        if (inserting && generatedId)
            values[0] = generatedId;
        writes << QStringLiteral("%1 %2 (antes %3)")
                      .arg(inserting ? QStringLiteral("insert") : QStringLiteral("update"), values[1].toString(),
                           old.empty() ? QStringLiteral("-") : old[1].toString());
    }
    void InternalDelete(const RecordValues &values) override { writes << QStringLiteral("delete ") + values[1].toString(); }

private:
    size_t next_ = 0;
};

// Adds rows numbered from 1: a count of 2 gives {1, R1} and {2, R2}. A second call appends and
// starts at 1 again.
inline void FillCursor(FakeCursor &c, int count)
{
    for (int i = 1; i <= count; ++i)
        c.source.push_back({i, QStringLiteral("R%1").arg(i)});
}

} // namespace tarvix::testing
