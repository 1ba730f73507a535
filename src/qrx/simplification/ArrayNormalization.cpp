/*
 * Shortens chains of array writes and pushes reads down through writes and if-then-else arrays.
 * The rules on equalities, uninterpreted functions and if-then-else terms share one walk that
 * drops writes hidden by an outer one, and tell by pointer comparison whether it changed anything.
 * The read rule first walks past writes at indexes decided different, then expands what is left
 * into if-then-else terms and records the rewrite on the stack if there is one. A rule returns
 * false and leaves out unset when it finds nothing to change. The scratch members are reused from
 * call to call, so a nested call on the same rule object would overwrite them.
 */
#include "qrx/simplification/ArrayNormalization.h"

#include "qrx/simplification/SimplificationHelpers.h"

namespace qrx::norm {

namespace {
using termsimpl::equal_or_iff;
using termsimpl::ite_or_connective;

// The step recorded for one eliminated read: the read and its replacement.
class ArrayReadRewrite : public RewriteStep {
public:
  ArrayReadRewrite(const Term_* read, const Term_* replacement)
      : read_(read), replacement_(replacement) {}
  // The step holds two term pointers and has changed nothing else, so there is nothing to undo.
  void retract() override {}
  const Term_* get_term() const override { return read_; }
  const Term_* get_definition() const override { return replacement_; }
  // The caller receives a new heap object that points to the same two terms.
  RewriteStep* clone() const override { return new ArrayReadRewrite(read_, replacement_); }
  bool is_free_input() const override { return false; }

private:
  const Term_* read_;
  const Term_* replacement_;
};

// Shared by the three rules that only drop hidden writes.
const char* const kWriteText = "(store (store a i v) ...) >> (store a i v)";

} // namespace

// A false result means only that the wanted answer was not established: for two unrelated
// variables it is false with want true and with want false. Callers must therefore ask both
// questions before they treat indexes as different.
bool RewriteRule_array::decided(TermManager& mgr, const Term_* a, const Term_* b, bool want) {
  if (a == b) return want;
  return equal_or_iff(mgr, a, b) == (want ? mgr.get_true_term() : mgr.get_false_term());
}

// Walks from the outermost write inwards and keeps a write only if its index is not decided equal
// to an index already kept. For write(write(write(a, 1, u), 2, v), 1, w) the list starts with 1,
// the write at 2 is kept and the inner write at 1 is dropped, giving write(write(a, 2, v), 1, w).
// The outermost write is kept in every case.
const Term_* RewriteRule_array::remove_hidden_writes(TermManager& mgr, const Term_* w) const {
  indexes_.clear();
  writes_.clear();
  indexes_.push_back(w->get_child(1));
  const Type* sort = TermManager::type_of(w);
  bool dropped = false;
  const Term_* x = w->get_child(0);
  while (TermManager::type_of(x) == sort && mgr.is_array_write(x->get_symbol())) {
    const Term_* j = x->get_child(1);
    bool hidden = false;
    // Comparing with kept indexes is enough, since a dropped index was itself decided equal to one
    // of them.
    for (const Term_* k : indexes_) {
      if (decided(mgr, j, k, true)) {
        hidden = true;
        break;
      }
    }
    if (hidden) {
      dropped = true;
    } else {
      writes_.push_back(x);
      indexes_.push_back(j);
    }
    x = x->get_child(0);
  }
  // Returning the same pointer is the signal for "unchanged" that the callers test.
  if (!dropped) return w;
  const Term_* built = x;
  // writes_ runs from outer to inner, so it is read backwards to put the innermost write on first
  // and keep the order of the writes.
  for (std::size_t k = writes_.size(); k-- > 0;) {
    const Term_* wr = writes_[k];
    built = mgr.do_make_term(wr->get_symbol(), {built, wr->get_child(1), wr->get_child(2)});
  }
  return mgr.make_array_write(built, w->get_child(1), w->get_child(2));
}

bool RewriteRule_array_write_eq::operator()(TermManager& mgr, const Term_* t,
                                            const Term_*& out) const {
  const Term_* l = t->get_child(0);
  const Term_* r = t->get_child(1);
  const bool lw = mgr.is_array_write(l->get_symbol());
  const bool rw = mgr.is_array_write(r->get_symbol());
  // Two writes to the same array at the same index are equal exactly when the written values are,
  // so the arrays disappear from the equality.
  if (lw && rw && l->get_child(0) == r->get_child(0) && l->get_child(1) == r->get_child(1)) {
    out = equal_or_iff(mgr, l->get_child(2), r->get_child(2));
    return true;
  }
  const Term_* l2 = lw ? remove_hidden_writes(mgr, l) : l;
  const Term_* r2 = rw ? remove_hidden_writes(mgr, r) : r;
  if (l2 == l && r2 == r) return false;
  out = mgr.make_equal(l2, r2);
  return true;
}

std::string RewriteRule_array_write_eq::rule_text() const {
  return kWriteText;
}

bool RewriteRule_array_write_uf::operator()(TermManager& mgr, const Term_* t,
                                            const Term_*& out) const {
  // The head tag UNKNOWN does not by itself say that the symbol is an uninterpreted function, so
  // this is checked here.
  if (!mgr.is_uninterpreted_function(t->get_symbol())) return false;
  bool changed = false;
  args_.clear();
  for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
    const Term_* a = t->get_child(k);
    if (mgr.is_array_write(a->get_symbol())) {
      const Term_* b = remove_hidden_writes(mgr, a);
      changed = changed || b != a;
      a = b;
    }
    // Unchanged arguments are collected too, because the whole list is needed if a later one
    // changes.
    args_.push_back(a);
  }
  if (!changed) return false;
  out = mgr.do_make_term(t->get_symbol(), args_);
  return true;
}

std::string RewriteRule_array_write_uf::rule_text() const {
  return kWriteText;
}

bool RewriteRule_array_write_ite::operator()(TermManager& mgr, const Term_* t,
                                             const Term_*& out) const {
  const Term_* x = t->get_child(1);
  const Term_* y = t->get_child(2);
  const Term_* x2 = mgr.is_array_write(x->get_symbol()) ? remove_hidden_writes(mgr, x) : x;
  const Term_* y2 = mgr.is_array_write(y->get_symbol()) ? remove_hidden_writes(mgr, y) : y;
  if (x2 == x && y2 == y) return false;
  out = mgr.make_term_ite(t->get_child(0), x2, y2);
  return true;
}

std::string RewriteRule_array_write_ite::rule_text() const {
  return kWriteText;
}

bool RewriteRule_array_read::operator()(TermManager& mgr, const Term_* t, const Term_*& out) const {
  const Term_* a = t->get_child(0);
  const Term_* i = t->get_child(1);
  const Term_* result;
  if (mgr.is_array_write(a->get_symbol())) {
    // Dropping hidden writes first shortens both the walk below and any expansion in
    // eliminate_read.
    const Term_* x = remove_hidden_writes(mgr, a);
    while (mgr.is_array_write(x->get_symbol())) {
      const Term_* j = x->get_child(1);
      // The outermost write at the read index gives the value, so the search stops here and x
      // becomes an element instead of an array.
      if (decided(mgr, j, i, true)) {
        x = x->get_child(2);
        break;
      }
      // An undecided index stops the walk: this write may or may not be the one read, so it has to
      // stay under the read.
      if (!decided(mgr, j, i, false)) break;
      x = x->get_child(0);
    }
    // An array sort differs from its own element sort, so a changed type shows that the walk ended
    // on a written value and no read remains.
    if (TermManager::type_of(x) != TermManager::type_of(a)) {
      result = x;
    } else if (x != a) {
      result = eliminate_read(mgr, x, i);
    } else {
      result = eliminate_read(mgr, a, i);
      // Getting t back means that nothing could be expanded; reporting success would make the rule
      // apply to its own result.
      if (result == t) return false;
    }
  } else {
    result = eliminate_read(mgr, a, i);
    if (result == t) return false;
  }
  // Reached only when the rule succeeds, so failed attempts leave no step on the stack.
  if (stack_ != nullptr) stack_->push_rewrite(ArrayReadRewrite(t, result));
  out = result;
  return true;
}

std::string RewriteRule_array_read::rule_text() const {
  return "(select (store a i v) ...) >> (select a i)";
}

// Works bottom-up with an explicit stack instead of recursion, so deep chains do not use up the
// call stack. An array is finished once its read is in cache_; until then it is put back below the
// arrays it waits for. For example, read(write(a, 3, v), i) becomes ite(i = 3, v, read(a, i)).
const Term_* RewriteRule_array_read::eliminate_read(TermManager& mgr, const Term_* a,
                                                    const Term_* i) const {
  cache_.clear();
  // Borrows the list of remove_hidden_writes, which has finished by now. numeral_indexes runs
  // inside this loop and so needs its own walk_.
  std::vector<const Term_*>& work = indexes_;
  work.assign({a});
  auto entry = [&](const Term_* arr) -> const Term_* {
    auto it = cache_.find(mgr.make_array_read(arr, i));
    return it == cache_.end() ? nullptr : it->second;
  };
  while (!work.empty()) {
    const Term_* x = work.back();
    work.pop_back();
    const Term_* r = mgr.make_array_read(x, i);
    // An array shared by several parents can be on the stack more than once; later copies are
    // skipped.
    if (cache_.find(r) != cache_.end()) continue;
    const Symbol* s = x->get_symbol();
    // One non-numeral index anywhere below keeps the whole read: read(write(write(a, k, u), 3, v),
    // i) with a variable k is not expanded even at the outer index 3.
    if (!numeral_indexes(mgr, x)) {
      cache_[r] = r;
    } else if (mgr.is_array_write(s)) {
      if (const Term_* h = entry(x->get_child(0))) {
        cache_[r] =
            ite_or_connective(mgr, equal_or_iff(mgr, i, x->get_child(1)), x->get_child(2), h);
      } else {
        // The array goes back first and its child on top, so the child is finished before the
        // array is looked at again.
        work.push_back(x);
        work.push_back(x->get_child(0));
      }
    } else if (mgr.is_term_ite(s)) {
      const Term_* p = entry(x->get_child(1));
      const Term_* q = entry(x->get_child(2));
      if (p != nullptr && q != nullptr) {
        cache_[r] = ite_or_connective(mgr, x->get_child(0), p, q);
      } else {
        work.push_back(x);
        if (p == nullptr) work.push_back(x->get_child(1));
        if (q == nullptr) work.push_back(x->get_child(2));
      }
    } else {
      cache_[r] = r;
    }
  }
  // Must be looked up before the cache is emptied. It is not null, because the loop ends only
  // after a has its entry.
  const Term_* result = entry(a);
  cache_.clear();
  return result;
}

// Follows children of array type only, including written values that are arrays themselves.
// entered_ makes the walk visit a shared subterm once, where following each path could take
// exponential time.
bool RewriteRule_array_read::numeral_indexes(TermManager& mgr, const Term_* x) const {
  entered_.clear();
  walk_.assign({x});
  entered_.insert(x);
  while (!walk_.empty()) {
    const Term_* y = walk_.back();
    walk_.pop_back();
    if (mgr.is_array_write(y->get_symbol()) && !mgr.is_number(y->get_child(1)->get_symbol()))
      return false;
    for (std::uint64_t k = 0; k < y->get_arity(); ++k) {
      const Term_* c = y->get_child(k);
      if (!mgr.is_array_type(TermManager::type_of(c))) continue;
      if (entered_.insert(c).second) walk_.push_back(c);
    }
  }
  return true;
}

} // namespace qrx::norm
