// The dump walk over a module hierarchy. Modules are dumped depth first in
// declaration order, each module type once (from its first instance met);
// an explicit stack keeps deep hierarchies off the call stack. Within a
// module the order of the snippets is fixed: name, formal parameters,
// instances, declarations by category, assignments, constraints, fairness,
// predicates and mirrors, properties and problems.
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/dumpers/HrcDumper.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/parser.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// One item of a list: its kind and its two nodes (and what else varies).
struct Item {
  int kind;
  node_ptr n1;
  node_ptr n2;
  // Set only for properties. The default of 0 matters because item() copies it each time, which
  // clears the type a previous property left behind.
  unsigned spec_type = 0;
};

// Holds one HrcSnippetInfo for the whole walk and hands its address to the dumper with every
// snippet. A field that a step does not set still has the value of an earlier snippet, so the
// steps set fields again before a closing snippet whenever the contents in between have
// overwritten them. Keep to this when adding a snippet.
class DumpWalk {
public:
  DumpWalk(HrcNode_ptr root, HrcDumper_ptr dumper) : root_(root), d_(dumper) {}

  void run() {
    info_.hrcNode = root_;
    stage(HDS_HRC_TOP, HRC_STAGE_BEGIN);
    info_.list_is_empty = root_ == nullptr;
    stage(HDS_LIST_MODS, HRC_STAGE_BEGIN);
    // Without a root the module list is still opened and closed, marked empty, and the syntax
    // errors still follow.
    if (root_ != nullptr) modules();
    // modules() leaves hrcNode at the last module dumped, so it is put back to the root for the
    // closing snippets.
    info_.hrcNode = root_;
    info_.list_is_empty = root_ == nullptr;
    stage(HDS_LIST_MODS, HRC_STAGE_END);
    syntax_errors();
    info_.hrcNode = root_;
    stage(HDS_HRC_TOP, HRC_STAGE_END);
  }

private:
  void emit(int kind) { HrcDumper_dump_snippet(d_, kind, &info_); }
  void stage(int kind, unsigned s) {
    info_.stage = s;
    emit(kind);
  }
  void item(const Item& it, bool last) {
    // An item has no separate closing call; this one stage stands for both ends.
    info_.stage = HRC_STAGE_BEGIN_END;
    info_.n1 = it.n1;
    info_.n2 = it.n2;
    info_.spec_type = it.spec_type;
    info_.last = last;
    emit(it.kind);
  }
  // A list snippet around its items; indented lists put their items one
  // level deeper.
  void list(int kind, const std::vector<Item>& items, bool indented, unsigned symb_cat = 0) {
    // An empty list still produces its opening and closing snippets, with list_is_empty set. Calls
    // that give no category reset symb_cat to 0, which a caller with a category of its own must
    // allow for.
    info_.symb_cat = symb_cat;
    info_.list_is_empty = items.empty();
    stage(kind, HRC_STAGE_BEGIN);
    if (indented) HrcDumper_inc_indent(d_);
    for (std::size_t i = 0; i < items.size(); ++i) {
      info_.symb_cat = symb_cat;
      item(items[i], i + 1 == items.size());
    }
    if (indented) HrcDumper_dec_indent(d_);
    info_.symb_cat = symb_cat;
    info_.list_is_empty = items.empty();
    stage(kind, HRC_STAGE_END);
  }

  static node_ptr elem(Oiter i) { return static_cast<node_ptr>(Oiter_element(i)); }
  // Items of a list of CONS or two-child entries: (car, cdr), or swapped.
  static void pairs(std::vector<Item>& out, int kind, Oiter i, bool swapped = false) {
    for (; !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr e = elem(i);
      out.push_back(swapped ? Item{kind, cdr(e), car(e)} : Item{kind, car(e), cdr(e)});
    }
  }
  // The whole element becomes n1, and n2 is Nil so that the second node of an earlier pair does
  // not show through.
  static void singles(std::vector<Item>& out, int kind, Oiter i) {
    for (; !Oiter_is_end(i); i = Oiter_next(i))
      out.push_back(Item{kind, elem(i), Nil});
  }
  static std::vector<HrcNode_ptr> children_in_declaration_order(HrcNode_ptr node) {
    std::vector<HrcNode_ptr> children;
    for (Siter i = Slist_first(HrcNode_get_child_hrc_nodes(node)); !Siter_is_end(i);
         i = Siter_next(i))
      children.push_back(static_cast<HrcNode_ptr>(Siter_element(i)));
    // The node keeps its children last declared first: a, b, c are stored as c, b, a and turned
    // round here.
    return {children.rbegin(), children.rend()};
  }

  void modules() {
    std::vector<HrcNode_ptr> todo{root_};
    while (!todo.empty()) {
      HrcNode_ptr node = todo.back();
      todo.pop_back();
      // A module type can be on the stack several times before its first dump, so the test that
      // counts is this one on popping; the test on pushing only keeps the stack smaller.
      if (!dumped_.insert(HrcNode_get_name(node)).second) continue;
      std::vector<HrcNode_ptr> children = children_in_declaration_order(node);
      module(node, children);
      // Pushed in reverse so that the first declared child is on top. If main declares a : A, b :
      // B and c : A, and A contains a B, the stack gives a first, then A's own B, and b and c are
      // skipped when popped: the order is main, A, B.
      for (auto c = children.rbegin(); c != children.rend(); ++c)
        if (dumped_.count(HrcNode_get_name(*c)) == 0) todo.push_back(*c);
    }
  }

  void module(HrcNode_ptr node, const std::vector<HrcNode_ptr>& children) {
    info_.hrcNode = node;
    info_.n1 = HrcNode_get_crude_name(node);
    info_.n2 = NODE_FROM_INT(HrcNode_get_lineno(node));
    stage(HDS_MOD, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_);
    item(Item{HDS_MOD_NAME, HrcNode_get_crude_name(node), Nil}, true);

    // One vector serves all the lists of the module, so each group below has to clear it before
    // filling it.
    std::vector<Item> items;
    pairs(items, HDS_MOD_FORMAL_PARAM, HrcNode_get_formal_parameters_iter(node));
    list(HDS_LIST_MOD_FORMAL_PARAMS, items, false);

    instances(children);

    const struct {
      Oiter (*entries)(HrcNode_ptr);
      unsigned category;
    } symbols[] = {
        {HrcNode_get_state_variables_iter, HRC_SYMB_CAT_STATE_VAR},
        {HrcNode_get_input_variables_iter, HRC_SYMB_CAT_INPUT_VAR},
        {HrcNode_get_frozen_variables_iter, HRC_SYMB_CAT_FROZEN_VAR},
        {HrcNode_get_defines_iter, HRC_SYMB_CAT_DEFINE},
        {HrcNode_get_array_defines_iter, HRC_SYMB_CAT_DEFINE},
        {HrcNode_get_frozen_functions_iter, HRC_SYMB_CAT_FROZEN_FUN},
    };
    // Each row opens a list of its own, even an empty one. The define category therefore comes
    // twice, first with the plain defines and then with the array defines.
    for (const auto& s : symbols) {
      items.clear();
      pairs(items, HDS_SYMBOL, s.entries(node));
      list(HDS_LIST_SYMBOLS, items, true, s.category);
    }
    items.clear();
    // Constants are bare nodes without a second part, so they cannot go through the table above,
    // which splits its entries into pairs.
    singles(items, HDS_SYMBOL, HrcNode_get_constants_iter(node));
    list(HDS_LIST_SYMBOLS, items, true, HRC_SYMB_CAT_CONSTANT);

    items.clear();
    // The four kinds share one list and are told apart by the item's kind. The last flag belongs
    // to the whole list: with two init assignments and one next assignment, only the next
    // assignment carries it.
    pairs(items, HDS_ASSIGN_INIT, HrcNode_get_init_assign_exprs_iter(node));
    pairs(items, HDS_ASSIGN_INVAR, HrcNode_get_invar_assign_exprs_iter(node));
    pairs(items, HDS_ASSIGN_NEXT, HrcNode_get_next_assign_exprs_iter(node));
    pairs(items, HDS_ASSIGN_URGENT, HrcNode_get_urgent_assign_exprs_iter(node));
    list(HDS_LIST_ASSIGNS, items, true);

    items.clear();
    singles(items, HDS_CONSTRAINT_INIT, HrcNode_get_init_exprs_iter(node));
    singles(items, HDS_CONSTRAINT_INVAR, HrcNode_get_invar_exprs_iter(node));
    singles(items, HDS_CONSTRAINT_TRANS, HrcNode_get_trans_exprs_iter(node));
    singles(items, HDS_CONSTRAINT_URGENT, HrcNode_get_urgent_exprs_iter(node));
    list(HDS_LIST_CONSTRAINTS, items, false);

    items.clear();
    singles(items, HDS_JUSTICE, HrcNode_get_justice_exprs_iter(node));
    // A compassion constraint has two expressions, which become n1 and n2, while a justice
    // constraint has one.
    pairs(items, HDS_COMPASSION, HrcNode_get_compassion_exprs_iter(node));
    list(HDS_LIST_FAIRNESS, items, false);

    items.clear();
    pairs(items, HDS_PRED, HrcNode_get_predicate_exprs_iter(node));
    pairs(items, HDS_MIRROR, HrcNode_get_mirror_exprs_iter(node));
    list(HDS_LIST_PRED_MIRROR, items, false);

    items.clear();
    const struct {
      Oiter (*entries)(HrcNode_ptr);
      unsigned kind;
    } specs[] = {
        {HrcNode_get_ctl_properties_iter, HRC_SPEC_CTL},
        {HrcNode_get_ltl_properties_iter, HRC_SPEC_LTL},
        {HrcNode_get_psl_properties_iter, HRC_SPEC_PSL},
        {HrcNode_get_invar_properties_iter, HRC_SPEC_INVAR},
        {HrcNode_get_compute_properties_iter, HRC_SPEC_COMPUTE},
    };
    for (const auto& s : specs)
      for (Oiter i = s.entries(node); !Oiter_is_end(i); i = Oiter_next(i))
        items.push_back(Item{HDS_SPEC, cdr(elem(i)), car(elem(i)), s.kind});
    // Must be taken before the problems are appended. list() would judge emptiness by the whole
    // vector, so the snippets are emitted by hand: with no properties and one problem,
    // list_is_empty is true and yet one item follows, flagged as last.
    const bool no_properties = items.empty();
    pairs(items, HDS_PSYNTH_PROBLEM, HrcNode_get_psynth_problems_iter(node), true);
    pairs(items, HDS_KLTL_PROBLEM, HrcNode_get_kltl_problems_iter(node), true);
    pairs(items, HDS_PROPERTY_PATTERN, HrcNode_get_property_pattern_exprs_iter(node), true);
    // The list counts as empty when there are no properties; the problems
    // still come as items.
    info_.list_is_empty = no_properties;
    stage(HDS_LIST_SPECS, HRC_STAGE_BEGIN);
    for (std::size_t i = 0; i < items.size(); ++i)
      item(items[i], i + 1 == items.size());
    info_.list_is_empty = no_properties;
    stage(HDS_LIST_SPECS, HRC_STAGE_END);

    HrcDumper_dec_indent(d_);
    // The items in between have overwritten n1 and n2, so the closing snippet gets the module's
    // name and line number again.
    info_.hrcNode = node;
    info_.n1 = HrcNode_get_crude_name(node);
    info_.n2 = NODE_FROM_INT(HrcNode_get_lineno(node));
    stage(HDS_MOD, HRC_STAGE_END);
  }

  void instances(const std::vector<HrcNode_ptr>& children) {
    // Relies on module() having set hrcNode. The loop points it at each child in turn, and it is
    // restored after the loop because the lists that follow in module() do not set it.
    HrcNode_ptr node = info_.hrcNode;
    info_.symb_cat = HRC_SYMB_CAT_STATE_VAR;
    info_.list_is_empty = children.empty();
    stage(HDS_LIST_MOD_INSTANCES, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_);
    for (std::size_t c = 0; c < children.size(); ++c) {
      HrcNode_ptr child = children[c];
      const bool last = c + 1 == children.size();
      node_ptr instance = HrcNode_get_instance_name(child);
      node_ptr module_name = HrcNode_get_crude_name(child);
      info_.hrcNode = child;
      info_.n1 = instance;
      info_.n2 = module_name;
      info_.last = last;
      stage(HDS_MOD_INSTANCE, HRC_STAGE_BEGIN);
      // The instance's name and its module's name are each sent as a lone item, hence last is true
      // for both.
      item(Item{HDS_MOD_INSTANCE_VARNAME, instance, Nil}, true);
      item(Item{HDS_MOD_INSTANCE_MODNAME, module_name, Nil}, true);
      std::vector<Item> actuals;
      pairs(actuals, HDS_MOD_INSTANCE_ACTUAL_PARAM, HrcNode_get_actual_parameters_iter(child));
      list(HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, actuals, false);
      // The two names and the actual parameters have replaced these fields; without this the
      // closing snippet would describe the last parameter instead of the instance.
      info_.n1 = instance;
      info_.n2 = module_name;
      info_.last = last;
      stage(HDS_MOD_INSTANCE, HRC_STAGE_END);
    }
    HrcDumper_dec_indent(d_);
    info_.hrcNode = node;
    // The lists of actual parameters have reset the category to 0, so it is set again to match the
    // opening snippet.
    info_.symb_cat = HRC_SYMB_CAT_STATE_VAR;
    info_.list_is_empty = children.empty();
    stage(HDS_LIST_MOD_INSTANCES, HRC_STAGE_END);
  }

  void syntax_errors() {
    // Taken from the dumper and not from the root, which may be null here.
    TesselEnv_ptr env = EnvObject_get_environment(d_);
    node_ptr errors = Parser_get_syntax_errors_list(env);
    info_.list_is_empty = errors == Nil;
    stage(HDS_COMPILER_INFO, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_);
    info_.list_is_empty = errors == Nil;
    stage(HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_);
    // With no errors the loop does not run, but both enclosing snippets are still opened and
    // closed, marked empty.
    for (node_ptr l = errors; l != Nil; l = cdr(l)) {
      Parser_get_syntax_error(car(l), &info_.error.filename, &info_.error.lineno,
                              &info_.error.token, &info_.error.message);
      info_.stage = HRC_STAGE_BEGIN_END;
      info_.last = cdr(l) == Nil;
      emit(HDS_ERROR);
    }
    HrcDumper_dec_indent(d_);
    info_.list_is_empty = errors == Nil;
    stage(HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_END);
    HrcDumper_dec_indent(d_);
    info_.list_is_empty = errors == Nil;
    stage(HDS_COMPILER_INFO, HRC_STAGE_END);
  }

  HrcNode_ptr root_;
  HrcDumper_ptr d_;
  HrcSnippetInfo info_;
  // Names are compared by pointer, so dumping a type once depends on equal names being the same
  // node.
  std::unordered_set<node_ptr> dumped_; // module names already dumped
};

} // namespace

void Hrc_DumpModel(HrcNode_ptr root, HrcDumper_ptr dumper) {
  // The set of dumped modules lives in this temporary, so a second dump of the same hierarchy
  // starts afresh.
  DumpWalk(root, dumper).run();
}
