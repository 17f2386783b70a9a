#pragma once
// How much the resident memory of the test process grew at its peak while a piece of work ran:
// the kernel's high-water mark is reset first, so an earlier, larger peak does not hide it.

#include <functional>

#include <QtGlobal>

namespace tarvix::test {

// Bytes of the peak resident size above the size before `work` ran.
qint64 PeakMemoryGrowth(const std::function<void()> &work);

} // namespace tarvix::test
