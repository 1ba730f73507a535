// The C interface of the AIG engines over one session per handle. Every
// entry point checks its arguments, calls the session inside one exception
// guard that keeps the text of whatever escapes, and turns the answer into
// its C form.
#include "tenic3/api/tenic3.h"

#include "tenic3/aig/AigManager.h"
#include "tenic3/factory/Version.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/session/Session.h"

#include <minisat/mtl/XAlloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tenic3::Prover;

// Adapts a C function pointer to the engine's bound callback. It is built only for a non-null
// function, so on_bound calls fn_ without a test. The data pointer is handed back untouched and is
// never freed here.
class CSearchBoundCallback : public Prover::SearchBoundCallback {
public:
  CSearchBoundCallback(void (*fn)(unsigned, void*), void* data) : fn_(fn), data_(data) {}
  void on_bound(unsigned bound) const override { fn_(bound, data_); }

private:
  void (*fn_)(unsigned, void*);
  void* data_;
};

// Carries both parameter synthesis callbacks behind one object. It may be built with either
// function null; the missing one then answers true, which lets the engine go on.
class CParamRegionCallback : public Prover::ParamRegionCallback {
public:
  CParamRegionCallback(int (*region)(int*, void*), int (*layer)(unsigned, void*), void* data)
      : region_(region), layer_(layer), data_(data) {}

  // Turns the region into AIGER literals with a closing 0: variable 3 negated becomes 2 * 3 + 1 =
  // 7, and an empty region is just the 0. The array is a member reused by the next call, so the C
  // function must copy what it wants to keep.
  bool on_region(const std::vector<unsigned long>& cube) override {
    if (!region_) return true;
    buffer_.clear();
    for (unsigned long l : cube)
      buffer_.push_back(2 * tenic3::AigManager::aig_var_index(l) +
                        (tenic3::AigManager::aig_is_negated(l) ? 1 : 0));
    buffer_.push_back(0);
    return region_(buffer_.data(), data_) != 0;
  }
  bool on_layer(std::uint32_t layer) override {
    return !layer_ || layer_(static_cast<unsigned>(layer), data_) != 0;
  }

private:
  int (*region_)(int*, void*);
  int (*layer_)(unsigned, void*);
  void* data_;
  std::vector<int> buffer_;
};

} // namespace

struct tenic3_t {
  tenic3::Session session;
  // The text tenic3_getopt hands out.
  std::string opt_value;
};

namespace {

// Runs body, turning whatever escapes into `failed` with the message kept.
template <class T, class F> T guarded(tenic3_t* h, T failed, F&& body) {
  // C callers cannot receive a C++ exception, so none thrown by body may pass this point.
  // Minisat's out-of-memory type does not derive from std::exception and needs a handler of its
  // own. The handle must be non-null, which callers test before they get here.
  try {
    return body();
  } catch (const std::exception& e) {
    h->session.fail(e.what());
  } catch (const Minisat::OutOfMemoryException&) {
    h->session.fail("out of memory");
  } catch (...) {
    h->session.fail("unknown error");
  }
  return failed;
}

// Copies a C string into malloc'd memory; null when that fails.
char* c_copy(const std::string& s) {
  char* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// The names as a malloc'd array of malloc'd strings.
char** c_names(const std::vector<std::string>& names, size_t* count) {
  // At least one slot is requested because malloc(0) may return null, which would look like a
  // failure when there are no names. If the allocation fails, *count is left as it was.
  char** out = static_cast<char**>(std::malloc(std::max<size_t>(names.size(), 1) * sizeof(char*)));
  if (!out) return nullptr;
  for (size_t i = 0; i < names.size(); ++i)
    out[i] = c_copy(names[i]);
  *count = names.size();
  return out;
}

// The session's witness as an AIGER literal array (see tenic3.h).
int* witness_array(const tenic3::Session& s, const Prover::Clauses& witness) {
  // Every verdict but VIOLATED is treated as an invariant, where a row is a clause; under VIOLATED
  // a row is one step of a trace. The difference decides below what a dropped literal does to its
  // row.
  const bool invariant = s.result() != static_cast<int>(tenic3::Verdict::VIOLATED);
  std::vector<int> out;
  if (s.witness_loop() >= 0) out.push_back(s.witness_loop());
  for (const std::vector<unsigned long>& row : witness) {
    std::vector<int> lits;
    bool dropped = false;
    for (unsigned long l : row) {
      // Only variables of the loaded model have AIGER literals; a constant
      // or a gate would give none, or one that ends the run.
      const int var =
          tenic3::AigManager::aig_is_leaf(l) ? tenic3::AigManager::aig_var_index(l) : -1;
      // Catches the -1 of a non-leaf, the constant's variable 0 and variables numbered above the
      // loaded model's. With maxvar 5, a row of 3 and negated 7 comes out as "6 0" in a trace,
      // while in an invariant the whole row is skipped.
      if (var < 1 || static_cast<unsigned>(var) > s.maxvar()) {
        dropped = true;
        continue;
      }
      lits.push_back(2 * var + (tenic3::AigManager::aig_is_negated(l) ? 1 : 0));
    }
    // A clause shortened to the loaded model's variables would be stronger
    // than the invariant's and may be false on reachable states: it goes
    // whole. A trace step only loses the values of variables the caller
    // does not know.
    if (invariant && dropped) continue;
    // A trace step that lost all its literals still needs an entry: a bare 0 would read as the end
    // of the list and shift the step numbers.
    if (lits.empty()) lits.push_back(1);
    out.insert(out.end(), lits.begin(), lits.end());
    out.push_back(0);
  }
  // Closes the list. With no rows and no loop index the array is this single 0.
  out.push_back(0);
  int* arr = static_cast<int*>(std::malloc(out.size() * sizeof(int)));
  if (arr) std::memcpy(arr, out.data(), out.size() * sizeof(int));
  return arr;
}

} // namespace

extern "C" {

tenic3_t* tenic3_new(void) {
  try {
    return new tenic3_t();
  } catch (...) {
    return nullptr;
  }
}

int tenic3_init(tenic3_t* h, aiger* aig) {
  // These tests run outside the guard and set no message. A handle takes one model only, so a
  // second load is turned away before the session is touched.
  if (!h || !aig || h->session.initialized()) return -1;
  return guarded(h, -1, [&] { return h->session.init(aig); });
}

void tenic3_delete(tenic3_t* h) {
  delete h;
}

const char* tenic3_last_error_message(tenic3_t* h) {
  return h ? h->session.last_error().c_str() : nullptr;
}

int tenic3_setopt(tenic3_t* h, const char* name, const char* value) {
  if (!h || !name || !value) return -1;
  return guarded(h, -1, [&] {
    h->session.options().set(name, value);
    return 0;
  });
}

const char* tenic3_getopt(tenic3_t* h, const char* name) {
  if (!h || !name) return nullptr;
  // The cast gives T a real pointer type, since a bare nullptr would deduce as nullptr_t. The
  // returned text points into opt_value, so the next tenic3_getopt or the deletion of the handle
  // ends its life.
  return guarded(h, static_cast<const char*>(nullptr), [&] {
    h->opt_value = h->session.options().get(name);
    return h->opt_value.c_str();
  });
}

char* tenic3_opthelp(tenic3_t* h) {
  if (!h) return nullptr;
  return guarded(h, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    h->session.options().print_help(out, "");
    return c_copy(out.str());
  });
}

int tenic3_set_search_bound_callback(tenic3_t* h, void (*callback)(unsigned, void*), void* data) {
  if (!h) return -1;
  return guarded(h, -1, [&] {
    h->session.set_search_bound_callback(
        callback ? std::make_unique<CSearchBoundCallback>(callback, data) : nullptr);
    return 0;
  });
}

int tenic3_set_param_region_callbacks(tenic3_t* h, int (*region)(int*, void*),
                                      int (*layer)(unsigned, void*), void* data) {
  if (!h) return -1;
  return guarded(h, -1, [&] {
    // One adapter serves both functions and knows only those passed in this call, so a caller
    // changing one must pass the other again to keep it.
    h->session.set_param_region_callback(
        region || layer ? std::make_unique<CParamRegionCallback>(region, layer, data) : nullptr);
    return 0;
  });
}

int tenic3_set_initial_clauses(tenic3_t* h, const int* clauses) {
  if (!h || !clauses) return -1;
  return guarded(h, -1, [&] {
    Prover::Clauses read;
    read.emplace_back();
    // Literal 1 is true, as in witness arrays: its clause holds trivially
    // and is left out (variable 0 would read it as false).
    std::vector<bool> trivial(1, false);
    // Reads [2, 0, 5, 0, 0] as two clauses: 2 is variable 1, the 0 followed by 5 opens a new
    // clause, 5 is variable 2 negated, and the 0 followed by 0 ends the list. There is no length
    // argument, so the double 0 must be present.
    for (size_t i = 0;; ++i) {
      if (clauses[i] == 1) {
        trivial.back() = true;
      } else if (clauses[i] != 0) {
        unsigned long v = h->session.model().aig_mgr->aig_var(clauses[i] / 2);
        read.back().push_back((clauses[i] & 1) ? tenic3::AigManager::aig_not(v) : v);
      } else if (i == 0 && clauses[1] == 0) {
        // The list [0, 0] means no clauses at all. Without this case it would read as one empty
        // clause and be refused below.
        read.clear();
        break;
      } else if (clauses[i + 1] == 0) {
        break;
      } else {
        read.emplace_back();
        trivial.push_back(false);
      }
    }
    // A clause set with an empty clause would say no state is reachable:
    // refuse it and keep none of it.
    Prover::Clauses kept;
    for (size_t c = 0; c < read.size(); ++c) {
      // Only a clause that was empty in the input is refused, as in [0, 2, 0, 0]. One that held
      // literal 1 is dropped whole, whatever else it contains. The refusal also clears clauses set
      // by an earlier call.
      if (read[c].empty() && !trivial[c]) {
        h->session.set_initial_clauses({});
        h->session.fail("empty initial clause");
        return -1;
      }
      if (!trivial[c]) kept.push_back(std::move(read[c]));
    }
    h->session.set_initial_clauses(std::move(kept));
    return 0;
  });
}

int tenic3_prove(tenic3_t* h, unsigned index) {
  // The order matters: the model is asked for its properties only once the session reports that it
  // is initialized.
  if (!h || !h->session.initialized() || index >= h->session.model().properties().size()) return -1;
  return guarded(h, -1, [&] { return h->session.prove(index); });
}

int* tenic3_witness(tenic3_t* h) {
  if (!h) return nullptr;
  return guarded(h, static_cast<int*>(nullptr), [&]() -> int* {
    const Prover::Clauses* witness = h->session.witness();
    return witness ? witness_array(h->session, *witness) : nullptr;
  });
}

char** tenic3_stats(tenic3_t* h) {
  if (!h) return nullptr;
  // The return type is spelled out because the body returns both nullptr and a char**, from which
  // none could be deduced.
  return guarded(h, static_cast<char**>(nullptr), [&]() -> char** {
    tenic3::Stats stats;
    if (!h->session.stats(&stats)) return nullptr;
    // Two slots per statistic plus the end mark: 3 statistics take 7 pointers, with the null in
    // slot 6.
    char** out = static_cast<char**>(std::malloc((2 * stats.size() + 1) * sizeof(char*)));
    if (!out) return nullptr;
    for (size_t i = 0; i < stats.size(); ++i) {
      out[2 * i] = c_copy(stats[i].first);
      out[2 * i + 1] = c_copy(stats[i].second);
    }
    out[2 * stats.size()] = nullptr;
    return out;
  });
}

int tenic3_do_check_dump_witness(tenic3_t* h, const char* filename) {
  if (!h) return -1;
  return guarded(h, -1, [&] { return h->session.check_witness(filename); });
}

int tenic3_check_witness(tenic3_t* h) {
  return tenic3_do_check_dump_witness(h, nullptr);
}

int tenic3_dump_check_witness(tenic3_t* h, const char* filename) {
  // A null name would turn the dump into a check, whose 1 and 0 mean something else, so it is
  // stopped here.
  if (!filename) return -1;
  return tenic3_do_check_dump_witness(h, filename);
}

int tenic3_witness_to_aiger_stream(tenic3_t* h, void* out) {
  if (!h || !out) return -1;
  // The void pointer must have been made from a std::ostream*. A pointer to a derived stream has
  // to be converted to std::ostream* first, as the cast back adjusts nothing.
  return guarded(h, -1,
                 [&] { return h->session.witness_to_aiger(*static_cast<std::ostream*>(out)); });
}

int tenic3_witness_to_aiger(tenic3_t* h, const char* filename) {
  if (!h || !filename) return -1;
  return guarded(h, -1, [&] {
    // Opening creates or empties the file before the session is asked for the circuit, so a failed
    // call can leave an empty file behind.
    std::ofstream out(filename);
    if (!out) {
      h->session.fail(std::string("error opening ") + filename);
      return -1;
    }
    return h->session.witness_to_aiger(out);
  });
}

int tenic3_witness_to_aiger_file(tenic3_t* h, FILE* out) {
  if (!h || !out) return -1;
  return guarded(h, -1, [&] {
    // The circuit is built in memory first, so a session failure writes nothing to the caller's
    // stream. The stream is neither flushed nor closed here.
    std::ostringstream text;
    if (h->session.witness_to_aiger(text) != 0) return -1;
    if (std::fputs(text.str().c_str(), out) < 0) {
      h->session.fail("error writing to file");
      return -1;
    }
    return 0;
  });
}

char* tenic3_get_version(void) {
  // Without a handle there is nowhere to keep a message, so a failure shows only as null.
  try {
    return c_copy(tenic3::get_version());
  } catch (...) {
    return nullptr;
  }
}

const char* tenic3_get_version_id(void) {
  return tenic3::get_version_id();
}

char** tenic3_get_algorithms(size_t* count) {
  if (!count) return nullptr;
  try {
    return c_names(Prover::getnames(), count);
  } catch (...) {
    return nullptr;
  }
}

char** tenic3_get_solvers(size_t* count) {
  if (!count) return nullptr;
  try {
    return c_names(tenic3::SatSolverFactory::getnames(), count);
  } catch (...) {
    return nullptr;
  }
}

int tenic3_proof_solver_available(const char* solver) {
  if (!solver) return -1;
  try {
    tenic3::SatSolverFactory* factory = tenic3::SatSolverFactory::get(solver);
    if (!factory) return -1;
    // Builds a solver with proof logging just to see whether one comes back; it is destroyed on
    // return. When the named solver yields none, the fallback factory, if there is one, gets a
    // try. An exception counts as 0, not as an unknown name.
    std::unique_ptr<tenic3::SatSolver> s(factory->new_satsolver(true));
    if (!s && tenic3::SatSolverFactory::proof_fallback())
      s.reset(tenic3::SatSolverFactory::proof_fallback()->new_satsolver(true));
    return s ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void tenic3_free(void* p) {
  std::free(p);
}

} // extern "C"
