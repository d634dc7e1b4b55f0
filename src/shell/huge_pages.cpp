#include "shell/huge_pages.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

// (After a standard header, which says whether this is glibc.)
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace shell {

namespace {

// "never" in the kernel's setting (or no setting at all): nothing to ask for.
bool TransparentHugePages() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string setting;
  if (!std::getline(in, setting)) return false;
  return setting.find("[never]") == std::string::npos;
}

#ifdef __GLIBC__
// The stretch flagged at start (empty when none was).
uintptr_t flaggedFrom = 0, flaggedTo = 0;
#endif

}  // namespace

void UseHugePagesForTheHeap() {
#ifdef __GLIBC__
  if (!TransparentHugePages()) return;
  // 32 MiB is the most the allocator takes; bigger blocks keep mappings of their own.
  constexpr size_t kLargestHeapBlock = size_t(32) << 20;
  if (!mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock)) || !mallopt(M_TRIM_THRESHOLD, 1 << 30))
    return;
  // Enough for the built-in scene's start at 1920 x 1080 (README, Benchmarks); what it does not
  // touch costs address space only.
  std::array<void*, 12> blocks{};
  auto* const before = static_cast<char*>(sbrk(0));
  for (void*& block : blocks) block = malloc(kLargestHeapBlock - (size_t(1) << 20));
  auto* const after = static_cast<char*>(sbrk(0));
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(after) & ~(kHugePage - 1);
  // Only the heap's own new stretch: blocks the allocator mapped elsewhere leave it unchanged.
  if (before != reinterpret_cast<char*>(-1) && last > first &&
      madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0) {
    flaggedFrom = first;
    flaggedTo = last;
  }
  for (void* block : blocks) free(block);
#endif
}

void EndHugePagesForTheHeap() {
#ifdef __GLIBC__
  if (flaggedTo > flaggedFrom)
    madvise(reinterpret_cast<void*>(flaggedFrom), flaggedTo - flaggedFrom, MADV_NOHUGEPAGE);
  flaggedFrom = flaggedTo = 0;
#endif
}

}  // namespace shell
