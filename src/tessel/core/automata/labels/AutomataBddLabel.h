// A label held both as an expression and as a BDD of a BDD encoder (kind
// AUTOMATA_LABEL_BDD); the labels every automaton algorithm works with.
// When both are set they denote the same formula; a label made from a BDD
// gets its expression the first time it is asked for.
//
//   AutomataBddLabel_ptr l = AutomataBddLabel_create_from_expr(enc, e);
//   bdd_ptr b = AutomataBddLabel_get_bdd(l);   // a new reference
//   bdd_free(BddEnc_get_dd_manager(enc), b);
//   AutomataBddLabel_destroy(l);
#pragma once

#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/dd/ddOps.h"

class BddEnc;
typedef BddEnc* BddEnc_ptr;

class AutomataBddLabel : public AutomataLabel {
public:
  AutomataBddLabel() = default;

  void finalize(void* arg) override;

  void set_expr(node_ptr e) override;
  node_ptr get_expr() override;
  bool is_sat() override;
  bool is_model(node_ptr e) override;
  bool is_true() override;
  bool is_equivalent(AutomataLabel_ptr other) override;
  bool is_contained(AutomataLabel_ptr other) override;
  AutomataLabel_ptr intersection(AutomataLabel_ptr other) override;
  AutomataLabel_ptr union_(AutomataLabel_ptr other) override;
  AutomataLabel_ptr complement() override;
  Set_t get_support() override;
  AutomataLabel_ptr copy_label() override;
  void print_label(TesselEnv_ptr env, FILE* file) override;

  BddEnc_ptr bdd_enc = nullptr; // not owned
  bdd_ptr bdd = nullptr;        // owned reference, or null
};
typedef AutomataBddLabel* AutomataBddLabel_ptr;

#define AUTOMATA_BDD_LABEL(x) (static_cast<AutomataBddLabel_ptr>(x))

AutomataBddLabel_ptr AutomataBddLabel_create(BddEnc_ptr enc);
AutomataBddLabel_ptr AutomataBddLabel_create_from_expr(BddEnc_ptr enc, node_ptr expr);
// Holds a new reference to the BDD; the expression stays null.
AutomataBddLabel_ptr AutomataBddLabel_create_from_bdd(BddEnc_ptr enc, bdd_ptr bdd);
void automata_bdd_label_init(AutomataBddLabel_ptr self, BddEnc_ptr enc);
void automata_bdd_label_deinit(AutomataBddLabel_ptr self);
void AutomataBddLabel_destroy(AutomataBddLabel_ptr self);
// Replaces the held BDD by a new reference to the given one; the
// expression is left as it is.
void AutomataBddLabel_set_bdd(AutomataBddLabel_ptr self, bdd_ptr bdd);
// A new reference to the held BDD (the caller frees it).
bdd_ptr AutomataBddLabel_get_bdd(AutomataBddLabel_ptr self);
