// Array model values as terms: a constant array with a chain of writes on
// top, such as store(store(K(0), 1, 5), 3, 7). While the array solver works
// it records which reads each array must reflect (add_read) and which
// constant array an array inherits its default from (add_base_value); at
// model time build_model numbers the E-graph's classes of arrays and fixes
// each class's base, and get_value builds the value of an array on demand,
// asking the model computer for the values of indices and elements.
//
//   qrx::arr::ModelBuilder mb(&tm, &computer, &egraph);
//   mb.add_read(read, array_class);      // during the checks
//   mb.build_model();
//   const qrx::Term_* v = mb.get_value(a); // null when a has no value
//
// ModelEvaluator is a term-visitor step that values any term from the model
// computer or from the values of its arguments, filling its caller's cache.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermBank.h"

#include <cstdint>
#include <vector>

namespace qrx {
class Logger;
class TermManager;
class Type;
namespace euf {
class Solver;
}

namespace arr {

class ModelComputer;

class ModelBuilder {
public:
  ModelBuilder(TermManager* tm, ModelComputer* computer, euf::Solver* egraph);

  void set_logger(Logger* l) { logger = l; }
  void add_read(const Term_* read, const Term_* array);
  void add_base_value(const Term_* value, const Term_* array);
  // The logger at the level on section "ARR", the line opened with
  // "ARR - ModelBuilder - " when it will be printed.
  Logger& log(int level);

  void build_model();
  const Term_* get_base_value(const std::vector<const Term_*>& cls) const;
  const Term_* get_value(const Term_* a);

private:
  bool is_array(const Term_* t) const;
  // At model time: the member of t's class that reads no array, a
  // constant first, if there is one.
  void record_stand_in(const Term_* t);
  // The value of an index or element from the model computer.
  const Term_* scalar_value(const Term_* t);

  TermManager* term_manager;
  ModelComputer* computer;
  euf::Solver* egraph;
  Logger* logger = nullptr;
  Logger own_logger; // the log's target while no logger is set
  hsh::HashMap<const Term_*, std::uint64_t> class_of;
  std::vector<std::vector<const Term_*>> classes;
  std::vector<const Term_*> class_base;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> reads;
  hsh::HashMap<const Term_*, const Term_*> base_values;
  hsh::HashMap<const Term_*, const Term_*> stand_ins;
};

class ModelEvaluator {
public:
  ModelEvaluator(TermManager* tm, hsh::HashMap<const Term_*, const Term_*>& cache,
                 ModelComputer* computer)
      : term_manager(tm), cache(cache), computer(computer) {}
  // 1: do not descend (done or not to be entered); 2: go on.
  int visit(const Term_* t, bool pre);

private:
  TermManager* term_manager;
  hsh::HashMap<const Term_*, const Term_*>& cache;
  ModelComputer* computer;
  std::vector<const Term_*> args;
};

} // namespace arr
} // namespace qrx
