// The VMT-LIB reader: the script read by the SMT-LIB 2 reader into a
// manager of its own, its annotated terms copied into the engine's manager
// and sorted into the parts of a transition system; a script of logic
// "HORN" is read again as Horn clauses.
#include "qrx/ic3/facade/SmtModelParser.h"

#include "qrx/ic3/horn/HornManager.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/smtlib/SmtLib2Parser.h"
#include "qrx/terms/Signature.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <sstream>

namespace qrx::ic3 {

namespace {

// The SMT-LIB 2 reader with one addition: a script that sets the logic
// "HORN" stops being read, to be read again as Horn clauses.
class VmtScriptParser : public SmtLib2Parser {
public:
  explicit VmtScriptParser(TermManager* tm) : SmtLib2Parser(tm, false) {}

  // The base class handles the logic first; exit() then ends the reading, so no later command of a
  // Horn script is interpreted as VMT.
  void set_logic(const std::string& name) override {
    SmtLib2Parser::set_logic(name);
    if (name == "HORN") {
      horn = true;
      exit();
    }
  }

  bool horn = false;
};

// The value of a position attribute as a decimal int: leading white space
// and a sign allowed, what follows the number ignored.
std::int32_t read_index(const std::string& value) {
  // Read as long long so that a number too large for int is still parsed and then refused by the
  // range test: "3000000000" throws, as do "" and "abc", while " -3 x" gives -3.
  std::istringstream in(value);
  long long n = 0;
  if (!(in >> n) || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    throw Exception("bad index value: " + value);
  return static_cast<std::int32_t>(n);
}

} // namespace

// Both formulas start as true, the neutral element of the conjunctions that read_annotations
// builds.
SmtModelParser::SmtModelParser(Logger* lg, TermManager* tm, OptionsManager* opts)
    : logger(lg), manager(tm), options(opts), init(tm->get_true_term()),
      trans(tm->get_true_term()) {}

// The message is left open: the caller appends its text and closes it with endlog.
Logger& SmtModelParser::warn() {
  return *logger << loglevel(2) << "WARNING: ";
}

bool SmtModelParser::check_true_val(const std::string& attribute, const std::string& value) {
  if (value.empty() || value == "true") return true;
  warn() << "ignoring " << attribute << " annotation with value " << value << endlog;
  return false;
}

void SmtModelParser::parse(std::istream& in) {
  // The whole stream is kept as text because a Horn script is parsed a second time, and the stream
  // itself could not be read again.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The script's terms live in this local manager, and only what read_annotations copies reaches
  // the engine's manager.
  TermManager source;
  StdTermSimplifier simplifier(source);
  source.set_simplifier(&simplifier);
  source.set_simplification(true);
  source.set_bool_args_restriction(false);
  VmtScriptParser parser(&source);
  {
    std::istringstream script(text);
    parser.parse(script);
  }
  // The flag is known only after the first pass; whatever that pass had read is dropped and the
  // kept text starts afresh.
  if (parser.horn) {
    read_horn(text);
    return;
  }
  read_annotations(parser, source);
  source.set_simplifier(nullptr);
}

void SmtModelParser::read_annotations(const SmtLib2Parser& parser, TermManager& source) {
  std::vector<const Term_*> annotated;
  parser.get_annotated_terms(annotated);
  // Everything is reset first, so a second parse on the same object does not add to the earlier
  // result.
  init = manager->get_true_term();
  trans = manager->get_true_term();
  time_var = nullptr;
  statevars.clear();
  properties.clear();
  params.clear();
  predicates.clear();
  kzeno_bounds.clear();
  // Properties wait here with their annotated position until all terms have been seen, since they
  // may be annotated in any order.
  std::vector<std::pair<Property, std::int32_t>> work;
  for (const Term_* t : annotated) {
    const Term_* copy = manager->copy_term(&source, t);
    // One term can carry several attributes, and each is handled on its own: the same copy may
    // serve as a property and as a predicate.
    for (const auto& [attribute, value] : *parser.get_annotations(t)) {
      if (attribute == ":init") {
        // Several :init terms are conjoined, and so are several :trans terms; a script with none
        // leaves the formula true.
        if (check_true_val(attribute, value)) init = manager->make_and(init, copy);
      } else if (attribute == ":trans") {
        if (check_true_val(attribute, value)) trans = manager->make_and(trans, copy);
      } else if (attribute == ":invar-property") {
        work.emplace_back(Property(copy, Property::INVAR), read_index(value));
      } else if (attribute == ":live-property") {
        work.emplace_back(Property(copy, Property::LIVENESS), read_index(value));
      } else if (attribute == ":predicate") {
        if (check_true_val(attribute, value)) predicates.push_back(copy);
      } else if (attribute == ":param") {
        if (check_true_val(attribute, value)) params.push_back(copy);
      } else if (attribute == ":next") {
        // The attribute holds the next variable's name as text, perhaps quoted: "|a b|" has five
        // characters, and substr(1, 3) gives "a b", the name the symbol is looked up by.
        std::string name = value;
        if (!name.empty() && name.front() == '|')
          name = name.size() < 2 ? "" : name.substr(1, name.size() - 2);
        const Symbol* s = source.get_signature()->get_symbol(name.c_str());
        // A next variable that the script never declared is created here with the type of the
        // current one.
        if (s == nullptr) s = source.make_symbol(name, t->get_symbol()->get_output_type());
        const Term_* next = manager->copy_term(&source, source.make_term(s, {}));
        statevars.emplace_back(copy, next);
      } else if (attribute == ":kzeno-time-var") {
        if (check_true_val(attribute, value)) {
          // Counts annotations, not distinct terms: a second accepted one throws even when it
          // marks the same variable.
          if (time_var != nullptr) throw Exception("model can contain at most one time var");
          time_var = copy;
        }
      } else if (attribute == ":kzeno-bound") {
        kzeno_bounds.emplace_back(copy, read_index(value));
      } else {
        warn() << "ignoring annotation " << attribute << " with value " << value << endlog;
      }
    }
  }
  // Ordering by id in the engine's manager makes the result independent of the order in which the
  // annotated terms were returned.
  std::sort(statevars.begin(), statevars.end(), [](const auto& a, const auto& b) {
    if (a.first->get_id() != b.first->get_id()) return a.first->get_id() < b.first->get_id();
    return a.second->get_id() < b.second->get_id();
  });
  // The position only orders the properties and is then dropped: positions 7 and 2 end up at
  // indices 1 and 0. Equal positions fall back to the term id, and full ties keep their reading
  // order.
  std::stable_sort(work.begin(), work.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second < b.second;
    return a.first.term->get_id() < b.first.term->get_id();
  });
  for (const auto& [prop, index] : work)
    properties.push_back(prop);
}

void SmtModelParser::read_horn(const std::string& text) {
  // Built directly over the engine's manager, so the terms taken from this model need no copying.
  ModelManager model(manager);
  std::istringstream in(text);
  std::string error;
  // The loader reports failure by its return value and a text; it becomes an exception here,
  // before any result field is changed.
  if (!load_horn_script(logger, options, in, &model, error)) throw Exception(error);
  init = model.get_init();
  trans = model.get_trans();
  statevars.clear();
  // Current and next variables come as two parallel lists, paired by index.
  for (std::size_t i = 0; i < model.statevars().size(); ++i)
    statevars.emplace_back(model.statevars()[i], model.nextstatevars()[i]);
  params = model.parameters();
  predicates = model.predicates();
  properties.clear();
  for (const Property& p : model.properties())
    properties.emplace_back(p.term, p.prop_kind);
  // Horn scripts supply neither of these, so values from an earlier parse are cleared.
  time_var = nullptr;
  kzeno_bounds.clear();
}

} // namespace qrx::ic3
