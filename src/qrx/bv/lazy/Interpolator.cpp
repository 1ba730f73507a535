// The front end of bit-vector interpolation: the order of the techniques,
// the split of conflicts over mixed interface equalities, and the debug
// dumps.
#include "qrx/bv/lazy/Interpolator.h"

#include "qrx/bv/lazy/BitInterpolator.h"
#include "qrx/bv/lazy/ConflictPartition.h"
#include "qrx/bv/lazy/EqSubstInterpolator.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/bv/lazy/LiaInterpolator.h"
#include "qrx/infrastructure/NewFile.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <sstream>

namespace qrx::bv::lazy {

namespace {

std::string path_in(const std::string& dir, const std::string& name) {
  // The test comes before back(), which is undefined on an empty string. Both "out" and "out/"
  // give "out/x.smt" for the name "x.smt".
  if (dir.empty()) throw Interpolator::error("the interpolation dumps need a directory");
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void write_dump(const std::string& path, const std::string& text) {
  std::string why;
  if (!write_new_file(path, text, why)) throw Interpolator::error(why);
}

const Term_* literal_term(TermManager* tm, TheoryLit l) {
  return l.negated() ? tm->make_not(l.atom()) : l.atom();
}

} // namespace

Interpolator::Mode Interpolator::mode_of_option(int value) {
  // Indexed by value - 1, so 1 reads entry 0, LIA_BIT. Option values are not the enumerators' own
  // numbers: option 1 means LIA_BIT, whose enumerator is 3, so a cast would choose the wrong mode.
  static const Mode by_value[] = {LIA_BIT, BIT, LIA_EQ_BIT, EQ_BIT};
  return value >= 1 && value <= 4 ? by_value[value - 1] : EQ_LIA_BIT;
}

Interpolator::Interpolator(TermManager* tm, AtomMap* atoms, Mode mode, bool proof_simplification,
                           Services* services)
    : tm_(tm), bit_(std::make_unique<BitInterpolator>(tm, atoms, proof_simplification)),
      logger_(&own_logger_), mode_(mode), services_(services) {
  // The modes listed here and for eq_ below must match the branches of get_interpolant, which
  // dereferences lia_ and eq_ without a null test.
  if (mode == EQ_LIA_BIT || mode == LIA_EQ_BIT || mode == LIA_BIT)
    lia_ = std::make_unique<LiaInterpolator>(tm);
  if (mode == EQ_LIA_BIT || mode == LIA_EQ_BIT || mode == EQ_BIT)
    eq_ = std::make_unique<EqSubstInterpolator>(tm);
  // Comes after the techniques are built, since it also passes the logger on to each one that
  // exists.
  set_logger(&own_logger_);
}

Interpolator::~Interpolator() {
  // The techniques were given a pointer to own_logger_, which is declared after them and would
  // otherwise be destroyed before them. The resets end them while it is still alive.
  eq_.reset();
  lia_.reset();
  bit_.reset();
}

void Interpolator::set_logger(Logger* l) {
  logger_ = l;
  bit_->set_logger(l);
  if (lia_ != nullptr) lia_->set_logger(l);
  if (eq_ != nullptr) eq_->set_logger(l);
}

void Interpolator::set_lia_solvers(LiaSolverSource* s) {
  if (lia_ != nullptr) lia_->set_solvers(s);
}

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* classifier,
                                           const BvProof* proof) {
  // The first non-null answer wins. EQ_LIA_BIT and EQ_BIT try substitution here, before anything
  // else; LIA_EQ_BIT tries it only after the LA(Z) technique has answered null. BIT passes both
  // tests and goes straight to the last line.
  if (mode_ == EQ_LIA_BIT || mode_ == EQ_BIT)
    if (const Term_* r = eq_->get_interpolant(classifier, proof)) return r;
  if (mode_ == EQ_LIA_BIT || mode_ == LIA_EQ_BIT || mode_ == LIA_BIT) {
    // Hands over the conflict first, because get_interpolant of this technique takes no arguments.
    lia_->init(classifier, proof);
    if (const Term_* r = lia_->get_interpolant()) return r;
    if (mode_ == LIA_EQ_BIT)
      if (const Term_* r = eq_->get_interpolant(classifier, proof)) return r;
  }
  return bit_->get_interpolant(classifier, proof);
}

proof::Proof* Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* classifier,
                                              const BvProof* proof, itp::EqItpMap& eq_map) {
  std::vector<TheoryLit> out;
  for (TheoryLit l : proof->literals) {
    const Term_* t = l.atom();
    auto it = eq_map.entries.empty() ? eq_map.entries.end() : eq_map.entries.find(t);
    if (it != eq_map.entries.end()) {
      // Only a positive equality can be replaced by two literals that are both asserted: a = c and
      // b = c together imply a = b, but no such pair of literals stands for a != b.
      if (l.negated()) throw error("can't handle negated AB-mixed equality");
      const itp::EqItpInfo& info = it->second;
      // One literal becomes two, so a conflict {a = b, p} comes out as {a = c, b = c, p}, with the
      // new equalities in the place of the old one.
      out.emplace_back(make_interface_equality(tm_, info.a_term, info.c_term), false);
      out.emplace_back(make_interface_equality(tm_, info.b_term, info.c_term), false);
      continue;
    }
    // An atom without an entry is kept as it is, provided one side can own it; a mixed atom that
    // eq_map does not explain cannot be split.
    const itp::TheoryAtomClassifier::status s = classifier->classify(t, false);
    if (!classifier->is_A_colorable(s) && !classifier->is_B_colorable(s))
      throw error("splitting of AB-mixed terms not supported");
    out.push_back(l);
  }
  return new BvProof(std::move(out));
}

std::string Interpolator::dump_interpolation_problem(itp::TheoryAtomClassifier* classifier,
                                                     const BvProof* proof, const std::string& dir) {
  std::vector<const Term_*> a, b;
  // The conjunction of all literals is built only so that printing it yields the declarations of
  // every symbol used by either part.
  const Term_* all = tm_->get_true_term();
  for (TheoryLit l : proof->literals) {
    const Term_* t = literal_term(tm_, l);
    (literal_in_b(*classifier, l) ? b : a).push_back(t);
    all = tm_->make_and(all, t);
  }
  // The number is taken before the file is written, so a failed write uses it up and the next call
  // gets a new one.
  const std::string path =
      path_in(dir, "itp_query." + std::to_string(++services_->names.bv_query_files) + ".smt");
  std::ostringstream script, text;
  SmtLib2TermPrinter(tm_, nullptr, "", "", true, nullptr).print_formula(script, all);
  // Only the header and the declarations: the parts are asserted below.
  std::istringstream lines(script.str());
  for (std::string line; std::getline(lines, line);) {
    // Relies on the printer starting the assertion on a line of its own, after all declarations.
    if (line.compare(0, 7, "(assert") == 0) break;
    text << line << "\n";
  }
  SmtLib2TermPrinter printer(tm_, nullptr, "", "", true, nullptr);
  auto group = [&](const char* title, const std::vector<const Term_*>& terms, const char* name) {
    text << title;
    for (const Term_* t : terms) {
      text << "(assert (! ";
      printer.print_term(text, t, false);
      text << " :interpolation-group " << name << "))\n";
    }
  };
  group("; A\n", a, ".gA");
  group("; B\n", b, ".gB");
  text << "\n(check-sat)\n(get-interpolant (gA))\n";
  write_dump(path, text.str());
  return path;
}

std::pair<std::string, std::string>
Interpolator::dump_interpolation_check(itp::TheoryAtomClassifier* classifier, const BvProof* proof,
                                       const Term_* itp, const std::string& dir) {
  // Starting from true keeps each side a printable formula even when no literal falls to it.
  const Term_* a = tm_->get_true_term();
  const Term_* b = tm_->get_true_term();
  for (TheoryLit l : proof->literals) {
    const Term_* t = literal_term(tm_, l);
    if (literal_in_b(*classifier, l))
      b = tm_->make_and(b, t);
    else
      a = tm_->make_and(a, t);
  }
  // One number serves both files, so the two halves of a check can be matched by name.
  const std::string n = std::to_string(++services_->names.bv_check_files);
  const std::string a_path = path_in(dir, "a_implies_itp." + n + ".smt");
  const std::string b_path = path_in(dir, "b_and_itp." + n + ".smt");
  auto script = [&](const Term_* side, const char* title, const Term_* i) {
    std::ostringstream text;
    SmtLib2TermPrinter printer(tm_, nullptr, "", "", true, nullptr);
    // Prints the side as a complete script with its own assertion; the interpolant then follows as
    // a second assertion, so the solver sees the conjunction of the two.
    printer.print_formula(text, side);
    text << title << "(assert\n";
    printer.print_term(text, i, true);
    text << ")\n(check-sat)\n";
    return text.str();
  };
  // Both texts are complete before the first write. If the second write fails, the first file
  // stays behind.
  const std::string a_text = script(a, "; negated interpolant\n", tm_->make_not(itp));
  const std::string b_text = script(b, "; interpolant\n", itp);
  write_dump(a_path, a_text);
  write_dump(b_path, b_text);
  return {a_path, b_path};
}

} // namespace qrx::bv::lazy
