/*
 * Forwards lines to the shared trace log under a fixed unit name, swallowing whatever is thrown.
 */
#include "framework/log/orv_unit_log.h"

#include "framework/log/orv_log.h"

namespace tarvix {

void TOrvUnitLog::Write(quint8 level, const QString &name, const QString &text) const
{
    try {
        TOrvLogSingleton::GetInstance()->LogText(unit_, name, level, text);
    } catch (...) {
    }
}

} // namespace tarvix
