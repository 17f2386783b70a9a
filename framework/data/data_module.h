#pragma once
// The platform's data module: a non-visual container that owns components and runs its
// OnCreate and OnDestroy events. C++ cannot call a derived class from its constructor, so a
// module is built in two steps: the constructor makes its components (the module's
// definition), then Construct() runs Loaded and AfterConstruction (which runs DoCreate and so
// OnCreate). Free() runs OnDestroy while the whole module still exists, then deletes it;
// a module deleted otherwise runs OnDestroy from the base destructor.

#include <exception>
#include <functional>

#include "platform/core/component.h"

namespace tarvix {

class TDataModule : public TComponent {
    Q_OBJECT
public:
    explicit TDataModule(QObject *owner = nullptr);
    ~TDataModule() override;

    std::function<void(TDataModule *)> OnCreate;
    std::function<void(TDataModule *)> OnDestroy;

    // Runs the creation steps once (further calls do nothing).
    void Construct();
    void Free();

    // Where an exception escaping OnCreate goes (the application's exception handler); when
    // it returns true the creation goes on. Without one the exception reaches the caller.
    using CreateExceptionHandler = std::function<bool(QObject *sender, const std::exception &e)>;
    static CreateExceptionHandler SetCreateExceptionHandler(CreateExceptionHandler handler);

protected:
    // The definition has been built: bind what needs binding.
    virtual void Loaded() {}
    virtual void AfterConstruction();
    virtual void DoCreate();
    virtual void BeforeDestruction();
    virtual void DoDestroy();

private:
    bool constructed_ = false;
    bool destroyed_ = false;
};

} // namespace tarvix
