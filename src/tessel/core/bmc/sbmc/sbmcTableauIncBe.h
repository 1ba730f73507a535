// The incremental SBMC tableau over the BE manager: the term algebra of
// sbmcTableauIncRules.h whose terms are circuits, variables the BE
// encoder's timed variables and atoms the formula's Boolean variables.
#pragma once

#include "tessel/core/bmc/sbmc/sbmcTableauIncRules.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/be/BeEnc.h"

namespace sbmc_inc {

// Turns the term operations of the tableau rules into BE circuits, with the encoder supplying the
// circuit of a variable at a state index. The object borrows its pointers and frees none, and its
// methods change no member, so one can be made as a temporary for a single builder call. A builder
// that keeps a reference to it must end before it does.
class BeTerms {
public:
  using Term = be_ptr;
  // A null enc leaves the manager and the symbol table null too. That is enough for env, source,
  // is_atom and fresh, which read neither; making terms takes a real encoder.
  BeTerms(TesselEnv_ptr env, BeEnc_ptr enc, const char* source)
      : env_(env), enc_(enc), be_(enc == nullptr ? nullptr : BeEnc_get_be_manager(enc)),
        st_(enc == nullptr ? nullptr : BaseEnc_get_symb_table(BASE_ENC(enc))), source_(source) {}
  BeTerms(BeEnc_ptr enc, const char* source)
      : BeTerms(EnvObject_get_environment(ENV_OBJECT(enc)), enc, source) {}

  TesselEnv_ptr env() const { return env_; }
  const char* source() const { return source_; }
  bool is_atom(node_ptr n) const { return is_variable(n); }
  bool is_input(node_ptr v) const { return SymbTable_is_symbol_input_var(st_, v); }
  be_ptr var(node_ptr name, int state) const { return BeEnc_name_to_timed(enc_, name, state); }
  be_ptr atom(node_ptr v, int state) const { return var(v, state); }
  // Equality is an Iff of two circuits, so it suits Boolean names.
  be_ptr equal(node_ptr name, int a, int b) const {
    return Be_Iff(be_, var(name, a), var(name, b));
  }
  be_ptr truth() const { return Be_Truth(be_); }
  be_ptr falsity() const { return Be_Falsity(be_); }
  be_ptr and_(be_ptr a, be_ptr b) const { return Be_And(be_, a, b); }
  be_ptr or_(be_ptr a, be_ptr b) const { return Be_Or(be_, a, b); }
  be_ptr not_(be_ptr a) const { return Be_Not(be_, a); }
  be_ptr iff(be_ptr a, be_ptr b) const { return Be_Iff(be_, a, b); }
  be_ptr implies(be_ptr a, be_ptr b) const { return Be_Implies(be_, a, b); }
  be_ptr ite(be_ptr c, be_ptr t, be_ptr e) const { return Be_Ite(be_, c, t, e); }
  void dump(be_ptr e, FILE* out) const { Be_DumpSexpr(be_, e, out); }
  void check_base_node(node_ptr) const {}
  node_ptr fresh(SymbLayer_ptr layer, unsigned* counter) const {
    return sbmc_1_fresh_state_var(env_, layer, counter);
  }

private:
  TesselEnv_ptr env_;
  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  SymbTable_ptr st_;
  const char* source_;
};

} // namespace sbmc_inc
