#pragma once
// String lists and text files. TStrings is the plain list (texts with an optional object
// each), TStringList the sortable one; TOrvStrings wraps either behind a shared pointer so
// services can pass lists around without thinking about who frees them. TOrvTextFile reads
// a text file whatever its encoding: UTF-16 (either byte order) or UTF-8 by their marks, UTF-8
// without a mark when the bytes are valid UTF-8, else Windows-1252.

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

namespace tarvix {

// The platform's list-index error ("List index out of bounds (%d)").
class EStringListError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EStringListError"); }
};

// The operating-system error that file reading reports.
class EOSError : public Exception {
public:
    EOSError(int code, const QString &message, const QString &detail = {})
        : Exception(message, detail), code_(code) {}
    int ErrorCode() const { return code_; }
    QString ClassName() const override { return QStringLiteral("EOSError"); }

private:
    int code_;
};

class TStrings {
public:
    virtual ~TStrings() = default;

    int Count() const { return int(items_.size()); }
    QString Get(int index) const;
    void Put(int index, const QString &text);
    QObject *GetObject(int index) const;
    void PutObject(int index, QObject *object);
    virtual int Add(const QString &text) { return AddObject(text, nullptr); }
    virtual int AddObject(const QString &text, QObject *object);
    virtual void Insert(int index, const QString &text);
    void Delete(int index);
    void Clear() { items_.clear(); }
    // First entry equal to text without regard to case; -1 when none.
    virtual int IndexOf(const QString &text) const;
    int IndexOfObject(const QObject *object) const;
    // Entries joined, each followed by CR LF.
    QString GetText() const;
    // Lines split at CR LF, CR or LF; a NUL ends the text.
    void SetText(const QString &text);
    void AddStrings(const TStrings &other);
    virtual void Assign(const TStrings &other);
    QStringList ToStringList() const;

protected:
    void CheckIndex(int index, bool forInsert = false) const;
    std::vector<std::pair<QString, QObject *>> items_;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Sortable; comparisons ignore case, as the classic list does by default.
class TStringList : public TStrings {
public:
    int AddObject(const QString &text, QObject *object) override;
    void Insert(int index, const QString &text) override;
    int IndexOf(const QString &text) const override;
    void Assign(const TStrings &other) override;
    // Bisection search of a sorted list: true when found; index is where it is or would go.
    bool Find(const QString &text, int &index) const;
    void Sort();
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }

private:
    bool sorted_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

class TOrvStrings;
using IOrvStrings = std::shared_ptr<TOrvStrings>;

class TOrvStrings {
public:
    // A new sortable list, owned by the wrapper.
    static IOrvStrings Create();
    // Wraps a list that someone else owns and keeps alive longer than the wrapper.
    static IOrvStrings CreateOn(TStrings *list);

    TStrings *GetStrings() const { return list_; }
    // The sortable list, or the invalid-cast error for another kind.
    TStringList *AsStringList() const;

    void Put(int index, const QString &text) { list_->Put(index, text); }
    QString Get(int index) const { return list_->Get(index); }
    QString GetText() const { return list_->GetText(); }
    void SetText(const QString &text) { list_->SetText(text); }
    QObject *GetObject(int index) const { return list_->GetObject(index); }
    void PutObject(int index, QObject *object) { list_->PutObject(index, object); }
    // The text of the first entry holding object; EStringListError (index -1) when none.
    QString GetStringOfObject(const QObject *object) const;
    void SetStringOfObject(const QObject *object, const QString &text);
    int Count() const { return list_->Count(); }
    TDuplicates GetDuplicates() const;
    void SetDuplicates(TDuplicates duplicates);
    bool GetSorted() const;
    void SetSorted(bool sorted);
    int Add(const QString &text) { return list_->Add(text); }
    int IndexOf(const QString &text) const { return list_->IndexOf(text); }
    int AddObject(const QString &text, QObject *object) { return list_->AddObject(text, object); }
    bool Find(const QString &text, int &index) const;
    void Clear() { list_->Clear(); }
    void Insert(int index, const QString &text) { list_->Insert(index, text); }
    void Delete(int index) { list_->Delete(index); }
    // Windows-1252 with CR LF after each entry; raises EOSError when it cannot write.
    void SaveToFile(const QString &fileName) const;
    // Through TOrvTextFile; every failure is an EOSError.
    void LoadFromFile(const QString &fileName);
    void Sort();
    void AddStrings(const TStrings &other) { list_->AddStrings(other); }
    void AddStringsOf(const IOrvStrings &other) { list_->AddStrings(*other->list_); }
    void Assign(const TStrings &other) { list_->Assign(other); }
    void AssignFrom(const IOrvStrings &other) { list_->Assign(*other->list_); }

private:
    TOrvStrings() = default;
    TStringList *Sortable(const char *operation) const;

    std::unique_ptr<TStrings> owned_;
    TStrings *list_ = nullptr;
};

enum TOrvTextEncoding : int { teUtf16LE = 0, teUtf16BE = 1, teUtf8 = 2, teAnsi = 3 };

class TOrvTextFile;
using IOrvTextFile = std::shared_ptr<TOrvTextFile>;

class TOrvTextFile {
public:
    explicit TOrvTextFile(IOrvStrings strings) : strings_(std::move(strings)) {}

    QString GetText() const { return strings_->GetText(); }
    void SetText(const QString &text) { strings_->SetText(text); }
    // Every failure (no file, no encoding that fits) is an EOSError.
    void LoadFromFile(const QString &fileName);
    // EOrvException "File encoding unknown" when no encoding fits.
    void LoadFromStream(QIODevice &stream);

    // By the marks: FF FE, FE FF, EF BB BF; without one, UTF-8 when the bytes are valid
    // UTF-8 with at least one multi-byte sequence, else the 8-bit code page.
    static TOrvTextEncoding DetectEncoding(const QByteArray &bytes);
    // Decodes from `position` (negative: after the encoding's mark, when present). Returns the
    // number of bytes read, -1 for UTF-16 of odd length, 0 for an unknown encoding.
    static int ReadText(const QByteArray &bytes, QString &text, int position, int encoding);

private:
    IOrvStrings strings_;
};

} // namespace tarvix
