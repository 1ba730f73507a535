// The hand-over of CORBA operations to the main loop. The ORB's own
// threads receive the calls; each hands its operation to the thread that
// runs the server's GLib main loop and waits for it, so that every monitor
// step runs on the main thread, one at a time, between the JSON-RPC
// requests. A call wakes the loop at once (GLib's idle sources may be
// added from any thread); nothing polls the ORB. The loop runs one
// operation at a time and serves its other sources between two (after a
// long one for a moment, so that what came meanwhile goes first), and an
// operation nobody waits for any more (its client gone) is dropped when
// its turn comes.
//
//   MainThreadCalls calls;                  // on the main thread
//   // an ORB thread:
//   switch (calls.run([&] { verdict = step(); }, [&] { return !gone(); })) {
//   case MainThreadCalls::CLOSED: throw CORBA::TRANSIENT();
//   case MainThreadCalls::DROPPED: throw CORBA::COMM_FAILURE();
//   case MainThreadCalls::RAN: ...
//   }
//   // the main thread, once its loop has stopped:
//   calls.close();                          // waiting and later calls: CLOSED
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

  enum Outcome { RAN, CLOSED, DROPPED };
  // From any thread but the main one: runs the operation on the main loop
  // and waits for it. CLOSED when the calls were closed before it ran,
  // DROPPED when `wanted`, asked on the main thread at its turn, said no.
  Outcome run(const std::function<void()>& operation,
              const std::function<bool()>& wanted = nullptr);
  // On the main thread: the calls waiting and every later one answer false.
  void close();

private:
  struct Call {
    const std::function<void()>* operation;
    const std::function<bool()>* wanted;
    bool done = false;
    Outcome outcome = CLOSED;
  };
  static gboolean dispatch(gpointer self);

  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<Call*> queue_; // waiting for the loop
  guint source_ = 0;        // the idle that runs them, while one is due
  bool closed_ = false;
};
