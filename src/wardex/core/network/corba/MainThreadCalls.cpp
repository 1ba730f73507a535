// The queue of CORBA operations waiting for the main loop, and the idle
// source that runs them there, one per turn of the loop.
#include "wardex/core/network/corba/MainThreadCalls.h"

#include "wardex/core/network/jsonrpc/JsonRpcListen.h"

namespace {

// After an operation that held the loop this long (microseconds), the next
// waits kPauseMs, so that the requests that came meanwhile are served
// between long operations.
constexpr gint64 kLong = 50 * 1000;
constexpr guint kPauseMs = 50;
// The operations run at the priority of the gateway's sources, so that each
// turn of the loop serves both (JsonRpcListen.h).
constexpr gint kPriority = JSONRPC_SERVICE_PRIORITY;

} // namespace

MainThreadCalls::Outcome MainThreadCalls::run(const std::function<void()>& operation,
                                              const std::function<bool()>& wanted) {
  Call call{&operation, wanted ? &wanted : nullptr};
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) return CLOSED;
  queue_.push_back(&call);
  if (source_ == 0) source_ = g_idle_add_full(kPriority, dispatch, this, nullptr);
  finished_.wait(lock, [&] { return call.done; });
  return call.outcome;
}

gboolean MainThreadCalls::dispatch(gpointer data) {
  auto* self = static_cast<MainThreadCalls*>(data);
  std::unique_lock<std::mutex> lock(self->mutex_);
  // The operations of gone clients go at once; the first wanted one runs,
  // and the loop serves its other sources before the next.
  gint64 took = 0;
  while (!self->queue_.empty()) {
    Call* call = self->queue_.front();
    self->queue_.pop_front();
    lock.unlock();
    bool wanted = true;
    const gint64 start = g_get_monotonic_time();
    try {
      wanted = call->wanted == nullptr || (*call->wanted)();
      if (wanted) (*call->operation)();
    } catch (...) {
      // The operation answers its own errors; nothing unwinds into the loop.
    }
    took = g_get_monotonic_time() - start;
    lock.lock();
    call->outcome = wanted ? RAN : DROPPED;
    call->done = true;
    self->finished_.notify_all();
    if (wanted) break;
  }
  if (self->queue_.empty()) {
    self->source_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (took < kLong) return G_SOURCE_CONTINUE;
  self->source_ = g_timeout_add_full(kPriority, kPauseMs, dispatch, self, nullptr);
  return G_SOURCE_REMOVE;
}

void MainThreadCalls::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  for (Call* call : queue_)
    call->done = true;
  queue_.clear();
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
  finished_.notify_all();
}
