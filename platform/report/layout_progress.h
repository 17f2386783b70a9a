#pragma once
// What a long report layout shows while it runs. The layout reports every slice of its time
// (`kLayoutSliceMs`) with the pages and records laid out so far; the reporter keeps the window
// thread answering and says whether to go on. A layout shorter than one slice makes none.

#include <functional>
#include <memory>

namespace tarvix {

constexpr int kLayoutSliceMs = 100;

class TLayoutProgress {
public:
    virtual ~TLayoutProgress() = default;
    // Pages and records laid out so far, of `totalRecords` (0 when unknown); false cancels.
    virtual bool Step(int pages, int records, int totalRecords) = 0;
};

using TLayoutProgressFactory = std::function<std::unique_ptr<TLayoutProgress>()>;

// Makes the reporter of a layout that outlasts its first slice: by default a box with the
// pages so far and "Cancelar" over the program's windows; tests put their own.
TLayoutProgressFactory &LayoutProgressFactory();

} // namespace tarvix
