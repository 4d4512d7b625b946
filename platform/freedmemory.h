#pragma once
// Gives back to the system the memory that freed objects leave with the C allocator. glibc keeps
// a freed document's pages for later allocations, and a heap that something still alive pins at
// its top is never shrunk: after a long text the process would stay at its peak on a short song.

namespace FreedMemory {

// Returns every arena's free pages to the system: it costs in proportion to what it gives back,
// next to nothing when there is little.
void release();

} // namespace FreedMemory
