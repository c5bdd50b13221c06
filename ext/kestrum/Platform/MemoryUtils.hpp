#pragma once

#include "KestrumPlatformExport.hpp"

#include <cstddef>

namespace Kestrum {

// For a console tool that builds one large document: the C library's heap grows from here on in
// steps of `step` bytes and keeps what is freed, so large buffers are reused instead of being mapped
// and unmapped, and the kernel is asked to back the heap with huge pages where it allows them.
// A fresh 4 kB page costs a page fault on first touch, which on small jobs costs more than the work.
// Up to 2 MB of address space below the advised part is set aside and never touched.
// Returns false (and changes nothing) where the allocator is not the C library's heap, as under
// sanitizers. Call it once, early in main. Without hugePages the heap is not advised: where the
// kernel compacts memory on the first touch of an advised page, long jobs that grow the heap far
// wait for it.
KESTRUMPLATFORM_EXPORT bool growHeapInLargeSteps(size_t step = size_t(32) << 20, bool hugePages = true) noexcept;

}
