// The Boolean-expression manager over circuits: connectives, variables,
// shifting, the literal numberings, inlining and dumps. The CNF records are
// in beCnf.cpp.
#include "tessel/core/rbc/be.h"

#include "tessel/core/rbc/InlineResult.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Offers Boolean expressions as opaque handles over the circuit package. A typical operation turns
// its handles into circuits with S, lets the circuit manager do the work and wraps the result with
// B; for a manager made by Be_RbcManager_Create both conversions are the identity, so a handle is
// the circuit pointer itself. Variables have three numberings that the literal functions translate
// between: the index, the signed literal (index plus one), and the CNF variable known to the
// circuit manager.
be_ptr identity_spec2be(Be_Spec_ptr spec) {
  return static_cast<be_ptr>(spec);
}
Be_Spec_ptr identity_be2spec(be_ptr be) {
  return be;
}

// The cast is unchecked: the operations that use it need a manager whose spec_manager is a circuit
// manager, whatever conversions it was created with.
Rbc_Manager_t* RM(Be_Manager_ptr self) {
  return static_cast<Rbc_Manager_t*>(self->spec_manager);
}
Rbc_t* S(Be_Manager_ptr self, be_ptr f) {
  return static_cast<Rbc_t*>(self->be2spec(f));
}
be_ptr B(Be_Manager_ptr self, Rbc_t* f) {
  return self->spec2be(f);
}

} // namespace

void Be_Init() {
  Rbc_pkg_init();
}
void Be_Quit() {
  Rbc_pkg_quit();
}

Be_Manager_ptr Be_Manager_Create(TesselEnv_ptr env, void* spec_manager, Be_Spec2Be_fun spec2be,
                                 Be_Be2Spec_fun be2spec) {
  return new Be_Manager{env, spec_manager, nullptr, spec2be, be2spec};
}

// Frees the wrapper without freeing the spec manager explicitly; Be_RbcManager_Delete does both.
void Be_Manager_Delete(Be_Manager_ptr self) {
  delete self;
}

Be_Manager_ptr Be_RbcManager_Create(TesselEnv_ptr env, int capacity) {
  return Be_Manager_Create(env, Rbc_ManagerAlloc(env, capacity), identity_spec2be,
                           identity_be2spec);
}

void Be_RbcManager_Delete(Be_Manager_ptr self) {
  // Goes first because RM reads the pointer out of self, which the next call deletes.
  Rbc_ManagerFree(RM(self));
  Be_Manager_Delete(self);
}

void Be_RbcManager_Reserve(Be_Manager_ptr self, int size) {
  Rbc_ManagerReserve(RM(self), size);
}
void Be_RbcManager_Reset(Be_Manager_ptr self) {
  // inner vertices get new CNF numbers: the kept clauses would name old ones
  self->kept_cnfs.reset();
  Rbc_ManagerReset(RM(self));
}
TesselEnv_ptr Be_Manager_GetEnvironment(Be_Manager_ptr self) {
  return self->env;
}
void* Be_Manager_GetSpecManager(Be_Manager_ptr self) {
  return self->spec_manager;
}
void* Be_Manager_GetData(Be_Manager_ptr self) {
  return self->data;
}
void Be_Manager_SetData(Be_Manager_ptr self, void* data) {
  // The old pointer is overwritten, not freed; its owner must keep track of it.
  self->data = data;
}
be_ptr Be_Manager_Spec2Be(Be_Manager_ptr self, Be_Spec_ptr spec) {
  return self->spec2be(spec);
}
Be_Spec_ptr Be_Manager_Be2Spec(Be_Manager_ptr self, be_ptr be) {
  return self->be2spec(be);
}

be_ptr Be_Truth(Be_Manager_ptr self) {
  return B(self, Rbc_GetOne(RM(self)));
}
be_ptr Be_Falsity(Be_Manager_ptr self) {
  return B(self, Rbc_GetZero(RM(self)));
}
bool Be_IsTrue(Be_Manager_ptr self, be_ptr f) {
  // Compares handles, not meaning: a tautology that the constructors did not reduce to the
  // constant answers false. It also needs spec2be to give equal handles for equal circuits.
  return f == Be_Truth(self);
}
bool Be_IsFalse(Be_Manager_ptr self, be_ptr f) {
  return f == Be_Falsity(self);
}
bool Be_IsConstant(Be_Manager_ptr self, be_ptr f) {
  return Be_IsTrue(self, f) || Be_IsFalse(self, f);
}

be_ptr Be_Not(Be_Manager_ptr self, be_ptr f) {
  return B(self, Rbc_MakeNot(RM(self), S(self, f)));
}
be_ptr Be_And(Be_Manager_ptr self, be_ptr a, be_ptr b) {
  // The last argument is the sign of the result; RBC_FALSE asks for the conjunction itself, not
  // its complement.
  return B(self, Rbc_MakeAnd(RM(self), S(self, a), S(self, b), RBC_FALSE));
}
be_ptr Be_Or(Be_Manager_ptr self, be_ptr a, be_ptr b) {
  return B(self, Rbc_MakeOr(RM(self), S(self, a), S(self, b), RBC_FALSE));
}
be_ptr Be_Xor(Be_Manager_ptr self, be_ptr a, be_ptr b) {
  return B(self, Rbc_MakeXor(RM(self), S(self, a), S(self, b), RBC_FALSE));
}
be_ptr Be_Iff(Be_Manager_ptr self, be_ptr a, be_ptr b) {
  return B(self, Rbc_MakeIff(RM(self), S(self, a), S(self, b), RBC_FALSE));
}
be_ptr Be_Implies(Be_Manager_ptr self, be_ptr a, be_ptr b) {
  // a -> b is built as !a | b, so it has no vertex kind of its own.
  return Be_Or(self, Be_Not(self, a), b);
}
be_ptr Be_Ite(Be_Manager_ptr self, be_ptr c, be_ptr t, be_ptr e) {
  return B(self, Rbc_MakeIte(RM(self), S(self, c), S(self, t), S(self, e), RBC_FALSE));
}

be_ptr Be_Index2Var(Be_Manager_ptr self, int index) {
  return B(self, Rbc_GetIthVar(RM(self), index));
}

int Be_Var2Index(Be_Manager_ptr self, be_ptr var) {
  return Rbc_GetVarIndex(S(self, var));
}

be_ptr Be_LogicalShiftVar(Be_Manager_ptr self, be_ptr f, int shift, const int* log2phy,
                          const int* phy2log) {
  // A constant has no variables to shift, so it is returned without calling the circuit package.
  if (Be_IsConstant(self, f)) return f;
  return B(self, Rbc_LogicalShift(RM(self), S(self, f), shift, log2phy, phy2log));
}

be_ptr Be_LogicalVarSubst(Be_Manager_ptr self, be_ptr f, const int* subst, const int* log2phy,
                          const int* phy2log) {
  return B(self, Rbc_LogicalSubst(RM(self), S(self, f), subst, log2phy, phy2log));
}

// Builds a new list, which the caller must destroy, and leaves cnfModel as it is. The elements are
// integers stored in the pointers. If CNF variable 7 stands for index 3 and 8 for an inner vertex,
// the model -7, 8 becomes just -4.
Slist_ptr Be_CnfModelToBeModel(Be_Manager_ptr self, Slist_ptr cnfModel) {
  Slist_ptr out = Slist_create();
  for (Siter i = Slist_first(cnfModel); !Siter_is_end(i); i = Siter_next(i)) {
    int l = static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(i)));
    int be = Be_CnfLiteral2BeLiteral(self, l);
    if (be != 0) Slist_push(out, reinterpret_cast<void*>(static_cast<std::intptr_t>(be)));
  }
  return out;
}

int Be_CnfLiteral2BeLiteral(Be_Manager_ptr self, int cnfLiteral) {
  int i = Rbc_CnfVar2RbcIndex(RM(self), std::abs(cnfLiteral));
  // The CNF variable belongs to no circuit variable. 0 can report this because a real literal is
  // at least 1 in absolute value.
  if (i == -1) return 0;
  // One is added so that index 0 can carry a sign too: index 0 gives 1 or -1, index 3 gives 4 or
  // -4.
  return cnfLiteral > 0 ? i + 1 : -(i + 1);
}

int Be_BeLiteral2CnfLiteral(Be_Manager_ptr self, int beLiteral) {
  // Undoes the shift by one: -4 looks up index 3, and the sign is put back afterwards. The literal
  // must not be 0, which would ask for index -1.
  int v = Rbc_RbcIndex2CnfVar(RM(self), std::abs(beLiteral) - 1);
  return beLiteral > 0 ? v : -v;
}

int Be_BeLiteral2BeIndex(Be_Manager_ptr, int beLiteral) {
  // The sign is lost: 4 and -4 both give index 3, so read it first with
  // Be_BeLiteral_IsSignPositive if it matters.
  return std::abs(beLiteral) - 1;
}
int Be_BeIndex2BeLiteral(Be_Manager_ptr, int beIndex) {
  return beIndex + 1;
}
int Be_BeIndex2CnfLiteral(Be_Manager_ptr self, int beIndex) {
  return Rbc_RbcIndex2CnfVar(RM(self), beIndex);
}
bool Be_CnfLiteral_IsSignPositive(Be_Manager_ptr, int cnfLiteral) {
  return cnfLiteral > 0;
}
bool Be_BeLiteral_IsSignPositive(Be_Manager_ptr, int beLiteral) {
  return beLiteral > 0;
}
int Be_CnfLiteral_Negate(Be_Manager_ptr, int cnfLiteral) {
  return -cnfLiteral;
}
int Be_BeLiteral_Negate(Be_Manager_ptr, int beLiteral) {
  return -beLiteral;
}

// With add_conj the result is equivalent to f; without it, only satisfiability is kept. For x & (y
// <-> z) the plain result is a tautology, whose models say nothing about x, while the conjunction
// brings back x and the equivalence.
be_ptr Be_apply_inlining(Be_Manager_ptr self, be_ptr f, bool add_conj) {
  // Constants must stop here: the walk would descend into one and end in walk_last, which stops
  // with an error on anything but a conjunction or a variable.
  if (Be_IsConstant(self, f)) return f;
  // Nothing to inline: the walk would only give f back (and leave it in
  // the cache, which answers the same as a walk).
  if (RbcInline_defines_nothing(S(self, f))) return f;
  InlineResult_ptr r = RbcInline_apply_inlining(RM(self), S(self, f));
  Rbc_t* res = add_conj ? InlineResult_get_inlined_f_and_c(r) : InlineResult_get_inlined_f(r);
  // Drops only our reference. res stays usable, since destroying a result frees its definition set
  // and not the circuits.
  InlineResult_destroy(r);
  return B(self, res);
}

void Be_DumpDavinci(Be_Manager_ptr self, be_ptr f, FILE* stream) {
  Rbc_OutputDaVinci(RM(self), S(self, f), stream);
}
void Be_DumpGdl(Be_Manager_ptr self, be_ptr f, FILE* stream) {
  Rbc_OutputGdl(RM(self), S(self, f), stream);
}
void Be_DumpSexpr(Be_Manager_ptr self, be_ptr f, FILE* stream) {
  Rbc_OutputSexpr(RM(self), S(self, f), stream);
}
void Be_PrintStats(Be_Manager_ptr self, int cluster_size, FILE* stream) {
  // Takes no expression, unlike the dumps above: the circuit manager as a whole is reported on.
  Rbc_PrintStats(RM(self), cluster_size, stream);
}
