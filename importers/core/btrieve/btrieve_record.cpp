/*
 * Starts from an all-zero record and writes each given value over its field's bytes, after finding
 * the field by name and checking that it fits.
 */
#include "importers/core/btrieve/btrieve_record.h"

#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/win1252.h"

namespace tarvix {

std::string EncodeBtrieveRecord(const TBtrieveLayout &layout, int recordLength, const QVariantMap &values)
{
    std::string record(size_t(std::max(recordLength, 0)), '\0');
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const TBtrieveField *field = nullptr;
        // Names match without regard to case; the scan does not stop at a hit, so the last of
        // several equal names wins.
        for (const TBtrieveField &f : layout.Fields) {
            if (f.Name.compare(it.key(), Qt::CaseInsensitive) == 0)
                field = &f;
        }
        if (!field)
            throw Exception(QStringLiteral("O layout %1 não tem o campo %2.").arg(layout.TableName, it.key()));
        // The writes below rely on this check: offset 408 with size 4 just fits 412 bytes, offset
        // 409 does not.
        if (field->Offset < 0 || field->Size <= 0 || field->Offset + field->Size > recordLength)
            throw Exception(QStringLiteral("O campo %1 fica fora do registro.").arg(field->Name));
        char *at = record.data() + field->Offset;
        const int n = field->Size;
        const QVariant &value = it.value();
        switch (field->Kind) {
        case TBtrieveFieldKind::Date: {
            const QDate date = value.toDate();
            // An invalid date or a field under 4 bytes stays zero, which decodes as null. 5 March
            // 2024 becomes 05 03 E8 07.
            if (date.isValid() && n >= 4) {
                at[0] = char(date.day());
                at[1] = char(date.month());
                at[2] = char(date.year() & 0xFF);
                at[3] = char(date.year() >> 8);
            }
            break;
        }
        case TBtrieveFieldKind::Logical:
            at[0] = value.toBool() ? 1 : 0;
            break;
        case TBtrieveFieldKind::Int16:
        case TBtrieveFieldKind::Int32: {
            const qint64 v = value.toLongLong();
            // A size below 8 keeps the low bytes: -2 in 2 bytes is FE FF. Bytes past the eighth
            // stay zero.
            for (int i = 0; i < n && i < 8; ++i)
                at[i] = char((quint64(v) >> (8 * i)) & 0xFF);
            break;
        }
        case TBtrieveFieldKind::Float:
            if (n >= 8) {
                const double d = value.toDouble();
                std::memcpy(at, &d, 8);
            } else if (n >= 4) {
                const float f = value.toFloat();
                std::memcpy(at, &f, 4);
            }
            break;
        default: {
            // Text is cut to n bytes and blanks fill the rest: "AB" in 4 bytes is 41 42 20 20.
            const QByteArray text = ToWin1252(value.toString()).left(n);
            std::memset(at, ' ', size_t(n));
            std::memcpy(at, text.constData(), size_t(text.size()));
            break;
        }
        }
    }
    return record;
}

} // namespace tarvix
