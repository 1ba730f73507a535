// The substitution family: one traversal rebuilds a circuit bottom-up, each
// variable replaced by its image and each inner vertex remade with the
// simplifying constructors from its children's images (kept in the
// vertices' scratch pointers). Also the variables a circuit depends on.
#include "tessel/core/rbc/rbcInt.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <climits>
#include <cstdint>

namespace {

// State of one traversal, handed to the callbacks through their char* argument. Each entry point
// picks a leaf function and fills in just the tables that leaf reads; the other tables stay null.
struct SubstData {
  Rbc_Manager_t* rbcm;
  const char* name;                              // for the errors
  Rbc_t* (*leaf)(const SubstData& d, int index); // image of a variable
  const int* subst;
  const int* log2phy;
  const int* phy2log;
  Rbc_t* const* rbcSubst;
  int shift;
  Rbc_t* result; // the image of the vertex just handled, edge negation applied
};

// The child must already have been handled, because its image is read from its scratch pointer.
// The negation sits on the edge, not on the vertex: it is stripped to reach the vertex and then
// put back on the image. If v has image w, the edge "not v" gives "not w".
Rbc_t* image_of(Rbc_t* child) {
  return Dag_VertexNotIf(static_cast<Rbc_t*>(Dag_VertexGetRef(child)->gRef),
                         Dag_VertexIsSet(child) ? 1 : 0);
}

// Refreshes the result for a vertex that already has an image, using the sign of the edge that
// reaches it this time. A missing image stays null instead of being negated.
int subst_set(Rbc_t* f, char* arg, int sign) {
  auto* d = reinterpret_cast<SubstData*>(arg);
  d->result = f->gRef ? Dag_VertexNotIf(static_cast<Rbc_t*>(f->gRef), sign) : nullptr;
  return 0;
}
void subst_nothing(Rbc_t*, char*, int) {}

// Runs after the children, so image_of finds their images. With a mapped to x3 and b to x5, "a and
// not b" becomes "x3 and not x5".
void subst_last(Rbc_t* f, char* arg, int sign) {
  auto* d = reinterpret_cast<SubstData*>(arg);
  Rbc_Manager_t* rbcm = d->rbcm;
  Rbc_t* img = nullptr;
  switch (f->symbol) {
  case RBCVAR:
    img = d->leaf(*d, static_cast<int>(f->data));
    break;
  case RBCAND:
    img = Rbc_MakeAnd(rbcm, image_of(f->outList[0]), image_of(f->outList[1]), RBC_FALSE);
    break;
  case RBCIFF:
    img = Rbc_MakeIff(rbcm, image_of(f->outList[0]), image_of(f->outList[1]), RBC_FALSE);
    break;
  case RBCITE:
    img = Rbc_MakeIte(rbcm, image_of(f->outList[0]), image_of(f->outList[1]),
                      image_of(f->outList[2]), RBC_FALSE);
    break;
  default:
    ErrorMgr_internal_error(TesselEnv_errors(rbcm->env), "%s: unknown RBC symbol", d->name);
  }
  // The slot holds the image without the sign of the incoming edge, since a shared vertex can be
  // reached by edges of either sign. Only the result carries the sign.
  f->gRef = img;
  d->result = Dag_VertexNotIf(img, sign);
}

// INT_MAX in a substitution table marks a variable without an image; meeting one is an internal
// error.
Rbc_t* checked_var(const SubstData& d, int index) {
  if (index == INT_MAX)
    ErrorMgr_internal_error(TesselEnv_errors(d.rbcm->env),
                            "%s: Tried to substitute an invalid index", d.name);
  return Rbc_GetIthVar(d.rbcm, index);
}

Rbc_t* run(SubstData& d, Rbc_t* f) {
  // Leftovers in the scratch pointers would be taken for images, so they are cleaned first. The
  // new images are still in the slots on return.
  Rbc_Dfs_clean_exported(f, d.rbcm);
  d.result = nullptr;
  Dag_DfsWith(f, Dag_DfsStatic<subst_set, subst_nothing, subst_nothing, subst_last>{},
              reinterpret_cast<char*>(&d));
  // The root is finished last, so the result now belongs to f, with f's own sign applied.
  return d.result;
}

SubstData data(Rbc_Manager_t* rbcm, const char* name, Rbc_t* (*leaf)(const SubstData&, int)) {
  SubstData d{};
  d.rbcm = rbcm;
  d.name = name;
  d.leaf = leaf;
  return d;
}

} // namespace

// Images are not traversed again, so the replacement is simultaneous: with subst[0] = 1 and
// subst[1] = 0, x0 and x1 trade places.
Rbc_t* Rbc_Subst(Rbc_Manager_t* rbcm, Rbc_t* f, const int* subst) {
  SubstData d =
      data(rbcm, "SubstLast", [](const SubstData& s, int i) { return checked_var(s, s.subst[i]); });
  d.subst = subst;
  return run(d, f);
}

Rbc_t* Rbc_LogicalSubst(Rbc_Manager_t* rbcm, Rbc_t* f, const int* subst, const int* log2phy,
                        const int* phy2log) {
  SubstData d = data(rbcm, "LogicalSubstLast", [](const SubstData& s, int i) {
    // The table works on logical indices while the circuit holds physical ones. With phy2log[4] =
    // 1, subst[1] = 3 and log2phy[3] = 9, x4 becomes x9.
    int j = s.subst[s.phy2log[i]];
    // The marker must be caught before it is used as an index into log2phy.
    if (j == INT_MAX) return checked_var(s, j);
    return Rbc_GetIthVar(s.rbcm, s.log2phy[j]);
  });
  d.subst = subst;
  d.log2phy = log2phy;
  d.phy2log = phy2log;
  return run(d, f);
}

Rbc_t* Rbc_Shift(Rbc_Manager_t* rbcm, Rbc_t* f, int shift) {
  SubstData d = data(rbcm, "ShiftLast",
                     [](const SubstData& s, int i) { return Rbc_GetIthVar(s.rbcm, i + s.shift); });
  d.shift = shift;
  return run(d, f);
}

Rbc_t* Rbc_LogicalShift(Rbc_Manager_t* rbcm, Rbc_t* f, int shift, const int* log2phy,
                        const int* phy2log) {
  SubstData d = data(rbcm, "LogicalShiftLast", [](const SubstData& s, int i) {
    // The shift is added to the logical index: with phy2log[4] = 1 and a shift of 3, x4 becomes
    // the variable log2phy[4].
    return Rbc_GetIthVar(s.rbcm, s.log2phy[s.shift + s.phy2log[i]]);
  });
  d.shift = shift;
  d.log2phy = log2phy;
  d.phy2log = phy2log;
  return run(d, f);
}

Rbc_t* Rbc_SubstRbc(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_t* const* subst) {
  // A constant holds no variable to replace, and subst_last has no case for it.
  if (Rbc_IsConstant(rbcm, f)) return f;
  // The image is taken as it stands and no length is known, so subst needs an entry for every
  // variable in f.
  SubstData d = data(rbcm, "SubstRbcLast", [](const SubstData& s, int i) { return s.rbcSubst[i]; });
  d.rbcSubst = subst;
  return run(d, f);
}

Rbc_t* Rbc_SubstRbcSparse(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_t* const* subst, int n) {
  if (Rbc_IsConstant(rbcm, f)) return f;
  SubstData d = data(rbcm, "SubstRbcSparseLast", [](const SubstData& s, int i) {
    // The bound is tested before the table is read. With n = 3 and subst[1] null, both x1 and x5
    // map to themselves.
    Rbc_t* image = i < s.shift ? s.rbcSubst[i] : nullptr;
    return image != nullptr ? image : Rbc_GetIthVar(s.rbcm, i);
  });
  d.rbcSubst = subst;
  d.shift = n; // the length of subst
  return run(d, f);
}

// Here subst is indexed by logical variable, while its entries are circuits used unchanged.
Rbc_t* Rbc_LogicalSubstRbc(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_t* const* subst, const int* phy2log) {
  SubstData d = data(rbcm, "LogicalSubstRbcLast",
                     [](const SubstData& s, int i) { return s.rbcSubst[s.phy2log[i]]; });
  d.rbcSubst = subst;
  d.phy2log = phy2log;
  return run(d, f);
}

namespace {

int deps_set(Rbc_t*, char*, int) {
  return 0;
}
void deps_nothing(Rbc_t*, char*, int) {}
// Collects the variable vertices themselves, not their indices, and ignores the sign of the edge.
void deps_last(Rbc_t* f, char* arg, int) {
  if (f->symbol == RBCVAR) Slist_push(reinterpret_cast<Slist_ptr>(arg), f);
}

} // namespace

// The caller receives a newly created list, empty when f has no variables. These callbacks read no
// scratch slot; reset only decides whether the slots are cleaned beforehand.
Slist_ptr RbcUtils_get_dependencies(Rbc_Manager_t* rbcm, Rbc_t* f, bool reset) {
  Slist_ptr deps = Slist_create();
  if (reset) Rbc_Dfs_clean_exported(f, rbcm);
  Dag_DfsWith(f, Dag_DfsStatic<deps_set, deps_nothing, deps_nothing, deps_last>{},
              reinterpret_cast<char*>(deps));
  return deps;
}
