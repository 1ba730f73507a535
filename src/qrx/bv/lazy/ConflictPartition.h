// The split of a lazy bit-vector conflict into its A literals and its B
// literals, shared by every interpolation technique: literal by literal,
// a B-colourable atom (B-local or common) goes to B, else an A-colourable
// one to A; any other status ends the request.
//
//   std::vector<qrx::TheoryLit> a, b;
//   qrx::bv::lazy::partition_conflict(*classifier, proof->literals, a, b);
#pragma once

#include "qrx/terms/TheoryLit.h"

#include <string>
#include <vector>

namespace qrx::itp {
class TheoryAtomClassifier;
}

namespace qrx::bv::lazy {

// The atom's text, "(not <atom>)" for a negative literal.
std::string literal_text(TheoryLit l);

// Appends every literal to a or b in order; throws qrx::Exception "Bad
// classification for lit <literal>: <status>" for a literal of neither part.
void partition_conflict(const itp::TheoryAtomClassifier& c, const std::vector<TheoryLit>& lits,
                        std::vector<TheoryLit>& a, std::vector<TheoryLit>& b);

// True when the literal goes to B (see partition_conflict), false for A.
bool literal_in_b(const itp::TheoryAtomClassifier& c, TheoryLit l);

} // namespace qrx::bv::lazy
