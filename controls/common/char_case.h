#pragma once
// What an edit makes of the letters the user types or pastes, and the case change itself: a
// letter whose other case Windows-1252 lacks ("ƒ", "µ") stays as typed, since the office
// database would store that case as "?".

#include <QString>

#include "platform/core/win1252.h"

namespace tarvix {

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

inline QString ApplyCharCase(TEditCharCase charCase, const QString &text)
{
    switch (charCase) {
    case ecUpperCase: return UpperWin1252(text);
    case ecLowerCase: return LowerWin1252(text);
    case ecNormal: break;
    }
    return text;
}

} // namespace tarvix
