// The Windows program's operator new and delete: mimalloc instead of the C runtime's heap.
// Under Wine that heap takes a lock on every call and gives each big block back to the
// system when it is freed, so a text of a few megabytes costs fresh pages at every copy.
// Linked into vesk.exe and the Windows test programs only (an object of its own, so that
// the linker always takes it).
#include <mimalloc-new-delete.h>

#include <cstddef>

namespace {

// Blocks over a few megabytes are segments of their own; without an arena mimalloc maps and
// unmaps each one. From an arena committed at start they reuse pages once touched (nothing
// is touched up front; beyond the arena blocks come from the system as before).
constexpr std::size_t kArenaBytes = std::size_t{128} << 20;
[[maybe_unused]] const int arenaReserved = mi_reserve_os_memory(kArenaBytes, true, false);

}  // namespace
