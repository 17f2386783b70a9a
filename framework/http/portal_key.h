#pragma once
// The portal's key page answers with the mobile-messages key inside <key>...</key>; the main
// window (the mobile-messages page) and the options window (the dispatch test) both ask it.

#include <QString>

namespace tarvix {

// Group 2 of the first "(<key>)(.*?)(</key>)" in the reply; empty when there is none.
QString ExtractPortalKey(const QString &reply);

} // namespace tarvix
