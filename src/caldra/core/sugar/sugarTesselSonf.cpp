// Model-language text of encoded automata and of PSL properties in SONF.
//
// The module printers write a record of the symbolic encoding; the SONF
// printers normalise a property (negation normal form, suffix-operator and
// FMCAD normal forms, LTL simplification), print its LTL remainder as a
// negated LTLSPEC and every simple formula's record as sections of the main
// module, and join the records' Rempty conditions with observers.
#include "caldra/core/sugar/sugarTesselSonf.h"

#include "caldra/core/compile/CaldraNames.h"
#include "caldra/core/sugar/sugarLTLRewrite.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel_FMCAD.h"
#include "caldra/core/sugar/sugarTessel_date07.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The elements of a cons list, in order.
std::vector<node_ptr> items(node_ptr list) {
  // Walks the cdr links until Nil, so the list must end in Nil. An empty list is Nil itself and
  // gives an empty vector, which lets callers loop without a check.
  std::vector<node_ptr> out;
  for (; list != Nil; list = cdr(list))
    out.push_back(car(list));
  return out;
}

// Turns a node into an owned string: sprint_node hands back a C buffer that is copied and then
// freed here. A null result becomes "". Callers pass c_str() of the temporary straight to fprintf,
// which is valid because the temporary lives until the end of that call.
std::string text(MasterPrinter_ptr printer, node_ptr e) {
  char* s = sprint_node(printer, e);
  std::string r = s == nullptr ? "" : s;
  std::free(s);
  return r;
}

// One "VAR <symbol> : boolean;" line per symbol of the record.
void symbolVariables(FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv) {
  for (ListIter_ptr i = NodeList_get_first_iter(smv->symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    std::fprintf(file, "VAR %s : boolean;\n",
                 text(printer, NodeList_get_elem_at(smv->symbols, i)).c_str());
}

} // namespace

// Writes a labelled dump for reading, not model text. A null record prints nothing.
void Sugar_Automaton_SMVPrint(FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv) {
  if (smv == nullptr) return;
  std::fprintf(file, "variables for symbols: \n");
  NodeList_print_nodes(smv->symbols, printer, file);
  std::fprintf(file, "\n\n");
  const std::pair<const char*, node_ptr> parts[] = {
      {"variables for L: \n", smv->L},
      {"variables for R: \n", smv->R},
      {"condition for initial states: \n", smv->I},
      {"condition for empty R: \n", smv->Rempty},
      {"(L,R) construction formula: \n", smv->TLR},
  };
  // A Nil part still gets its title and blank lines, so the layout is the same for each record;
  // print_node is skipped for it.
  for (const auto& [title, part] : parts) {
    std::fprintf(file, "%s", title);
    if (part != Nil) print_node(printer, file, part);
    std::fprintf(file, "\n\n");
  }
}

// Writes the record as model text with a fairness goal on its Rempty symbol. With complete other
// than 1 the module header and the symbol variables are left out, so the text can continue a
// module that already declares them.
void Sugar_Automaton_SMVPrintModule(FILE* file, MasterPrinter_ptr printer,
                                    Sugar_Automaton_SMV_ptr smv, int ltl, int complete) {
  if (smv == nullptr) return;
  if (complete == 1) {
    std::fprintf(file, "MODULE main \n\n--variables for symbols: \n");
    symbolVariables(file, printer, smv);
  }
  std::fprintf(file, "\n--variables for L and R: \n");
  for (node_ptr v : items(smv->LR))
    std::fprintf(file, "VAR %s : boolean;\n", text(printer, v).c_str());
  std::fprintf(file, "\n\n");
  // The condition is given a name here because the INIT and fairness lines below refer to it by
  // that name instead of repeating the formula.
  if (smv->Rempty_symbol != Nil)
    std::fprintf(file, "DEFINE %s:= (%s);\n\n", text(printer, smv->Rempty_symbol).c_str(),
                 text(printer, smv->Rempty).c_str());
  std::fprintf(file, "TRANS %s\n\n", text(printer, smv->TLR).c_str());
  std::fprintf(file, "INIT %s\n\n", text(printer, smv->I).c_str());
  // Without a Rempty symbol there is no condition to name, so neither a fairness constraint nor a
  // specification follows.
  if (smv->Rempty_symbol == Nil) return;
  const std::string s = text(printer, smv->Rempty_symbol);
  std::fprintf(file, "INIT %s\n\n", s.c_str());
  // Both forms look for the same runs, those where the condition holds infinitely often. With ltl
  // they are the counterexamples of ! G F s. Otherwise FAIRNESS restricts the paths and F FALSE,
  // which fails on every path, makes the checker show any fair one.
  if (ltl == 1)
    std::fprintf(file, "LTLSPEC ! G F (%s) \n\n", s.c_str());
  else
    std::fprintf(file, "FAIRNESS %s \n\nLTLSPEC F FALSE  \n\n", s.c_str());
}

// Prints the record as an automaton with one enumerated state variable q in place of one Boolean
// per location, so exactly one name in L is true at a time. For L = (s0 s1) it writes VAR q : {
// _s0, _s1 }; and DEFINE s0 := (q = _s0);.
void Sugar_Automaton_SMVPrintModuleBuchi(FILE* file, MasterPrinter_ptr printer,
                                         Sugar_Automaton_SMV_ptr smv, int ltl) {
  if (smv == nullptr) return;
  std::fprintf(file, "MODULE main \n\n--variables for symbols: \n");
  symbolVariables(file, printer, smv);
  const std::vector<node_ptr> L = items(smv->L);
  std::fprintf(file, "--variable for states: \nVAR q : { ");
  for (size_t i = 0; i < L.size(); ++i)
    std::fprintf(file, "%s_%s", i == 0 ? "" : ", ", text(printer, L[i]).c_str());
  std::fprintf(file, " };\n\n--defines for state variables: \n");
  for (node_ptr v : L) {
    const std::string t = text(printer, v);
    std::fprintf(file, "DEFINE %s := (q = _%s);\n", t.c_str(), t.c_str());
  }
  std::fprintf(file, "\n\nTRANS %s\n\n", text(printer, smv->T).c_str());
  std::fprintf(file, "INIT %s\n\n", text(printer, smv->I).c_str());
  // The keyword opens a parenthesis that is closed after the disjunction of F. For F = (a b) and
  // ltl 1 the line reads LTLSPEC ! G F ( a | b ).
  std::fprintf(file, "%s( ", ltl == 1 ? "LTLSPEC ! G F " : "FAIRNESS ");
  const std::vector<node_ptr> F = items(smv->F);
  // An empty disjunction is FALSE: with no entry in F, no run can be accepting.
  if (F.empty()) std::fprintf(file, "FALSE");
  for (size_t i = 0; i < F.size(); ++i)
    std::fprintf(file, "%s%s", i == 0 ? "" : " | ", text(printer, F[i]).c_str());
  std::fprintf(file, " )\n\n");
}

// Builds the record as a MODULE node: the name sits at car(car(module)) and the list of sections
// is its cdr, the shape psl_SONF_print_module reads. A null record gives Nil. A non-zero
// no_justice leaves out the JUSTICE section, for callers that state fairness in another way.
node_ptr Sugar_Automaton_SMVGetLTLModule(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv,
                                         int no_justice) {
  if (smv == nullptr) return Nil;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  auto mk = [&](int k, node_ptr l, node_ptr r = Nil) { return NodeMgr_new_node(nodes, k, l, r); };
  char name[100];
  // The counter is kept per environment and raised before use, so successive calls get different
  // names: from a counter at 0, norm_psl_spec_1 and then norm_psl_spec_2.
  const int c = std::snprintf(name, sizeof(name), "%s%u", "norm_psl_spec_",
                              ++CaldraNames_of(env).sonf_module);
  SNPRINTF_CHECK(c, sizeof(name));
  std::vector<node_ptr> sections;
  node_ptr decls = Nil;
  // cons adds at the front, so walking backwards keeps the order: for LR = (a b), b is added first
  // and then a, giving a before b. The sections below are joined the same way.
  const std::vector<node_ptr> vars = items(smv->LR);
  for (auto it = vars.rbegin(); it != vars.rend(); ++it)
    decls = NodeMgr_cons(nodes, mk(COLON, *it, mk(BOOLEAN, Nil)), decls);
  sections.push_back(mk(VAR, decls));
  if (smv->Rempty_symbol != Nil)
    sections.push_back(
        mk(DEFINE, NodeMgr_cons(nodes, mk(EQDEF, smv->Rempty_symbol, smv->Rempty), Nil)));
  sections.push_back(mk(TRANS, smv->TLR));
  // Starting with the condition true is demanded only when F has entries and the condition has a
  // name; the JUSTICE section below needs the name alone.
  if (smv->F != Nil && smv->Rempty_symbol != Nil) sections.push_back(mk(INIT, smv->Rempty_symbol));
  sections.push_back(mk(INIT, smv->I));
  if (no_justice == 0 && smv->Rempty_symbol != Nil)
    sections.push_back(mk(JUSTICE, smv->Rempty_symbol));
  node_ptr body = Nil;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)
    body = NodeMgr_cons(nodes, *it, body);
  return mk(MODULE, mk(MODTYPE, sym_intern(env, name), Nil), body);
}

// Prints the sections in list order. With header other than 1 they come out bare and become part
// of whichever module was opened before, which is how the SONF printers put several records into
// main.
void psl_SONF_print_module(FILE* file, MasterPrinter_ptr printer, node_ptr module, int header) {
  if (header == 1) std::fprintf(file, "MODULE %s\n", text(printer, car(car(module))).c_str());
  for (node_ptr s : items(cdr(module))) {
    switch (node_get_type(s)) {
    case TRANS:
    case INIT:
    case JUSTICE:
      std::fprintf(file, "%s\n   %s\n",
                   node_get_type(s) == TRANS  ? "TRANS"
                   : node_get_type(s) == INIT ? "INIT"
                                              : "JUSTICE",
                   text(printer, car(s)).c_str());
      break;
    case DEFINE:
      // A section without entries is skipped whole, because the keyword alone would be left
      // without a body.
      if (car(s) == Nil) break;
      std::fprintf(file, "DEFINE\n");
      for (node_ptr d : items(car(s)))
        std::fprintf(file, "   %s;\n", text(printer, d).c_str());
      break;
    case VAR:
      if (car(s) == Nil) break;
      std::fprintf(file, "VAR\n");
      // Each entry is a COLON pair; its left side is printed and the type is taken to be boolean,
      // so a module with a variable of another type must not be passed here.
      for (node_ptr d : items(car(s)))
        std::fprintf(file, "   %s : boolean;\n", text(printer, car(d)).c_str());
      break;
    default:
      // Section kinds other than the five above end in an error. A new kind added to a module
      // builder needs a case here too.
      error_unreachable_code();
    }
  }
}

namespace {

// The shared course of the two SONF printers.
class SonfPrinter {
public:
  // The output stream and printer are borrowed from the environment, which must outlive this
  // object. The addon flag is read in records(), where it picks the automaton builder.
  SonfPrinter(TesselEnv_ptr env, bool addon)
      : env_(env), nodes_(TesselEnv_nodes(env)), printer_(TesselEnv_wff_printer(env)),
        out_(StreamMgr_get_output_stream(TesselEnv_streams(env))), addon_(addon) {}

  void print(node_ptr e) { print_node(printer_, out_, e); }
  void say(const char* s) { std::fputs(s, out_); }

  // The formula negated inside its CONTEXT wrapper.
  node_ptr negated(node_ptr f) {
    // The wrapper has to stay outermost, since withoutContext() strips it from the top later; NOT
    // around a CONTEXT would hide it.
    if (f != Nil && node_get_type(f) == CONTEXT)
      return psl_new_node(nodes_, CONTEXT, car(f), negation(cdr(f)));
    return negation(f);
  }

  // Opens module main, so it has to run before the other sections are printed. Symbols are
  // declared as Booleans.
  void modelVariables(node_ptr formula) {
    say("\nMODULE main\n\n--variables for model symbols: \n");
    for (node_ptr id : psl_collect_model_symbols(env_, formula)) {
      say("VAR ");
      print(id);
      say(" : boolean;\n");
    }
  }

  void normalisationVariables(node_ptr symbols) {
    say("--variables for normalization symbols: \n");
    for (node_ptr v : items(symbols)) {
      say("VAR ");
      print(v);
      say(": boolean;\n");
    }
  }

  // The records of the simple formulas; false (after a message) when one
  // cannot be built.
  bool records(node_ptr formulas, int mode, const char* who,
               std::vector<Sugar_Automaton_SMV_ptr>& out) {
    // The builders take an lsList, so the cons list is copied into one in the same order.
    // Destroying the lists with a null function frees their cells and leaves the formulas and
    // records alone.
    lsList in = lsCreate();
    for (node_ptr f : items(formulas))
      lsNewEnd(in, f, LS_NH);
    BoolEnc_ptr enc = TesselEnv_bool_enc(env_);
    lsList rs = addon_ ? psl_automata_list_fmcad_automata_addon(enc, in, mode)
                       : psl_automata_list_fmcad(enc, in, mode);
    lsDestroy(in, nullptr);
    bool ok = true;
    for (lsElem* e = rs->top; e != nullptr; e = e->nextPtr) {
      // A null result is still appended to out and the loop goes on, so out may hold nulls when
      // false is returned. Callers must stop then and not pass it to modules().
      if (e->userData == nullptr) ok = false;
      out.push_back(static_cast<Sugar_Automaton_SMV_ptr>(e->userData));
    }
    lsDestroy(rs, nullptr);
    if (!ok)
      StreamMgr_print_error(TesselEnv_streams(env_),
                            "%s: a simple formula of the property has no automaton\n", who);
    return ok;
  }

  void modules(const std::vector<Sugar_Automaton_SMV_ptr>& rs, int mh_fairness, const char* title) {
    for (Sugar_Automaton_SMV_ptr r : rs) {
      // The fairness flag is passed as no_justice: when observers will be printed, the separate
      // JUSTICE lines are dropped and JUSTICE RFAll stands for all of them.
      node_ptr m = Sugar_Automaton_SMVGetLTLModule(env_, r, mh_fairness);
      say(title);
      psl_SONF_print_module(out_, printer_, m, 0);
    }
  }

  // Folds many fairness conditions into one. Each observer's RF remembers that its condition has
  // held in the current round, and RFAll is true once all have. Say A holds at step 0 and B at
  // step 2: RF of A is true from step 0, RF of B from step 3, so RFAll holds at step 3 and both
  // are reset at step 4.
  void observers(const std::vector<Sugar_Automaton_SMV_ptr>& rs, const char* kind) {
    std::fprintf(out_, "\n\n-- OBSERVERS FOR %s FAIRNESSES", kind);
    say("\n");
    std::vector<std::string> names;
    for (Sugar_Automaton_SMV_ptr r : rs)
      if (r->Rempty_symbol != Nil) names.push_back(text(printer_, r->Rempty_symbol));
    for (const std::string& s : names)
      std::fprintf(out_, "\nVAR MR%s : MR__Rempty__(%s, RFAll);\n", s.c_str(), s.c_str());
    // The conjunction starts from TRUE so that it is well formed with no names as well; in that
    // case the module and the JUSTICE line are not needed.
    say("\nDEFINE RFAll := TRUE ");
    for (const std::string& s : names)
      std::fprintf(out_, " & MR%s.RF", s.c_str());
    say(";\n");
    if (names.empty()) return;
    say("\nJUSTICE RFAll\n");
    say("\nMODULE MR__Rempty__(__Rempty__i, RFAll)\n");
    say("    VAR\n");
    say("      RF : boolean;\n");
    say("    ASSIGN\n");
    say("      init(RF) := __Rempty__i;\n");
    say("    next(RF) := case\n");
    // The reset must come first, since case takes the first branch that matches. Were the
    // condition tested before it, an RF could stay true into the next round without a new visit.
    say("      RFAll     : FALSE;\n");
    say("    __Rempty__i : TRUE;\n");
    say("    TRUE        : RF;\n");
    say("    esac;\n");
  }

  // These members are public because the two drivers below read the node manager, printer and
  // stream directly. Nothing here is owned, so there is no destructor.
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  MasterPrinter_ptr printer_;
  FILE* out_;
  bool addon_;

private:
  // Folds constants, also when written as the numbers 1 and 0, and removes an outer NOT instead of
  // adding a second one: ! p becomes p, and 0 becomes true.
  node_ptr negation(node_ptr e) {
    const int k = e == Nil ? 0 : node_get_type(e);
    if (k == TRUEEXP || (k == NUMBER && node_get_int(e) == 1)) return psl_node_make_false(nodes_);
    if (k == FALSEEXP || (k == NUMBER && node_get_int(e) == 0)) return psl_node_make_true(nodes_);
    if (k == NOT) return car(e);
    return psl_new_node(nodes_, NOT, e, Nil);
  }
};

node_ptr withoutContext(node_ptr f) {
  return f != Nil && node_get_type(f) == CONTEXT ? cdr(f) : f;
}

// The property in negation normal form, |=> rewritten first (PSL's
// definition: r |=> f is {r ; TRUE} |-> f).
node_ptr normalForm(TesselEnv_ptr env, node_ptr f) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  f = psl_rewrite_next_suffix_implication(nodes, f);
  return PslNNF(nodes, LTL_simplify_and_equal(TesselEnv_symb_table(env), f));
}

// Nil stands for a conjunction with no members yet, so the first formula is returned as it is and
// no AND with an empty side is built.
node_ptr conjoin(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  return a == Nil ? b : NodeMgr_find_node(nodes, AND, a, b);
}

// The normalisation symbols not yet in the symbol table, declared as
// Boolean state variables of a layer of their own for the owner's lifetime.
class NormalisationSymbols {
public:
  NormalisationSymbols(TesselEnv_ptr env, SymbTable_ptr st, node_ptr symbols) : st_(st) {
    NodeMgr_ptr nodes = TesselEnv_nodes(env);
    for (node_ptr v : items(symbols)) {
      // A bare atom is looked up and declared as DOT(Nil, atom). The same name must serve for the
      // test and the declaration, or a symbol could be declared twice.
      node_ptr name = node_get_type(v) == ATOM ? NodeMgr_find_node(nodes, DOT, Nil, v) : v;
      // Symbols that are already declared stay with the layer that holds them, so the destructor
      // does not take them away. This also covers a symbol listed twice. The layer is created at
      // the first new symbol, and with none the table is left untouched.
      if (SymbTable_is_symbol_declared(st, name)) continue;
      if (layer_ == nullptr)
        layer_ = SymbTable_create_layer(st, "__SONF_NORMALISATION_SYMBOLS", SYMB_LAYER_POS_BOTTOM);
      SymbLayer_declare_state_var(layer_, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    }
  }
  // Removing the layer takes its symbols out of the table, so nothing may resolve them after this
  // scope ends.
  ~NormalisationSymbols() {
    if (layer_ != nullptr) SymbTable_remove_layer(st_, layer_);
  }
  // A copy would remove the same layer a second time.
  NormalisationSymbols(const NormalisationSymbols&) = delete;
  NormalisationSymbols& operator=(const NormalisationSymbols&) = delete;

private:
  SymbTable_ptr st_;
  SymbLayer_ptr layer_ = nullptr;
};

// Prints one property as text, in this order: model variables, normalisation variables, LTL
// modules when modular, the specification, the automaton records, the observers. Returns 0 on
// success and 1 after an error message. With sonf other than 1 normalisation is skipped and the
// whole property goes to the automaton builder.
int printSonf(TesselEnv_ptr env, node_ptr formula, int negate, int complete, int mh_fairness,
              int graz, int sonf, int modular, bool addon) {
  const char* who = "PSL_CommandPrintSONFSMV_fmcad";
  // The propositional test comes first so that a purely Boolean formula is accepted whatever the
  // OBE test says of it.
  if (!PslNode_is_propositional(formula) && PslNode_is_obe(formula)) {
    StreamMgr_print_error(TesselEnv_streams(env), "%s: formula cannot be OBE\n", who);
    return 1;
  }
  SonfPrinter p(env, addon);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  NodeMgr_ptr nodes = p.nodes_;
  formula = PslNode_remove_forall_replicators(env, formula);
  normalized_psl_ptr norm = nullptr;
  node_ptr property = Nil;
  if (sonf == 1) {
    // Negation precedes the normal form, because the NOT it adds must still be pushed inwards.
    if (negate == 1) formula = p.negated(formula);
    formula = normalForm(env, formula);
    norm = PslNormalize_fmcad(env, formula);
    norm->ltl = LTL_rewrite_SB00_EH00(st, ltl_pop_globally(nodes, norm->ltl));
    // The single property is the conjunction of the main LTL part and the side formulas. In
    // modular mode it stays Nil, since each part is printed as a module of its own.
    if (modular == 0) {
      property = withoutContext(norm->ltl);
      for (node_ptr f : items(norm->ltls))
        property = conjoin(nodes, property, f);
      property = LTL_rewrite_SB00_EH00(st, property);
    }
  } else {
    if (negate == 1) formula = p.negated(formula);
    formula = psl_rewrite_next_suffix_implication(nodes, formula);
    // The property is entered as the one PSL formula, so property stays Nil and the specification
    // printed below is F FALSE; the constraint comes from the automaton alone.
    norm = normalized_psl_create();
    normalized_psl_add_psl(env, norm, withoutContext(formula));
  }
  if (complete == 1) p.modelVariables(formula);
  p.normalisationVariables(norm->new_symbols);
  if (modular == 1) {
    // The LTL modules speak of the normalisation symbols, which the
    // translator resolves in the symbol table: they are declared there,
    // as the Boolean variables the printed module makes them, while the
    // modules are translated.
    NormalisationSymbols declared(env, st, norm->new_symbols);
    node_ptr names = Nil;
    auto ltlModule = [&](node_ptr f, const char* title) {
      p.say(title);
      // The counter is raised for each module, so the translator gets a different number for each
      // and their variables can share main.
      node_ptr m = ltl2smv(st, ++CaldraNames_of(env).ltl_module, withoutContext(f));
      psl_SONF_print_module(p.out_, p.printer_, m, 0);
      names = NodeMgr_cons(nodes, m, names);
    };
    ltlModule(norm->ltl, "\n-- MODULE for LTL structure\n");
    lsList in = lsCreate();
    for (node_ptr f : items(norm->ltls))
      lsNewEnd(in, f, LS_NH);
    // The side formulas are regrouped before translation, so the number of modules printed follows
    // the grouped list and not norm->ltls.
    lsList grouped = ltl_process_properties(nodes, in);
    for (lsElem* e = grouped->top; e != nullptr; e = e->nextPtr)
      ltlModule(LTL_rewrite_SB00_EH00(st, static_cast<node_ptr>(e->userData)),
                "\n-- MODULE for LTL property\n");
    lsDestroy(in, nullptr);
    lsDestroy(grouped, nullptr);
  }
  std::vector<Sugar_Automaton_SMV_ptr> rs;
  // Without SONF the property is one formula: its whole automaton (mode 1).
  const bool ok = p.records(norm->psl, sonf == 1 ? graz : 1, who, rs);
  // The record builder has read norm->psl by now, and deleting here covers both the failing and
  // the normal way out. On failure the declarations already printed are not taken back.
  delete norm;
  if (!ok) return 1;
  // In modular mode the property is carried by the modules' constraints, so F FALSE asks for any
  // fair path through them. Otherwise the property is printed negated and its models are the
  // counterexamples.
  if (modular == 1) {
    p.say("\nLTLSPEC F FALSE\n");
  } else if (property != Nil) {
    p.say("\nLTLSPEC \n\t!(");
    p.print(property);
    p.say(");\n");
  } else {
    p.say("LTLSPEC \n\tF FALSE;\n");
  }
  p.modules(rs, mh_fairness, "\n-- MODULE for PSL property\n");
  if (mh_fairness == 1 && !rs.empty()) p.observers(rs, "PSL");
  return 0;
}

// Runs the same course with suffix operators rewritten first and the LTL part split into INIT,
// INVAR and TRANS constraints, leaving less for the specification. Returns 0, or 1 after an error
// message.
int printSonfDate(BoolEnc_ptr enc, node_ptr formula, int negate, int complete, int mh_fairness,
                  int general, bool addon) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  const char* who = "psl_print_SONF_DATE_internal";
  if (!PslNode_is_propositional(formula) && PslNode_is_obe(formula)) {
    StreamMgr_print_error(TesselEnv_streams(env), "%s: formula cannot be OBE\n", who);
    return 1;
  }
  SonfPrinter p(env, addon);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  NodeMgr_ptr nodes = p.nodes_;
  formula = PslNode_remove_forall_replicators(env, formula);
  if (negate == 1) formula = p.negated(formula);
  node_ptr N = normalForm(env, formula);
  node_ptr S = N;
  // Repeats the rewrite until a pass reports no change; changed starts true so that at least one
  // pass runs.
  for (bool changed = true; changed;)
    S = PSL_suffix_operators_rewrite_1(env, S, &changed);
  suffix_operator_memoize(env, N, S);
  normalized_psl_ptr M = PslNormalize_fmcad(env, S);
  if (complete == 1) p.modelVariables(S);
  node_ptr simple = Nil;
  // Each formula is rewritten to a fixed point and then taken apart into LTL formulas, added to
  // M->ltls, and simple ones. Both steps are given lists of M to extend, so the variables and the
  // LTL body are printed only after this loop.
  for (node_ptr x : items(M->psl)) {
    for (bool changed = true; changed;)
      x = PSL_sonf_rewrite_1(env, x, &M->new_symbols, &changed);
    PSL_sonf_extract_sonf_ltl(env, x, &M->ltls, &simple);
  }
  // From here the records are built from the extracted simple formulas, not from the ones the
  // normaliser returned.
  M->psl = simple;
  p.normalisationVariables(M->new_symbols);
  node_ptr body = withoutContext(ltl_pop_globally(nodes, M->ltl));
  // TRUE is the neutral start for the conjunction: each AND below then has two operands even when
  // the main LTL part is empty.
  if (body == Nil) body = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
  lsList in = lsCreate();
  for (node_ptr f : items(M->ltls))
    lsNewEnd(in, f, LS_NH);
  lsList split = ltl_process_properties(nodes, in);
  for (lsElem* e = split->top; e != nullptr; e = e->nextPtr)
    body = NodeMgr_find_node(nodes, AND, static_cast<node_ptr>(e->userData), body);
  lsDestroy(in, nullptr);
  lsDestroy(split, nullptr);
  body = LTL_rewrite_SB00_EH00(st, body);
  node_ptr ltl = Nil, init = Nil, invar = Nil, trans = Nil;
  // Parts that come back Nil are not printed. The others become constraints of main, while the
  // remaining ltl is printed negated.
  LTL_extract_invar_trans(nodes, body, &ltl, &init, &invar, &trans);
  const std::pair<const char*, node_ptr> parts[] = {
      {"-- Init component\nINIT\n\t", init},
      {"-- Invariant component\nINVAR\n\t", invar},
      {"-- transition relation component\nTRANS\n\t", trans},
  };
  for (const auto& [title, part] : parts) {
    if (part == Nil) continue;
    p.say(title);
    p.print(part);
    p.say("\n\n");
  }
  if (ltl != Nil) {
    p.say("LTLSPEC \n\t!(");
    p.print(ltl);
    p.say(");\n\n");
  } else {
    // With nothing temporal left, the constraints and records carry the whole property, and F
    // FALSE asks for any fair path that meets them.
    p.say("LTLSPEC \n\tF FALSE;\n");
  }
  std::vector<Sugar_Automaton_SMV_ptr> rs;
  // Any value of general other than 1 selects mode 0.
  const bool ok = p.records(M->psl, general == 1 ? 1 : 0, who, rs);
  delete M;
  if (!ok) return 1;
  p.modules(rs, mh_fairness, "\n-- MODULE for SOS property\n");
  if (mh_fairness == 1 && !rs.empty()) p.observers(rs, "SOS");
  return 0;
}

} // namespace

// This entry and its addon twin share one course and differ in the builder that records() calls.
int psl_print_SONF(TesselEnv_ptr env, node_ptr formula, int negate, int complete, int mh_fairness,
                   int graz, int sonf, int modular_ltl) {
  return printSonf(env, formula, negate, complete, mh_fairness, graz, sonf, modular_ltl, false);
}
int psl_print_SONF_automata_addon(TesselEnv_ptr env, node_ptr formula, int negate, int complete,
                                  int mh_fairness, int graz, int sonf, int modular_ltl) {
  return printSonf(env, formula, negate, complete, mh_fairness, graz, sonf, modular_ltl, true);
}
// Takes the encoder instead of the environment, which is read from it; the symbol table is the
// encoder's as well.
int psl_print_SONF_DATE(BoolEnc_ptr enc, node_ptr formula, int negate, int complete,
                        int mh_fairness, int general) {
  return printSonfDate(enc, formula, negate, complete, mh_fairness, general, false);
}
int psl_print_SONF_DATE_automata_addon(BoolEnc_ptr enc, node_ptr formula, int negate, int complete,
                                       int mh_fairness, int general) {
  return printSonfDate(enc, formula, negate, complete, mh_fairness, general, true);
}
