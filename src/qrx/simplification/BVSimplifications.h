// The simplification functors of the bit-vector operators: constant folding.
// When every argument is a bit-vector numeral, the functor answers the
// resulting numeral (true or false for the comparisons, a one-bit numeral
// for bvcomp); otherwise it makes the term unchanged. Neutral elements,
// argument order and every other rewrite belong to the generated rules.
//
//   qrx::termsimpl::BVAddSimpl add;
//   std::vector<const qrx::Term_*> args = {tm.make_bv_number(250, 8), tm.make_bv_number(10, 8)};
//   add(tm, tm.make_bv_add_symbol(8), args);   // the numeral 4_8
//
// Divisions and remainders by the numeral 0 are never folded: their value
// depends on the solver's division-by-zero setting. The functors hold no
// state, so any of them may be called on its own.
#pragma once

#include "qrx/simplification/FoldSimpl.h"

namespace qrx::termsimpl {

enum class BVFold {
  CONCAT,
  EXTRACT,
  NOT,
  AND,
  OR,
  XOR,
  ULT,
  SLT,
  ULE,
  SLE,
  COMP,
  NEG,
  ADD,
  SUB,
  MUL,
  UDIV,
  SDIV,
  UREM,
  SREM,
  LSHL,
  LSHR,
  ASHR,
  ROL,
  ROR,
  ZEXT,
  SEXT,
};

// The folding of op on the application of s to args; the plain term (made
// with do_make_term) when an argument is not a numeral or a divisor is 0.
const Term_* fold_bv(BVFold op, TermManager& mgr, const Symbol* s, std::vector<const Term_*>& args);

template <BVFold op> using BVFoldSimpl = FoldSimpl<BVFold, op, fold_bv>;

using BVConcatSimpl = BVFoldSimpl<BVFold::CONCAT>;
using BVSelectSimpl = BVFoldSimpl<BVFold::EXTRACT>;
using BVNotSimpl = BVFoldSimpl<BVFold::NOT>;
using BVAndSimpl = BVFoldSimpl<BVFold::AND>;
using BVOrSimpl = BVFoldSimpl<BVFold::OR>;
using BVXorSimpl = BVFoldSimpl<BVFold::XOR>;
using BVUltSimpl = BVFoldSimpl<BVFold::ULT>;
using BVSltSimpl = BVFoldSimpl<BVFold::SLT>;
using BVUleSimpl = BVFoldSimpl<BVFold::ULE>;
using BVSleSimpl = BVFoldSimpl<BVFold::SLE>;
using BVCompSimpl = BVFoldSimpl<BVFold::COMP>;
using BVNegSimpl = BVFoldSimpl<BVFold::NEG>;
using BVAddSimpl = BVFoldSimpl<BVFold::ADD>;
using BVSubSimpl = BVFoldSimpl<BVFold::SUB>;
using BVMulSimpl = BVFoldSimpl<BVFold::MUL>;
using BVUdivSimpl = BVFoldSimpl<BVFold::UDIV>;
using BVSdivSimpl = BVFoldSimpl<BVFold::SDIV>;
using BVUremSimpl = BVFoldSimpl<BVFold::UREM>;
using BVSremSimpl = BVFoldSimpl<BVFold::SREM>;
using BVLslSimpl = BVFoldSimpl<BVFold::LSHL>;
using BVLsrSimpl = BVFoldSimpl<BVFold::LSHR>;
using BVAsrSimpl = BVFoldSimpl<BVFold::ASHR>;
using BVRolSimpl = BVFoldSimpl<BVFold::ROL>;
using BVRorSimpl = BVFoldSimpl<BVFold::ROR>;
using BVZextSimpl = BVFoldSimpl<BVFold::ZEXT>;
using BVSextSimpl = BVFoldSimpl<BVFold::SEXT>;

// Files the 26 functors under their tags, from BV_CONCAT to BV_SEXT.
void register_bv_simplifications(StdTermSimplifier& simpl);

} // namespace qrx::termsimpl
