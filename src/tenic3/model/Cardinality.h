// Cardinality constraints over AIG literals, built in a model's manager.
//
//   unsigned long le2 = tenic3::make_atmost(&model, lits, 2, false); // network
//   unsigned long ge1 = tenic3::make_atleast(&model, lits, 1, true);  // adder
//   std::vector<unsigned long> bound(tenic3::get_atmost_num_bits(lits));
//   tenic3::make_number(mgr, 3, bound);
//   unsigned long le3 = tenic3::make_atmost(&model, lits, bound);
//
// Two encodings: a ripple-carry adder with a comparator, and a cardinality
// network of odd-even merging pieces. Bit vectors are least significant bit
// first. Every gate goes through aig_and, so constants simplify on the way.
#pragma once

#include <cstdint>
#include <vector>

namespace tenic3 {

class AigManager;
class Model;

// Overwrites the bits of bits (its size kept) with the constant bits of value.
void make_number(AigManager* mgr, std::uint64_t value, std::vector<unsigned long>& bits);
// Bits needed to hold the count of lits: 1 below two literals, else floor(log2 n) + 1.
unsigned get_atmost_num_bits(const std::vector<unsigned long>& lits);
// The count of true literals is at most the number the bound bits encode
// (counted modulo 2^bits).
unsigned long make_atmost(Model* model, const std::vector<unsigned long>& lits,
                          const std::vector<unsigned long>& bound);
// At most k of the literals are true.
unsigned long make_atmost(Model* model, const std::vector<unsigned long>& lits, unsigned k,
                          bool adder);
// At least k of the literals are true.
unsigned long make_atleast(Model* model, const std::vector<unsigned long>& lits, unsigned k,
                           bool adder);

} // namespace tenic3
