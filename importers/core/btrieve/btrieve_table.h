#pragma once
// A Btrieve file read as a data set of the family, its fields decoded by a record layout (the
// importers' layout resources give one per table) and walked in the order of one key:
//
//     TBtrieveTable t;
//     t.SetDatabaseName(companyFolder);        // the folder
//     t.SetTableName(QStringLiteral("fiscsld.btr"));  // matched without regard to case
//     t.SetLayout(layout);
//     t.SetIndexName(QStringLiteral("0 - xaveFiscSld"));   // key number 0
//     t.SetRange({QStringLiteral("0001")}, {QStringLiteral("0001")});
//     for (t.Open(); !t.Eof(); t.Next()) ... t.FieldByName(QStringLiteral("Vl1"))->AsCurrency();
//
// Key values are given per segment as the segments are defined in the file (from Stat): text
// for STRING/ZSTRING, numbers for INTEGER/FLOAT, QDate or "dd/mm/yyyy" for DATE. Fewer values
// than segments match a key prefix. The requester is BtrieveRequester() unless one is set.
// A file the requester cannot open raises one Portuguese line naming it with the status text.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <string>
#include <vector>

#include "importers/core/btrieve/btrieve_key.h"
#include "importers/core/btrieve/btrieve_requester.h"
#include "platform/data/dataset.h"

namespace tarvix {

// The kinds of a layout field (the layout resources' data types).
enum class TBtrieveFieldKind { Text = 1, Date = 2, Memo = 3, Logical = 4, Int16 = 5, Int32 = 6, Float = 7 };

struct TBtrieveField {
    QString Name;
    TBtrieveFieldKind Kind = TBtrieveFieldKind::Text;
    int Offset = 0; // 0-based in the record
    int Size = 0;   // bytes in the record
};

struct TBtrieveLayout {
    QString TableName;
    std::vector<TBtrieveField> Fields;
};

// The requester Btrieve tables use: the one installed, else the vendor client named in
// "connection.ini" (created on first use; raises when there is none).
btrieve::IRequester &BtrieveRequester();
// Installs `requester` for every table (the fixture engine in tests); nullptr goes back to
// the vendor client. Not owned.
void InstallBtrieveRequester(btrieve::IRequester *requester);

class TBtrieveTable : public TDataSet {
    Q_OBJECT
public:
    explicit TBtrieveTable(QObject *owner = nullptr);
    ~TBtrieveTable() override;

    void SetRequester(btrieve::IRequester *requester) { requester_ = requester; }
    QString DatabaseName() const { return folder_; }
    void SetDatabaseName(const QString &folder);
    QString TableName() const { return tableName_; }
    void SetTableName(const QString &name);
    void SetLayout(const TBtrieveLayout &layout);
    int IndexNumber() const { return keyNumber_; }
    void SetIndexNumber(int keyNumber);
    // "0 - xaveFiscSld" or "1": the leading number is the key; the rest only a label.
    void SetIndexName(const QString &name);

    // Limits the records to the keys from `low` to `high` (prefixes); re-reads when open.
    void SetRange(const QVariantList &low, const QVariantList &high);
    void CancelRange();
    // Positions on the first record whose key begins with `values`: true when there is one;
    // false leaves the table empty. The records after it follow in key order.
    bool FindKey(const QVariantList &values);

    bool CanModify() const override { return false; }

protected:
    void InternalOpen() override;
    bool FetchRecord(RecordValues &out) override;
    bool FetchWritesEveryColumn() const override { return true; }
    void InternalClose() override;

private:
    enum class Start { First, GreaterOrEqual };
    btrieve::IRequester &Requester() const;
    [[noreturn]] void Fail(const QString &what, int status) const;
    std::string EncodeKey(const QVariantList &values, bool highFill) const;
    void ReadStatistics();
    QVariant Decode(const TBtrieveField &field, const std::string &record) const;
    void Reopen();

    btrieve::IRequester *requester_ = nullptr;
    QString folder_;
    QString tableName_;
    QString path_;
    TBtrieveLayout layout_;
    int keyNumber_ = 0;

    bool ranged_ = false;
    QVariantList low_, high_;
    bool finding_ = false;
    QVariantList find_;

    std::array<unsigned char, btrieve::kPositionBlockSize> block_{};
    bool fileOpen_ = false;
    bool started_ = false;
    int recordLength_ = 0;
    std::vector<std::vector<btrieve::KeySegment>> keys_;
    std::string highKey_;
    std::size_t highSegments_ = 0;
};

} // namespace tarvix
