// The AIGER-to-model converter. Symbols are flat identifiers; AND gates,
// fairness, justice, bad and output literals become DEFINEs, so that the
// other expressions name them instead of repeating their structure.
#include "caldra/core/aig/Aig2Smv.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Prefetch.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Aig2Smv {
public:
  TesselEnv_ptr env;
  aiger* aig;
  std::vector<node_ptr> lit2sym;
  // DEFINEs in the order they were made, with an index for lookup.
  std::vector<std::pair<node_ptr, node_ptr>> defines;
  // The index, made on first use (by the substitutions, once every define
  // is made): most reads need none. A name made twice has its last body.
  std::unordered_map<node_ptr, node_ptr> define_body;
  bool indexed_defines = false;
  const std::unordered_map<node_ptr, node_ptr>& bodies() {
    if (!indexed_defines) {
      define_body.reserve(defines.size());
      for (auto d = defines.rbegin(); d != defines.rend(); ++d)
        define_body.emplace(d->first, d->second);
      indexed_defines = true;
    }
    return define_body;
  }
  std::unordered_map<node_ptr, node_ptr> expand_memo;
  PtrMap<PtrMapMember> booleanized_roots; // see Aig2Smv_booleanized_roots
  // See Aig2Smv_booleanized_circuit: null unless exact.
  std::unique_ptr<Aig2SmvCircuit> circuit;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  node_ptr init;
  node_ptr trans;
  node_ptr invar = Nil;
  // The constraints over inputs: the machine reads INVAR over states only,
  // so these constrain the transitions (a step's inputs label its
  // transition).
  node_ptr input_constraints = Nil;
  std::vector<std::pair<node_ptr, node_ptr>> assigns; // (init(s) or next(s), value)
  std::vector<node_ptr> outputs;                      // file order
  bool outputs_are_justice = false;
  std::vector<node_ptr> bads;                 // file order
  std::vector<std::vector<node_ptr>> justice; // file order
  std::vector<node_ptr> fairness;             // file order
  bool sequential = false;
  bool built = false;
  bool recognition_applied = false;
  bool functional = true;
  bool recognition = false;

  NodeMgr_ptr nm() const { return TesselEnv_nodes(env); }
  ExprMgr_ptr em() const { return TesselEnv_exprs(env); }
  node_ptr lit(unsigned l) const {
    if (l == 0) return ExprMgr_false(em());
    if (l == 1) return ExprMgr_true(em());
    if (l & 1u) return ExprMgr_not(em(), lit(l - 1));
    return lit2sym[l / 2];
  }
  // A flat identifier: DOT(null, ATOM name).
  node_ptr symbol(const char* name) const {
    return NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, name));
  }
  node_ptr symbol(const std::string& name) const { return symbol(name.c_str()); }
  node_ptr define(const std::string& name, node_ptr body) {
    node_ptr s = symbol(name);
    defines.emplace_back(s, body);
    return s;
  }
  void process();
  void name_gates(const std::unordered_map<unsigned, const char*>& names, bool any_name);
  void define_gates();
  // Per AIGER variable, the index of the AND gate defining it, else ~0u:
  // made on first use and shared by the passes over the circuit.
  std::vector<unsigned> gate_index;
  const std::vector<unsigned>& gate_indices() {
    if (gate_index.empty()) {
      gate_index.assign(lit2sym.size(), ~0u);
      for (unsigned i = 0; i < aig->num_ands; ++i)
        gate_index[aig->ands[i].lhs / 2] = i;
    }
    return gate_index;
  }
  // Arrays of the translation's passes (per variable, or per define for
  // the names noted Boolean), each pass's in turn: one pass's array takes
  // the pages the one before it touched, not fresh ones. Released once the
  // model is made.
  std::vector<node_ptr> scratch[2];
  void release_scratch() {
    for (std::vector<node_ptr>& s : scratch)
      std::vector<node_ptr>().swap(s);
  }
  void note_booleanized();
  template <class F> void for_each_root(F&& f);
  template <class F> void for_each_property_literal(F&& f);
  void note_next_free();
  // A name given twice (two items with one symbol, or a symbol equal to a
  // generated name) is a located "multiple declaration" error.
  // Every variable takes the shared Boolean type, which removing the layer
  // leaves alone: a type of its own would cost each input some 64 bytes.
  void declare_var(node_ptr name, bool input) {
    if (!SymbLayer_can_declare_var(layer, name))
      ErrorMgr_error_redefining(TesselEnv_errors(env), name);
    if (input)
      SymbLayer_declare_input_var(layer, name, SymbTablePkg_boolean_type(env));
    else
      SymbLayer_declare_state_var(layer, name, SymbTablePkg_boolean_type(env));
  }
  void declare_define(node_ptr name, node_ptr body) {
    if (!SymbLayer_can_declare_define(layer, name))
      ErrorMgr_error_redefining(TesselEnv_errors(env), name);
    SymbLayer_declare_define(layer, name, Nil, body);
  }
  // Whether the literal's cone holds an input; the answers for every
  // variable walked are kept, so that constraints over one shared cone
  // walk it once.
  bool reads_inputs(unsigned l);
  std::vector<signed char> cone_reads_inputs;        // per variable: unknown, no, yes or open
  std::vector<std::pair<unsigned, bool>> reads_todo; // reads_inputs' work stack, reused
  bool apply_recognition(std::unordered_map<node_ptr, node_ptr>& input2latch,
                         std::vector<node_ptr>& initialised,
                         std::vector<std::pair<node_ptr, node_ptr>>& unrecognised);
  node_ptr sub_and_simp(node_ptr e, const std::unordered_map<node_ptr, node_ptr>& map,
                        std::unordered_map<node_ptr, node_ptr>& memo);
  std::shared_ptr<const FlatHierarchyKnownDependencies> known_dependencies(FlatHierarchy_ptr fh);
};

namespace {

// The generated name of the i-th item of a kind: prefix, i, "__".
std::string indexed(const char* prefix, unsigned i) {
  std::string name = prefix;
  name += std::to_string(i);
  name += "__";
  return name;
}

std::string item_name(const aiger_symbol& s, const char* prefix, unsigned i) {
  return s.name != nullptr ? std::string(s.name) : indexed(prefix, i);
}

} // namespace

namespace {

// One more than the largest variable the file's literals name. The header's
// maximum may be far larger than the circuit (a text file may leave gaps),
// so tables indexed by variable are sized by this instead.
std::size_t variables_used(const aiger* aig) {
  unsigned largest = 0;
  auto note = [&](unsigned lit) { largest = std::max(largest, lit / 2); };
  for (unsigned i = 0; i < aig->num_ands; ++i) {
    note(aig->ands[i].lhs);
    note(aig->ands[i].rhs0);
    note(aig->ands[i].rhs1);
  }
  for (unsigned i = 0; i < aig->num_inputs; ++i)
    note(aig->inputs[i].lit);
  for (unsigned i = 0; i < aig->num_latches; ++i) {
    note(aig->latches[i].lit);
    note(aig->latches[i].next);
    note(aig->latches[i].reset);
  }
  for (auto [symbols, count] : {std::pair{aig->outputs, aig->num_outputs},
                                {aig->bad, aig->num_bad},
                                {aig->constraints, aig->num_constraints},
                                {aig->fairness, aig->num_fairness}})
    for (unsigned i = 0; i < count; ++i)
      note(symbols[i].lit);
  for (unsigned i = 0; i < aig->num_justice; ++i)
    for (unsigned j = 0; j < aig->justice[i].size; ++j)
      note(aig->justice[i].lits[j]);
  return std::size_t(largest) + 1;
}

} // namespace

Aig2Smv_ptr Aig2Smv_create(TesselEnv_ptr env, SymbTable_ptr st, aiger* aig) {
  auto* self = new Aig2Smv();
  self->env = env;
  self->aig = aig;
  self->st = st;
  const std::size_t variables = variables_used(aig);
  self->lit2sym.assign(variables, Nil);
  // The translation and the stages after it (encoding, the Boolean model,
  // writing) make some five shared nodes per signal: the table takes them
  // without growing step by step (and no larger, as its memory is fresh).
  NodeMgr_reserve(TesselEnv_nodes(env), 5 * std::uint64_t(variables));
  // A name a signal.
  UStringMgr_reserve(TesselEnv_strings(env), variables);
  self->init = ExprMgr_true(self->em());
  self->trans = ExprMgr_true(self->em());
  self->layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  return self;
}

void Aig2Smv_destroy(Aig2Smv_ptr self) {
  aiger_reset(self->aig);
  delete self;
}

void Aig2Smv_use_monitor_vars_recognition(Aig2Smv_ptr self, bool flag) {
  self->recognition = flag;
}
void Aig2Smv_use_relational_representation(Aig2Smv_ptr self, bool flag) {
  self->functional = !flag;
}

// Post-order over an explicit stack (circuits are deep): a gate's answer
// is known once both of its operands' are. A gate met again while open is
// on a cycle, which adds no input of its own.
bool Aig2Smv::reads_inputs(unsigned root) {
  enum : signed char { unknown = -1, no = 0, yes = 1, open = 2 };
  std::vector<signed char>& known = cone_reads_inputs;
  if (known.size() != lit2sym.size()) known.assign(lit2sym.size(), unknown);
  if (known[root / 2] == yes || known[root / 2] == no) return known[root / 2] == yes;
  auto& todo = reads_todo;
  todo.assign(1, {root / 2, false});
  while (!todo.empty()) {
    const auto [v, expanded] = todo.back();
    todo.pop_back();
    if (!expanded && known[v] != unknown) continue;
    const aiger_and* a = v == 0 ? nullptr : aiger_is_and(aig, 2 * v);
    if (a == nullptr) {
      known[v] = v != 0 && aiger_is_input(aig, 2 * v) != nullptr ? yes : no;
    } else if (!expanded) {
      known[v] = open;
      todo.emplace_back(v, true);
      todo.emplace_back(a->rhs0 / 2, false);
      todo.emplace_back(a->rhs1 / 2, false);
    } else {
      known[v] = known[a->rhs0 / 2] == yes || known[a->rhs1 / 2] == yes ? yes : no;
    }
  }
  return known[root / 2] == yes;
}

namespace {

// How many gates ahead the passes over the gates load the table entries they
// will look up: far enough for the loads to overlap, near enough to stay
// cached until used.
constexpr unsigned kAhead = 12;

// A pass's loads ahead of a lookup of the node (type, left, right): its
// bucket 2 * kAhead items before, then, kAhead items before, the first node
// of the bucket's chain and the operands the node manager's rules read.
void fetch_node(NodeMgr_ptr nodes, bool bucket, int type, node_ptr left, node_ptr right) {
  if (bucket) {
    NodeMgr_prefetch(nodes, type, left, right);
    return;
  }
  NodeMgr_prefetch_chain(nodes, type, left, right);
  Prefetch_line(left);
  Prefetch_line(right);
}

} // namespace

// Each gate's name, its generated one (as indexed("___aiger_a", i)) unless
// an input, latch or output of its literal names it, interned as
// symbol(name) does, in three passes over the gates: the texts, their atoms,
// then the identifiers. Each pass starts loading the table entries of the
// gate kAhead places on: nearly every name is new, so that each lookup
// would otherwise wait on memory in turn.
void Aig2Smv::name_gates(const std::unordered_map<unsigned, const char*>& names, bool any_name) {
  const unsigned n = aig->num_ands;
  UStringMgr_ptr strings = TesselEnv_strings(env);
  NodeMgr_ptr nodes = nm();
  struct Text {
    const char* text;
    std::size_t size;
    std::uint64_t hash;
    bool quoted; // interned through the escaping of quoted texts
    char generated[32];
  };
  Text ring[kAhead + 1];
  auto prepare = [&](unsigned i, Text& t) {
    const char* name = nullptr;
    if (any_name) {
      auto named = names.find(aig->ands[i].lhs);
      if (named != names.end()) name = named->second;
    }
    if (name == nullptr) {
      static constexpr char prefix[] = "___aiger_a";
      std::memcpy(t.generated, prefix, sizeof prefix - 1);
      char* end =
          std::to_chars(t.generated + sizeof prefix - 1, t.generated + sizeof t.generated - 3, i)
              .ptr;
      std::memcpy(end, "__", 3);
      t.text = t.generated;
      t.size = std::size_t(end + 2 - t.generated);
      t.quoted = false; // a generated name holds no quote
    } else {
      t.text = name;
      t.size = std::strlen(name);
      t.quoted = std::memchr(t.text, '"', t.size) != nullptr;
    }
    if (!t.quoted) {
      t.hash = UStringMgr_text_hash(t.text, t.size);
      UStringMgr_prefetch(strings, t.hash);
    }
  };
  // The gate's slot of lit2sym holds its string, then its atom, then its
  // identifier.
  auto atom = [&](unsigned i) -> node_ptr& { return lit2sym[aig->ands[i].lhs / 2]; };
  for (unsigned i = 0; i < n + kAhead; ++i) {
    if (i < n) prepare(i, ring[i % (kAhead + 1)]);
    if (i < kAhead) continue;
    const Text& t = ring[(i - kAhead) % (kAhead + 1)];
    string_ptr s = t.quoted ? UStringMgr_escape_string_for_atom(strings, t.text)
                            : UStringMgr_find_hashed(strings, t.text, t.size, t.hash);
    atom(i - kAhead) = reinterpret_cast<node_ptr>(s);
  }
  for (unsigned i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) NodeMgr_prefetch(nodes, ATOM, atom(i + 2 * kAhead), Nil);
    if (i + kAhead < n) NodeMgr_prefetch_chain(nodes, ATOM, atom(i + kAhead), Nil);
    atom(i) = NodeMgr_find_node(nodes, ATOM, atom(i), Nil);
  }
  for (unsigned i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) NodeMgr_prefetch(nodes, DOT, Nil, atom(i + 2 * kAhead));
    if (i + kAhead < n) NodeMgr_prefetch_chain(nodes, DOT, Nil, atom(i + kAhead));
    atom(i) = NodeMgr_find_node(nodes, DOT, Nil, atom(i));
  }
}

// Each gate's define, the conjunction lit(rhs0) & lit(rhs1) over the names,
// in two passes over the gates, each loading the table entries kAhead gates
// on: the negations of the names the gates read negated, then the
// conjunctions.
void Aig2Smv::define_gates() {
  const unsigned n = aig->num_ands;
  NodeMgr_ptr nodes = nm();
  // Per AIGER variable, the negation of its name, once a gate reads it.
  std::vector<node_ptr>& negation = scratch[0];
  negation.assign(lit2sym.size(), Nil);
  // ahead: 2 the bucket, 1 the chain, 0 the negation made.
  auto negate = [&](unsigned l, int ahead) {
    if ((l & 1u) == 0 || l < 2 || negation[l / 2] != Nil) return;
    if (ahead == 0)
      negation[l / 2] = ExprMgr_not(em(), lit2sym[l / 2]);
    else
      fetch_node(nodes, ahead == 2, NOT, lit2sym[l / 2], Nil);
  };
  for (unsigned i = 0; i < n; ++i)
    for (int ahead : {2, 1, 0})
      if (i + ahead * kAhead < n) {
        negate(aig->ands[i + ahead * kAhead].rhs0, ahead);
        negate(aig->ands[i + ahead * kAhead].rhs1, ahead);
      }
  auto operand = [&](unsigned l) {
    if (l < 2) return l == 0 ? ExprMgr_false(em()) : ExprMgr_true(em());
    return l & 1u ? negation[l / 2] : lit2sym[l / 2];
  };
  for (unsigned i = 0; i < n; ++i) {
    for (int ahead : {2, 1})
      if (i + ahead * kAhead < n) {
        const aiger_and& a = aig->ands[i + ahead * kAhead];
        fetch_node(nodes, ahead == 2, AND, operand(a.rhs0), operand(a.rhs1));
      }
    const aiger_and& a = aig->ands[i];
    defines.emplace_back(lit2sym[a.lhs / 2], ExprMgr_and(em(), operand(a.rhs0), operand(a.rhs1)));
  }
}

void Aig2Smv::process() {
  StreamMgr_ptr out = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  std::unordered_map<node_ptr, node_ptr> input2latch;
  std::vector<node_ptr> initialised;
  std::vector<std::pair<node_ptr, node_ptr>> unrecognised;

  for (unsigned i = 0; i < aig->num_inputs; ++i)
    lit2sym[aig->inputs[i].lit / 2] = symbol(item_name(aig->inputs[i], "_aiger_i", i));
  for (unsigned i = 0; i < aig->num_latches; ++i)
    lit2sym[aig->latches[i].lit / 2] = symbol(item_name(aig->latches[i], "_aiger_l", i));
  // The name of a literal as aiger_get_symbol finds it (the first item of
  // the inputs, latches and outputs with that literal), from one table.
  // A file without symbols (as most are) needs no table: no gate is named.
  std::unordered_map<unsigned, const char*> names;
  const std::initializer_list<std::pair<aiger_symbol*, unsigned>> items_lists = {
      {aig->inputs, aig->num_inputs},
      {aig->latches, aig->num_latches},
      {aig->outputs, aig->num_outputs}};
  bool any_name = false;
  for (const auto& [items, n] : items_lists)
    for (unsigned i = 0; i < n && !any_name; ++i)
      any_name = items[i].name != nullptr;
  if (any_name)
    for (const auto& [items, n] : items_lists)
      for (unsigned i = 0; i < n; ++i)
        names.emplace(items[i].lit, items[i].name);
  name_gates(names, any_name);

  std::size_t named_items =
      std::size_t(aig->num_ands) + aig->num_fairness + aig->num_bad + aig->num_outputs;
  for (unsigned j = 0; j < aig->num_justice; ++j)
    named_items += aig->justice[j].size;
  defines.reserve(named_items);
  // The layer takes every variable and define of the file at once.
  SymbLayer_reserve(layer, std::size_t(aig->num_inputs) + aig->num_latches + named_items);

  for (unsigned i = 0; i < aig->num_inputs; ++i)
    declare_var(lit(aig->inputs[i].lit), true);
  sequential = aig->num_latches > 0;

  define_gates();
  for (unsigned i = 0; i < aig->num_fairness; ++i)
    fairness.push_back(
        define(item_name(aig->fairness[i], "_aiger_f", i), lit(aig->fairness[i].lit)));
  for (unsigned j = 0; j < aig->num_justice; ++j) {
    const aiger_symbol& js = aig->justice[j];
    std::vector<node_ptr> names;
    for (unsigned i = 0; i < js.size; ++i) {
      std::string name = js.name != nullptr
                             ? std::string(js.name) + "_" + std::to_string(i)
                             : "_aiger_j_" + std::to_string(j) + "_" + std::to_string(i) + "__";
      names.push_back(define(name, lit(js.lits[i])));
    }
    justice.push_back(std::move(names));
  }
  for (unsigned i = 0; i < aig->num_bad; ++i)
    bads.push_back(define(item_name(aig->bad[i], "_aiger_o", i), lit(aig->bad[i].lit)));

  if (aig->num_bad > 0 || aig->num_justice > 0 || aig->num_fairness > 0) {
    if (aig->num_outputs > 0) {
      StreamMgr_print_output(
          out,
          "AIG input file cotains %d bads %d justice constraints, %d fairness constraints, "
          "and %d outputs.\n",
          aig->num_bad, aig->num_justice, aig->num_fairness, aig->num_outputs);
      StreamMgr_print_output(out, "We ignore the outputs as properties, and we consider only "
                                  "bds, justice, and fairness as properties\n");
    }
  } else if (aig->num_outputs > 0) {
    if (aig->num_outputs == 1) {
      StreamMgr_print_output(out, "AIG input file cotains %d output\n", aig->num_outputs);
      StreamMgr_print_output(out, "We consider it as a bad property.\n");
    } else {
      StreamMgr_print_output(out, "AIG input file cotains %d outputs\n", aig->num_outputs);
      StreamMgr_print_output(out, "We consider them as justice properties.\n");
      outputs_are_justice = true;
    }
    for (unsigned i = 0; i < aig->num_outputs; ++i)
      outputs.push_back(
          define(item_name(aig->outputs[i], "_aiger_o", i), lit(aig->outputs[i].lit)));
  }

  for (unsigned i = 0; i < aig->num_latches; ++i) {
    const aiger_symbol& l = aig->latches[i];
    node_ptr s = lit(l.lit);
    node_ptr n = lit(l.next);
    node_ptr r = lit(l.reset);
    declare_var(s, false);
    if (recognition) {
      const bool reset_false = l.reset == 0;
      // next(s) := i for an input i; a negated input (next(s) := !i) is no
      // such pattern: the input itself would stay in the model
      if (reset_false && aiger_sign(l.next) == 0 && aiger_is_input(aig, l.next) != nullptr) {
        input2latch[n] = s;
        StreamMgr_nprint_output(out, wff, "[MVR] \"next(%N) := %N\" -> ", s, n);
        StreamMgr_print_output(out, "Non determinism pattern recognized\n");
      } else if (reset_false && l.next == 1) {
        initialised.push_back(s);
        StreamMgr_nprint_output(out, wff,
                                "[MVR] \"next(%N) := TRUE\" -> Aiger initialized pattern "
                                "recognized\n",
                                s);
      } else {
        StreamMgr_nprint_output(out, wff, "[MVR] Pattern not recognized for variable '%N'\n", s);
        StreamMgr_nprint_output(out, wff, "-- Next value is '%N'\n", n);
        unrecognised.emplace_back(s, reset_false ? n : Nil);
      }
    }
    if (functional) {
      if (r != s) assigns.emplace_back(NodeMgr_find_node(nm(), SMALLINIT, s, Nil), r);
      assigns.emplace_back(NodeMgr_find_node(nm(), NEXT, s, Nil), n);
    } else {
      init = ExprMgr_and(em(), ExprMgr_equal(em(), s, r, st), init);
      trans = ExprMgr_and(em(), ExprMgr_equal(em(), ExprMgr_next(em(), s, st), n, st), trans);
    }
  }

  for (unsigned i = 0; i < aig->num_constraints; ++i) {
    node_ptr c = lit(aig->constraints[i].lit);
    node_ptr& section = reads_inputs(aig->constraints[i].lit) ? input_constraints : invar;
    section = section == Nil ? c : ExprMgr_and(em(), section, c);
  }

  if (recognition && apply_recognition(input2latch, initialised, unrecognised)) {
    release_scratch();
    built = true;
    return;
  }
  for (std::size_t i = 0; i < defines.size(); ++i) {
    if (i + kAhead < defines.size())
      SymbLayer_prefetch_declaration(layer, defines[i + kAhead].first);
    declare_define(defines[i].first, defines[i].second);
  }
  // Every define is Boolean by construction: its name needs no check.
  std::vector<node_ptr>& boolean = scratch[0];
  boolean.clear();
  for (const auto& [name, body] : defines)
    boolean.push_back(name);
  TypeChecker_note_boolean_expressions(SymbTable_get_type_checker(st), boolean);
  note_booleanized();
  release_scratch();
  note_next_free();
  built = true;
}

// The defines the file's properties name (the output, bad, justice and
// fairness items and the gates in their cones) hold no next: the property
// checks need not walk them.
void Aig2Smv::note_next_free() {
  const std::size_t nvars = lit2sym.size();
  const std::vector<unsigned>& gate_of = gate_indices();
  std::vector<bool> seen(nvars, false);
  std::vector<node_ptr> names;
  std::vector<unsigned> todo;
  auto reach = [&](unsigned root) {
    todo.assign(1, root / 2);
    while (!todo.empty()) {
      const unsigned v = todo.back();
      todo.pop_back();
      if (seen[v] || gate_of[v] == ~0u) continue;
      seen[v] = true;
      names.push_back(lit2sym[v]);
      const aiger_and& a = aig->ands[gate_of[v]];
      todo.push_back(a.rhs0 / 2);
      todo.push_back(a.rhs1 / 2);
    }
  };
  for_each_property_literal(reach);
  // The items' own defines follow the gates in the list of defines.
  for (std::size_t k = aig->num_ands; k < defines.size(); ++k)
    names.push_back(defines[k].first);
  Compile_check_note_next_free(st, names);
}

// Calls f on the literal of each output, bad state, fairness and justice
// item, in that order.
template <class F> void Aig2Smv::for_each_property_literal(F&& f) {
  for (const aiger_symbol* items : {aig->outputs, aig->bad, aig->fairness}) {
    const unsigned n = items == aig->outputs ? aig->num_outputs
                       : items == aig->bad   ? aig->num_bad
                                             : aig->num_fairness;
    for (unsigned i = 0; i < n; ++i)
      f(items[i].lit);
  }
  for (unsigned j = 0; j < aig->num_justice; ++j)
    for (unsigned i = 0; i < aig->justice[j].size; ++i)
      f(aig->justice[j].lits[i]);
}

// Calls f on the literal of each root the machine's sections booleanise: the
// latches' next states and resets, the constraints, the fairness constraints
// and the outputs taken as justice, in that order.
template <class F> void Aig2Smv::for_each_root(F&& f) {
  for (unsigned i = 0; i < aig->num_latches; ++i) {
    f(aig->latches[i].next);
    f(aig->latches[i].reset);
  }
  for (unsigned i = 0; i < aig->num_constraints; ++i)
    f(aig->constraints[i].lit);
  for (unsigned i = 0; i < aig->num_fairness; ++i)
    f(aig->fairness[i].lit);
  if (outputs_are_justice)
    for (unsigned i = 0; i < aig->num_outputs; ++i)
      f(aig->outputs[i].lit);
}

// The Boolean model's booleanisation of the names the machine's sections
// reach (the gates in the cones of the latches' next states and resets, of
// the constraints and of the fairness and justice constraints), made from
// the circuit as the booleaniser makes it from the define bodies: a
// variable is itself, a negated literal the negation of its variable's, a
// gate the conjunction of its operands' (the body's own simplifications,
// constants and equal operands, hold of the booleanised operands as well).
void Aig2Smv::note_booleanized() {
  const std::size_t nvars = lit2sym.size();
  const std::vector<unsigned>& gate_of = gate_indices();
  // The gates to booleanise, each after its operands: in post-order over
  // the roots in turn, or in the file's order.
  std::vector<unsigned> order;
  // Where every gate reads only gates listed before it (as in a reencoded
  // file), the gates in the roots' cones are marked in one sweep down the
  // list, and taken in the file's order, as below.
  bool every_gate_ascends = true;
  for (unsigned i = 0; i < aig->num_ands && every_gate_ascends; ++i) {
    const aiger_and& a = aig->ands[i];
    for (unsigned w : {a.rhs0 / 2, a.rhs1 / 2})
      every_gate_ascends = every_gate_ascends && (gate_of[w] == ~0u || gate_of[w] < i);
  }
  if (every_gate_ascends) {
    std::vector<bool> in_cone(nvars, false);
    for_each_root([&](unsigned l) { in_cone[l / 2] = true; });
    for (unsigned i = aig->num_ands; i-- > 0;) {
      const aiger_and& a = aig->ands[i];
      if (!in_cone[a.lhs / 2]) continue;
      in_cone[a.rhs0 / 2] = true;
      in_cone[a.rhs1 / 2] = true;
    }
    for (unsigned i = 0; i < aig->num_ands; ++i)
      if (in_cone[aig->ands[i].lhs / 2]) order.push_back(aig->ands[i].lhs / 2);
  } else {
    std::vector<bool> done(nvars, false);
    std::vector<std::pair<unsigned, bool>> stack;
    // Post-order over an explicit stack (circuits are deep); the file's
    // check left no cycle.
    auto reach = [&](unsigned root) {
      stack.assign(1, {root / 2, false});
      while (!stack.empty()) {
        const auto [v, ready] = stack.back();
        if (done[v] || v == 0 || gate_of[v] == ~0u) {
          stack.pop_back();
          continue;
        }
        const aiger_and& a = aig->ands[gate_of[v]];
        if (!ready) {
          stack.back().second = true;
          for (unsigned w : {a.rhs1 / 2, a.rhs0 / 2})
            if (!done[w] && w != 0 && gate_of[w] != ~0u) stack.emplace_back(w, false);
          continue;
        }
        stack.pop_back();
        done[v] = true;
        order.push_back(v);
      }
    };
    for_each_root(reach);
    // The gates' own order instead where it lists each operand before its
    // gate (as a reencoded file does): operands are then booleanised well
    // before their gates, so that the conjunctions' entries can be loaded
    // ahead.
    bool ascending = true;
    for (unsigned i = 0; i < aig->num_ands && ascending; ++i) {
      const aiger_and& a = aig->ands[i];
      if (!done[a.lhs / 2]) continue;
      for (unsigned w : {a.rhs0 / 2, a.rhs1 / 2})
        ascending = ascending && (w == 0 || gate_of[w] == ~0u || gate_of[w] < i);
    }
    if (ascending) {
      order.clear();
      for (unsigned i = 0; i < aig->num_ands; ++i)
        if (done[aig->ands[i].lhs / 2]) order.push_back(aig->ands[i].lhs / 2);
    }
  }
  // Per AIGER variable: null until booleanised, and the negation of that.
  std::vector<node_ptr>& bool_of = scratch[0];
  std::vector<node_ptr>& negated = scratch[1];
  bool_of.assign(nvars, Nil);
  negated.assign(nvars, Nil);
  for (unsigned i = 0; i < aig->num_inputs; ++i)
    bool_of[aig->inputs[i].lit / 2] = lit2sym[aig->inputs[i].lit / 2];
  for (unsigned i = 0; i < aig->num_latches; ++i)
    bool_of[aig->latches[i].lit / 2] = lit2sym[aig->latches[i].lit / 2];
  // Whether each booleanisation made below is the plain conjunction of its
  // operands' (or the one operand the conjunction came to) or the plain
  // negation (see Aig2Smv_booleanized_circuit).
  bool exact = true;
  // Per AIGER variable, the literal whose booleanisation its own is: the
  // variable's for an input, a latch or a plain conjunction.
  std::vector<unsigned> literal(nvars, 0);
  for (std::size_t v = 0; v < nvars; ++v)
    literal[v] = unsigned(2 * v);
  auto literal_of = [&](unsigned l) { return l < 2 ? l : literal[l / 2] ^ (l & 1u); };
  auto plain = [](node_ptr e, int kind, node_ptr left, node_ptr right) {
    return node_get_type(e) == kind && car(e) == left && cdr(e) == right;
  };
  // The negation must be the booleanisation of the literal it resolves to:
  // the plain negation, the variable a double negation came back to, or the
  // other constant.
  auto negate = [&](unsigned v) {
    node_ptr n = ExprMgr_not(em(), bool_of[v]);
    negated[v] = n;
    const unsigned l = literal[v] ^ 1u;
    if (l < 2)
      exact = exact && n == (l == 0 ? ExprMgr_false(em()) : ExprMgr_true(em()));
    else if ((l & 1u) != 0)
      exact = exact && plain(n, NOT, bool_of[l / 2], Nil);
    else
      exact = exact && n == bool_of[l / 2];
  };
  auto blit = [&](unsigned l) {
    if (l < 2) return l == 0 ? ExprMgr_false(em()) : ExprMgr_true(em());
    if ((l & 1u) == 0) return bool_of[l / 2];
    if (negated[l / 2] == Nil) negate(l / 2);
    return negated[l / 2];
  };
  // Whether blit(l) is known without a new negation; when it needs one,
  // the negation's bucket (ahead 4) or chain (3) is loaded, or the negation
  // made (2).
  NodeMgr_ptr nodes = nm();
  auto ready = [&](unsigned l, int ahead) {
    if (l < 2 || ((l & 1u) == 0 ? bool_of[l / 2] != Nil : negated[l / 2] != Nil)) return true;
    if ((l & 1u) == 0 || bool_of[l / 2] == Nil) return false;
    if (ahead > 2) {
      fetch_node(nodes, ahead == 4, NOT, bool_of[l / 2], Nil);
      return false;
    }
    negate(l / 2);
    return true;
  };
  // Each conjunction's bucket is loaded 2 * kAhead gates before it is made
  // and its chain and operands kAhead gates before, the negations it reads
  // made when its bucket is loaded, their buckets and chains loaded 2 *
  // kAhead gates earlier: those of operands booleanised by then.
  const std::size_t n = order.size();
  for (std::size_t k = 0; k < n; ++k) {
    for (int ahead : {4, 3, 2, 1}) {
      if (k + ahead * kAhead >= n) continue;
      const aiger_and& a = aig->ands[gate_of[order[k + ahead * kAhead]]];
      if (ahead > 2) {
        ready(a.rhs0, ahead);
        ready(a.rhs1, ahead);
      } else if (ready(a.rhs0, 2) && ready(a.rhs1, 2)) {
        fetch_node(nodes, ahead == 2, AND, blit(a.rhs0), blit(a.rhs1));
      }
    }
    const unsigned v = order[k];
    const aiger_and& a = aig->ands[gate_of[v]];
    node_ptr left = blit(a.rhs0);
    node_ptr right = blit(a.rhs1);
    bool_of[v] = ExprMgr_and(em(), left, right);
    if (plain(bool_of[v], AND, left, right))
      literal[v] = 2 * v;
    else if (bool_of[v] == left) // a TRUE operand or two equal ones
      literal[v] = literal_of(a.rhs0);
    else if (bool_of[v] == right)
      literal[v] = literal_of(a.rhs1);
    else
      exact = false;
  }
  for_each_root([&](unsigned l) {
    node_ptr b = blit(l);
    if (node_get_type(b) == AND || node_get_type(b) == NOT)
      booleanized_roots.insert_or_assign(b, {});
  });
  // Each gate's name booleanises to its booleanisation, in the order made.
  Compile_expr2bexpr_note_known(st, lit2sym, bool_of, order);
  if (!exact || booleanized_roots.empty()) return;
  circuit = std::make_unique<Aig2SmvCircuit>();
  std::vector<Aig2SmvCircuit::Signal>& signals = circuit->signals;
  signals.resize(nvars);
  for (unsigned i = 0; i < aig->num_inputs; ++i)
    signals[aig->inputs[i].lit / 2] = {bool_of[aig->inputs[i].lit / 2], Aig2SmvCircuit::kLeaf,
                                       Aig2SmvCircuit::kLeaf};
  for (unsigned i = 0; i < aig->num_latches; ++i)
    signals[aig->latches[i].lit / 2] = {bool_of[aig->latches[i].lit / 2], Aig2SmvCircuit::kLeaf,
                                        Aig2SmvCircuit::kLeaf};
  circuit->leaves = std::size_t(aig->num_inputs) + aig->num_latches;
  for (unsigned v : order)
    if (literal[v] == 2 * v) {
      const aiger_and& a = aig->ands[gate_of[v]];
      signals[v] = {bool_of[v], literal_of(a.rhs0), literal_of(a.rhs1)};
      ++circuit->gates;
    }
  for_each_root([&](unsigned l) {
    node_ptr b = blit(l);
    if (node_get_type(b) == AND || node_get_type(b) == NOT)
      circuit->roots.insert_or_assign(b, literal_of(l));
  });
}

bool Aig2Smv::apply_recognition(std::unordered_map<node_ptr, node_ptr>& input2latch,
                                std::vector<node_ptr>& initialised,
                                std::vector<std::pair<node_ptr, node_ptr>>& unrecognised) {
  StreamMgr_ptr out = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  // The properties name DEFINEs that recognition would not declare, so a
  // file with bad-state, justice or fairness sections keeps the ordinary
  // translation.
  if (aig->num_constraints > 0 || aig->num_bad > 0 || aig->num_justice > 0 ||
      aig->num_fairness > 0 || initialised.size() != 1 || unrecognised.size() != 1 ||
      unrecognised[0].second == Nil) {
    StreamMgr_print_output(out, "[MVR] Cannot apply Monitor Variables Recognition\n");
    return false;
  }
  node_ptr I = initialised[0];
  node_ptr V = unrecognised[0].first;
  node_ptr e = unrecognised[0].second;
  StreamMgr_nprint_output(out, wff, "[MVR] Using \"%N\" as initialization variable\n", I);
  StreamMgr_nprint_output(out, wff, "[MVR] Using \"%N\" as model valid variable\n", V);
  node_ptr t = ExprMgr_true(em());
  node_ptr f = ExprMgr_false(em());

  StreamMgr_print_output(out, "[MVR] Init Substitution\n");
  std::unordered_map<node_ptr, node_ptr> map(input2latch.begin(), input2latch.end());
  map[I] = f;
  std::unordered_map<node_ptr, node_ptr> memo;
  init = sub_and_simp(e, map, memo);

  StreamMgr_print_output(out, "[MVR] Trans Substitution\n");
  map.clear();
  map[I] = t;
  map[V] = t;
  for (const auto& [input, latch] : input2latch)
    map[input] = ExprMgr_next(em(), latch, st);
  memo.clear();
  trans = sub_and_simp(e, map, memo);

  StreamMgr_print_output(out, "[MVR] Outputs Substitution\n");
  map.clear();
  map[I] = t;
  map[V] = t;
  // One map for every output: the memo is shared, so that outputs over
  // one cone substitute it once.
  memo.clear();
  for (node_ptr& o : outputs)
    o = sub_and_simp(o, map, memo);

  StreamMgr_print_output(out, "[MVR] Cleanup: Removing monitor variables\n");
  SymbLayer_remove_var(layer, I);
  SymbLayer_remove_var(layer, V);
  StreamMgr_print_output(out, "[MVR] Cleanup: Removing unused input variables\n");
  for (const auto& [input, latch] : input2latch)
    if (SymbLayer_is_variable_in_layer(layer, input)) SymbLayer_remove_var(layer, input);
  recognition_applied = true;
  return true;
}

// Bottom-up over an explicit stack: circuits are deep.
node_ptr Aig2Smv::sub_and_simp(node_ptr root, const std::unordered_map<node_ptr, node_ptr>& map,
                               std::unordered_map<node_ptr, node_ptr>& memo) {
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [e, ready] = stack.back();
    if (memo.count(e) != 0) {
      stack.pop_back();
      continue;
    }
    switch (node_get_type(e)) {
    case TRUEEXP:
    case FALSEEXP:
      memo[e] = e;
      stack.pop_back();
      continue;
    case DOT: {
      const auto& index = bodies();
      auto d = index.find(e);
      if (d == index.end()) {
        auto m = map.find(e);
        memo[e] = m != map.end() ? m->second : e;
        stack.pop_back();
      } else if (!ready) {
        stack.back().second = true;
        stack.emplace_back(d->second, false);
      } else {
        memo[e] = memo[d->second];
        stack.pop_back();
      }
      continue;
    }
    case IFF:
    case AND:
    case EQUAL:
    case NOT:
    case NEXT:
      break;
    default:
      error_unreachable_code();
    }
    node_ptr l = car(e);
    node_ptr r = cdr(e);
    if (!ready) {
      stack.back().second = true;
      if (l != Nil) stack.emplace_back(l, false);
      if (r != Nil) stack.emplace_back(r, false);
      continue;
    }
    stack.pop_back();
    node_ptr a = l != Nil ? memo[l] : Nil;
    node_ptr b = r != Nil ? memo[r] : Nil;
    switch (node_get_type(e)) {
    case IFF:
      memo[e] = ExprMgr_iff(em(), a, b);
      break;
    case AND:
      memo[e] = ExprMgr_and(em(), a, b);
      break;
    case EQUAL:
      memo[e] = ExprMgr_equal(em(), a, b, st);
      break;
    case NOT:
      memo[e] = ExprMgr_not(em(), a);
      break;
    default:
      memo[e] = ExprMgr_next(em(), a, st);
      break;
    }
  }
  return memo[root];
}

namespace {

// The AIGER variables a translated expression names, through a map from
// symbols; false when it holds a node other than a Boolean connective,
// NEXT, a constant or a mapped symbol. todo is the caller's work stack
// (reused over many calls).
template <class SymbolVar>
bool named_variables(node_ptr root, const SymbolVar& symbol_var, std::vector<unsigned>& out,
                     std::vector<node_ptr>& todo) {
  todo.assign(1, root);
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    const int type = node_get_type(e);
    if (NodeType_is_binary_connective(type) || type == EQUAL || type == NOTEQUAL) {
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    switch (type) {
    case TRUEEXP:
    case FALSEEXP:
      break;
    case DOT: {
      const long v = symbol_var(e);
      if (v < 0) return false;
      out.push_back(static_cast<unsigned>(v));
      break;
    }
    case NOT:
    case NEXT:
      todo.push_back(car(e));
      break;
    default:
      return false;
    }
  }
  return true;
}

// Calls f on each leaf of the AND spines of the record's INIT, INVAR and
// TRANS sections, in that order, left to right.
template <class F> void for_each_section_leaf(FlatHierarchy_ptr fh, F&& f) {
  std::vector<node_ptr> spine;
  for (node_ptr section :
       {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh)}) {
    spine.assign(1, section);
    while (!spine.empty()) {
      node_ptr e = spine.back();
      spine.pop_back();
      if (e == Nil) continue;
      if (node_get_type(e) == AND) {
        spine.push_back(cdr(e));
        spine.push_back(car(e));
        continue;
      }
      f(e);
    }
  }
}

} // namespace

// The variables of every constraint of the sections, as the dependency
// walker would find them, from the supports of the literals' cones: one row
// of bits over the inputs and latches per gate, made bottom-up from the
// define bodies as built. A gate's row is kept only while a gate that reads
// it is still to be made (or while a section names it), so the rows alive
// at once are the circuit's cut, not its gates. Null when a body holds a
// node the walk does not know, a cone is cyclic or the live rows would
// take more than 256 MB; constraints the walk does not know are left out.
// Either way the dependency walker answers what is missing.
std::shared_ptr<const FlatHierarchyKnownDependencies>
Aig2Smv::known_dependencies(FlatHierarchy_ptr fh) {
  const std::size_t nbits = std::size_t(aig->num_inputs) + aig->num_latches;
  // One bit per input and latch, and at least one word a row.
  const std::size_t words = std::max<std::size_t>(1, (nbits + 63) / 64);
  const std::size_t nvars = lit2sym.size();
  constexpr std::size_t kMaxLiveWords = std::size_t(1) << 25;
  enum : unsigned char { unseen, open, done };
  std::vector<unsigned char> state(nvars, unseen);
  std::vector<node_ptr> bit_symbol(nbits);
  // An input or latch stands for its bit; a gate for its row's slot.
  constexpr std::uint32_t none = ~0u;
  std::vector<std::uint32_t> bit_of(nvars, none);
  std::vector<std::uint32_t> slot_of(nvars, none);
  state[0] = done;
  for (std::size_t b = 0; b < nbits; ++b) {
    const unsigned lit =
        b < aig->num_inputs ? aig->inputs[b].lit : aig->latches[b - aig->num_inputs].lit;
    bit_of[lit / 2] = static_cast<std::uint32_t>(b);
    state[lit / 2] = done;
    bit_symbol[b] = lit2sym[lit / 2];
  }

  // The symbols the sections name directly: latches, their next values and
  // resets, and the constraints. Their rows stay to the end.
  std::unordered_map<node_ptr, unsigned> roots;
  std::vector<bool> pinned(nvars, false);
  auto root = [&](unsigned lit) {
    if (lit / 2 == 0) return;
    roots.emplace(lit2sym[lit / 2], lit / 2);
    pinned[lit / 2] = true;
  };
  for (unsigned i = 0; i < aig->num_latches; ++i) {
    root(aig->latches[i].lit);
    root(aig->latches[i].next);
    root(aig->latches[i].reset);
  }
  for (unsigned i = 0; i < aig->num_constraints; ++i)
    root(aig->constraints[i].lit);
  // And the literals of the defines past the gates (outputs, bad states,
  // fairness and justice), which properties name.
  for_each_property_literal([&](unsigned lit) { root(lit); });

  // The gates still to be made that read each variable.
  std::vector<std::uint32_t> readers(nvars, 0);
  for (unsigned i = 0; i < aig->num_ands; ++i) {
    ++readers[aig->ands[i].rhs0 / 2];
    ++readers[aig->ands[i].rhs1 / 2];
  }
  // The live rows, in chunks of slots that never move (one array grown to
  // hold them held its old copy beside the new one).
  constexpr std::size_t kChunkSlots = 256;
  std::vector<std::unique_ptr<std::uint64_t[]>> chunks;
  std::size_t slots_made = 0;
  auto slot_row = [&](std::uint32_t s) {
    return chunks[s / kChunkSlots].get() + std::size_t(s % kChunkSlots) * words;
  };
  std::vector<std::uint32_t> free_slots;
  auto take_slot = [&]() -> std::uint32_t {
    if (!free_slots.empty()) {
      const std::uint32_t s = free_slots.back();
      free_slots.pop_back();
      std::fill_n(slot_row(s), words, 0);
      return s;
    }
    if (slots_made % kChunkSlots == 0)
      chunks.emplace_back(new std::uint64_t[kChunkSlots * words]()); // zeroed
    return static_cast<std::uint32_t>(slots_made++);
  };
  // dst |= the support of variable w.
  auto merge = [&](std::uint64_t* dst, unsigned w) {
    if (bit_of[w] != none) {
      dst[bit_of[w] / 64] |= std::uint64_t(1) << (bit_of[w] % 64);
    } else if (slot_of[w] != none) {
      const std::uint64_t* src = slot_row(slot_of[w]);
      for (std::size_t k = 0; k < words; ++k)
        dst[k] |= src[k];
    }
  };

  // The AND gates are the first defines, in file order.
  const std::vector<unsigned>& gate_of = gate_indices();
  std::vector<unsigned> operands;
  std::vector<node_ptr> todo;
  std::vector<std::pair<unsigned, bool>> stack;
  for (unsigned i = 0; i < aig->num_ands; ++i) {
    stack.assign(1, {aig->ands[i].lhs / 2, false});
    while (!stack.empty()) {
      auto [v, ready] = stack.back();
      if (state[v] == done) {
        stack.pop_back();
        continue;
      }
      const aiger_and& a = aig->ands[gate_of[v]];
      const unsigned v0 = a.rhs0 / 2, v1 = a.rhs1 / 2;
      if (!ready) {
        if (state[v] == open) return nullptr;
        state[v] = open;
        stack.back().second = true;
        for (unsigned w : {v0, v1}) {
          if (state[w] == open || (state[w] == unseen && gate_of[w] == ~0u)) return nullptr;
          if (state[w] == unseen) stack.emplace_back(w, false);
        }
        continue;
      }
      stack.pop_back();
      operands.clear();
      auto symbol_var = [&](node_ptr sym) -> long {
        if (sym == lit2sym[v0]) return v0;
        if (sym == lit2sym[v1]) return v1;
        return -1;
      };
      // Without a constant operand the body names both operands' variables
      // (a conjunction, or the one literal when both are equal); a constant
      // may have decided it, and its body is read.
      if (a.rhs0 >= 2 && a.rhs1 >= 2)
        operands.assign({v0, v1});
      else if (!named_variables(defines[gate_of[v]].second, symbol_var, operands, todo))
        return nullptr;
      const std::uint32_t slot = take_slot();
      if (slots_made * words > kMaxLiveWords) return nullptr;
      slot_of[v] = slot;
      for (unsigned w : operands)
        merge(slot_row(slot), w);
      state[v] = done;
      for (unsigned w : {v0, v1})
        if (--readers[w] == 0 && !pinned[w] && slot_of[w] != none) {
          free_slots.push_back(slot_of[w]);
          slot_of[w] = none;
        }
    }
  }

  auto root_var = [&](node_ptr sym) -> long {
    auto hit = roots.find(sym);
    return hit != roots.end() ? long(hit->second) : -1;
  };
  auto known = std::make_shared<FlatHierarchyKnownDependencies>();
  known->vars = std::move(bit_symbol);
  known->words = words;
  // A row is made written out whole, then kept as its words with a bit set.
  std::vector<std::uint64_t> dense(words, 0);
  auto fill_dense = [&]() {
    std::fill(dense.begin(), dense.end(), 0);
    for (unsigned w : operands)
      merge(dense.data(), w);
  };
  auto add_row = [&]() {
    fill_dense();
    return known->add_row(dense.data());
  };
  // The leaves of the AND spines, as the constraints of each variable are
  // computed.
  for_each_section_leaf(fh, [&](node_ptr e) {
    operands.clear();
    if (known->row_of.count(e) != 0 || !named_variables(e, root_var, operands, todo)) return;
    known->row_of.emplace(e, add_row());
  });
  // The equations of the assignments, target := value, read the target's
  // variable and the value's.
  for (const auto& [target, value] : assigns) {
    operands.clear();
    if (!named_variables(value, root_var, operands, todo)) continue;
    auto var = roots.find(car(target));
    if (var == roots.end()) continue;
    fill_dense();
    const std::uint32_t own = bit_of[var->second];
    if (own != none && (dense[own / 64] >> (own % 64) & 1) != 0)
      known->value_reads_target.insert(target);
    merge(dense.data(), var->second);
    known->row_of_assign.emplace(target, std::make_pair(value, known->add_row(dense.data())));
  }
  // The defines past the gates: their bodies name the literals above.
  for (std::size_t d = aig->num_ands; d < defines.size(); ++d) {
    const auto& [name, body] = defines[d];
    operands.clear();
    if (!named_variables(body, root_var, operands, todo)) continue;
    known->row_of_define.emplace(name, std::make_pair(body, add_row()));
  }
  known->entries.shrink_to_fit();
  known->starts.shrink_to_fit();
  return known;
}

namespace {
void ensure_built(Aig2Smv_ptr self) {
  if (!self->built) self->process();
}
} // namespace

node_ptr Aig2Smv_get_symbol(Aig2Smv_ptr self, unsigned lit) {
  ensure_built(self);
  return self->lit(lit);
}
SymbTable_ptr Aig2Smv_get_symbol_table(Aig2Smv_ptr self) {
  ensure_built(self);
  return self->st;
}
SymbLayer_ptr Aig2Smv_get_layer(Aig2Smv_ptr self) {
  return self->layer;
}
node_ptr Aig2Smv_get_init(Aig2Smv_ptr self) {
  ensure_built(self);
  return self->init;
}
node_ptr Aig2Smv_get_trans(Aig2Smv_ptr self) {
  ensure_built(self);
  return self->trans;
}
node_ptr Aig2Smv_get_outputs(Aig2Smv_ptr self) {
  ensure_built(self);
  node_ptr list = Nil;
  for (node_ptr o : self->outputs)
    list = NodeMgr_cons(self->nm(), o, list);
  return list;
}
unsigned long long Aig2Smv_outputs_num(Aig2Smv_ptr self) {
  ensure_built(self);
  return self->outputs.size();
}
bool Aig2Smv_is_sequential(Aig2Smv_ptr self) {
  ensure_built(self);
  return self->sequential;
}
aiger* Aig2Smv_get_aiger(Aig2Smv_ptr self) {
  return self->aig;
}
const PtrMap<PtrMapMember>& Aig2Smv_booleanized_roots(Aig2Smv_ptr self) {
  ensure_built(self);
  return self->booleanized_roots;
}

const Aig2SmvCircuit* Aig2Smv_booleanized_circuit(Aig2Smv_ptr self) {
  ensure_built(self);
  return self->circuit.get();
}

node_ptr Aig2Smv_expand_defines(Aig2Smv_ptr self, node_ptr root) {
  ensure_built(self);
  // The memo lives with the record; the same walk with an empty map.
  return self->sub_and_simp(root, {}, self->expand_memo);
}

FlatHierarchy_ptr Aig2Smv_build_flat_hierarchy(Aig2Smv_ptr self) {
  ensure_built(self);
  NodeMgr_ptr nm = self->nm();
  ExprMgr_ptr em = self->em();
  auto named = [&](const std::string& name) { return self->symbol(name); };
  auto spec = [&](int kind, node_ptr formula, node_ptr name) {
    return NodeMgr_find_node(nm, kind, NodeMgr_find_node(nm, CONTEXT, Nil, formula), name);
  };
  node_ptr justice = Nil;
  node_ptr ltl = Nil;
  node_ptr invars = Nil;
  if (self->outputs_are_justice) {
    // Every output true infinitely often on a path: F FALSE fails exactly
    // on the paths that meet every justice constraint.
    for (node_ptr o : self->outputs)
      justice = NodeMgr_cons(nm, o, justice);
    ltl = NodeMgr_cons(nm,
                       spec(LTLSPEC, NodeMgr_find_node(nm, OP_FUTURE, ExprMgr_false(em), Nil),
                            named("AIGER_LTL_SPEC")),
                       ltl);
  } else if (self->outputs.size() == 1) {
    invars = NodeMgr_cons(
        nm, spec(INVARSPEC, ExprMgr_not(em, self->outputs[0]), named("AIGER_ALWAYS")), invars);
  }
  // Bad state i of B is AIGER_ALWAYS_(B-1-i); the list ends in file order.
  const size_t nbad = self->bads.size();
  for (size_t k = 0; k < nbad; ++k) {
    node_ptr b = self->bads[nbad - 1 - k];
    invars = NodeMgr_cons(
        nm, spec(INVARSPEC, ExprMgr_not(em, b), named("AIGER_ALWAYS_" + std::to_string(k))),
        invars);
  }
  for (size_t i = self->fairness.size(); i-- > 0;)
    justice = NodeMgr_cons(nm, self->fairness[i], justice);
  const size_t nj = self->justice.size();
  for (size_t k = 0; k < nj; ++k) {
    node_ptr conj = ExprMgr_true(em);
    const auto& names = self->justice[nj - 1 - k];
    for (size_t i = names.size(); i-- > 0;)
      conj = ExprMgr_and(
          em,
          NodeMgr_find_node(nm, OP_GLOBAL, NodeMgr_find_node(nm, OP_FUTURE, names[i], Nil), Nil),
          conj);
    ltl = NodeMgr_cons(
        nm, spec(LTLSPEC, ExprMgr_not(em, conj), named("AIGER_JUSTICE_" + std::to_string(k))), ltl);
  }

  FlatHierarchy_ptr fh = FlatHierarchy_create(self->st);
  if (!self->functional || self->recognition_applied) {
    FlatHierarchy_set_init(fh, self->init);
    FlatHierarchy_set_trans(fh, self->trans);
  } else if (!self->assigns.empty()) {
    node_ptr body = Nil;
    for (const auto& [lhs, rhs] : self->assigns) {
      node_ptr eq = NodeMgr_find_node(nm, EQDEF, lhs, rhs);
      body = body == Nil ? eq : NodeMgr_find_node(nm, AND, body, eq);
      FlatHierarchy_insert_assign(fh, lhs, rhs);
    }
    FlatHierarchy_set_assign(fh, NodeMgr_cons(nm, NodeMgr_cons(nm, Nil, body), Nil));
  }
  if (self->invar != Nil) FlatHierarchy_set_invar(fh, self->invar);
  if (self->input_constraints != Nil)
    FlatHierarchy_set_trans(
        fh, FlatHierarchy_get_trans(fh) == Nil
                ? self->input_constraints
                : ExprMgr_and(em, FlatHierarchy_get_trans(fh), self->input_constraints));
  FlatHierarchy_set_justice(fh, justice);
  FlatHierarchy_set_ltlspec(fh, ltl);
  FlatHierarchy_set_invarspec(fh, invars);
  // Recognition removes the monitor latches and the inputs it replaced.
  auto add_vars = [&](const aiger_symbol* items, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
      if (SymbTable_is_symbol_var(self->st, self->lit(items[i].lit)))
        FlatHierarchy_add_var(fh, self->lit(items[i].lit));
  };
  add_vars(self->aig->inputs, self->aig->num_inputs);
  add_vars(self->aig->latches, self->aig->num_latches);
  // Recognition removes variables and substitutes the cones: the walker
  // answers for those.
  if (!self->recognition_applied)
    FlatHierarchy_set_known_dependencies(fh, self->known_dependencies(fh));
  std::vector<unsigned>().swap(self->gate_index); // no pass after this one reads it
  FlatHierarchy_set_propositional(fh);
  return fh;
}
