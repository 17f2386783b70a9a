/*
 * Turns the stored source-system code into a single bit and tests it against a fixed mask for each
 * tax id.
 */
#include "taxes/clienttaxes/importability.h"

namespace tarvix {

int BitSistemaOrigem(const QString &dirSistema)
{
    static const int bits[] = {0, 1, 4, 128, 256, 8, 64, 16, 32, 2, 512, 1024, 2048, 4096, 8192, 16384};
    bool ok = false;
    const int code = dirSistema.trimmed().toInt(&ok);
    // Text that is not a whole number from 1 to 15 gives 0, which matches no mask.
    return ok && code >= 1 && code <= 15 ? bits[code] : 0;
}

bool ImpostoImportavel(int impostoId, int bitSistema)
{
    int mask = 0;
    switch (impostoId) {
    case 4: case 5: case 6: case 7: case 11: mask = 0x7AA7; break;
    case 8: case 9: mask = 0x4000; break;
    case 10: mask = 0x220; break;
    case 12: mask = 0x5AA7; break;
    case 13: mask = 0x2A5; break;
    case 14: mask = 0x5A23; break;
    case 17: case 18: mask = 0x4287; break;
    case 21: case 22: mask = 0x1; break;
    case 23: mask = 0x4A23; break;
    case 24: mask = 0x20; break;
    case 25: case 26: mask = 0x223; break;
    case 27: mask = 0x5201; break;
    default: break;
    }
    // Code "8" gives bit 32; tax 10's mask 0x220 is 512 + 32, so it matches.
    return (mask & bitSistema) != 0;
}

} // namespace tarvix
