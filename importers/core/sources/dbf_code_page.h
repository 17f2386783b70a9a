#pragma once
// Code pages of dBASE and Visual FoxPro tables: the language-driver byte of the header (byte
// 29) names the code page the table's text is written in. Text is decoded with the project's
// Windows-1252 codec or, for the DOS and other Windows pages, with the system's iconv.

#include <QByteArray>
#include <QString>

namespace tarvix {

// The code page of a language-driver byte: 437, 850, 852, 860, 865, 866, 1250, 1251, 1252...;
// 0 for a byte that names none (0x00 or unknown).
int DbfCodePageOfLanguageDriver(unsigned char driver);

class TDbfTextDecoder {
public:
    // 0 or an unknown page reads as Windows-1252 (the office's own code page).
    explicit TDbfTextDecoder(int codePage = 1252);
    ~TDbfTextDecoder();
    TDbfTextDecoder(const TDbfTextDecoder &) = delete;
    TDbfTextDecoder &operator=(const TDbfTextDecoder &) = delete;

    int CodePage() const { return codePage_; }
    QString Decode(const char *data, qsizetype size) const;

private:
    int codePage_ = 1252;
    void *iconv_ = nullptr; // iconv_t for the pages other than 1252
};

} // namespace tarvix
