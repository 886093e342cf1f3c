// Inside of the synchronized-call queue, shared by Thread.cpp (not for units).
#pragma once

namespace kvsync {

// Runs the oldest queued call, if any; true when one ran. User-interface thread only.
bool ServeOneSynchronized();
// Under KernelLock().
bool QueueNotEmptyLocked();
// Runs the thread-start hook, if set, on the calling thread.
void CallThreadStartHook();

}  // namespace kvsync
