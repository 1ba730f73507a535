// The SMT-LIB 2 script reader: the driver over the generated grammar and
// scanner, the sort operations and the command operations.
#include "qrx/smtlib/SmtLib2Parser.h"

#include "qrx/smtlib/SmtLib2Driver.h"

#include <algorithm>
#include <cstdlib>
#include <istream>

namespace qrx {

// ---- semantic values ---------------------------------------------------------

template <> std::deque<std::string>& SmtLib2AbstractParser::ValuePool::store() {
  // Each specialisation of store ties one type of semantic value to a deque of its own. Appending
  // to a deque does not move its elements, so pointers to values made earlier stay valid while a
  // command is read.
  return texts_;
}
template <>
std::deque<SmtLib2AbstractParser::TermSymbol>& SmtLib2AbstractParser::ValuePool::store() {
  return symbols_;
}
template <> std::deque<std::vector<const Term_*>>& SmtLib2AbstractParser::ValuePool::store() {
  return terms_;
}
template <> std::deque<std::vector<const Type*>>& SmtLib2AbstractParser::ValuePool::store() {
  return sorts_;
}
template <> std::deque<std::vector<QNumber>>& SmtLib2AbstractParser::ValuePool::store() {
  return numbers_;
}
template <> std::deque<SmtLib2AbstractParser::LetList>& SmtLib2AbstractParser::ValuePool::store() {
  return let_lists_;
}
template <> std::deque<std::vector<std::string>>& SmtLib2AbstractParser::ValuePool::store() {
  return text_lists_;
}
template <>
std::deque<SmtLib2AbstractParser::StringPair>& SmtLib2AbstractParser::ValuePool::store() {
  return attributes_;
}
template <>
std::deque<std::vector<SmtLib2AbstractParser::StringPair>>&
SmtLib2AbstractParser::ValuePool::store() {
  return attribute_lists_;
}
template <> std::deque<opt::OptAttributes>& SmtLib2AbstractParser::ValuePool::store() {
  return objectives_;
}

// Must empty every deque that a store specialisation returns; one left out would go on growing
// from command to command. Pointers into the pool dangle afterwards, so it may run only when no
// command is being read.
void SmtLib2AbstractParser::ValuePool::clear() {
  texts_.clear();
  symbols_.clear();
  terms_.clear();
  sorts_.clear();
  numbers_.clear();
  let_lists_.clear();
  text_lists_.clear();
  attributes_.clear();
  attribute_lists_.clear();
  objectives_.clear();
}

SmtLib2AbstractParser::~SmtLib2AbstractParser() = default;

// ---- parametric sorts --------------------------------------------------------

const Type* SmtLib2AbstractParser::ParametricType::instantiate(
    const hsh::HashMap<const Type*, const Type*>& subst) const {
  // Seeding the cache with the substitution makes a parameter resolve to its replacement before
  // the test for simple types below, which would map it to itself. The explicit stack keeps deeply
  // nested sorts from using up the call stack.
  hsh::HashMap<const Type*, const Type*> cache(subst);
  std::vector<const Type*> stack{template_};
  std::vector<const Type*> images;
  while (!stack.empty()) {
    const Type* t = stack.back();
    // A component shared by several types can be pushed more than once; later visits find it done.
    if (cache.find(t) != cache.end()) {
      stack.pop_back();
      continue;
    }
    if (t->is_simple()) {
      cache[t] = t;
      stack.pop_back();
      continue;
    }
    // Component 0 of a function type is skipped below, since get_function_type takes only the
    // arguments and the result. For other compound types the head at index 0 is rebuilt along with
    // the rest.
    const bool function = tm_->is_function_type(t);
    const auto& comps = t->get_components();
    images.clear();
    bool complete = true;
    // One pass pushes every component still without an image. For (Pair p1 p2) with p1 as Int and
    // p2 as Bool, the first visit pushes only the head Pair, which maps to itself; the second
    // visit then builds (Pair Int Bool).
    for (std::size_t i = function ? 1 : 0; i < comps.size(); ++i) {
      auto it = cache.find(comps[i]);
      if (it == cache.end()) {
        complete = false;
        stack.push_back(comps[i]);
      } else if (complete) {
        images.push_back(it->second);
      }
    }
    // t stays on the stack beneath its components and is visited again once they have images.
    if (!complete) continue;
    stack.pop_back();
    if (function) {
      // The result sort is the last component, so its image is split off from those of the
      // arguments.
      const Type* result = images.back();
      images.pop_back();
      cache[t] = tm_->get_function_type(images, result);
    } else {
      cache[t] = tm_->get_compound_type(images);
    }
  }
  return cache[template_];
}

// The second number of a floating-point format leaves out the hidden bit: Float32 is 8 and 23
// here, where SMT-LIB writes (_ FloatingPoint 8 24).
void init_builtin_sorts(hsh::HashMap<std::string, const Type*>& table, TermManager* tm) {
  table["Bool"] = tm->get_bool_type();
  table["Int"] = tm->get_int_type();
  table["Real"] = tm->get_real_type();
  table["RoundingMode"] = tm->get_fprounding_type();
  table["Float16"] = tm->get_fp_type(5, 10);
  table["Float32"] = tm->get_fp_type(8, 23);
  table["Float64"] = tm->get_fp_type(11, 52);
  table["Float128"] = tm->get_fp_type(15, 112);
}

// ---- construction and driver -------------------------------------------------

SmtLib2Parser::SmtLib2Parser(TermManager* tm, bool collect_named, const Configuration* config)
    : tm_(tm), builder_(tm, false, config), collect_named_(collect_named) {
  init_builtin_sorts(builtin_sorts_, tm);
}

SmtLib2Parser::~SmtLib2Parser() {
  if (scanner_ != nullptr) smtlib2_destroy_scanner(scanner_);
}

// Only the assertions start afresh. Named terms, annotations and sort definitions of an earlier
// call on the same reader remain. The returned reference is to a member that the next call
// overwrites.
const std::vector<const Term_*>& SmtLib2Parser::parse_list(std::istream& in) {
  assertions_.clear();
  bool eof = false;
  // The scanner keeps the address of the local eof, so it must be destroyed before this function
  // returns; the end step below does that on success and on failure.
  scanner_ = smtlib2_create_scanner(in, &eof, this);
  exit_ = false;
  // The errors of the scanner, the term builder and the term manager get
  // their line here.
  ParserInterface::read_located(
      [&] {
        // The result of smtlib2_parse_command is not needed: an abandoned command either has set
        // eof, or the loop goes on with the next one.
        while (!eof && !exit_) {
          smtlib2_parse_command(scanner_, this);
          // Frees the values after each command, so memory for them follows the longest command
          // and not the whole script.
          values().clear();
        }
      },
      [&] { return smtlib2_scanner_line(scanner_); },
      [&] {
        // An error can stop a command anywhere, so values, parser stacks, sort parameters and open
        // scopes are all dropped here; what is left would leak into the next parse on this reader.
        values().clear();
        release_stacks();
        end_sort_parameters();
        close_open_scopes();
        smtlib2_destroy_scanner(scanner_);
        // Null tells raise that there is no line to add, and keeps the destructor from destroying
        // the scanner twice.
        scanner_ = nullptr;
      });
  return assertions_;
}

const Term_* SmtLib2Parser::parse(std::istream& in) {
  const auto& list = parse_list(in);
  // A single term is returned as it is, which matters when Environment::from_smt2 reads a term
  // that is not Boolean and could not stand in a conjunction. An empty list gives true.
  if (list.size() == 1) return list.front();
  const Term_* result = tm_->get_true_term();
  for (const Term_* a : list)
    result = tm_->make_and(result, a);
  return result;
}

// Names gather over all parses of this reader, and annotate_term adds them only when
// collect_named_ is set.
const SmtLib2Parser::NamedTerms& SmtLib2Parser::parse_named(std::istream& in) {
  parse_list(in);
  return named_;
}

// Null when t has no annotations. The pointer leads into annotations_, so it should not be kept
// across another parse, which may change the table.
const SmtLib2Parser::Annotations* SmtLib2Parser::get_annotations(const Term_* t) const {
  auto it = annotations_.find(t);
  return it == annotations_.end() ? nullptr : &it->second;
}

void SmtLib2Parser::get_annotated_terms(std::vector<const Term_*>& out) const {
  out.clear();
  for (const auto& entry : annotations_)
    out.push_back(entry.first);
  // The order of a hash table is not fixed; sorting by term id gives callers such as
  // Environment::from_smt2_script a repeatable order.
  std::sort(out.begin(), out.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
}

// ---- errors ------------------------------------------------------------------

void SmtLib2Parser::raise(const ParserInterface::error& e) const {
  // Without a scanner there is no line, and the error leaves as it came. Otherwise it becomes a
  // located_error, so that read_located does not append a second line.
  if (scanner_ == nullptr) throw e;
  ParserInterface::located_error located(e.get_message());
  located << " (line: " << smtlib2_scanner_line(scanner_) << ")";
  throw located;
}

void SmtLib2Parser::fail(const std::string& message) const {
  raise(ParserInterface::error(message));
}

void SmtLib2Parser::unsupported(const std::string& command) const {
  fail("unsupported command: " + shown_text(command));
}

void SmtLib2Parser::handle_error(const std::string& message) {
  fail(message);
}

// ---- commands ----------------------------------------------------------------

void SmtLib2Parser::set_logic(const std::string& name) {
  // Accepting a logic clears the flag, so a second set-logic fails; parse_list does not set the
  // flag again.
  if (!logic_allowed_) fail("set-logic is invalid at this point");
  logic_allowed_ = false;
  logic_ = name;
}

void SmtLib2Parser::declare_enum_sort(const std::string& name,
                                      const std::vector<std::string>& values) {
  tm_->get_enum_type(name, values);
}

const Symbol* SmtLib2Parser::declare_function(const std::string& name, const Type* sort) {
  // forall and exists are reserved words of a script: they reach this
  // point only quoted, which makes them names like any other.
  if (builder_.is_builtin(name) && name != "forall" && name != "exists")
    fail("`" + shown_text(name) + "' is a built-in function");
  // The order matters: the builder is first asked to yield the name, and a binding that is still
  // there afterwards counts as a clash. That covers names bound by define_function and by :named.
  builder_.yield_builtin_constant(name);
  if (builder_.get_binding(name) != nullptr) fail("`" + shown_text(name) + "' is already defined");
  return tm_->make_symbol(name, sort);
}

void SmtLib2Parser::define_function(const std::string& name, const Type*, const Term_* t) {
  builder_.yield_builtin_constant(name);
  builder_.define_binding(name, t);
}

void SmtLib2Parser::define_function(const std::string& name,
                                    const std::vector<const Term_*>& params, const Type* sort,
                                    const Term_* body) {
  // Without parameters the name is bound directly to the body, not to a definition that has to be
  // applied to arguments.
  if (params.empty()) {
    define_function(name, sort, body);
    return;
  }
  builder_.yield_builtin_constant(name);
  builder_.define_binding(name, params, body);
}

// The reader's result is one flat list of assertions. Commands that need an assertion stack or
// objectives end the parse with an error, since skipping a pop, for instance, would silently
// change which assertions count.
void SmtLib2Parser::push(int) {
  unsupported("push");
}
void SmtLib2Parser::pop(int) {
  unsupported("pop");
}
void SmtLib2Parser::generic_command(const std::string& name) {
  unsupported(name);
}
void SmtLib2Parser::generic_command(const std::string& name, const std::vector<std::string>& args) {
  // Commands that change no assertion, answered by nothing like the queries.
  if (args.size() == 1 && (name == "echo" || (name == "get-option" && args[0].starts_with(':'))))
    return;
  unsupported(name);
}
void SmtLib2Parser::push_minimize(const Term_*, const opt::OptAttributes&) {
  unsupported("minimize");
}
void SmtLib2Parser::push_maximize(const Term_*, const opt::OptAttributes&) {
  unsupported("maximize");
}
void SmtLib2Parser::push_minmax(const std::vector<const Term_*>&, const opt::OptAttributes&) {
  unsupported("minmax");
}
void SmtLib2Parser::push_maxmin(const std::vector<const Term_*>&, const opt::OptAttributes&) {
  unsupported("maxmin");
}
void SmtLib2Parser::assert_soft_formula(const Term_*, const opt::OptAttributes&) {
  unsupported("assert-soft");
}
void SmtLib2Parser::get_objectives() {
  unsupported("get-objectives");
}
void SmtLib2Parser::load_objective_model(const std::string&) {
  unsupported("load-objective-model");
}

// Replaces the assertions instead of adding to them, and copies the list, so that the terms
// outlast the clearing of the values after the command.
void SmtLib2Parser::internal_set_parsed_terms(const std::vector<const Term_*>& terms) {
  assertions_ = terms;
}

// ---- terms -------------------------------------------------------------------

void SmtLib2Parser::push_let_namespace(bool flag) {
  builder_.push_let_namespace(flag);
  // The flag is kept so that close_open_scopes can close each scope with the flag it was opened
  // with, innermost first.
  open_lets_.push_back(flag);
}

void SmtLib2Parser::pop_let_namespace(bool flag) {
  builder_.pop_let_namespace(flag);
  if (!open_lets_.empty()) open_lets_.pop_back();
}

void SmtLib2Parser::push_bound_variable(const std::string& name, const Term_* t) {
  builder_.push_bound_variable(name, t);
  ++open_bound_;
}

void SmtLib2Parser::pop_bound_variables(std::size_t count) {
  builder_.pop_bound_variables(count);
  // Clamped so that the unsigned count cannot wrap: with 3 open, removing 2 leaves 1 and removing
  // 5 leaves 0.
  open_bound_ -= count < open_bound_ ? count : open_bound_;
}

// Does nothing after a command that closed its own scopes. After an error it brings the builder
// back to its outermost scope; each pop shortens open_lets_, which ends the loop.
void SmtLib2Parser::close_open_scopes() {
  if (open_bound_ > 0) pop_bound_variables(open_bound_);
  while (!open_lets_.empty())
    pop_let_namespace(open_lets_.back());
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort) {
  // The two scratch members stand for the lists this form lacks. They are cleared before each use,
  // so no index or argument of another term can slip in.
  index_scratch_.clear();
  arg_scratch_.clear();
  return make_term(name, sort, index_scratch_, arg_scratch_);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort,
                                      const std::vector<QNumber>& indices) {
  arg_scratch_.clear();
  return make_term(name, sort, indices, arg_scratch_);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort,
                                      const std::vector<const Term_*>& args) {
  index_scratch_.clear();
  return make_term(name, sort, index_scratch_, args);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort,
                                      const std::vector<QNumber>& indices,
                                      const std::vector<const Term_*>& args) {
  return builder_.make_term(name, sort, indices, args);
}

const Term_* SmtLib2Parser::make_number_term(const std::string& text) {
  return builder_.make_number_term(text, 10);
}

const Term_* SmtLib2Parser::make_number_term(const std::string& text, unsigned long width,
                                             int base) {
  return builder_.make_number_term(text, width, base);
}

const Term_* SmtLib2Parser::make_fresh_variable(const Type* sort) {
  return builder_.make_fresh_variable(sort);
}

const Term_* SmtLib2Parser::make_named_variable(const std::string& name, const Type* sort) {
  return builder_.make_named_variable(name, sort);
}

const Term_* SmtLib2Parser::make_quantifier_term(const std::string& quantifier,
                                                 const std::vector<const Term_*>& vars,
                                                 const Term_* body) {
  // Made by the term manager, not by name: a script may have a symbol
  // |forall| of its own.
  const Term_* t = body;
  // Goes from the last variable to the first, so the first ends up outermost: x and y over a body
  // b give forall x. (forall y. b). Any quantifier name other than "forall" builds an exists.
  for (std::size_t i = vars.size(); i-- > 0;)
    t = quantifier == "forall" ? tm_->make_forall(vars[i], t) : tm_->make_exists(vars[i], t);
  // Each variable in vars must have been pushed with push_bound_variable, since as many are
  // removed here as the list holds. If building the term throws, close_open_scopes removes them
  // instead.
  pop_bound_variables(vars.size());
  return t;
}

const Term_* SmtLib2Parser::make_forall_term(const std::vector<const Term_*>& vars,
                                             const Term_* body) {
  return make_quantifier_term("forall", vars, body);
}

const Term_* SmtLib2Parser::make_exists_term(const std::vector<const Term_*>& vars,
                                             const Term_* body) {
  return make_quantifier_term("exists", vars, body);
}

void SmtLib2Parser::annotate_term(const Term_* t, const std::vector<StringPair>& attributes) {
  for (const auto& [key, value] : attributes) {
    // Only :named acts on the script; the other attributes are merely recorded below.
    if (key != ":named") continue;
    const Term_* bound = builder_.get_binding(value);
    // A free name is bound to t. Giving the same term the same name again is accepted, and a name
    // bound to a different term is an error.
    if (bound == nullptr) {
      define_function(value, TermManager::type_of(t), t);
      if (collect_named_) named_.emplace_back(value, t);
    } else if (bound != t) {
      fail("name `" + shown_text(value) + "' already used");
    }
  }
  // Attributes are appended, so a term annotated in several places collects them all. Keys keep
  // their leading colon, which Environment::from_smt2_script strips.
  auto& list = annotations_[t];
  list.insert(list.end(), attributes.begin(), attributes.end());
}

void SmtLib2Parser::define_let_binding(const std::string& name, const Term_* t, bool flag) {
  builder_.define_let_binding(name, t, flag);
}

// ---- sorts -------------------------------------------------------------------

const Type* SmtLib2Parser::placeholder(std::size_t i, bool lookup_only) {
  // A NUL byte cannot occur in a name the grammar delivers, so no sort of a
  // script (and no bit-vector width) shares a placeholder.
  number_stream_.str("");
  // Placeholders are shared by all parametric sorts: parameter 1 of every template is the same
  // simple sort. This works because instantiate replaces all parameters of one template at once.
  number_stream_ << '\0' << "sort parameter " << i;
  // With lookup_only the result may be null, when no such placeholder has been made yet.
  return tm_->get_simple_type(number_stream_.str(), lookup_only);
}

const Type* SmtLib2Parser::make_sort(const std::string& name) {
  // Names resolve in a fixed order: parameters of the definition being read, latest first, then
  // built-in sorts, then sort definitions, and last the simple sorts of the term manager.
  for (auto it = sort_params_.rbegin(); it != sort_params_.rend(); ++it)
    if (it->first == name) return it->second;
  if (auto it = builtin_sorts_.find(name); it != builtin_sorts_.end()) return it->second;
  if (auto it = parametric_sorts_.find(name); it != parametric_sorts_.end()) {
    // Arity 0 comes from a define_sort without parameters: the template is the sort itself and
    // needs no instantiation.
    if (it->second.get_arity() == 0) return it->second.get_template();
    fail("wrong number of parameters for sort " + shown_text(name));
  }
  // A lookup only, so that a misspelt name is reported below and not quietly declared as a new
  // sort.
  if (const Type* t = tm_->get_simple_type(name, true)) return t;
  fail("undeclared sort " + shown_text(name));
}

const Type* SmtLib2Parser::make_sort(const std::string& name, const std::vector<QNumber>& indices) {
  if (name == "BitVec" && indices.size() == 1)
    return tm_->get_bv_type(SmtLibTermParser::width_index(indices[0]));
  if (name == "FloatingPoint" && indices.size() == 2) {
    const auto [e, m] = SmtLibTermParser::fp_format(indices[0], indices[1]);
    return tm_->get_fp_type(e, m);
  }
  // A known name with the wrong number of indices ends here too: (_ BitVec 8 8) gives "Unknown
  // indexed sort BitVec 8 8".
  std::string text = "Unknown indexed sort " + shown_text(name);
  for (const QNumber& i : indices)
    text += " " + shown_text(i.to_str());
  fail(text);
}

const Type* SmtLib2Parser::make_parametric_sort(const std::string& name,
                                                const std::vector<const Type*>& args) {
  if (args.empty()) fail("parse error");
  // A parameter hides a parametric sort of the same name, and a parameter itself takes no
  // arguments.
  for (const auto& param : sort_params_)
    if (param.first == name) fail("sort " + shown_text(name) + " is not parametric");
  if (name == "Array") {
    if (args.size() != 2) fail("wrong number of parameters for sort Array");
    return tm_->get_array_type(args[0], args[1]);
  }
  auto it = parametric_sorts_.find(name);
  if (it == parametric_sorts_.end()) fail("sort " + shown_text(name) + " is not parametric");
  if (it->second.get_arity() != args.size())
    fail("wrong number of parameters for sort " + shown_text(name));
  hsh::HashMap<const Type*, const Type*> subst;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Counts from 1, as declare_sort and define_sort do. A placeholder that was never made cannot
    // occur in a template, so null needs no replacement.
    const Type* p = placeholder(i + 1, true);
    if (p != nullptr) subst[p] = args[i];
  }
  return it->second.instantiate(subst);
}

const Type* SmtLib2Parser::make_function_sort(const std::vector<const Type*>& sorts) {
  if (sorts.empty()) fail("parse error");
  if (sorts.size() == 1) return sorts.front();
  std::vector<const Type*> args(sorts.begin(), sorts.end() - 1);
  return tm_->get_function_type(args, sorts.back());
}

void SmtLib2Parser::declare_sort(const std::string& name, int arity) {
  // Each parameter is a sort of its own: a bound keeps a short declaration
  // from making millions of them.
  if (arity > static_cast<int>(max_sort_arity))
    fail("sort arity out of range: " + std::to_string(arity) + " (at most " +
         std::to_string(max_sort_arity) + ")");
  // Made only after the range check, so a refused declaration leaves no sort behind. With arity 0
  // this simple sort is the whole declaration, and make_sort finds it through the term manager.
  const Type* head = tm_->get_simple_type(name);
  if (arity <= 0) return;
  // The template is the head followed by one placeholder per parameter: Pair with arity 2 gives
  // (Pair p1 p2).
  std::vector<const Type*> comps{head};
  for (int i = 1; i <= arity; ++i)
    comps.push_back(placeholder(static_cast<std::size_t>(i), false));
  const Type* tmpl = tm_->get_compound_type(comps);
  parametric_sorts_[name] = ParametricType(tm_, tmpl, static_cast<std::uint64_t>(arity));
}

const Type* SmtLib2Parser::make_sort_parameter(const std::string& name) {
  // A private sort: it shadows a sort of the same name in the body only.
  number_stream_.str("");
  // The position is part of the name, so two parameters with the same name still get distinct
  // sorts; make_sort then finds the later one.
  number_stream_ << '\0' << "sort variable " << sort_params_.size() << ' ' << name;
  const Type* t = tm_->get_simple_type(number_stream_.str());
  sort_params_.emplace_back(name, t);
  return t;
}

void SmtLib2Parser::end_sort_parameters() {
  // The private sorts stay in the term manager (types built over them while
  // the body was read may still refer to them); no name reaches them.
  sort_params_.clear();
}

void SmtLib2Parser::define_sort(const std::string& name, const std::vector<const Type*>& params,
                                const Type* body) {
  if (params.empty()) {
    // A definition without parameters is an alias: the body is stored as it is and returned
    // whenever the name is read.
    parametric_sorts_[name] = ParametricType(tm_, body, 0);
    return;
  }
  // The body was read over private parameter sorts. They are exchanged for the shared
  // placeholders, which make_parametric_sort looks up by position. With parameter A and body
  // (Array Int A), the template is (Array Int p1), and applying the sort to Bool gives (Array Int
  // Bool).
  hsh::HashMap<const Type*, const Type*> subst;
  for (std::size_t i = 0; i < params.size(); ++i)
    subst[params[i]] = placeholder(i + 1, false);
  const Type* tmpl = ParametricType(tm_, body, params.size()).instantiate(subst);
  parametric_sorts_[name] = ParametricType(tm_, tmpl, params.size());
  // Ends the shadowing, so that the parameter names are free again for the next command. If an
  // error comes first, parse_list does this instead.
  end_sort_parameters();
}

} // namespace qrx
