#pragma once

namespace corvane::platform {

// Gives the pages of freed memory back to the system. The C library keeps what a thread
// freed for that thread's next allocations; a plan read on many threads and then dropped
// would otherwise stay in the process's size for as long as it runs.
void ReturnFreedMemory() noexcept;

}  // namespace corvane::platform
