/*
 * Keeps one process-wide flag that libavformat polls through a callback while it reads or writes;
 * once set, it stays set, and relaxed loads suffice because it guards no other data.
 */
#include "media_ops/clip/read_interrupt.h"

#include "media_ops/clip/libav_ptr.h"

#include <atomic>

namespace avbatch::clip {

namespace {

std::atomic<bool> ended{false};

int interrupted(void *) {
  return ended.load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

void end_media_reads() {
  ended.store(true);
}

AVIOInterruptCB detail::media_interrupt() {
  return AVIOInterruptCB{interrupted, nullptr};
}

bool detail::media_reads_ended() {
  return ended.load(std::memory_order_relaxed);
}

} // namespace avbatch::clip
