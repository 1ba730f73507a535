// Recursive rules whose calls run on the heap instead of the call stack.
//
// A walk whose rules read one operand's result before deciding whether to
// visit the next one (short-circuits, conditionals, rules handed on to
// other rules) keeps its plain recursive shape when each rule is a
// coroutine returning HeapCall<T>: a call `co_await rule(...)` suspends the
// caller, and the driver (HeapCall_run) resumes the callee from its loop, so
// the nesting depth of the walk costs heap frames, not call frames. The
// order of the calls and of their side effects is the one the plain
// recursion would have.
//
//   HeapCall<int> depth(node_ptr e) {
//     if (e == Nil) co_return 0;                       // no frame of its own
//     const int l = co_await depth(car(e));
//     const int r = co_await depth(cdr(e));
//     co_return 1 + std::max(l, r);
//   }
//   int d = HeapCall_run(depth(expr));
//
// Await a call as a statement's own expression (`x = co_await rule(...)`,
// `co_return co_await rule(...)`), never a conditional expression choosing
// between calls (`co_await (c ? f() : g())`): g++ 12 then releases the chosen
// call's frame twice.
//
// HeapCall<T>::ready(v) is a result known without a call: awaiting it costs
// no coroutine frame (a rule's fast paths: memo hits, leaves). An exception
// thrown by a rule (the error manager's unwind) reaches its caller's
// co_await and, if not caught, HeapCall_run's caller; every frame is released
// on the way.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

class HeapCallDriver {
public:
  std::vector<std::coroutine_handle<>> stack; // the calls under way, innermost last
};

struct HeapCallPromiseBase {
  HeapCallDriver* driver = nullptr;
  std::exception_ptr error;
};

template <typename T> class [[nodiscard]] HeapCall {
public:
  struct promise_type : HeapCallPromiseBase {
    std::optional<T> value;
    HeapCall get_return_object() {
      return HeapCall(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template <typename U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
    void unhandled_exception() { error = std::current_exception(); }
  };

  static HeapCall ready(T v) { return HeapCall(std::move(v)); }

  HeapCall(HeapCall&& o) noexcept : h_(std::exchange(o.h_, {})), value_(std::move(o.value_)) {}
  HeapCall(const HeapCall&) = delete;
  HeapCall& operator=(const HeapCall&) = delete;
  HeapCall& operator=(HeapCall&&) = delete;
  ~HeapCall() {
    if (h_) h_.destroy();
  }

  // Awaited from another rule: the callee runs on the caller's driver.
  bool await_ready() const noexcept { return !h_; }
  template <typename P> void await_suspend(std::coroutine_handle<P> caller) {
    HeapCallDriver* d = caller.promise().driver;
    h_.promise().driver = d;
    d->stack.push_back(h_);
  }
  T await_resume() { return take(); }

  // The whole walk from this call (HeapCall_run).
  T run() {
    if (!h_) return std::move(*value_);
    HeapCallDriver d;
    h_.promise().driver = &d;
    d.stack.push_back(h_);
    while (!d.stack.empty()) {
      std::coroutine_handle<> top = d.stack.back();
      if (top.done()) {
        d.stack.pop_back(); // its caller, now on top, reads the result
        continue;
      }
      top.resume();
    }
    return take();
  }

private:
  explicit HeapCall(std::coroutine_handle<promise_type> h) : h_(h) {}
  explicit HeapCall(T v) : value_(std::move(v)) {}

  T take() {
    if (!h_) return std::move(*value_);
    promise_type& p = h_.promise();
    if (p.error) std::rethrow_exception(p.error);
    return std::move(*p.value);
  }

  std::coroutine_handle<promise_type> h_;
  std::optional<T> value_; // a ready result
};

// Runs a walk to its result on the heap.
template <typename T> T HeapCall_run(HeapCall<T>&& call) {
  return call.run();
}
