// The label of an automaton transition: a Boolean formula over model
// variables describing the letters (observations) that enable it. The base
// holds the label's kind and its expression and declares the operations
// every kind may provide; an operation a kind does not provide stops the
// program (unreachable code, status 4). Labels never own their expressions
// (hash-consed nodes); every operation that returns a label returns a new
// one owned by the caller.
//
//   AutomataLabel_ptr a = automata_create_label_from_expr(AUTOMATA_LABEL_BDD, enc, e);
//   AutomataLabel_ptr both = AutomataLabel_intersection(a, b);
//   if (AutomataLabel_is_sat(both)) ...
//   AutomataLabel_print_label(both, env, stdout);
//   AutomataLabel_destroy(both);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/object.h"

#include <cstdio>

class AutomataLabel;
typedef AutomataLabel* AutomataLabel_ptr;

class AutomataLabel : public Object {
public:
  AutomataLabel() = default;
  AutomataLabel(const AutomataLabel&) = delete;
  AutomataLabel& operator=(const AutomataLabel&) = delete;

  void finalize(void* arg) override;

  virtual void set_expr(node_ptr e);
  virtual node_ptr get_expr();
  virtual int get_label_type() const;
  virtual bool is_sat();
  virtual bool is_model(node_ptr e);
  virtual bool is_true();
  virtual bool is_equivalent(AutomataLabel_ptr other);
  virtual bool is_contained(AutomataLabel_ptr other);
  virtual AutomataLabel_ptr intersection(AutomataLabel_ptr other);
  virtual AutomataLabel_ptr union_(AutomataLabel_ptr other);
  virtual AutomataLabel_ptr complement();
  virtual Set_t get_support();
  virtual AutomataLabel_ptr copy_label();
  // Prints the expression with the environment's expression printer; a
  // null file is the package's null-output-file error.
  virtual void print_label(TesselEnv_ptr env, FILE* file);

  int label_type = -1; // kind (AutomataLabelType); -1 for a bare base label
  node_ptr expr = Nil; // not owned; may be null until computed
};

#define AUTOMATA_LABEL(x) (static_cast<AutomataLabel_ptr>(x))

// Bare base labels: only the expression operations and printing apply.
AutomataLabel_ptr AutomataLabel_create();
AutomataLabel_ptr AutomataLabel_create_from_expr(node_ptr expr);
void automata_label_init(AutomataLabel_ptr self);
void automata_label_deinit(AutomataLabel_ptr self);
void AutomataLabel_destroy(AutomataLabel_ptr self);

void AutomataLabel_set_expr(AutomataLabel_ptr self, node_ptr expr);
node_ptr AutomataLabel_get_expr(AutomataLabel_ptr self);
int AutomataLabel_get_label_type(const AutomataLabel* self);
bool AutomataLabel_is_sat(AutomataLabel_ptr self);
// Whether the expression and the label have a common letter.
bool AutomataLabel_is_model(AutomataLabel_ptr self, node_ptr expr);
bool AutomataLabel_is_true(AutomataLabel_ptr self);
bool AutomataLabel_is_equivalent(AutomataLabel_ptr self, AutomataLabel_ptr other);
// Whether every letter of self is a letter of other.
bool AutomataLabel_is_contained(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_intersection(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_union(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_complement(AutomataLabel_ptr self);
// A new Set of the variables the label depends on.
Set_t AutomataLabel_get_support(AutomataLabel_ptr self);
AutomataLabel_ptr AutomataLabel_copy(AutomataLabel_ptr self);
void AutomataLabel_print_label(AutomataLabel_ptr self, TesselEnv_ptr env, FILE* file);
