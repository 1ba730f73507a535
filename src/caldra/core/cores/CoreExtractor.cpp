// Core extraction of LTL formulas (CoreExtractor.h): the pre-check that
// picks weakening or strengthening, the loop over the working list that puts
// constants in place of candidates and keeps what the oracle accepts, the
// pure-literal and simplification steps, the reports, and the oracle over
// the framework's BDD tableau LTL check.
#include "caldra/core/cores/CoreExtractor.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool verbose_ge(TesselEnv_ptr env, int level) {
  return opt_verbose_level_ge(TesselEnv_options(env), level);
}

// The text goes in as an argument of "%s", so a percent sign inside a printed formula is not read
// as a format directive.
void log(TesselEnv_ptr env, const std::string& text) {
  Logger_log(TesselEnv_logger(env), "%s", text.c_str());
}

// sprint_node hands over a heap buffer, which is copied and freed here; a null result becomes an
// empty string.
std::string expr_text(TesselEnv_ptr env, node_ptr e) {
  char* s = sprint_node(TesselEnv_wff_printer(env), e);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

// Lets a unique_ptr give a property back through Prop_destroy, also when an oracle error unwinds.
struct PropRelease {
  void operator()(Prop_ptr p) const { Prop_destroy(p); }
};

// A partial LTL property over a formula (in the property context form).
std::unique_ptr<Prop, PropRelease> partial_ltl(TesselEnv_ptr env, node_ptr formula) {
  // A formula that already carries a CONTEXT node is used as it is; another one gets a CONTEXT
  // with a Nil context, so the wrapper is not doubled.
  node_ptr f = formula;
  if (f == Nil || node_get_type(f) != CONTEXT)
    f = NodeMgr_find_node(TesselEnv_nodes(env), CONTEXT, Nil, f);
  return std::unique_ptr<Prop, PropRelease>(Prop_create_partial(env, f, Prop_Ltl));
}

// Strips one CONTEXT wrapper. The checks below need the bare body, because a negation has to land
// inside the context and not around it.
node_ptr body_of(node_ptr e) {
  return e != Nil && node_get_type(e) == CONTEXT ? cdr(e) : e;
}

// The expected algorithm for a pre-check verdict: weaken what fails.
int expected_algorithm(int verdict) {
  // UNSAT and FALSE give 1 (weakening), the other verdicts 0. CORES_CHECK_ERROR would also give 0,
  // so the caller rules it out first.
  return verdict == CORES_CHECK_UNSAT || verdict == CORES_CHECK_FALSE ? 1 : 0;
}

// One extraction run over the state kept in the extractor. The class itself owns nothing: the
// formula, the detached subtrees and the records stay in x_, so they outlive the run and can be
// read until the reset.
class Extraction {
public:
  explicit Extraction(Cores_CoreExtractor_ptr x) : x_(x), env_(x->environment) {}
  int run(Prop_ptr prop);

private:
  bool mc() const { return (x_->options & CORES_OPT_MODEL_CHECKING) != 0; }
  bool option(int bit) const { return (x_->options & bit) != 0; }
  int check(node_ptr formula) {
    return mc() ? cores_ltl_utils_mc_check(env_, formula, nullptr)
                : cores_ltl_utils_sat_check(env_, formula, nullptr);
  }
  // A candidate is accepted only when the verdict stays on the side the algorithm started from:
  // weakening keeps UNSAT or FALSE, strengthening keeps SAT or TRUE. An error verdict matches none
  // of them.
  bool accepted(int verdict) const {
    if (mc()) return verdict == (x_->algorithm_type == 1 ? CORES_CHECK_FALSE : CORES_CHECK_TRUE);
    return verdict == (x_->algorithm_type == 1 ? CORES_CHECK_UNSAT : CORES_CHECK_SAT);
  }
  void add_candidates(Cnode_ptr node);
  void record(Cnode_ptr source, Cnode_ptr constant);
  void pure_literal_step();
  void finish();
  std::string whole(const Cnode* n, int indent, bool compact, int depth);
  void entailment();

  Cores_CoreExtractor_ptr x_;
  TesselEnv_ptr env_;
};

// Queues the next smaller candidates below a node that could not be replaced as a whole. Atomic
// nodes have no parts to try, and the operands of an equivalence occur with both polarities, so no
// single constant is a pure weakening or strengthening there.
void Extraction::add_candidates(Cnode_ptr node) {
  if (option(CORES_OPT_CHECK_MIN)) {
    Cnode_Opt_constrained_add_nodes(node, x_->working_list, x_->algorithm_type);
    return;
  }
  if (Cnode_is_atomic(node) || Cnode_is_equivalence(node)) return;
  if (node->left != nullptr) WorkingList_add(x_->working_list, node->left);
  if (node->right != nullptr) WorkingList_add(x_->working_list, node->right);
}

void Extraction::record(Cnode_ptr source, Cnode_ptr constant) {
  // The detached subtree is owned once: a constant of an earlier
  // substitution stands for that substitution's source, which is owned already.
  x_->detached.push_back(source);
  // Example: p was replaced by c1, and now c1 is replaced by c2. The pair stored is p and c2, so
  // the reports name the real subformula p, while detached takes c1 as the node that has to be
  // freed.
  auto earlier = x_->reverse.find(source);
  if (earlier != x_->reverse.end()) source = earlier->second;
  x_->substitutions.emplace_back(source, constant);
  x_->reverse[constant] = source;
}

// Runs the pure-literal pass and then, with CORES_OPT_SIMPLIFY, folds constants inside the entries
// of the working list. Both passes append to the same replaced table, which is turned into records
// at the end. The polarity map must describe the current formula when this is called.
void Extraction::pure_literal_step() {
  CnodeReplacements replaced;
  // A pure literal put to its constant keeps the verdict but weakens the
  // formula: it belongs to weakening only.
  if (x_->algorithm_type == 1) {
    x_->formula =
        Cnode_Opt_pure_literal_optimization(env_, x_->formula, x_->polarity_map, &replaced);
  }
  if (option(CORES_OPT_SIMPLIFY)) {
    CnodeReplacements simplified;
    // The loop walks a copy of the entries, and the list itself is changed only after it, by
    // WorkingList_replace_all.
    for (Cnode_ptr entry : WorkingList_elements(x_->working_list)) {
      bool changed = false;
      Cnode_ptr r = Cnode_Opt_simplify_formula(env_, entry, &replaced, true, &changed);
      if (!changed) continue;
      // An entry without a parent is the root. The simplification has no parent to patch in that
      // case, so the formula pointer has to be moved to the result here.
      if (entry->parent == nullptr && r != entry) x_->formula = r;
      if (verbose_ge(env_, 1)) {
        log(env_, "=> Simplification done:\n=> '" + Cnode_sprint(entry) + "' to '" +
                      Cnode_sprint(r) + "'\n");
      }
      simplified.emplace_back(entry, r);
    }
    WorkingList_replace_all(x_->working_list, simplified);
  }
  for (const auto& [source, constant] : replaced) {
    // A replaced literal is out of the formula, so it must not be chosen later as a candidate.
    // Simplified entries need no such step, since the table above has already swapped them for
    // their results.
    if (Cnode_is_literal(source)) {
      WorkingList_remove(x_->working_list, source);
      if (verbose_ge(env_, 1))
        log(env_, "Removed pure literal '" + Cnode_sprint(source) + "' from the working list\n");
    }
    if (verbose_ge(env_, 1)) {
      log(env_, std::string("PLO") + (option(CORES_OPT_SIMPLIFY) ? " (+SIM)" : "") + ": '" +
                    Cnode_sprint(source) + "' -> '" + Cnode_sprint(constant) + "'\n");
    }
    record(source, constant);
  }
}

// The whole formula with the replaced subformulas shown between [ and ].
std::string Extraction::whole(const Cnode* n, int indent, bool compact, int depth) {
  if (n == nullptr) return "";
  if (depth > 20000) {
    ErrorMgr_rpterr(TesselEnv_errors(env_), "formula nested too deeply for core extraction");
  }
  bool marked = false;
  // A constant found in reverse is shown as the subformula it stands for. That subformula may
  // itself hold constants of earlier replacements, which the recursion resolves in the same way.
  auto source = x_->reverse.find(const_cast<Cnode_ptr>(n));
  if (source != x_->reverse.end()) {
    n = source->second;
    marked = true;
  }
  const std::string t = UStringMgr_get_string_text(n->value);
  const Cnode* a = n->left;
  const Cnode* b = n->right;
  // A unary operator may hold its operand on either side; after the swap it is in a.
  if (a == nullptr && b != nullptr) std::swap(a, b);
  // A replaced subformula is printed on one line even in indented mode, so its brackets enclose
  // one unbroken piece of text.
  if (compact || marked) {
    const std::string pad = compact ? "" : std::string(indent, ' ');
    std::string body;
    if (a != nullptr && b != nullptr)
      body =
          "(" + whole(a, 0, true, depth + 1) + " " + t + " " + whole(b, 0, true, depth + 1) + ")";
    else if (a != nullptr)
      body = "(" + t + " " + whole(a, 0, true, depth + 1) + ")";
    else
      body = t;
    if (marked) body = "[" + body + "]";
    return compact ? body : pad + body + "\n";
  }
  const std::string p(indent, ' ');
  const int k = x_->indent_increment;
  // With indent 0 and increment 2, a binary node over p and q prints an opening parenthesis, p
  // indented by two, the operator at column 0, q indented by two and the closing parenthesis, each
  // on its own line.
  if (a != nullptr && b != nullptr) {
    return p + "(\n" + whole(a, indent + k, false, depth + 1) + p + t + "\n" +
           whole(b, indent + k, false, depth + 1) + p + ")\n";
  }
  if (a != nullptr)
    return p + "(\n" + p + t + "\n" + whole(a, indent + k, false, depth + 1) + p + ")\n";
  return p + t + "\n";
}

// Runs the full tableau check twice, once on the input property and once on the extracted formula,
// and compares the two state sets. This costs two more oracle calls on top of the extraction.
void Extraction::entailment() {
  StreamMgr_ptr streams = TesselEnv_streams(env_);
  DDMgr_ptr dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(env_));
  StreamMgr_print_output(streams, "Entailment check\n");
  bdd_ptr in = nullptr;
  bdd_ptr out = nullptr;
  cores_ltl_utils_check_ltlspec(env_, x_->prop, &in);
  auto partial = partial_ltl(env_, Cores_CoreExtractor_get_extracted_formula(x_));
  cores_ltl_utils_check_ltlspec(env_, partial.get(), &out);
  StreamMgr_print_output(streams, "Checking if input formula entails output formula\n");
  StreamMgr_print_output(streams, "-- bdd entailed(in, out): %s\n",
                         bdd_entailed(dd, in, out) ? "True" : "False");
  StreamMgr_print_output(streams, "Checking if output formula entails input formula\n");
  StreamMgr_print_output(streams, "-- bdd entailed(out, in): %s\n",
                         bdd_entailed(dd, out, in) ? "True" : "False");
  StreamMgr_print_output(streams, "Checking if input bdd = output bdd\n");
  // Within one BDD manager equal functions share one node, so comparing the pointers compares the
  // sets. Both are copies made for this method, which frees them below.
  StreamMgr_print_output(streams, "-- bdd_in == bdd_out: %s\n", in == out ? "True" : "False");
  bdd_free(dd, in);
  bdd_free(dd, out);
}

void Extraction::finish() {
  log(env_, std::string("-- ") + (x_->algorithm_type == 1 ? "Weakened" : "Strengthened") +
                " formula: " + Cnode_sprint(x_->formula) + "\n");
  if (verbose_ge(env_, 2)) {
    // A negative indent, the default, selects the one-line form; zero or more selects the indented
    // form starting at that column.
    const bool compact = x_->indent < 0;
    log(env_, "-- Whole formula (subformulas between [] are the unnecessary ones):\n" +
                  whole(x_->formula, compact ? 0 : x_->indent, compact, 0) + "\n\n");
    std::string subs = "-- Substitutions made:\n";
    for (const auto& [source, constant] : x_->substitutions)
      subs += "     + '" + Cnode_sprint(source) + "' => '" + Cnode_sprint(constant) + "'\n";
    log(env_, subs);
  }
  if (option(CORES_OPT_ENTAILMENT)) entailment();
}

int Extraction::run(Prop_ptr prop) {
  x_->prop = prop;
  node_ptr expr = Prop_get_expr(prop);
  SymbTable_ptr st = x_->symb_table;
  // Satisfiability is read off a model check, which is sound only if the model allows every
  // behaviour of its variables. Constraints, frozen variables or defines therefore end the run
  // with 0.
  if (!mc()) {
    const bool universal = SexpFsm_is_syntactically_universal(TesselEnv_sexp_fsm(env_)) &&
                           SymbTable_get_frozen_vars_num(st) == 0 &&
                           SymbTable_get_defines_num(st) == 0 &&
                           SymbTable_get_array_defines_num(st) == 0;
    if (!universal) {
      log(env_, "=> ERROR: the current model cannot be used for satisfiability (The model "
                "should only contain VARs and LTLSPECs)\n");
      return 0;
    }
  }
  // The policy is checked inside WorkingList_create, so one of 1 to 4 must have been set by now;
  // the extractor's initial 0 is not accepted.
  x_->working_list = WorkingList_create(x_->pick_policy);
  if (option(CORES_OPT_PURE_LITERALS)) x_->polarity_map = PolarityMap_create();
  x_->formula = property_utils_build_cformula(env_, expr, x_->polarity_map,
                                              x_->rewrite_equivalences, x_->rewrite_implications);
  if (x_->formula == nullptr) {
    return 0;
  }

  // Stays 1 when the pre-check is off and no candidate is tried. The maximum in the last line then
  // lifts it to 2, so that callers see 1 only for a skipped property.
  int result = 1;
  if (!option(CORES_OPT_NO_PRECHECK)) {
    const int verdict = check(property_utils_build_sexpr(x_->formula));
    if (verdict == CORES_CHECK_ERROR) {
      log(env_, "Could not determine automatically the algorithm type\n");
      return 0;
    }
    result = verdict;
    // The chosen direction must fit the verdict: an unsatisfiable formula can only be weakened
    // usefully, a satisfiable one only strengthened. The automatic choice depends on this verdict,
    // so it has no effect when the pre-check is off.
    const int expected = expected_algorithm(verdict);
    if (option(CORES_OPT_AUTO_ALGORITHM)) {
      x_->algorithm_type = expected;
    } else if (x_->algorithm_type != expected) {
      const char* what = mc() ? (x_->algorithm_type == 1 ? "weaken a true" : "strengthen a false")
                              : (x_->algorithm_type == 1 ? "weaken a sat" : "strengthen an unsat");
      log(env_, "********   WARNING   ********\n");
      log(env_, std::string("Trying to ") + what + " formula\n");
      log(env_, Cnode_sprint(x_->formula) + "\n");
      log(env_, "******** END WARNING ********\n");
      return 1;
    }
  }
  // The working list is still empty here, so this first pass replaces pure literals but finds no
  // entries to simplify.
  if (option(CORES_OPT_PURE_LITERALS)) pure_literal_step();
  // When a true property is strengthened, the whole formula is the first candidate. Its constant
  // is FALSE, which holds only if the model has no fair path at all. In the other cases a constant
  // root would change the verdict, so the search starts below it.
  if (mc() && x_->algorithm_type == 0)
    WorkingList_add(x_->working_list, x_->formula);
  else
    add_candidates(x_->formula);

  bool rolled_back = false;
  StreamMgr_ptr streams = TesselEnv_streams(env_);
  // Each turn takes one candidate off the list and adds at most nodes from below it, so the loop
  // comes to an end.
  while (!WorkingList_is_empty(x_->working_list)) {
    if (verbose_ge(env_, 3)) {
      std::string listing;
      {
        char* buf = nullptr;
        std::size_t len = 0;
        // WorkingList_print writes to a FILE, so the listing is captured in memory. The stream
        // must be closed before buf is read, because only then is the buffer complete.
        FILE* mem = open_memstream(&buf, &len);
        WorkingList_print(x_->working_list, mem);
        std::fclose(mem);
        listing = buf != nullptr ? buf : "";
        std::free(buf);
      }
      log(env_, listing);
    }
    Cnode_ptr r = WorkingList_choose(x_->working_list);
    if (verbose_ge(env_, 3)) {
      StreamMgr_print_error(streams, "\n=> NEW WORKING LIST ITERATION <=\n");
      StreamMgr_print_error(streams, "=> Current formula: '%s'\n=> Replacing subformula: '%s'\n",
                            Cnode_sprint(x_->formula).c_str(), Cnode_sprint(r).c_str());
    }
    // Weakening puts TRUE at positive polarity and FALSE at negative; strengthening does the
    // reverse. Example: polarity 1 with algorithm 0 compares true with true, which gives FALSE.
    const bool value = (r->polarity == 1) != (x_->algorithm_type == 0);
    Cnode_ptr constant = Cores_Cnode_create_boolean_node(env_, value);
    x_->formula = Cores_Cnode_replace(x_->formula, r, constant);
    // A new constant starts with polarity 0. It takes the polarity of its place now, since it may
    // itself become a candidate later and the choice of value above reads that field.
    Cores_Cnode_compute_polarity(constant);
    int verdict = CORES_CHECK_ERROR;
    try {
      verdict = check(property_utils_build_sexpr(x_->formula));
    } catch (...) {
      // An error of the oracle unwinds: the candidate goes back first.
      x_->formula = Cores_Cnode_replace(x_->formula, constant, r);
      Cnode_destroy(constant);
      throw;
    }
    if (verdict == CORES_CHECK_ERROR) {
      StreamMgr_print_error(streams, "=> Some error occurred, terminating\n");
      // The formula gets the candidate back before returning, so it is again the last accepted
      // one. The constant has not been recorded anywhere, so it is destroyed on its own.
      x_->formula = Cores_Cnode_replace(x_->formula, constant, r);
      Cnode_destroy(constant);
      return 0;
    }
    result = verdict;
    if (accepted(verdict)) {
      if (verbose_ge(env_, 3)) log(env_, "=> Commit\n");
      x_->last_constant = constant;
      record(r, constant);
      Cores_Cnode_compute_polarity(x_->formula);
      if (option(CORES_OPT_PURE_LITERALS)) {
        // The map still points at literals inside the subtree just cut out. The cut can also make
        // new literals pure: once (!p | q) is gone from p & (!p | q), p occurs only positively.
        PolarityMap_rebuild(x_->polarity_map, x_->formula);
        pure_literal_step();
      }
      // Candidates queued from now on are filed under these sizes by the SMALL and BIG policies;
      // entries already queued keep the size they were added with.
      Cores_Cnode_compute_tree_size(x_->formula);
      rolled_back = false;
    } else {
      if (verbose_ge(env_, 3)) log(env_, "=> Rollback\n");
      x_->formula = Cores_Cnode_replace(x_->formula, constant, r);
      Cnode_destroy(constant);
      // The node is needed as a whole, but parts of it may not be, so the search goes on with its
      // operands. It is back in the tree by now, with its polarity unchanged.
      add_candidates(r);
      rolled_back = true;
    }
  }
  finish();
  // After a rollback the last verdict belongs to the rejected formula. In satisfiability mode
  // there are just two verdicts, so the formula that was kept has the other one.
  if (rolled_back) result = result == CORES_CHECK_SAT ? CORES_CHECK_UNSAT : CORES_CHECK_SAT;
  return std::max(result, 2);
}

} // namespace

Cores_CoreExtractor::~Cores_CoreExtractor() {
  Cores_CoreExtractor_reset(this);
}

Cores_CoreExtractor_ptr Cores_CoreExtractor_create(TesselEnv_ptr env) {
  auto* self = new Cores_CoreExtractor(env);
  self->symb_table = TesselEnv_symb_table(env);
  return self;
}

void Cores_CoreExtractor_destroy(Cores_CoreExtractor_ptr self) {
  delete self;
}

void Cores_CoreExtractor_set_pick_policy(Cores_CoreExtractor_ptr self, int policy) {
  self->pick_policy = policy;
}

void Cores_CoreExtractor_set_algorithm_type(Cores_CoreExtractor_ptr self, int type) {
  self->algorithm_type = type;
}

void Cores_CoreExtractor_set_rewrite_policy(Cores_CoreExtractor_ptr self, int policy) {
  // Policy 2 sets only implications, 3 only equivalences, 4 both, and 1 or an unlisted number
  // clears both flags, including the equivalence flag that is on by default.
  self->rewrite_implications = policy == 2 || policy == 4;
  self->rewrite_equivalences = policy == 3 || policy == 4;
}

void Cores_CoreExtractor_set_indent(Cores_CoreExtractor_ptr self, int indent) {
  self->indent = indent;
}

void Cores_CoreExtractor_set_indent_increment(Cores_CoreExtractor_ptr self, int increment) {
  self->indent_increment = increment;
}

void Cores_CoreExtractor_set_options(Cores_CoreExtractor_ptr self, int options) {
  self->options = options;
}

// The formula, the detached subtrees and the substitutions survive this call for the getter and
// the reports. The next extraction overwrites the formula pointer and appends to the records, so a
// reset has to come between two runs.
int Cores_CoreExtractor_extract_core(Cores_CoreExtractor_ptr self, Prop_ptr prop) {
  // An error of the oracle unwinds through here: the containers of the
  // extraction go with it.
  struct Containers {
    Cores_CoreExtractor_ptr x;
    ~Containers() {
      // The list and the map only point at nodes; the tree and the detached list own them, so the
      // order of the two destructions does not matter.
      if (x->working_list != nullptr) WorkingList_destroy(x->working_list);
      if (x->polarity_map != nullptr) PolarityMap_destroy(x->polarity_map);
      x->working_list = nullptr;
      x->polarity_map = nullptr;
    }
  } containers{self};
  Extraction e(self);
  return e.run(prop);
}

// The expression is built from the current tree at each call. After a skipped run this is the
// uncut formula; before any run or after a reset it is Nil.
node_ptr Cores_CoreExtractor_get_extracted_formula(Cores_CoreExtractor_ptr self) {
  return self->formula != nullptr ? property_utils_build_sexpr(self->formula) : Nil;
}

void Cores_CoreExtractor_reset(Cores_CoreExtractor_ptr self) {
  // A detached subtree is no longer reachable from the formula, so the two clean-ups do not meet.
  // The settings, such as the policy and an automatically chosen algorithm type, are left as they
  // are.
  for (Cnode_ptr d : self->detached)
    Cores_Cnode_destroy_tree(d);
  self->detached.clear();
  self->substitutions.clear();
  self->reverse.clear();
  Cores_Cnode_destroy_tree(self->formula);
  self->formula = nullptr;
  self->last_constant = nullptr;
}

node_ptr Cores_CoreExtractor_ExtractCore(TesselEnv_ptr env, Prop_ptr prop, int options,
                                         int pick_policy, int algorithm_type, int rewrite_policy,
                                         int indent) {
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  Cores_CoreExtractor_set_options(x, options);
  Cores_CoreExtractor_set_pick_policy(x, pick_policy);
  Cores_CoreExtractor_set_algorithm_type(x, algorithm_type);
  Cores_CoreExtractor_set_rewrite_policy(x, rewrite_policy);
  Cores_CoreExtractor_set_indent(x, indent);
  // The indent serves as start column and as step: 4 gives columns 4, 8, 12, and a negative value
  // selects the one-line form, where the step is not used.
  Cores_CoreExtractor_set_indent_increment(x, indent);
  const int r = Cores_CoreExtractor_extract_core(x, prop);
  node_ptr result = Nil;
  if (r == 0)
    log(env, "Some error occurred while extracting core\n");
  else if (r == 1)
    log(env, "The given property has been skipped\n");
  else
    result = Cores_CoreExtractor_get_extracted_formula(x);
  Cores_CoreExtractor_destroy(x);
  return result;
}

int cores_ltl_utils_check_ltlspec(TesselEnv_ptr env, Prop_ptr prop, bdd_ptr* s0_out) {
  Prop_set_environment_fsms(env, prop);
  Ltl_StructCheckLtlSpec_ptr check = Ltl_StructCheckLtlSpec_create(env, prop);
  // Releases the checker on every way out, including an error raised while the tableau is built or
  // checked.
  struct Destroy {
    Ltl_StructCheckLtlSpec_ptr c;
    ~Destroy() { Ltl_StructCheckLtlSpec_destroy(c); }
  } destroy{check};
  Ltl_StructCheckLtlSpec_set_oreg2smv(check, ltl2smv);
  Ltl_StructCheckLtlSpec_set_ltl2smv(check, nullptr);
  // The tableau is built for the negation of the property, so the set read below holds the initial
  // states from which some fair path violates it. An empty set means that the property holds.
  Ltl_StructCheckLtlSpec_set_negate_formula(check, true);
  Ltl_StructCheckLtlSpec_set_do_rewriting(check, true);
  Ltl_StructCheckLtlSpec_build(check);
  Ltl_StructCheckLtlSpec_check(check);
  DDMgr_ptr dd = BddEnc_get_dd_manager(Ltl_StructCheckLtlSpec_get_bdd_enc(check));
  bdd_ptr s0 = Ltl_StructCheckLtlSpec_get_clean_s0(check);
  if (verbose_ge(env, 3)) Ltl_StructCheckLtlSpec_print_result(check);
  const bool empty = bdd_is_false(dd, s0);
  // The caller gets its own reference and has to free it; the one held here is released on the
  // next line.
  if (s0_out != nullptr) *s0_out = bdd_dup(s0);
  bdd_free(dd, s0);
  return empty ? 2 : 3;
}

int cores_ltl_utils_sat_check(TesselEnv_ptr env, node_ptr formula, bdd_ptr* s0_out) {
  // A formula is unsatisfiable exactly when its negation holds on every path of an unconstrained
  // model. For p & !p the negated property holds, the check returns 2, and the answer is UNSAT.
  node_ptr negated = ExprMgr_not(TesselEnv_exprs(env), body_of(formula));
  if (verbose_ge(env, 2)) log(env, "=> Satisfiability check '" + expr_text(env, negated) + "'\n");
  auto prop = partial_ltl(env, negated);
  if (prop == nullptr) return CORES_CHECK_ERROR;
  return cores_ltl_utils_check_ltlspec(env, prop.get(), s0_out) == 2 ? CORES_CHECK_UNSAT
                                                                     : CORES_CHECK_SAT;
}

int cores_ltl_utils_mc_check(TesselEnv_ptr env, node_ptr formula, bdd_ptr* s0_out) {
  if (verbose_ge(env, 2)) log(env, "=> Model check '" + expr_text(env, body_of(formula)) + "'\n");
  // The body is wrapped again by partial_ltl under a Nil context, so a context given with the
  // formula is not used.
  auto prop = partial_ltl(env, body_of(formula));
  if (prop == nullptr) return CORES_CHECK_ERROR;
  return cores_ltl_utils_check_ltlspec(env, prop.get(), s0_out) == 2 ? CORES_CHECK_TRUE
                                                                     : CORES_CHECK_FALSE;
}
