// Array model values: classes and bases at model time, store chains on
// demand, and the evaluator step.
#include "qrx/arr/ModelBuilder.h"

#include "qrx/arr/ModelComputer.h"
#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/simplification/BoolArithSimplifications.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <memory>

namespace qrx::arr {

namespace {
const char* const kSection = "ARR";

} // namespace

ModelBuilder::ModelBuilder(TermManager* tm, ModelComputer* computer, euf::Solver* egraph)
    : term_manager(tm), computer(computer), egraph(egraph) {}

Logger& ModelBuilder::log(int level) {
  Logger& l = logger != nullptr ? *logger : own_logger;
  return l(kSection) << loglevel(level) << "ARR - ModelBuilder - ";
}

bool ModelBuilder::is_array(const Term_* t) const {
  return term_manager->is_array_type(TermManager::type_of(t));
}

// Reads are kept under the array term they were given with, repeats included; get_value joins the
// lists of a whole class and drops repeated indices.
void ModelBuilder::add_read(const Term_* read, const Term_* array) {
  reads[array].push_back(read);
}

void ModelBuilder::add_base_value(const Term_* value, const Term_* array) {
  // A later base value for the same array replaces the earlier one.
  base_values[array] = value;
  if (term_manager->is_constant(array->get_symbol()))
    log(5) << "add_base_value: " << outterm(*term_manager, value) << " -> "
           << outterm(*term_manager, array) << endlog;
}

// Rebuilds the class tables from the current E-graph, while reads and base_values stay as
// recorded. It has to run before get_value, which finds no class otherwise. A class number indexes
// both classes and class_base, so the two must grow in step.
void ModelBuilder::build_model() {
  class_of.clear();
  classes.clear();
  class_base.clear();
  std::vector<const Term_*> reps;
  egraph->get_all_representatives(&reps);
  log(5) << "ModelBuilder::build_model" << endlog;
  for (const Term_* r : reps) {
    if (!is_array(r)) continue;
    const std::uint64_t k = classes.size();
    classes.emplace_back();
    egraph->get_congruence_class(r, classes.back());
    for (const Term_* m : classes.back())
      class_of[m] = k;
    class_base.push_back(get_base_value(classes.back()));
    if (term_manager->is_constant(r->get_symbol())) {
      log(5) << "CCLASS[" << k << "]: " << outtermlist(*term_manager, classes.back()) << endlog;
      log(5) << "BASE: " << outterm(*term_manager, class_base.back()) << endlog;
    }
  }
  stand_ins.clear();
  for (const auto& [a, rs] : reads) {
    for (const Term_* r : rs) {
      record_stand_in(r);
      record_stand_in(r->get_child(1));
    }
    // An array with reads but no class so far gets one of its own; otherwise get_value would
    // return null for it and its reads would be lost.
    if (class_of.count(a) == 0) {
      class_of[a] = classes.size();
      classes.push_back({a});
      class_base.push_back(get_base_value(classes.back()));
    }
    const Term_* ra = egraph->get_representative(a);
    if (ra != nullptr && term_manager->is_constant(ra->get_symbol()))
      log(5) << "READ: " << class_of[a] << " -> " << outtermlist(*term_manager, rs) << endlog;
  }
}

// The first member that yields a base decides. A recorded base value goes before the member's own
// shape; a chain such as store(store(K(0), 1, 5), 3, 7) is peeled down to K(0). A chain that ends
// in another kind of term yields nothing, and the search moves to the next member.
const Term_* ModelBuilder::get_base_value(const std::vector<const Term_*>& cls) const {
  for (const Term_* m : cls) {
    auto it = base_values.find(m);
    if (it != base_values.end()) return it->second;
    if (term_manager->is_array_const(m->get_symbol())) return m;
    if (term_manager->is_array_write(m->get_symbol())) {
      const Term_* t = m->get_child(0);
      while (term_manager->is_array_write(t->get_symbol()))
        t = t->get_child(0);
      if (term_manager->is_array_const(t->get_symbol())) return t;
    }
  }
  return nullptr;
}

// Starts from the class's base and writes the value of each read on top. Null means no computer,
// no array sort, no class or no base. Elements that are arrays themselves are valued by recursion.
const Term_* ModelBuilder::get_value(const Term_* a) {
  if (computer == nullptr || !is_array(a)) return nullptr;
  auto ck = class_of.find(a);
  if (ck == class_of.end()) return nullptr;
  const std::uint64_t k = ck->second;
  std::vector<const Term_*> rs;
  for (const Term_* m : classes[k]) {
    auto it = reads.find(m);
    if (it != reads.end()) rs.insert(rs.end(), it->second.begin(), it->second.end());
  }
  const Term_* base = class_base[k];
  if (base == nullptr) base = computer->default_array(TermManager::type_of(a));
  const Term_* d = nullptr;
  if (base != nullptr && term_manager->is_array_const(base->get_symbol())) {
    d = base->get_child(0);
    // The default must be a value before elements are compared with it. If the computer has none,
    // the base stays as it is, d is null and no read is left out as a default.
    if (!termsimpl::is_value(*term_manager, d, true)) {
      d = computer->get_value(d);
      if (d != nullptr) base = term_manager->make_array_const(TermManager::type_of(base), d);
    }
  }
  if (base == nullptr) return nullptr;
  std::vector<std::pair<const Term_*, const Term_*>> pairs;
  for (const Term_* r : rs) {
    const Term_* i = scalar_value(r->get_child(1));
    const Term_* e = is_array(r) ? get_value(r) : scalar_value(r);
    // A read that equals the default needs no write: over K(0), a read of value 0 at index 4 is
    // dropped. So is a read whose index or element has no value.
    if (i != nullptr && e != nullptr && e != d) pairs.emplace_back(i, e);
  }
  // For index values that are plain constants, equal indices have equal symbol ids and end up side
  // by side, as the test for repeats below requires.
  std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
    return x.first->get_symbol()->get_id() < y.first->get_symbol()->get_id();
  });
  const Term_* written = nullptr;
  // Runs from the highest id down, so the lowest ends outermost. With base K(0) and sorted pairs
  // (1, 5), (3, 7), (3, 7), the result is store(store(K(0), 3, 7), 1, 5), the repeated index 3
  // being written once.
  for (std::size_t n = pairs.size(); n-- > 0;) {
    if (pairs[n].first == written) continue;
    base = term_manager->make_array_write(base, pairs[n].first, pairs[n].second);
    written = pairs[n].first;
  }
  return base;
}

void ModelBuilder::record_stand_in(const Term_* t) {
  // The class iterators below are used only for terms that have a node in the E-graph.
  if (is_array(t) || stand_ins.count(t) != 0 || !egraph->has_node(t)) return;
  const Term_* best = nullptr;
  for (auto it = egraph->congruence_class_begin(t); it != egraph->congruence_class_end(t); ++it) {
    const Term_* m = *it;
    if (term_manager->is_array_read(m->get_symbol())) continue;
    // A term without arguments ends the search at once; failing that, the first member that is not
    // a read is kept. A class made of reads alone gets no entry, and scalar_value then returns the
    // read itself.
    if (m->get_arity() == 0) {
      best = m;
      break;
    }
    if (best == nullptr) best = m;
  }
  if (best != nullptr) stand_ins[t] = best;
}

const Term_* ModelBuilder::scalar_value(const Term_* t) {
  const Term_* v = computer->get_value(t);
  // A read term standing for its class may read the very array being
  // valued, whose value would then hang on itself: a member of the class
  // that reads no array stands in for it.
  if (v == nullptr || !term_manager->is_array_read(v->get_symbol())) return v;
  auto it = stand_ins.find(t);
  return it != stand_ins.end() ? it->second : v;
}

int ModelEvaluator::visit(const Term_* t, bool pre) {
  if (cache.count(t) != 0) return 1;
  // The children of an if-then-else are not entered from here.
  if (pre) return term_manager->is_term_ite(t->get_symbol()) ? 1 : 2;
  const Symbol* s = t->get_symbol();
  const Term_* value = nullptr;
  if ((t->get_arity() == 0 && term_manager->is_number(s)) || t == term_manager->get_true_term() ||
      t == term_manager->get_false_term()) {
    value = t;
  } else if (const Term_* v = computer->get_value(t); v != nullptr && v != t) {
    value = v;
  } else if (term_manager->is_term_ite(s)) {
    value = t;
  } else {
    args.clear();
    // Cached values are never null, so null here marks a child that has no cache entry.
    for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
      auto it = cache.find(t->get_child(k));
      args.push_back(it != cache.end() ? it->second : nullptr);
    }
    // An argument without value leaves the term as it is.
    const bool complete = std::find(args.begin(), args.end(), nullptr) == args.end();
    value = complete ? term_manager->make_term(s, args) : t;
  }
  // A term that could not be valued is cached as itself, so it is not worked on again.
  cache[t] = value;
  return 2;
}

} // namespace qrx::arr
