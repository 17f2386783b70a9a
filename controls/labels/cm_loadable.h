#pragma once
// Controls that finish their set-up once the window holding them has been built (the classic
// "loaded" step): the form factory calls NotifyLoaded on the new window.

#include <QObject>

namespace tarvix {

class ICmLoadable {
public:
    virtual ~ICmLoadable() = default;
    virtual void Loaded() = 0;
};

// Runs Loaded on every loadable object under `root` (itself included), parents first.
void NotifyLoaded(QObject *root);

} // namespace tarvix
