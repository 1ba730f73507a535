// What the BDD machine tells a user: the check for totality and deadlocks,
// the reports on reachable and fair states, fair state-input pairs and fair
// transitions (in three formats), and the dot dump of its parts.
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/AddArray.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Turns the BDD results of a machine into text reports and a dot dump. The info functions put a
// set into Legal, print its count beside that of the legal encodings and list the members on
// request; the variants that take an environment wrap them in a frame and return 0. Fair
// transitions go through TransPrinter, which must run begin, then one transition call for each
// edge, then end. BDDs are mostly kept in BddHeld, which releases them at the end of the scope,
// while node lists, arrays and ADD arrays are freed by hand.
constexpr double kLn2 = 0.6931471805599453;
// The most transitions one listing prints; run keeps its count as a double too, as the BDD counts
// are.
constexpr double kMaxTransitions = 65536.0;
const char* const kRule = "##########################################################\n";

TesselEnv_ptr env_of(const BddFsm* self) {
  return EnvObject_get_environment(ENV_OBJECT(self->enc));
}

// For 8 this gives 2.079 / 0.693 = 3, printed as 8 (2^3). For an empty set the logarithm of 0 is
// minus infinity, which goes into the report as the exponent and is not an error.
double log2_of(double x) {
  return std::log(x) / kLn2;
}

// "<what>: %g (2^%g) out of %g (2^%g)\n" with the count of b and of the
// legal encodings.
void print_count(OStream_ptr out, const char* what, double n, double legal) {
  OStream_printf(out, "%s: %g (2^%g) out of %g (2^%g)\n", what, n, log2_of(n), legal,
                 log2_of(legal));
}

// The variables of the encoder's committed layers selected by get, without
// the bits of scalar variables; a new list.
NodeList_ptr committed_vars(BddEnc_ptr enc, NodeList_ptr (*get)(SymbTable_ptr, const array_t*)) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  // The array holds just the name pointers, and array_free drops the array without touching the
  // names. It has to live until get has returned.
  array_t* layers = array_alloc(const char*, 0);
  for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(enc)))
    array_insert_last(const char*, layers, name);
  NodeList_ptr all = get(st, layers);
  array_free(layers);
  NodeList_ptr r = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all, it);
    // A scalar variable and its bits carry the same value, so keeping both would show that value
    // twice in a listing.
    if (!BoolEnc_is_var_bit(benc, v)) NodeList_append(r, v);
  }
  NodeList_destroy(all);
  return r;
}

// A set of the machine within the legal encodings of a mask, and the mask,
// both with the state variables the machine does not own fixed, so that
// each of its states is counted and listed once.
struct Legal {
  // The initialisers build on each other: free_set is cut with the mask, and set is fixed from
  // free_set. Without the fixing, a set of 3 own states that leaves one foreign Boolean variable
  // open would count as 6.
  Legal(BddFsm_ptr fsm, bdd_ptr (*get)(BddFsm_ptr), bdd_ptr (*get_mask)(BddEnc_ptr))
      : mask(fsm->dd, get_mask(fsm->enc)), free_set(fsm->dd, within(fsm, get(fsm), mask)),
        set(fsm->dd, BddFsm_fix_foreign_states(fsm, free_set)) {
    // The mask is fixed last, because free_set has to be cut with the unfixed one. After this, set
    // and mask are counted on the same terms, and the "out of" figure fits the first number.
    mask.reset(BddFsm_fix_foreign_states(fsm, mask));
  }
  // b (released) within the mask.
  static bdd_ptr within(BddFsm_ptr fsm, bdd_ptr b, bdd_ptr mask) {
    // The holder takes over the caller's reference and bdd_and returns a new one, so the result of
    // get can be passed straight in without a leak.
    BddHeld held(fsm->dd, b);
    return bdd_and(fsm->dd, held, mask);
  }
  // Members are initialised in the order of their declaration, so mask must stay before free_set
  // and free_set before set.
  BddHeld mask;
  BddHeld free_set; // before the fixing
  BddHeld set;
};

// Prints one state or input over the symbols, in a scope of its own.
void print_over(BddEnc_ptr enc, bdd_ptr b, NodeList_ptr symbols, OStream_ptr out) {
  // Begin and end must pair up: transition calls this while the listing's own scope over the state
  // variables is still open, and goes on printing in that outer scope afterwards.
  BddEnc_print_bdd_begin(enc, symbols, false);
  BddEnc_print_bdd(enc, b, nullptr, out, nullptr);
  BddEnc_print_bdd_end(enc);
}

// One state of the set, over the state, frozen and input variables of the
// default layer class.
void print_one_state(BddFsm_ptr self, bdd_ptr states, OStream_ptr out) {
  BddHeld own(self->dd, BddFsm_fix_foreign_states(self, states));
  // Picking needs a non-empty set; BddFsm_check_machine tests its sets for false before it calls
  // this function.
  BddHeld one(self->dd, BddEnc_pick_one_state(self->enc, own));
  // The encoder's committed layers when the table has no default class;
  // the tool's own layers of that class are left out.
  array_t* layers = SymbTable_get_class_layer_names(self->st, nullptr);
  array_t* model = array_alloc(const char*, 0);
  for (int i = 0; layers != nullptr && i < array_n(layers); ++i) {
    const char* name = array_fetch(const char*, layers, i);
    // The existence test comes first, so membership is asked only about a class the table really
    // has.
    if (!SymbTable_layer_class_exists(self->st, ARTIFACTS_LAYERS_CLASS) ||
        !SymbTable_is_layer_in_class(self->st, name, ARTIFACTS_LAYERS_CLASS))
      array_insert_last(const char*, model, name);
  }
  // Both branches yield a list that this function owns and destroys after printing. The model
  // array is needed until the list has been made and is freed right after it.
  NodeList_ptr symbols = layers != nullptr
                             ? SymbTable_get_layers_sf_i_vars(self->st, model)
                             : committed_vars(self->enc, SymbTable_get_layers_sf_i_vars);
  array_free(model);
  print_over(self->enc, one, symbols, out);
  NodeList_destroy(symbols);
}

// The minterms of b picked into referenced BDDs.
std::vector<bdd_ptr> terms(BddEnc_ptr enc, bdd_ptr b, double n,
                           bool (*pick)(BddEnc_ptr, bdd_ptr, bdd_ptr*, int)) {
  // The count n must be taken over the same variables that pick enumerates: states with the picker
  // of states, pairs with the picker of pairs. Every element filled in is a reference the caller
  // has to release. For a count of 0 the picker is not called at all.
  std::vector<bdd_ptr> r(static_cast<std::size_t>(n));
  if (!r.empty()) pick(enc, b, r.data(), static_cast<int>(r.size()));
  return r;
}

// The listing of fair transitions: states numbered in order of first
// appearance, transitions from 1.
class TransPrinter {
public:
  TransPrinter(BddFsm_ptr fsm, int format, OStream_ptr out)
      : fsm_(fsm), enc_(fsm->enc), dd_(fsm->dd), env_(env_of(fsm)), format_(format), out_(out),
        printer_(TesselEnv_wff_printer(env_)) {
    current_ = committed_vars(enc_, SymbTable_get_layers_sf_vars);
    inputs_ = committed_vars(enc_, SymbTable_get_layers_i_vars);
    nexts_ = NodeList_create();
    NodeMgr_ptr nodes = TesselEnv_nodes(env_);
    // Each entry of nexts_ wraps the entry of current_ at the same position. The CSV header names
    // the target columns from nexts_, while the rows read the target's values through current_, so
    // the two lists must keep the same order.
    for (ListIter_ptr it = NodeList_get_first_iter(current_); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      NodeList_append(nexts_,
                      NodeMgr_find_node(nodes, NEXT, NodeList_get_elem_at(current_, it), Nil));
  }
  // The states were duplicated by id_of and stay referenced until here, because the legend in end
  // still reads them.
  ~TransPrinter() {
    for (bdd_ptr s : states_)
      bdd_free(dd_, s);
    NodeList_destroy(nexts_);
    NodeList_destroy(inputs_);
    NodeList_destroy(current_);
  }
  // A copy would share the raw lists and state references, and both destructors would free them.
  TransPrinter(const TransPrinter&) = delete;
  TransPrinter& operator=(const TransPrinter&) = delete;

  void run(bdd_ptr pairs) {
    begin();
    // The image can hold codes that stand for no value: a variable with 3 values on 2 bits leaves
    // one code over. The mask removes such successors before they are counted and picked.
    BddHeld mask(dd_, BddEnc_get_state_frozen_vars_mask_bdd(enc_));
    std::vector<bdd_ptr> all = terms(enc_, pairs, BddEnc_count_states_inputs_of_bdd(enc_, pairs),
                                     BddEnc_pick_all_terms_states_inputs);
    double count = 0;
    bool stopped = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
      // The holder takes the picked reference before the test of stopped. Once the limit is hit,
      // the loop therefore still visits the remaining pairs, just to release them; a break here
      // would leak them.
      BddHeld pair(dd_, all[i]);
      all[i] = nullptr;
      if (stopped) continue;
      BddHeld from(dd_, BddFsm_states_inputs_to_states(fsm_, pair));
      BddHeld input(dd_, BddFsm_states_inputs_to_inputs(fsm_, pair));
      BddHeld any(dd_, bdd_true(dd_));
      // The pair alone fixes both the current state and the input, so the state argument can be
      // left open as true.
      BddHeld succ(dd_, BddFsm_get_constrained_forward_image(fsm_, any, pair));
      succ.reset(bdd_and(dd_, succ, mask));
      for (bdd_ptr to : terms(enc_, succ, BddEnc_count_states_of_bdd(enc_, succ),
                              BddEnc_pick_all_terms_states)) {
        // As with the pairs, each successor gets its holder first and is released even when it is
        // no longer printed.
        BddHeld next(dd_, to);
        if (stopped) continue;
        // The test precedes the increment, so 65536 transitions are printed and the warning
        // appears only if there is one more. It goes to the error stream and does not mix with the
        // listing.
        if (count >= kMaxTransitions) {
          StreamMgr_print_error(TesselEnv_streams(env_), "warning: stopped printing earlier\n");
          stopped = true;
          continue;
        }
        count += 1;
        transition(count, from, input, next);
      }
    }
    // Runs after an early stop as well, so that a shortened listing is still closed properly.
    end();
  }

private:
  // BDDs are canonical, so equal states share one pointer and the pointer can serve as the key.
  // That holds only while the node is referenced: without the duplicate kept in states_, a freed
  // node could be reused for another state and inherit its number. Numbers start at 1, as the size
  // is read after the push.
  int id_of(bdd_ptr state) {
    auto hit = ids_.find(state);
    if (hit != ids_.end()) return hit->second;
    states_.push_back(bdd_dup(state));
    const int id = static_cast<int>(states_.size());
    ids_[state] = id;
    return id;
  }

  void begin() {
    switch (format_) {
    case BDD_FSM_TRANS_PRINTER_SMV:
      OStream_inc_indent_size(out_);
      // This scope stays open over the whole listing, and end closes it; transition relies on it
      // when it prints the current state.
      BddEnc_print_bdd_begin(enc_, current_, false);
      break;
    case BDD_FSM_TRANS_PRINTER_CSV:
      for (NodeList_ptr l : {current_, inputs_, nexts_})
        for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
             it = ListIter_get_next(it))
          OStream_nprintf(out_, printer_, "\"%N\"\t", NodeList_get_elem_at(l, it));
      // Every name before this ends with its own tab, so the two identifier columns follow
      // directly and finish the header row.
      OStream_printf(out_, "CurrID\tNextID\n");
      break;
    case BDD_FSM_TRANS_PRINTER_DOT:
      OStream_printf(out_, "strict digraph {\n");
      break;
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env_), "Invalid value for format: %d\n", format_);
    }
  }

  void transition(double number, bdd_ptr from, bdd_ptr input, bdd_ptr to) {
    // The source is numbered before the target. If the first transition goes from A to B and the
    // second from B to A, they read 1 to 2 and 2 to 1.
    const int cid = id_of(from), nid = id_of(to);
    switch (format_) {
    case BDD_FSM_TRANS_PRINTER_SMV: {
      OStream_printf(out_, "------- Trans: %4.f (Curr State ID: %d, Next State ID: %d) ------\n",
                     number, cid, nid);
      BddEnc_print_bdd(enc_, from, nullptr, out_, nullptr);
      OStream_inc_indent_size(out_);
      print_over(enc_, input, inputs_, out_);
      // The successor comes over the current-state variables, but nexts_ holds next(...) symbols,
      // so it is moved to the next-state variables before printing.
      BddHeld shifted(dd_, BddEnc_state_var_to_next_state_var(enc_, to));
      print_over(enc_, shifted, nexts_, out_);
      OStream_dec_indent_size(out_);
      break;
    }
    case BDD_FSM_TRANS_PRINTER_CSV:
      // The order must match the header from begin: current state, input, next state, then the two
      // identifiers.
      values(from, current_);
      values(input, inputs_);
      values(to, current_);
      OStream_printf(out_, "%d\t%d\n", cid, nid);
      break;
    // Only the dot format is meant to arrive here, since begin reports any format it doesn't know
    // as an internal error.
    default:
      OStream_printf(out_, "%d -> %d\n", cid, nid);
      break;
    }
  }

  // The quoted values the BDD gives to the symbols, each with a tab.
  void values(bdd_ptr b, NodeList_ptr symbols) {
    node_ptr eqs = BddEnc_assign_symbols(enc_, b, symbols, false, nullptr);
    // Each element is an assignment with the value in its cdr. Only the value is printed, because
    // the header already names the symbol; the legend in end prints the whole assignment instead.
    for (node_ptr l = eqs; l != Nil; l = cdr(l))
      OStream_nprintf(out_, printer_, "\"%N\"\t", cdr(car(l)));
    free_list(TesselEnv_nodes(env_), eqs);
  }

  void end() {
    if (format_ == BDD_FSM_TRANS_PRINTER_SMV) {
      // Undoes begin in reverse order, first the scope and then the indentation.
      BddEnc_print_bdd_end(enc_);
      OStream_dec_indent_size(out_);
      return;
    }
    // CSV rows are complete in themselves and need no closing text.
    if (format_ != BDD_FSM_TRANS_PRINTER_DOT) return;
    OStream_printf(out_, "{ rank = sink;\n  Legend [shape=none, margin=0, label=<\n"
                         "    <TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"0\" "
                         "CELLPADDING=\"2\">\n     <TR>\n"
                         "      <TD COLSPAN=\"2\"><B>States Legend</B></TD>\n     </TR>\n");
    // A state's identifier is its index plus 1, so the legend's numbers agree with those on the
    // edges.
    for (std::size_t i = 0; i < states_.size(); ++i) {
      OStream_printf(out_,
                     "<TR><TD><FONT COLOR=\"blue\">%d:</FONT></TD><TD><FONT "
                     "COLOR=\"black\">",
                     static_cast<int>(i + 1));
      node_ptr eqs = BddEnc_assign_symbols(enc_, states_[i], current_, false, nullptr);
      // The first assignment goes without a comma, which gives a list such as "x = 1, y = 0".
      for (node_ptr l = eqs; l != Nil; l = cdr(l))
        OStream_nprintf(out_, printer_, l == eqs ? "%N" : ", %N", car(l));
      free_list(TesselEnv_nodes(env_), eqs);
      OStream_printf(out_, "</FONT></TD></TR>\n");
    }
    OStream_printf(out_, " </TABLE> >];\n}\n");
    // The brace printed just before closes the group of the legend; this one closes the digraph
    // opened in begin.
    OStream_printf(out_, "\n}");
  }

  BddFsm_ptr fsm_;
  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  TesselEnv_ptr env_;
  int format_;
  OStream_ptr out_;
  MasterPrinter_ptr printer_;
  NodeList_ptr current_ = nullptr, inputs_ = nullptr, nexts_ = nullptr;
  std::unordered_map<bdd_ptr, int> ids_;
  std::vector<bdd_ptr> states_; // by identifier - 1, one reference each
};

// The wrappers' frame: a line of 70 number signs on the output stream
// before and after the report.
template <typename Report> int framed(TesselEnv_ptr env, Report report) {
  // The frame goes to the environment's output stream even when the report itself writes to
  // another one, so a listing sent elsewhere does not contain these lines.
  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  const std::string rule(70, '#');
  OStream_printf(out, "%s\n", rule.c_str());
  report();
  OStream_printf(out, "%s\n", rule.c_str());
  return 0;
}

} // namespace

void BddFsm_check_machine(BddFsm_ptr self) {
  TesselEnv_ptr env = env_of(self);
  DDMgr_ptr dd = self->dd;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  Logger_vlog(TesselEnv_logger(env), TesselEnv_options(env), 1,
              "Checking totality and deadlock states.\n");
  const bool no_init = bdd_is_false(dd, self->init);
  if (no_init) ErrorMgr_warning_fsm_init_empty(errors);
  if (bdd_is_false(dd, self->invar)) ErrorMgr_warning_fsm_invar_empty(errors);
  BddHeld fair(dd, BddFsm_get_fair_states_inputs(self));
  if (bdd_is_false(dd, fair)) {
    // An empty initial set intersects nothing, so without the no_init test it would bring a second
    // warning about fairness on top of its own.
    ErrorMgr_warning_fsm_fairness_empty(errors);
  } else if (!no_init && !bdd_intersected(dd, self->init, fair)) {
    ErrorMgr_warning_fsm_init_and_fairness_empty(errors);
  }

  BddHeld stuck(dd, BddFsm_get_not_successor_states(self));
  OStream_printf(out, "\n%s", kRule);
  // With no state lacking a successor there can be no deadlock either, so the reachable states are
  // not needed and the check ends here.
  if (bdd_is_false(dd, stuck)) {
    OStream_printf(out, "The transition relation is total: No deadlock state exists\n%s", kRule);
    return;
  }
  OStream_printf(out, "The transition relation is not total. A state without\nsuccessors is:\n");
  print_one_state(self, stuck, out);
  // A state without successors is a deadlock only if it can be reached. If s2 is the only stuck
  // state and is unreachable, the relation is not total but the machine is deadlock-free. The
  // question is settled only when reachable states are at hand or the options ask for them;
  // otherwise a note leaves it open.
  if (BddFsm_reachable_states_computed(self) || opt_use_reachable_states(TesselEnv_options(env))) {
    BddHeld dead(dd, BddFsm_get_deadlock_states(self));
    if (bdd_is_false(dd, dead)) {
      OStream_printf(out, "However, all the states without successors are\n"
                          "non-reachable, so the machine is deadlock-free.\n");
    } else {
      OStream_printf(out, "The transition relation is not deadlock-free.\nA deadlock state is:\n");
      print_one_state(self, dead, out);
    }
  } else {
    OStream_printf(out, "NOTE: No-successor states could be non-reachable, so\n"
                        "      the machine could still be deadlock-free.\n"
                        "      Reachable states have to be computed to check this.\n");
  }
  OStream_printf(out, "%s", kRule);
}

void BddFsm_print_info(BddFsm_ptr self, OStream_ptr out) {
  DDMgr_ptr dd = self->dd;
  OStream_printf(out, "Statistics on BDD FSM machine.\n");
  OStream_printf(out, "BDD nodes representing init set of states: %d\n", bdd_size(dd, self->init));
  OStream_printf(out, "BDD nodes representing state constraints: %d\n", bdd_size(dd, self->invar));
  OStream_printf(out, "BDD nodes representing input constraints: %d\n", bdd_size(dd, self->input));
  // The next call writes to the underlying FILE directly. Flushing first keeps the lines above
  // ahead of its output.
  OStream_flush(out);
  BddTrans_print_short_info(self->trans, OStream_get_stream(out));
}

void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines,
                                        bool print_formula, OStream_ptr out) {
  BddEnc_ptr enc = self->enc;
  Legal reach(self, BddFsm_get_reachable_states, BddEnc_get_state_frozen_vars_mask_bdd);
  // Asked after Legal has fetched the reachable states, since that call may be what computes them.
  if (BddFsm_reachable_states_computed(self)) {
    OStream_printf(out, "system diameter: %d\n", BddFsm_get_diameter(self));
  } else {
    OStream_printf(out, "system diameter: N/A\n");
  }
  print_count(out, "reachable states", BddEnc_count_states_of_bdd(enc, reach.set),
              BddEnc_count_states_of_bdd(enc, reach.mask));
  // The listing wins over the formula when both are requested.
  if (print_states) {
    BddEnc_print_set_of_states(enc, reach.set, false, print_defines, nullptr, out, nullptr);
  } else if (print_formula) {
    NodeList_ptr vars = committed_vars(enc, SymbTable_get_layers_sf_vars);
    // The formula is built from the set before fixing; the fixed one would add constraints on
    // variables the machine does not own.
    node_ptr formula = BddEnc_bdd_to_wff(enc, reach.free_set, vars);
    NodeList_destroy(vars);
    OStream_nprintf(out, TesselEnv_wff_printer(env_of(self)), "\nFORMULA = \n%N\n", formula);
  }
}

void BddFsm_print_fair_states_info(BddFsm_ptr self, bool print_states, OStream_ptr out) {
  BddEnc_ptr enc = self->enc;
  Legal fair(self, BddFsm_get_fair_states, BddEnc_get_state_frozen_vars_mask_bdd);
  print_count(out, "fair states", BddEnc_count_states_of_bdd(enc, fair.set),
              BddEnc_count_states_of_bdd(enc, fair.mask));
  if (print_states) BddEnc_print_set_of_states(enc, fair.set, false, true, nullptr, out, nullptr);
}

void BddFsm_print_fair_state_input_pairs_info(BddFsm_ptr self, bool print_pairs, OStream_ptr out) {
  BddEnc_ptr enc = self->enc;
  // Pairs need the mask that covers the input variables as well; the state mask alone would let
  // input codes without a value into both counts.
  Legal pairs(self, BddFsm_get_fair_states_inputs, BddEnc_get_state_frozen_input_vars_mask_bdd);
  print_count(out, "Fair state-input pairs", BddEnc_count_states_inputs_of_bdd(enc, pairs.set),
              BddEnc_count_states_inputs_of_bdd(enc, pairs.mask));
  if (print_pairs) {
    BddEnc_print_set_of_state_input_pairs(enc, pairs.set, false, nullptr, out, nullptr);
  }
}

void BddFsm_print_fair_transitions_info(BddFsm_ptr self, int format, OStream_ptr out) {
  Legal pairs(self, BddFsm_get_fair_states_inputs, BddEnc_get_state_frozen_input_vars_mask_bdd);
  // The count goes to the environment's output stream and not to out, so out receives nothing but
  // the listing in the chosen format.
  print_count(StreamMgr_get_output_ostream(TesselEnv_streams(env_of(self))), "Fair transitions",
              BddFsm_count_transitions(self, pairs.set),
              BddEnc_count_states_inputs_of_bdd(self->enc, pairs.mask));
  // The silent format ends after the count. It must not get as far as TransPrinter, whose begin
  // has no case for it.
  if (format == BDD_FSM_TRANS_PRINTER_SILENT) return;
  TransPrinter(self, format, out).run(pairs.set);
}

int BddFsm_print_reachable_states(BddFsm_ptr self, TesselEnv_ptr env, OStream_ptr out,
                                  bool print_states, bool print_defines, bool print_formula) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  // Both options are set before the report starts, because the reachable states may be computed
  // inside it. They remain set after the return.
  set_forward_search(opts);
  set_print_reachable(opts);
  return framed(env, [&] {
    BddFsm_print_reachable_states_info(self, print_states, print_defines, print_formula, out);
  });
}

int BddFsm_print_fair_states(BddFsm_ptr self, TesselEnv_ptr env, OStream_ptr out,
                             bool print_states) {
  return framed(env, [&] { BddFsm_print_fair_states_info(self, print_states, out); });
}

int BddFsm_print_fair_state_input_pairs(BddFsm_ptr self, TesselEnv_ptr env, OStream_ptr out,
                                        bool print_pairs) {
  return framed(env, [&] { BddFsm_print_fair_state_input_pairs_info(self, print_pairs, out); });
}

int BddFsm_print_fair_transitions(BddFsm_ptr self, TesselEnv_ptr env, int format, OStream_ptr out) {
  return framed(env, [&] { BddFsm_print_fair_transitions_info(self, format, out); });
}

// Collects the wanted parts as ADDs, with adds and names kept parallel, then hands both to the
// encoder and returns the result of its dump.
int BddFsm_dump_fsm(BddFsm_ptr self, TesselEnv_ptr env, node_ptr expr, const char* label, bool init,
                    bool invar, bool trans, bool fair, bool reachable, FILE* file) {
  (void)env;
  DDMgr_ptr dd = self->dd;
  std::vector<std::string> names;
  std::vector<add_ptr> adds;
  // The getter's BDD is released when the lambda ends; the ADD made from it keeps its own
  // reference, which later passes to the array.
  auto part = [&](bool wanted, const char* name, bdd_ptr (*get)(BddFsm_ptr)) {
    if (!wanted) return;
    BddHeld b(dd, get(self));
    adds.push_back(bdd_to_add(dd, b));
    names.emplace_back(name);
  };
  part(init, "Init", [](BddFsm_ptr m) { return BddFsm_get_init(m); });
  part(invar, "Invar", [](BddFsm_ptr m) { return BddFsm_get_state_constraints(m); });
  part(trans, "Trans", BddFsm_get_monolithic_trans_bdd);
  part(fair, "Fair", BddFsm_get_fair_states);
  part(reachable, "Reachables", BddFsm_get_reachable_states);
  if (expr != Nil) {
    // One expression may encode to several ADDs, so each gets its own entry, named by the label
    // and an index in brackets. The label must therefore not be null when an expression is given.
    AddArray_ptr encoded = BddEnc_expr_to_addarray(self->enc, expr, Nil);
    const int n = AddArray_get_size(encoded);
    const int width = static_cast<int>(std::floor(std::log10(static_cast<double>(n))));
    for (int i = 0; i < n; ++i) {
      // The duplicate is needed because encoded releases its own elements when it is destroyed
      // below, while the array all takes over one reference for each entry.
      adds.push_back(add_dup(AddArray_get_n(encoded, i)));
      char buf[64];
      std::snprintf(buf, sizeof buf, "[%0*d]", width, i);
      names.push_back(std::string(label) + buf);
    }
    AddArray_destroy(dd, encoded);
  }
  AddArray_ptr all = AddArray_create(static_cast<int>(adds.size()));
  std::vector<const char*> onames;
  for (std::size_t i = 0; i < adds.size(); ++i) {
    AddArray_set_n(dd, all, static_cast<int>(i), adds[i]); // takes the reference
    // These pointers lead into the strings of names, which must not be changed or extended until
    // the dump is done.
    onames.push_back(names[i].c_str());
  }
  const int r = BddEnc_dump_addarray_dot(self->enc, all, onames.data(), file);
  // Releases the ADDs too, as the array took their references, so adds must not be freed
  // separately.
  AddArray_destroy(dd, all);
  return r;
}
