// What a LINORD run may use of the machine: the bytes its groups may hold,
// from the process's memory limits, and the CPUs it may run on. The run
// asks once and hands both to the passes through their settings, so tests
// can choose other figures.
#pragma once

#include <cstdint>
#include <new>

namespace linord {

/// The bytes a group may hold: a share of the smallest memory limit the
/// process has (address space, data size, cgroup), or of physical memory.
std::uint64_t default_memory_budget();

/// CPUs this process may run on; 1 when that cannot be learned.
unsigned usable_cpus();

/// Runs `get`, which asks for memory; false when the memory is refused.
/// Memory the passes only wish for (a larger group, a faster table) is
/// asked for this way, and the run goes on without it.
template <class Get>
bool try_memory(Get&& get) {
  try {
    get();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace linord
