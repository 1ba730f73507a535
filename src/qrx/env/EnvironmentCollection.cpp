// The solver environment's garbage collection: the terms, symbols and
// types no kept formula reaches are released and the solver rebuilt.
#include "qrx/env/Environment.h"

#include "qrx/simplification/StdTermSimplifier.h"

namespace qrx {

// ---------------------------------------------------------------------------
// Garbage collection

namespace {

struct NoGcHook : Environment::gc_hook {
  void operator()(std::vector<const Term_*>&, std::vector<const Symbol*>&,
                  std::vector<const Type*>&) override {}
};

} // namespace

void Environment::gc(const hsh::HashSet<const Term_*>& keep) {
  NoGcHook hook;
  gc(keep, hook);
}

void Environment::gc(const hsh::HashSet<const Term_*>& keep, gc_hook& hook) {
  logger_("ENV") << loglevel(2) << "gc" << endlog;
  AssertionStack stack = std::move(assertion_stack_);
  std::vector<std::int32_t> groups = std::move(group_list_);
  std::vector<const Term_*> labels = std::move(label_list_);
  group_list_.clear();
  label_list_.clear();
  // A failure puts the assertions back before it leaves: nothing asserted
  // is lost. The rebuilt solver takes the caller's interpolation groups and
  // current group again (itp_groups_, itp_group_).
  auto put_back = [&] {
    assertion_stack_ = std::move(stack);
    group_list_ = std::move(groups);
  };
  try {
    collect(keep, hook, stack.items(), labels);
  } catch (...) {
    // The solver graph is built again when the failure left none.
    if (dpll_ == nullptr) {
      try {
        init();
      } catch (...) {
      }
    }
    put_back();
    throw;
  }
  put_back();
}

void Environment::collect(const hsh::HashSet<const Term_*>& keep, gc_hook& hook,
                          const std::vector<const Term_*>& stack,
                          const std::vector<const Term_*>& labels) {
  do_reset();
  if (owns_tm_ && api_tracer_ == nullptr) {
    std::vector<const Term_*> terms(keep.begin(), keep.end());
    for (const Term_* f : stack)
      if (f != nullptr) terms.push_back(f);
    terms.insert(terms.end(), labels.begin(), labels.end());
    std::vector<const Symbol*> symbols;
    std::vector<const Type*> types;
    hook(terms, symbols, types);
    tm_->gc(terms, symbols, types);
    // The simplifier's caches may name freed terms: a new one takes over.
    auto* fresh = new StdTermSimplifier(*tm_);
    tm_->set_simplifier(fresh);
    fresh->set_logger(&logger_);
    delete simplifier_;
    simplifier_ = fresh;
  }
  init();
}

} // namespace qrx
