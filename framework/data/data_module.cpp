/*
 * Takes a module through creation and destruction, with one flag for each so that neither sequence
 * runs twice. Construct leads to OnCreate and Free to OnDestroy through virtual steps that a
 * derived class can extend.
 */
#include "framework/data/data_module.h"

#include <utility>

namespace tarvix {

namespace {
TDataModule::CreateExceptionHandler &createHandler()
{
    static TDataModule::CreateExceptionHandler handler;
    return handler;
}
} // namespace

TDataModule::TDataModule(QObject *owner) : TComponent(owner) {}

TDataModule::~TDataModule()
{
    // Virtual calls made here stop at this class, so a derived DoDestroy is not reached; after
    // Free the flag is already set and the step is skipped.
    if (!destroyed_) {
        destroyed_ = true;
        try {
            DoDestroy();
        } catch (...) {
            // A destructor cannot report; the module goes anyway.
        }
    }
}

TDataModule::CreateExceptionHandler TDataModule::SetCreateExceptionHandler(CreateExceptionHandler handler)
{
    return std::exchange(createHandler(), std::move(handler));
}

void TDataModule::Construct()
{
    if (constructed_)
        return;
    // Set before the steps, so a Construct call made from Loaded or OnCreate returns at once.
    constructed_ = true;
    Loaded();
    AfterConstruction();
}

void TDataModule::Free()
{
    BeforeDestruction();
    delete this;
}

void TDataModule::AfterConstruction()
{
    DoCreate();
}

void TDataModule::DoCreate()
{
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (const std::exception &e) {
        const CreateExceptionHandler &handler = createHandler();
        if (!handler || !handler(this, e))
            throw;
    }
}

void TDataModule::BeforeDestruction()
{
    if (destroyed_)
        return;
    // Set first, so that an OnDestroy that throws is not run again by the destructor.
    destroyed_ = true;
    DoDestroy();
}

void TDataModule::DoDestroy()
{
    if (OnDestroy)
        OnDestroy(this);
}

} // namespace tarvix
