#pragma once
// Ini files read and written the way the Windows profile functions do, but keeping the
// file as the user wrote it: section and key order, comments, blank lines and the case of
// every name survive a rewrite; names match without regard to case. Files are read as
// UTF-8 (with or without a byte-order mark) or, when they are not valid UTF-8, as
// Windows-1252, so that a file copied from a Windows installation keeps its accents. They
// are written as UTF-8 (with the mark when the file had one), with the file's own line
// breaks (LF for a new file).

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

#include "platform/core/exceptions.h"

namespace tarvix {

// Raised when an ini file cannot be written: "Unable to write to <file>".
class EIniFileException : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EIniFileException"); }
};

// The whole file in memory; nothing reaches the disk before UpdateFile.
class TMemIniFile {
public:
    // A missing file reads as empty; so does one that exists but cannot be read, which
    // ReadFailed() then tells, and which UpdateFile refuses to replace.
    explicit TMemIniFile(const QString &fileName);
    virtual ~TMemIniFile() = default;

    const QString &FileName() const { return fileName_; }
    bool ReadFailed() const { return !readError_.isEmpty(); }
    // The system's reason why the existing file could not be read, empty when it was.
    const QString &ReadError() const { return readError_; }

    // Surrounding blanks and one pair of matching quotes are removed; at most 2047 characters.
    QString ReadString(const QString &section, const QString &ident, const QString &fallback) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the fallback.
    qint32 ReadInteger(const QString &section, const QString &ident, qint32 fallback) const;
    // Read as an integer: any non-zero number is true.
    bool ReadBool(const QString &section, const QString &ident, bool fallback) const;

    virtual void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, qint32 value);
    void WriteBool(const QString &section, const QString &ident, bool value); // "1" / "0"

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    QStringList ReadSections() const;                      // in file order, as written
    QStringList ReadSection(const QString &section) const; // key names, in file order
    virtual void EraseSection(const QString &section);
    virtual void DeleteKey(const QString &section, const QString &ident);

    // Writes the file when anything changed (or when `force`); raises EIniFileException, also
    // when the existing file could not be read (writing would lose what it holds).
    // An existing file keeps its permissions; a new one is readable by everyone unless
    // SetNewFileOwnerOnly(true) was called (files that hold secrets).
    void UpdateFile(bool force = false);
    bool Modified() const { return modified_; }
    void SetNewFileOwnerOnly(bool ownerOnly) { newFileOwnerOnly_ = ownerOnly; }

    // The file's text as UpdateFile would write it.
    QString Text() const;
    void SetText(const QString &text);

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        QString raw;   // the line as read, without its break
        QString name;  // section or key name, trimmed
        QString value; // key value, untouched
    };

    int FindSection(const QString &section) const;
    int FindKey(int sectionLine, const QString &ident) const;
    int SectionEnd(int sectionLine) const;

    QString fileName_;
    QString readError_;
    std::vector<Line> lines_;
    QString lineBreak_ = QStringLiteral("\n");
    bool hadMark_ = false;
    bool modified_ = false;
    bool newFileOwnerOnly_ = false;
};

// The classic write-through file: every change reaches the disk at once.
class TIniFile : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
};

// Decodes an ini file's bytes: UTF-8 when they are valid UTF-8 (mark dropped), else
// Windows-1252. `hadMark` tells whether a UTF-8 mark was present.
QString DecodeIniBytes(const QByteArray &bytes, bool *hadMark = nullptr);

// The integer rules of the profile functions: decimal, "0x"/"$" hexadecimal, optional sign.
bool ParseIniInteger(const QString &text, qint32 &out);

} // namespace tarvix
