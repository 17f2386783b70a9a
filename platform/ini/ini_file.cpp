/*
 * Holds an ini file as a list of lines, each with its raw text beside the section or key name and
 * value parsed from it. The constructor decodes the bytes and SetText sorts the lines into kinds;
 * reads and edits then find their place through FindSection and FindKey, whose results are line
 * indexes that hold only until a line is inserted or erased. Text joins the raw parts again, so
 * lines that were not edited keep their wording. A change sets modified_, which UpdateFile tests
 * before writing and clears once the write has succeeded. TIniFile calls UpdateFile after its
 * edits, while TMemIniFile leaves that to the caller.
 */
#include "platform/ini/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/core/win1252.h"

namespace tarvix {

namespace {

// Applied when a value is read, after its quotes are removed; a longer value is still written
// whole.
constexpr int kMaxValueLength = 2047;

bool IsBlank(const QString &line) { return line.trimmed().isEmpty(); }

// A name that would change the file's structure when written is refused rather than
// silently creating another section or key.
void CheckName(const QString &name, bool isSection, const QString &fileName)
{
    // Each kind of name has its own forbidden character: "]" would close a section header early,
    // and "=" would end a key name early.
    const bool bad = name.trimmed().isEmpty() || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char('\r'))
        || (isSection ? name.contains(QLatin1Char(']')) : name.contains(QLatin1Char('=')));
    if (bad) {
        throw EIniFileException(QStringLiteral("Nome inválido para o arquivo \"%1\": \"%2\"")
                                    .arg(fileName, name));
    }
}

} // namespace

QString DecodeIniBytes(const QByteArray &bytes, bool *hadMark)
{
    if (hadMark)
        *hadMark = false;
    // The mark settles the encoding: the bytes after it are taken as UTF-8 with no fallback to
    // Windows-1252.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (hadMark)
            *hadMark = true;
        return QString::fromUtf8(bytes.mid(3));
    }
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held back for a next call. An "é" stored as the single byte E9 before a plain letter
    // is not valid UTF-8, so such a file is decoded as Windows-1252.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    return FromWin1252(bytes);
}

// Leaves `out` untouched when it returns false.
bool ParseIniInteger(const QString &text, qint32 &out)
{
    QString t = text.trimmed();
    bool negative = false;
    // The sign comes before the base prefix, so "-$10" is read as -16.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    } else if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    }
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Parsed in 64 bits so that magnitudes beyond the 32-bit range, such as 2147483648 in
    // "-2147483648", can be judged after the sign is applied.
    const qint64 magnitude = t.toLongLong(&ok, base);
    // One sign was already taken off above; a second one, as in "--5" or "$-5", would be accepted
    // by toLongLong and is refused here.
    if (!ok || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        return false;
    const qint64 value = negative ? -magnitude : magnitude;
    // Unsigned hexadecimal may use all 32 bits as a pattern, while decimal 4294967295 fails the
    // range test below.
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL) {
        out = static_cast<qint32>(static_cast<quint32>(value)); // "$FFFFFFFF" is -1
        return true;
    }
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<qint32>(value);
    return true;
}

TMemIniFile::TMemIniFile(const QString &fileName) : fileName_(fileName)
{
    QFile file(fileName_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // A read that breaks off halfway leaves the list empty and records the reason, so that
        // UpdateFile cannot replace the file with a partial copy.
        if (file.error() != QFileDevice::NoError)
            readError_ = file.errorString();
        else
            SetText(DecodeIniBytes(bytes, &hadMark_));
    } else if (QFileInfo::exists(fileName_)) {
        readError_ = file.errorString();
    }
    // SetText marks the content as changed; what was just loaded is not a change to be written.
    modified_ = false;
}

void TMemIniFile::SetText(const QString &text)
{
    lines_.clear();
    static const QRegularExpression firstBreakPattern(QStringLiteral("[\r\n]"));
    const qsizetype firstBreak = text.indexOf(firstBreakPattern);
    if (firstBreak >= 0) {
        // The first break decides for the whole file: one with mixed breaks is written back with a
        // single kind, and a lone CR gives LF. Text without a break keeps the current setting.
        lineBreak_ = text.mid(firstBreak, 2) == QLatin1String("\r\n") ? QStringLiteral("\r\n")
                                                                      : QStringLiteral("\n");
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList raw = text.split(lineBreak);
    // "a=1\n" splits into "a=1" and an empty piece; keeping that piece would add a blank line at
    // each load and save. Empty text likewise ends up with no lines.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast(); // the break after the last line
    for (const QString &r : raw) {
        Line line;
        line.raw = r;
        const QString t = r.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            line.kind = Line::Section;
            // Text after the first "]" is not part of the name: "[Base] ; x" is the section
            // "Base", and the rest survives in raw.
            line.name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#'))) {
            const qsizetype eq = r.indexOf(QLatin1Char('='));
            // A line with no "=", or with only blanks before it, stays of kind Other: it is kept
            // and written back but never found as a key.
            if (eq > 0 && !r.left(eq).trimmed().isEmpty()) {
                line.kind = Line::Key;
                line.name = r.left(eq).trimmed();
                line.value = r.mid(eq + 1);
            }
        }
        lines_.push_back(std::move(line));
    }
    modified_ = true;
}

QString TMemIniFile::Text() const
{
    QString text;
    // Every line gets a break, so a file whose last line had none gains one when it is written.
    for (const Line &line : lines_)
        text += line.raw + lineBreak_;
    return text;
}

// Gives the index of the first header with this name, or -1. When a section appears twice, reads
// and writes therefore use the first one.
int TMemIniFile::FindSection(const QString &section) const
{
    const QString name = section.trimmed();
    for (int i = 0; i < int(lines_.size()); ++i) {
        if (lines_[i].kind == Line::Section && lines_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// One past the section's last line: the index of the next header, or the line count for the last
// section. Comments and blank lines before the next header belong to this section.
int TMemIniFile::SectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < int(lines_.size()) && lines_[i].kind != Line::Section)
        ++i;
    return i;
}

int TMemIniFile::FindKey(int sectionLine, const QString &ident) const
{
    // Accepting -1 lets callers pass the result of FindSection straight in, without testing it.
    if (sectionLine < 0)
        return -1;
    const QString name = ident.trimmed();
    const int end = SectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        if (lines_[i].kind == Line::Key && lines_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident,
                                const QString &fallback) const
{
    const int key = FindKey(FindSection(section), ident);
    // The fallback is for a missing key only; a key with nothing after "=" gives an empty text.
    if (key < 0)
        return fallback;
    QString value = lines_[key].value.trimmed();
    if (value.size() >= 2) {
        // Only the outer pair goes, and only when both ends match: "'a'" in double quotes keeps
        // its single quotes, and a quote at one end alone stays.
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value.left(kMaxValueLength);
}

qint32 TMemIniFile::ReadInteger(const QString &section, const QString &ident, qint32 fallback) const
{
    qint32 value = 0;
    // A missing key reads as empty text, which ParseIniInteger refuses, so absent, empty and
    // malformed values all end in the fallback.
    return ParseIniInteger(ReadString(section, ident, QString()), value) ? value : fallback;
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool fallback) const
{
    // Words are not understood: a stored "true" is not a number and gives the fallback.
    return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // Both names are checked before any line is touched, so a refused name leaves the content as
    // it was.
    CheckName(section, true, fileName_);
    CheckName(ident, false, fileName_);
    // One line per value: a line break inside would start another key or section.
    QString flat = value;
    // The pair is replaced first so that CR LF becomes one space rather than two.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));

    Line keyLine;
    keyLine.kind = Line::Key;
    keyLine.value = flat;

    int sectionLine = FindSection(section);
    if (sectionLine < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!lines_.empty() && !IsBlank(lines_.back().raw))
            lines_.push_back(Line{});
        Line header;
        header.kind = Line::Section;
        header.name = section.trimmed();
        header.raw = QLatin1Char('[') + header.name + QLatin1Char(']');
        lines_.push_back(header);
        keyLine.name = ident.trimmed();
        keyLine.raw = keyLine.name + QLatin1Char('=') + flat;
        lines_.push_back(keyLine);
        modified_ = true;
        return;
    }
    const int key = FindKey(sectionLine, ident);
    if (key >= 0) {
        Line &line = lines_[key];
        // Compared with the value exactly as stored, blanks and quotes included. An equal value
        // leaves modified_ alone, which spares TIniFile a rewrite.
        if (line.value == flat)
            return;
        // Everything up to and including "=" is kept, so the user's case and spacing of the name
        // survive: writing "new" over "Name = old" gives "Name =new".
        line.raw = line.raw.left(line.raw.indexOf(QLatin1Char('=')) + 1) + flat;
        line.value = flat;
        modified_ = true;
        return;
    }
    // The new key goes right after the section's last key, ahead of trailing blanks and comments.
    // With "[A]", "x=1", a blank and "[B]", it is inserted at index 2, above the blank. A section
    // without keys takes it just below its header.
    int insertAt = sectionLine + 1;
    const int end = SectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        if (lines_[i].kind == Line::Key)
            insertAt = i + 1;
    }
    keyLine.name = ident.trimmed();
    keyLine.raw = keyLine.name + QLatin1Char('=') + flat;
    lines_.insert(lines_.begin() + insertAt, keyLine);
    modified_ = true;
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, qint32 value)
{
    // WriteString is virtual, so on a TIniFile this call and WriteBool also reach the disk.
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMemIniFile::SectionExists(const QString &section) const { return FindSection(section) >= 0; }

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return FindKey(FindSection(section), ident) >= 0;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Line &line : lines_) {
        if (line.kind != Line::Section)
            continue;
        bool seen = false;
        // A section repeated in another case is listed once, under its first spelling.
        for (const QString &n : names)
            seen = seen || n.compare(line.name, Qt::CaseInsensitive) == 0;
        if (!seen)
            names << line.name;
    }
    return names;
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList names;
    const int sectionLine = FindSection(section);
    if (sectionLine < 0)
        return names;
    const int end = SectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        if (lines_[i].kind == Line::Key)
            names << lines_[i].name;
    }
    return names;
}

void TMemIniFile::EraseSection(const QString &section)
{
    int sectionLine;
    bool erased = false;
    // Repeated sections of the same name all go. The search restarts after each erase because the
    // indexes have shifted.
    while ((sectionLine = FindSection(section)) >= 0) {
        lines_.erase(lines_.begin() + sectionLine, lines_.begin() + SectionEnd(sectionLine));
        erased = modified_ = true;
    }
    // The blank line that separated an erased last section goes with it.
    while (erased && !lines_.empty() && lines_.back().kind == Line::Other && IsBlank(lines_.back().raw))
        lines_.pop_back();
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    const int key = FindKey(FindSection(section), ident);
    // When nothing is found modified_ stays as it was, so TIniFile::DeleteKey has no write to make
    // on its account.
    if (key >= 0) {
        lines_.erase(lines_.begin() + key);
        modified_ = true;
    }
}

void TMemIniFile::UpdateFile(bool force)
{
    if (!modified_ && !force)
        return;
    // Tested after the early return, so an unreadable file raises nothing as long as there is
    // nothing to write; `force` does not get past this check.
    if (ReadFailed()) {
        throw EIniFileException(
            QStringLiteral("O arquivo \"%1\" não foi gravado: ele existe mas não pôde ser lido, e gravá-lo "
                           "apagaria o que ele contém.").arg(fileName_),
            readError_);
    }
    const QFileInfo before(fileName_);
    const bool existed = before.exists();
    // Taken before the save, because commit puts a new file in the old one's place.
    const QFileDevice::Permissions permissions = existed ? before.permissions() : QFileDevice::Permissions();

    QByteArray bytes = Text().toUtf8();
    if (hadMark_)
        bytes.prepend("\xEF\xBB\xBF");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old content in place.
    QSaveFile file(fileName_);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_),
                                file.errorString());
    }
    if (existed)
        QFile::setPermissions(fileName_, permissions);
    else if (newFileOwnerOnly_)
        QFile::setPermissions(fileName_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Reached only after a successful commit: when the write raises, the change stays marked and a
    // later UpdateFile tries again.
    modified_ = false;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    TMemIniFile::WriteString(section, ident, value);
    // Runs after the change in memory; if it raises, the new value stays in the object and goes
    // out with the next successful write.
    UpdateFile();
}

void TIniFile::EraseSection(const QString &section)
{
    TMemIniFile::EraseSection(section);
    UpdateFile();
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    TMemIniFile::DeleteKey(section, ident);
    UpdateFile();
}

} // namespace tarvix
