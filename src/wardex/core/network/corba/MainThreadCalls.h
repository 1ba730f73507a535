// The hand-over of CORBA operations to the main loop. The ORB's own
// threads receive the calls; each hands its operation to the thread that
// runs the server's GLib main loop and waits for it, so that every monitor
// step runs on the main thread, one at a time, between the JSON-RPC
// requests. A call wakes the loop at once (GLib's idle sources may be
// added from any thread); nothing polls the ORB.
//
//   MainThreadCalls calls;                  // on the main thread
//   // an ORB thread:
//   if (!calls.run([&] { verdict = step(); })) throw CORBA::TRANSIENT();
//   // the main thread, once its loop has stopped:
//   calls.close();                          // waiting and later calls: false
#pragma once

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class MainThreadCalls {
public:
  MainThreadCalls() = default;
  ~MainThreadCalls() { close(); }
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;

  // From any thread but the main one: runs the operation on the main loop
  // and waits for it. False when the calls were closed before it ran.
  bool run(const std::function<void()>& operation);
  // On the main thread: the calls waiting and every later one answer false.
  void close();

private:
  struct Call {
    const std::function<void()>* operation;
    bool done = false;
    bool ran = false;
  };
  static gboolean dispatch(gpointer self);

  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<Call*> queue_; // waiting for the loop
  guint source_ = 0;        // the idle that runs them, while one is due
  bool closed_ = false;
};
