// The simplifying constructors of circuits. A conjunction is first tried
// against a table of local rules over its operands and their children (so
// that, for instance, a & (a & b) is a & b and !(a & b) & a is a & !b);
// what survives is hash-consed with its children in creation order.
#include "tessel/core/rbc/rbcInt.h"

namespace {

Rbc_t* N(Rbc_t* f) {
  return Dag_VertexNot(f);
}

bool plain_and(Rbc_t* f) {
  return !Dag_VertexIsSet(f) && Dag_VertexGetRef(f)->symbol == RBCAND;
}
bool negated_and(Rbc_t* f) {
  return Dag_VertexIsSet(f) && Dag_VertexGetRef(f)->symbol == RBCAND;
}
// Ignores the complement on f: for !(a & b) the children are still a and b, and the rules below
// account for the negation.
Rbc_t* kid(Rbc_t* f, int i) {
  return Dag_VertexGetRef(f)->outList[i];
}

// Sorts the operands by their order key, so that a & b and b & a find the same vertex. Fit only
// for symbols whose operands commute.
Rbc_t* lookup2(Rbc_Manager_t* rbcm, int symbol, Rbc_t* a, Rbc_t* b) {
  Rbc_t* kids[2];
  if (Dag_VertexOrderKey(a) < Dag_VertexOrderKey(b)) {
    kids[0] = a;
    kids[1] = b;
  } else {
    kids[0] = b;
    kids[1] = a;
  }
  return Dag_VertexLookup(rbcm->dagManager, symbol, 0, kids, 2);
}

// The conjunction of L and R, simplified, before the final complement.
Rbc_t* make_and(Rbc_Manager_t* rbcm, Rbc_t* L, Rbc_t* R) {
  Rbc_t* const one = rbcm->one;
  Rbc_t* const zero = rbcm->zero;
  // Each rule that sets changed replaces an operand by one of its children, possibly complemented,
  // so the loop moves down the circuit and ends. The new pair goes through the tests for constants
  // and equal operands again, because a child may equal the other operand or its complement.
  for (;;) {
    // A null right operand counts as absent. This must come before N(R) is formed.
    if (!R) return L;
    if (L == R) return L;
    if (L == N(R)) return zero;
    if (L == zero || R == zero) return zero;
    if (L == one) return R;
    if (R == one) return L;
    bool changed = false;
    // Rules on L's children.
    if (plain_and(L)) {
      Rbc_t *l0 = kid(L, 0), *l1 = kid(L, 1);
      // (a & b) & !a is false, and (a & b) & b adds nothing to L.
      if (R == N(l0) || R == N(l1)) return zero;
      if (R == l0 || R == l1) return L;
    } else if (negated_and(L)) {
      Rbc_t *l0 = kid(L, 0), *l1 = kid(L, 1);
      if (R == l0) {
        L = N(l1);
        changed = true;
      } else if (R == l1) {
        L = N(l0);
        changed = true;
      } else if (R == N(l0) || R == N(l1)) {
        // !a already implies !(a & b), so L is redundant.
        return R;
      }
    }
    // Rules on R's children, with the current L.
    if (plain_and(R)) {
      Rbc_t *r0 = kid(R, 0), *r1 = kid(R, 1);
      if (L == N(r0) || L == N(r1)) return zero;
      if (L == r0 || L == r1) return R;
    } else if (negated_and(R)) {
      Rbc_t *r0 = kid(R, 0), *r1 = kid(R, 1);
      if (L == r0) {
        R = N(r1);
        changed = true;
      } else if (L == r1) {
        R = N(r0);
        changed = true;
      } else if (L == N(r0) || L == N(r1)) {
        return L;
      }
    }
    // Rules on both operands' children.
    if (Dag_VertexGetRef(L)->symbol == RBCAND && Dag_VertexGetRef(R)->symbol == RBCAND) {
      Rbc_t *l0 = kid(L, 0), *l1 = kid(L, 1), *r0 = kid(R, 0), *r1 = kid(R, 1);
      const bool lneg = Dag_VertexIsSet(L), rneg = Dag_VertexIsSet(R);
      if (!lneg && !rneg) {
        // Both conjunctions hold, so a child of one that is the complement of a child of the other
        // makes the whole false.
        if (l0 == N(r0) || l0 == N(r1) || l1 == N(r0) || l1 == N(r1)) return zero;
        // A shared child is needed only once: (a & b) & (a & c) goes on as (a & b) & c.
        if (r0 == l0 || r0 == l1) {
          R = r1;
          changed = true;
        } else if (l1 == r1) {
          L = l0;
          changed = true;
        } else if (r1 == l0) {
          R = r0;
          changed = true;
        }
      } else if (!lneg && rneg) {
        // (a & b) & !(!a & c) is a & b, because L already makes the inner conjunction of R false.
        if (r0 == N(l0) || r0 == N(l1) || r1 == N(l0) || r1 == N(l1)) return L;
        // L makes the shared child true, so only the other child of R can falsify its conjunction:
        // (a & b) & !(a & c) becomes (a & b) & !c.
        if (r1 == l0 || r1 == l1) {
          R = N(r0);
          changed = true;
        } else if (r0 == l0 || r0 == l1) {
          R = N(r1);
          changed = true;
        }
      } else if (lneg && !rneg) {
        // The mirror of the case above, with the negated conjunction on the left.
        if (l0 == N(r0) || l0 == N(r1) || l1 == N(r0) || l1 == N(r1)) return R;
        if (l1 == r0 || l1 == r1) {
          L = N(l0);
          changed = true;
        } else if (l0 == r0 || l0 == r1) {
          L = N(l1);
          changed = true;
        }
      } else {
        // Two negated conjunctions that share one child and oppose in the other reduce to the
        // shared child's complement: !(a & b) & !(a & !b) is !a.
        if ((r1 == l0 && r0 == N(l1)) || (r0 == l0 && r1 == N(l1))) return N(l0);
        if ((r1 == l1 && r0 == N(l0)) || (r0 == l1 && r1 == N(l0))) return N(l1);
      }
    }
    if (!changed) return lookup2(rbcm, RBCAND, L, R);
  }
}

// The equivalence of L and R, simplified, before the final complement.
Rbc_t* make_iff(Rbc_Manager_t* rbcm, Rbc_t* L, Rbc_t* R) {
  if (L == R) return rbcm->one;
  if (L == N(R)) return rbcm->zero;
  if (L == rbcm->zero) return N(R);
  if (R == rbcm->zero) return N(L);
  if (L == rbcm->one) return R;
  if (R == rbcm->one) return L;
  // Complements move out of the operands, so one vertex serves all four sign combinations: !a <->
  // b is the complement of a <-> b, while in !a <-> !b the two cancel.
  int parity = (Dag_VertexIsSet(L) ? 1 : 0) ^ (Dag_VertexIsSet(R) ? 1 : 0);
  Rbc_t* v = lookup2(rbcm, RBCIFF, Dag_VertexGetRef(L), Dag_VertexGetRef(R));
  return Dag_VertexNotIf(v, parity);
}

} // namespace

Rbc_t* Rbc_MakeNot(Rbc_Manager_t*, Rbc_t* f) {
  return N(f);
}

Rbc_t* Rbc_MakeAnd(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign) {
  return Dag_VertexNotIf(make_and(rbcm, left, right), sign);
}

// De Morgan: the inner conjunction is complemented once more than sign asks. The flip touches only
// the low bit, so sign is expected to be 0 or 1.
Rbc_t* Rbc_MakeOr(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign) {
  return Rbc_MakeAnd(rbcm, N(left), N(right), sign ^ 1);
}

Rbc_t* Rbc_MakeIff(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign) {
  return Dag_VertexNotIf(make_iff(rbcm, left, right), sign);
}

Rbc_t* Rbc_MakeXor(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign) {
  return Rbc_MakeIff(rbcm, left, right, sign ^ 1);
}

// The tests turn every case with a constant, equal or opposite operand into a smaller form, so an
// RBCITE vertex is made only when none applies. For instance, with t true the result is i | e,
// built as !(!i & !e).
Rbc_t* Rbc_MakeIte(Rbc_Manager_t* rbcm, Rbc_t* i, Rbc_t* t, Rbc_t* e, Rbc_Bool_c sign) {
  Rbc_t* const one = rbcm->one;
  Rbc_t* const zero = rbcm->zero;
  if (i == one) return Dag_VertexNotIf(t, sign);
  if (i == zero) return Dag_VertexNotIf(e, sign);
  if (t == one) return Rbc_MakeAnd(rbcm, N(i), N(e), sign ^ 1);
  if (t == zero) return Rbc_MakeAnd(rbcm, N(i), e, sign);
  if (e == one) return Rbc_MakeAnd(rbcm, i, N(t), sign ^ 1);
  if (e == zero) return Rbc_MakeAnd(rbcm, i, t, sign);
  if (i == t) return Rbc_MakeAnd(rbcm, N(i), N(e), sign ^ 1);
  if (i == e) return Rbc_MakeAnd(rbcm, i, t, sign);
  if (t == e) return Dag_VertexNotIf(t, sign);
  if (i == N(t)) return Rbc_MakeAnd(rbcm, N(i), e, sign);
  // With e = !i the else branch is true whenever it is taken, which leaves !i | t, built as !(i &
  // !t).
  if (i == N(e)) return Rbc_MakeAnd(rbcm, i, N(t), sign ^ 1);
  if (t == N(e)) return Rbc_MakeIff(rbcm, i, t, sign);
  // The children keep their places, since position tells condition, then and else apart; they must
  // not be sorted as in lookup2.
  Rbc_t* kids[3] = {i, t, e};
  return Dag_VertexNotIf(Dag_VertexLookup(rbcm->dagManager, RBCITE, 0, kids, 3), sign);
}
