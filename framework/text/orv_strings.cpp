/*
 * Keeps lists of texts, each with an optional object pointer, and moves them to and from text
 * files. Changes made through the wrapper land directly in the list it points at, either its own
 * or a borrowed one. A sorted list finds and places entries by bisection, so searching, sorting
 * and inserting share one comparison that ignores case. Loading reads all the bytes, guesses an
 * encoding, fills the list and then measures the list's text against the decoded text to judge the
 * guess. Saving writes the joined entries as Windows-1252.
 */
#include "framework/text/orv_strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "framework/system/orv_object.h"
#include "framework/util/orvexception.h"
#include "platform/core/win1252.h"

namespace tarvix {

namespace {

int CompareText(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive); }

QString NormaliseBreaks(const QString &text)
{
    // Everything becomes LF first, so that an existing CR LF counts as one break. "a\r\nb\rc"
    // turns into "a\nb\nc" and then gets CR LF twice, the form GetText gives, which makes the two
    // lengths comparable.
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return result;
}

int MarkLength(const QByteArray &bytes, int encoding)
{
    switch (encoding) {
    case teUtf16LE: return bytes.startsWith("\xFF\xFE") ? 2 : 0;
    case teUtf16BE: return bytes.startsWith("\xFE\xFF") ? 2 : 0;
    case teUtf8: return bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    default: return 0;
    }
}

[[noreturn]] void RaiseOSError(int code, const QString &detail)
{
    // Zero means there is no system code to explain, as when LoadFromFile passes on a decoding
    // failure; the cause is then only in the detail.
    if (code == 0)
        throw EOSError(0, QStringLiteral("Uma chamada a uma função do sistema operacional falhou"), detail);
    throw EOSError(code,
                   QStringLiteral("Erro do sistema. Código: %1.\n%2").arg(code).arg(QString::fromLocal8Bit(std::strerror(code))),
                   detail);
}

} // namespace

// ---- TStrings ----

void TStrings::CheckIndex(int index, bool forInsert) const
{
    // With three entries, 0 to 2 can be read or changed, while an insertion also accepts 3, the
    // place after the last.
    if (index < 0 || index > Count() || (!forInsert && index == Count()))
        throw EStringListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(index));
}

QString TStrings::Get(int index) const
{
    CheckIndex(index);
    return items_[index].first;
}

void TStrings::Put(int index, const QString &text)
{
    CheckIndex(index);
    items_[index].first = text;
}

QObject *TStrings::GetObject(int index) const
{
    CheckIndex(index);
    return items_[index].second;
}

void TStrings::PutObject(int index, QObject *object)
{
    CheckIndex(index);
    items_[index].second = object;
}

// Add and AddStrings both come through this virtual method, so a sorted list places their entries
// by its own rules.
int TStrings::AddObject(const QString &text, QObject *object)
{
    items_.emplace_back(text, object);
    return Count() - 1;
}

void TStrings::Insert(int index, const QString &text)
{
    CheckIndex(index, true);
    items_.insert(items_.begin() + index, {text, nullptr});
}

void TStrings::Delete(int index)
{
    CheckIndex(index);
    // Only the pointer goes; the object itself is not destroyed, since the list doesn't own it.
    items_.erase(items_.begin() + index);
}

int TStrings::IndexOf(const QString &text) const
{
    for (int i = 0; i < Count(); ++i) {
        if (CompareText(items_[i].first, text) == 0)
            return i;
    }
    return -1;
}

// Compares addresses, so a null argument finds the first entry that has no object.
int TStrings::IndexOfObject(const QObject *object) const
{
    for (int i = 0; i < Count(); ++i) {
        if (items_[i].second == object)
            return i;
    }
    return -1;
}

QString TStrings::GetText() const
{
    QString text;
    for (const auto &item : items_)
        text += item.first + QStringLiteral("\r\n");
    return text;
}

void TStrings::SetText(const QString &text)
{
    // The old entries go before anything is parsed, and Add then applies the list's own order and
    // duplicate rules to each line.
    Clear();
    QString t = text;
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0)
        t.truncate(nul);
    qsizetype start = 0;
    while (start < t.size()) {
        qsizetype end = start;
        while (end < t.size() && t[end] != QLatin1Char('\r') && t[end] != QLatin1Char('\n'))
            ++end;
        Add(t.mid(start, end - start));
        // CR and then LF are skipped in one pass, so CR LF ends one line. "a\r\n\r\nb" gives "a",
        // "" and "b"; a break at the very end adds no empty entry.
        if (end < t.size() && t[end] == QLatin1Char('\r'))
            ++end;
        if (end < t.size() && t[end] == QLatin1Char('\n'))
            ++end;
        start = end;
    }
}

void TStrings::AddStrings(const TStrings &other)
{
    const auto copy = other.items_; // other may be this list
    for (const auto &item : copy)
        AddObject(item.first, item.second);
}

void TStrings::Assign(const TStrings &other)
{
    // Without this test, assigning a list to itself would clear it before its entries were copied.
    if (&other == this)
        return;
    Clear();
    AddStrings(other);
}

QStringList TStrings::ToStringList() const
{
    QStringList list;
    for (const auto &item : items_)
        list << item.first;
    return list;
}

// ---- TStringList ----

bool TStringList::Find(const QString &text, int &index) const
{
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareText(items_[mid].first, text);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Any match will do when duplicates aren't accepted, so low = mid ends the loop
                // there. When they are, the search goes on to the left: in "a", "B", "b", "c",
                // looking for "b" meets index 1, then rules out 0 and returns 1, the first equal
                // entry.
                if (duplicates_ != TDuplicates::dupAccept)
                    low = mid;
            }
        }
    }
    // Without a match, low is the insertion point: "b" sought in "a", "c" gives 1.
    index = low;
    return found;
}

int TStringList::AddObject(const QString &text, QObject *object)
{
    if (!sorted_)
        return TStrings::AddObject(text, object);
    int index = 0;
    if (Find(text, index)) {
        // The existing entry stays as it is, and the object passed in is dropped.
        if (duplicates_ == TDuplicates::dupIgnore)
            return index;
        if (duplicates_ == TDuplicates::dupError)
            throw EStringListError(QStringLiteral("A lista não aceita itens repetidos"));
    }
    items_.insert(items_.begin() + index, {text, object});
    return index;
}

void TStringList::Insert(int index, const QString &text)
{
    // A position chosen by the caller could break the order that Find relies on.
    if (sorted_)
        throw EStringListError(QStringLiteral("Operação não permitida em lista ordenada"));
    TStrings::Insert(index, text);
}

int TStringList::IndexOf(const QString &text) const
{
    if (!sorted_)
        return TStrings::IndexOf(text);
    int index = 0;
    return Find(text, index) ? index : -1;
}

void TStringList::Assign(const TStrings &other)
{
    if (&other == this)
        return;
    Clear();
    if (const auto *list = dynamic_cast<const TStringList *>(&other)) {
        // Another TStringList hands over its order and duplicate settings with its entries, copied
        // as they stand. From a plain list only the entries come, added under this list's own
        // settings.
        sorted_ = list->sorted_;
        duplicates_ = list->duplicates_;
        items_ = list->items_;
        return;
    }
    AddStrings(other);
}

void TStringList::Sort()
{
    // Stable, so texts that differ only in case keep their relative order. The sorted flag isn't
    // touched: later additions still go to the end unless SetSorted(true) was called.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto &a, const auto &b) { return CompareText(a.first, b.first) < 0; });
}

void TStringList::SetSorted(bool sorted)
{
    // Sorts only when the flag goes from off to on; switching it off leaves the entries in their
    // present order.
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

// ---- TOrvStrings ----

IOrvStrings TOrvStrings::Create()
{
    // The constructor is private, which rules out std::make_shared here.
    IOrvStrings wrapper(new TOrvStrings());
    wrapper->owned_ = std::make_unique<TStringList>();
    wrapper->list_ = wrapper->owned_.get();
    return wrapper;
}

IOrvStrings TOrvStrings::CreateOn(TStrings *list)
{
    IOrvStrings wrapper(new TOrvStrings());
    // owned_ stays empty, so destroying the wrapper leaves the borrowed list alive.
    wrapper->list_ = list;
    return wrapper;
}

TStringList *TOrvStrings::AsStringList() const
{
    auto *sortable = dynamic_cast<TStringList *>(list_);
    if (!sortable)
        throw EInvalidCast();
    return sortable;
}

TStringList *TOrvStrings::Sortable(const char *operation) const
{
    auto *sortable = dynamic_cast<TStringList *>(list_);
    if (!sortable) {
        throw EOrvException(QStringLiteral("TStrings class used at construction does not support %1 method")
                                .arg(QString::fromLatin1(operation)));
    }
    return sortable;
}

QString TOrvStrings::GetStringOfObject(const QObject *object) const
{
    // An object that isn't found gives -1, which CheckIndex rejects inside Get.
    return list_->Get(list_->IndexOfObject(object));
}

void TOrvStrings::SetStringOfObject(const QObject *object, const QString &text)
{
    list_->Put(list_->IndexOfObject(object), text);
}

TDuplicates TOrvStrings::GetDuplicates() const { return Sortable("Duplicates")->Duplicates(); }

void TOrvStrings::SetDuplicates(TDuplicates duplicates) { Sortable("Duplicates")->SetDuplicates(duplicates); }

bool TOrvStrings::GetSorted() const { return Sortable("Sorted")->Sorted(); }

void TOrvStrings::SetSorted(bool sorted) { Sortable("Sorted")->SetSorted(sorted); }

bool TOrvStrings::Find(const QString &text, int &index) const { return Sortable("Find")->Find(text, index); }

void TOrvStrings::Sort() { Sortable("Sort")->Sort(); }

void TOrvStrings::SaveToFile(const QString &fileName) const
{
    const QByteArray bytes = ToWin1252(list_->GetText());
    // QSaveFile replaces the target only at commit, so a failed write leaves an earlier file
    // intact.
    QSaveFile file(fileName);
    // Cleared so that a code left by some earlier call isn't reported as this failure's cause.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        RaiseOSError(errno, fileName + QStringLiteral(": ") + file.errorString());
}

void TOrvStrings::LoadFromFile(const QString &fileName)
{
    // The temporary wrapper borrows the same list, so the lines land in it directly and it
    // outlives the reader.
    TOrvTextFile(CreateOn(list_)).LoadFromFile(fileName);
}

// ---- TOrvTextFile ----

TOrvTextEncoding TOrvTextFile::DetectEncoding(const QByteArray &bytes)
{
    if (bytes.size() >= 2 && bytes.startsWith("\xFF\xFE"))
        return teUtf16LE;
    if (bytes.size() >= 2 && bytes.startsWith("\xFE\xFF"))
        return teUtf16BE;
    if (bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF"))
        return teUtf8;
    // Linux editors write UTF-8 without a mark; such text is never plausible Windows-1252.
    const bool multiByte = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    if (multiByte) {
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for more input. The bytes C3 A9 pass as UTF-8, while a lone E9 fails and falls to
        // Windows-1252. Pure ASCII never gets here and reads the same either way.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder converts only when its result becomes a QString, so this must come before
        // hasError().
        const QString decoded = decoder.decode(bytes);
        if (!decoder.hasError())
            return teUtf8;
    }
    return teAnsi;
}

int TOrvTextFile::ReadText(const QByteArray &bytes, QString &text, int position, int encoding)
{
    if (position < 0)
        position = MarkLength(bytes, encoding);
    // A position past the end leaves no data, so the known encodings return 0.
    position = std::min<int>(position, int(bytes.size()));
    const QByteArray data = bytes.mid(position);
    const int length = int(data.size());
    switch (encoding) {
    case teUtf16LE:
    case teUtf16BE: {
        if (length % 2 != 0)
            return -1;
        text.resize(length / 2);
        for (int i = 0; i < length / 2; ++i) {
            // The cast to uchar prevents sign extension, which would fill the high bits for bytes
            // from 80 up. Little-endian 41 00 and big-endian 00 41 both give U+0041.
            const auto lo = static_cast<uchar>(data[2 * i + (encoding == teUtf16LE ? 0 : 1)]);
            const auto hi = static_cast<uchar>(data[2 * i + (encoding == teUtf16LE ? 1 : 0)]);
            text[i] = QChar(char16_t(lo | (hi << 8)));
        }
        return length;
    }
    case teUtf8:
        text = QString::fromUtf8(data);
        return length;
    case teAnsi:
        text = FromWin1252(data);
        return length;
    default:
        return 0;
    }
}

void TOrvTextFile::LoadFromStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    QString text;
    const TOrvTextEncoding detected = DetectEncoding(bytes);
    int n = ReadText(bytes, text, -1, detected);
    // The list doubles as the measuring tool, so its former contents are lost even if loading
    // fails. For "a\nb" the list gives 6 characters and the normalised text 4; that difference of
    // 2 is accepted.
    strings_->SetText(text);
    // The list adds a final CR LF that the file may lack; a NUL that cut the text short is
    // a wrong guess.
    if (n > 0 && std::abs(strings_->GetText().size() - NormaliseBreaks(text).size()) < 3)
        return;
    // Each encoding is tried from byte 0, and the lengths must now match exactly. An empty stream
    // reads 0 bytes each time and ends in the exception.
    for (int encoding = teUtf16LE; encoding <= teAnsi; ++encoding) {
        n = ReadText(bytes, text, 0, encoding);
        // ReadText leaves text alone when it returns -1, so the previous attempt's text must be
        // kept out of the list.
        strings_->SetText(n > 0 ? text : QString());
        if (n > 0 && strings_->GetText().size() == NormaliseBreaks(text).size())
            return;
    }
    throw EOrvException(QStringLiteral("File encoding unknown"));
}

void TOrvTextFile::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        RaiseOSError(errno, fileName + QStringLiteral(": ") + file.errorString());
    try {
        LoadFromStream(file);
    } catch (const Exception &e) {
        // Decoding errors become EOSError with code 0, while a failed open above keeps its system
        // code.
        RaiseOSError(0, fileName + QStringLiteral(": ") + e.Message());
    }
}

} // namespace tarvix
