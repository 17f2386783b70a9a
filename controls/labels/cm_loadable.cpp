/*
 * Walks an object tree depth first, looping over a copy of each child list taken after the
 * parent's Loaded has run.
 */
#include "controls/labels/cm_loadable.h"

namespace tarvix {

void NotifyLoaded(QObject *root)
{
    if (!root)
        return;
    if (auto *loadable = dynamic_cast<ICmLoadable *>(root))
        loadable->Loaded();
    const QObjectList children = root->children();
    for (QObject *child : children)
        NotifyLoaded(child);
}

} // namespace tarvix
