// The XMI writer of automata.
#include "tessel/core/automata/AutomatonXmi.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/automata/utils/AutomataPredecessorsList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/utils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes an automaton as an indented XMI document straight to an open file, without building a
// tree first. Automaton_print_xmi makes two passes: the first walks the locations, writing their
// states and giving each transition a number the first time it is mentioned, and the second writes
// the transitions in that numbering. The ids in a state's outgoing and incoming lists therefore
// match transition elements that come later in the document. XmiWriter handles layout and escaping
// but keeps no stack of open tags, so the caller must pair open and close with the same tag and
// depth.
const char* const kUmlNs = "http://schema.omg.org/spec/UML/2.1";
const char* const kXmiNs = "http://schema.omg.org/spec/XMI/2.1";
const char* const kEclipseUmlNs = "http://www.eclipse.org/uml2/2.1.0/UML";
const char* const kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kEcoreNs = "http://www.eclipse.org/emf/2002/Ecore";

// Characters XML 1.0 cannot carry, even as references.
bool forbidden(unsigned char c) {
  // The parameter is unsigned so that UTF-8 bytes of 128 and above do not turn negative and fall
  // below 32 where char is signed.
  return c < 32 && c != '\t' && c != '\n' && c != '\r';
}

using Attrs = std::vector<std::pair<const char*, std::string>>;

// Borrows the file and does not close it. Tags and attribute names go out as they are; attribute
// values alone pass through the escaping.
class XmiWriter {
public:
  explicit XmiWriter(FILE* file) : file_(file) {}

  // The newline comes before the element, so the cursor stays at the end of the last tag and the
  // next call starts the new line. With empty set, the element closes itself and must get no
  // matching close; otherwise a close at the same depth is due after its children.
  void open(int depth, const char* tag, const Attrs& attrs, bool empty) {
    std::fputc('\n', file_);
    indent(depth);
    std::fprintf(file_, "<%s", tag);
    for (const auto& [name, value] : attrs) {
      std::fprintf(file_, " %s=\"", name);
      escape(value);
      std::fputc('"', file_);
    }
    std::fputs(empty ? " />" : ">", file_);
  }
  void close(int depth, const char* tag) {
    std::fputc('\n', file_);
    indent(depth);
    std::fprintf(file_, "</%s>", tag);
  }

private:
  void indent(int depth) {
    for (int i = 0; i < depth; ++i)
      std::fputs("  ", file_);
  }
  // The value through the framework's XML escaping, with the characters XML
  // cannot carry replaced.
  void escape(const std::string& value) {
    std::string run;
    for (char ch : value) {
      if (forbidden(static_cast<unsigned char>(ch))) {
        // What has gathered so far must be written before the replacement to keep the order: a,
        // byte 1, b becomes a, the reference, b. The reference bypasses the escaping, which would
        // turn its ampersand into text. As a zero byte is forbidden too, it never enters run, so
        // c_str() cannot cut the value short.
        Utils_str_escape_xml_file(run.c_str(), file_);
        run.clear();
        std::fputs("&#xFFFD;", file_);
      } else {
        run += ch;
      }
    }
    Utils_str_escape_xml_file(run.c_str(), file_);
  }

  FILE* file_;
};

std::string state_id(AutomataLoc_ptr loc) {
  return "_s" + std::to_string(AutomataLoc_get_id(loc));
}

// Returns nullptr for a location that is not a named one, which the caller must check before
// comparing or copying the name.
const char* name_of(AutomataLoc_ptr loc) {
  auto named = dynamic_cast<AutomataNamedLoc_ptr>(loc);
  return named == nullptr ? nullptr : AutomataNamedLoc_get_name(named);
}

template <typename F> void for_each_transition(AutomataLoc_ptr loc, F&& f) {
  for (Siter it = Slist_first(AutomataLoc_get_transitions(loc)); !Siter_is_end(it);
       it = Siter_next(it))
    f(static_cast<AutomataTransition_ptr>(Siter_element(it)));
}

// Transition numbers in order of first mention.
class Numbering {
public:
  int number(AutomataTransition_ptr t) {
    // emplace leaves an existing entry alone, so a transition keeps its first number. Numbers
    // start at 1 and number n sits at index n - 1 of order_. The map is keyed by address but is
    // not iterated, so memory layout does not affect the output order.
    auto [it, fresh] = numbers_.emplace(t, static_cast<int>(order_.size()) + 1);
    if (fresh) order_.push_back(t);
    return it->second;
  }
  const std::vector<AutomataTransition_ptr>& order() const { return order_; }

private:
  std::map<AutomataTransition_ptr, int> numbers_;
  std::vector<AutomataTransition_ptr> order_;
};

// Builds the space-separated id list of an attribute: adding 1 and then 4 to an empty list gives
// "_t1 _t4".
void append_id(std::string& list, int n) {
  if (!list.empty()) list += ' ';
  list += "_t" + std::to_string(n);
}

} // namespace

void Automaton_print_xmi(Automaton_ptr self, TesselEnv_ptr env, FILE* file, int format) {
  // The report does not return, so nothing below runs with a null file.
  if (file == nullptr) automata_error_null_output_file(TesselEnv_errors(env));
  const bool ea = format == AUTOMATON_XMI_EA;
  // The package adds one level. In the Enterprise Architect flavour the model is at 1, the package
  // at 2, the machine at 3 and its children at 4; without the package the machine is at 2 and its
  // children at 3.
  const int d = ea ? 4 : 3; // depth of the state machine's children
  XmiWriter w(file);

  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", file);
  if (ea) {
    w.open(0, "xmi:XMI", {{"xmi:version", "2.1"}, {"xmlns:uml", kUmlNs}, {"xmlns:xmi", kXmiNs}},
           false);
    w.open(1, "xmi:Documentation",
           {{"exporter", "Enterprise Architect"}, {"exporterVersion", "6.5"}}, true);
  } else {
    w.open(0, "xmi:XMI",
           {{"xmi:version", "2.1"},
            {"xmlns:uml", kEclipseUmlNs},
            {"xmlns:xmi", kXsiNs},
            {"xmlns:ecore", kEcoreNs}},
           false);
  }
  w.open(1, "uml:Model", {{"xmi:type", "uml:Model"}, {"xmi:id", "model"}, {"name", "_Modello"}},
         false);
  if (ea)
    w.open(2, "uml:Package",
           {{"xmi:type", "uml:Package"}, {"xmi:id", "pack"}, {"name", "_Package"}}, false);
  w.open(d - 1, "uml:StateMachine",
         {{"xmi:type", "uml:StateMachine"}, {"xmi:id", "fsm"}, {"name", "_StateMachine"}}, false);

  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(self);
  AutomataPredecessorsList_ptr preds = Automaton_build_predecessors_list(self);
  hash_ptr sources = new_assoc();
  // Fills the table from transition to source location, which the second pass looks up because it
  // walks transitions without their locations.
  Automaton_compute_all_trans_source_location(self, sources);
  Numbering numbering;

  for (Siter it = Slist_first(AbstractAutomaton_get_location_list(base)); !Siter_is_end(it);
       it = Siter_next(it)) {
    AutomataLoc_ptr loc = static_cast<AutomataLoc_ptr>(Siter_element(it));
    std::string outgoing;
    // If A has a loop and then an edge to B, and is listed first, its outgoing list is "_t1 _t2"
    // and its incoming list "_t1"; B later gets "_t2" as incoming from the same numbering.
    for_each_transition(
        loc, [&](AutomataTransition_ptr t) { append_id(outgoing, numbering.number(t)); });
    // A predecessor stands in the list once per transition into loc: all of
    // them are listed at its first place.
    std::string incoming;
    std::vector<AutomataLoc_ptr> walked;
    Slist_ptr from = AutomataPredecessorsList_get_predecessor(preds, loc);
    for (Siter p = Slist_first(from); !Siter_is_end(p); p = Siter_next(p)) {
      auto pred = static_cast<AutomataLoc_ptr>(Siter_element(p));
      if (std::find(walked.begin(), walked.end(), pred) != walked.end()) continue;
      walked.push_back(pred);
      // One visit collects all of pred's transitions into loc, so parallel ones are covered. A
      // transition met here before its own source location is listed gets its number now.
      for_each_transition(pred, [&](AutomataTransition_ptr t) {
        if (AutomataTransition_get_end_location(t) == loc) append_id(incoming, numbering.number(t));
      });
    }
    const char* name = name_of(loc);
    const bool initial = name != nullptr && std::strcmp(name, "Initial") == 0;
    Attrs attrs{{"xmi:type", initial ? "uml:Pseudostate" : "uml:State"},
                {"xmi:id", state_id(loc)},
                {"name", name == nullptr ? "" : name}};
    if (initial) attrs.emplace_back("kind", "initial");
    attrs.emplace_back("outgoing", outgoing);
    attrs.emplace_back("incoming", incoming);
    w.open(d, "subvertex", attrs, true);
  }

  // The transitions, in the order of their numbers.
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  // Counts in step with order(), so n equals the number handed out in the first pass and the ids
  // agree with the lists in the states.
  int n = 0;
  for (AutomataTransition_ptr t : numbering.order()) {
    ++n;
    AutomataLoc_ptr source = reinterpret_cast<AutomataLoc_ptr>(find_assoc(sources, NODE_PTR(t)));
    node_ptr expr = AutomataLabel_get_expr(AutomataTransition_get_label(t));
    // A Nil expression is not treated as true: it gets a trigger with an empty name.
    const bool always = expr != Nil && node_get_type(expr) == TRUEEXP;
    Attrs attrs{{"xmi:type", "uml:Transition"},
                {"xmi:id", "_t" + std::to_string(n)},
                {"kind", "local"},
                {"target", state_id(AutomataTransition_get_end_location(t))},
                {"source", source == nullptr ? "" : state_id(source)}};
    // A constant true label makes the element self-closing, which is why the loop then skips both
    // the trigger and the closing tag.
    w.open(d, "transition", attrs, always);
    if (always) continue;
    char* text = expr == Nil ? nullptr : sprint_node(printer, expr);
    w.open(d + 1, "trigger",
           {{"xmi:type", "uml:Trigger"},
            {"xmi:id", "_T" + std::to_string(n)},
            {"name", text == nullptr ? "" : text}},
           true);
    // The attribute list holds its own copy of the text, so the buffer can go once the trigger is
    // written; free accepts the null left by a Nil expression.
    std::free(text);
    w.close(d, "transition");
  }
  free_assoc(sources);
  AutomataPredecessorsList_destroy(preds);

  w.close(d - 1, "uml:StateMachine");
  if (ea) w.close(2, "uml:Package");
  w.close(1, "uml:Model");
  if (ea) {
    w.open(1, "xmi:Extension", {{"extender", "Enterprise Architect"}, {"extenderID", "6.5"}},
           false);
    w.open(2, "diagrams", {}, false);
    w.open(3, "diagram", {{"xmi:id", "diagram"}}, false);
    w.open(4, "model", {{"package", "pack"}, {"owner", "pack"}}, true);
    for (int i = 1; i <= AbstractAutomaton_get_location_count(base); ++i)
      w.open(4, "element", {{"subject", "_s" + std::to_string(i)}}, true);
    w.close(3, "diagram");
    w.close(2, "diagrams");
    w.close(1, "xmi:Extension");
  }
  w.close(0, "xmi:XMI");
  std::fputc('\n', file);
}
