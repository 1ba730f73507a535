// The SMT-LIB 1 benchmark reader: the driver over the generated grammar and
// scanner, the sort table, the benchmark attributes and the forwards to
// the term builder.
#include "qrx/smtlib/SmtLib1Parser.h"

#include "qrx/smtlib/SmtLib1Driver.h"

#include <istream>
#include <sstream>

namespace qrx {

SmtLib1Parser::SmtLib1Parser(TermManager* tm, const Configuration* config)
    : tm_(tm), builder_(std::make_unique<SmtLibTermParser>(tm, true, config)) {
  // Fills the sort table, so that sort names resolve even before the first parse.
  reset();
}

SmtLib1Parser::~SmtLib1Parser() {
  if (scanner_ != nullptr) smtlib1_destroy_scanner(scanner_);
}

// The table is rebuilt on each call, which also undoes handle_logic's replacement of Array: after
// a QF_AX benchmark, Array is Int to Int again.
void SmtLib1Parser::reset() {
  formula_ = nullptr;
  assumptions_.clear();
  logic_.clear();
  status_ = 0;
  sorts_.clear();
  const Type* int_type = tm_->get_int_type();
  sorts_["Int"] = int_type;
  sorts_["Real"] = tm_->get_real_type();
  sorts_["Array"] = tm_->get_array_type(int_type, int_type);
  sorts_["U"] = tm_->get_simple_type("U");
}

// ---- the parse ----------------------------------------------------------------

const Term_* SmtLib1Parser::parse(std::istream& in) {
  // Results of the last parse stay readable until this point; the builder and the symbols in the
  // term manager are not reset.
  reset();
  // Must be set before any reading: raise_error takes a null scanner_ to mean that no line can be
  // given.
  scanner_ = smtlib1_create_scanner(in, this);
  // The errors of the term manager get their line here.
  ParserInterface::read_located([&] { smtlib1_parse_benchmark(scanner_, this); },
                                [&] { return smtlib1_scanner_line(scanner_); },
                                [&] { end_parse(); });
  // end_parse has already run here, but it leaves formula_ and assumptions_ alone. A formula f
  // with assumptions a and b gives ((f and a) and b).
  const Term_* result = formula_ != nullptr ? formula_ : tm_->get_true_term();
  for (const Term_* a : assumptions_)
    result = tm_->make_and(result, a);
  return result;
}

// Runs after success and after failure alike. read_located asks for the line number before calling
// it, because the scanner that knows the line is destroyed here.
void SmtLib1Parser::end_parse() {
  // A parse that failed inside a let leaves its scopes open in the builder.
  for (; open_lets_ > 0; --open_lets_)
    builder_->pop_let_namespace(false);
  // Slots the grammar never gave back are freed too, so no pointer from make_text, make_term_list
  // or make_sort_list may be used after this.
  texts_.clear();
  term_lists_.clear();
  sort_lists_.clear();
  stacks_.release();
  if (scanner_ != nullptr) smtlib1_destroy_scanner(scanner_);
  scanner_ = nullptr;
}

// The string belongs to texts_: the grammar hands it back with release, or end_parse frees it. It
// must not be deleted.
std::string* SmtLib1Parser::make_text(const char* text, std::size_t length) {
  std::string* slot = texts_.take();
  slot->assign(text, length);
  return slot;
}

void SmtLib1Parser::raise_error(const std::string& message) const {
  if (scanner_ == nullptr) throw ParserInterface::error(message);
  std::ostringstream text;
  text << message << " (line: " << smtlib1_scanner_line(scanner_) << ")";
  throw ParserInterface::located_error(text.str());
}

// Turns any qrx Exception of the builder into a reader error with the current line, or into a
// plain ParserInterface::error outside a parse. raise_error does not return, so the catch needs no
// value; other exceptions pass through.
template <class F> auto SmtLib1Parser::built(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Exception& e) {
    raise_error(e.get_message());
  }
}

// ---- attributes ---------------------------------------------------------------

void SmtLib1Parser::handle_logic(const std::string& name) {
  logic_ = name;
  // For QF_AX, Array without widths changes from Int to Int into Index to Element. make_sort
  // returns what the table holds at that moment, so sorts resolved before the logic is read keep
  // the earlier type.
  if (name != "QF_AX") return;
  const Type* index = tm_->get_simple_type("Index");
  const Type* element = tm_->get_simple_type("Element");
  sorts_["Index"] = index;
  sorts_["Element"] = element;
  sorts_["Array"] = tm_->get_array_type(index, element);
}

void SmtLib1Parser::handle_status(const std::string& name) {
  if (name == "sat")
    status_ = 2;
  else if (name == "unsat")
    status_ = 1;
  else if (name == "unknown")
    status_ = 0;
  else
    raise_error("unrecognized status: " + name);
}

// The preset names count as present too: Int, Real, Array and U are refused, and so are Index and
// Element once the logic is QF_AX.
void SmtLib1Parser::handle_extrasort(const std::string& name) {
  if (sorts_.find(name) != sorts_.end())
    raise_error("a sort with name `" + shown_text(name) + "' is already present");
  sorts_[name] = tm_->get_simple_type(name);
}

void SmtLib1Parser::handle_declaration(const std::string& name, const Type* sort) {
  // A declared symbol would hide the built-in of its name from the
  // formulas, and a built-in term printed back would read as the symbol.
  if (builder_->is_builtin(name) || builder_->get_binding(name) != nullptr || name == "true" ||
      name == "false")
    raise_error("`" + shown_text(name) + "' is a built-in function");
  tm_->make_symbol(name, sort);
}

// Judges a term by the output type of its head symbol alone: (< x 1) passes, while (+ x 1) is
// refused with the term shown in the message.
void SmtLib1Parser::check_predicate(const Term_* t, const char* what) const {
  if (t->get_symbol()->get_output_type() != tm_->get_bool_type())
    raise_error(std::string(what) + " (term: " + t->to_shallow_str() + ")");
}

void SmtLib1Parser::handle_assumption(const Term_* t) {
  check_predicate(t, "assumptions must be predicates");
  assumptions_.push_back(t);
}

void SmtLib1Parser::handle_formula(const Term_* t) {
  // formula_ doubles as the mark that a formula was seen, so a second one is refused before its
  // type is looked at.
  if (formula_ != nullptr) raise_error("only one :formula section can be present");
  check_predicate(t, "formula must be a predicate");
  formula_ = t;
}

// ---- sorts --------------------------------------------------------------------

const Type* SmtLib1Parser::make_sort(const std::string& name) {
  auto it = sorts_.find(name);
  if (it == sorts_.end()) raise_error("unknown sort: " + shown_text(name));
  return it->second;
}

const Type* SmtLib1Parser::make_sort(const std::string& name, unsigned long width) {
  if (name != "BitVec") raise_error("only BitVec sort can have a width");
  return tm_->get_bv_type(width);
}

// Both widths become bit-vector sorts, index first: Array[32:8] maps 32-bit indices to 8-bit
// elements.
const Type* SmtLib1Parser::make_sort(const std::string& name, unsigned long width1,
                                     unsigned long width2) {
  if (name != "Array") raise_error("only Array sort can have [w1:w2] widths");
  return tm_->get_array_type(tm_->get_bv_type(width1), tm_->get_bv_type(width2));
}

// The last sort is the result and those before it are the arguments: Int Int Bool is a function of
// two Ints to Bool. A single sort stands for itself, which makes the symbol a constant.
const Type* SmtLib1Parser::make_sort(const SortList& sorts) {
  if (sorts.empty()) raise_error("parse error");
  if (sorts.size() == 1) return sorts.front();
  const SortList args(sorts.begin(), sorts.end() - 1);
  return tm_->get_function_type(args, sorts.back());
}

// ---- terms --------------------------------------------------------------------

void SmtLib1Parser::push_define_namespace() {
  // Counted only once the builder has opened the scope, so end_parse closes no more scopes than
  // exist.
  builder_->push_let_namespace(false);
  ++open_lets_;
}

void SmtLib1Parser::pop_define_namespace() {
  built([&] { builder_->pop_let_namespace(false); });
  // The test keeps the unsigned count from wrapping below zero.
  if (open_lets_ > 0) --open_lets_;
}

void SmtLib1Parser::define_symbol(const std::string& name, const Term_* t) {
  built([&] { builder_->define_let_binding(name, t, false); });
}

// Passes on whatever indices_ holds, so each make_term must set it first; otherwise the indices of
// an earlier term would be applied to this one.
const Term_* SmtLib1Parser::apply(const std::string& name, const TermList& args) {
  return built([&] { return builder_->make_term(name, nullptr, indices_, args); });
}

const Term_* SmtLib1Parser::make_term(const std::string& name) {
  indices_.clear();
  return apply(name, no_args_);
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const TermList& args) {
  indices_.clear();
  return apply(name, args);
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const QNumber& index,
                                      const TermList& args) {
  indices_.clear();
  indices_.push_back(index);
  return apply(name, args);
}

// The order of the indices is kept: for [7:0], indices_ holds 7 and then 0.
const Term_* SmtLib1Parser::make_term(const std::string& name, const QNumber& index1,
                                      const QNumber& index2, const TermList& args) {
  indices_.clear();
  indices_.push_back(index1);
  indices_.push_back(index2);
  return apply(name, args);
}

const Term_* SmtLib1Parser::make_number_term(const std::string& text) {
  return built([&] { return builder_->make_number_term(text, 10); });
}

const Term_* SmtLib1Parser::make_number_term(const std::string& digits, unsigned long width,
                                             int base) {
  return built([&] { return builder_->make_number_term(digits, width, base); });
}

} // namespace qrx
