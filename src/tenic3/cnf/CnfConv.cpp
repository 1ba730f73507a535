// The CNF converter: labels, relevance sets, the clause sink through which
// both algorithms emit, the fan-out counts they share, and the simple
// algorithm, a Tseitin encoding in which every positive AND operand used only
// once is absorbed into a multi-input AND gate. The cut-based algorithm is in
// CnfCuts.cpp. All walks use the explicit stacks of the bookkeeping record.
#include "tenic3/cnf/CnfConv.h"

namespace tenic3 {

namespace {

using Aig_ = AigManager::Aig_;

Aig_* node_of(unsigned long lit) {
  return AigManager::aig_node(lit);
}

} // namespace

SatLit CnfConv::ClauseSink::set_label(Aig_* node) {
  current_ = node;
  return conv_->new_label(node);
}

void CnfConv::ClauseSink::begin_clause() {
  conv_->clause_.clear();
}

// The clause gets the signed literal, the relevance set the bare variable. The other node's set is
// copied as it stands now, so its clauses must be emitted before those of the current node, which
// set_label has to have chosen.
void CnfConv::ClauseSink::add_literal(Aig_* node, bool negated) {
  const SatLit l = conv_->label_of(node);
  conv_->clause_.push_back(negated ? -l : l);
  if (!conv_->relevance_) return;
  VarSet& mine = conv_->relevant_[AigManager::aig_lit(current_)];
  mine.insert(l);
  // Inserting a set's own range into itself could rehash it and break the iterators, so the
  // current node stops here.
  if (node == current_) return;
  auto other = conv_->relevant_.find(AigManager::aig_lit(node));
  if (other != conv_->relevant_.end()) mine.insert(other->second.begin(), other->second.end());
}

void CnfConv::ClauseSink::end_clause() {
  conv_->sink_->add_clause(conv_->clause_);
}

SatLit CnfConv::ClauseSink::toplevel_literal(Aig_* node, bool negated) {
  const SatLit l = conv_->label_of(node);
  result_ = negated ? -l : l;
  return l;
}

CnfConv::CnfConv(AigManager* manager, CnfSink* sink, bool simple, bool freeze, bool relevance)
    : manager_(manager), sink_(sink), data_(AigManager::new_CnfData()), simple_(simple),
      freeze_(freeze), relevance_(relevance), owns_data_(true) {
  // The constant bypasses new_label, so its variable is neither frozen nor given a relevance set.
  // One variable serves both signs: lookup of the negated constant finds the same node and yields
  // -t.
  const SatLit t = sink_->new_var();
  labels_[AigManager::aig_id(manager_->aig_true())] = t;
  sink_->add_clause({t});
}

CnfConv::~CnfConv() {
  if (owns_data_) AigManager::delete_CnfData(data_);
}

SatLit CnfConv::clausify(unsigned long a) {
  // Zero stands for no label, and -0 is 0, so a negated literal of an unconverted node also goes
  // on to the conversion.
  if (SatLit l = lookup(a)) return l;
  ClauseSink sink(this);
  if (simple_)
    simple_clausify(a, sink);
  else
    advanced_clausify(a, sink, 0, true);
  return sink.result();
}

SatLit CnfConv::lookup(unsigned long a) const {
  const SatLit l = label_of(node_of(a));
  return AigManager::aig_is_negated(a) ? -l : l;
}

void CnfConv::set_label(unsigned long a, SatLit l) {
  labels_[AigManager::aig_id(a)] = l;
}

// This converter never frees the given record, which has to stay alive until gc or another call
// replaces it.
void CnfConv::set_cnfdata(AigManager::CnfData data) {
  if (owns_data_) AigManager::delete_CnfData(data_);
  data_ = data;
  owns_data_ = false;
}

void CnfConv::gc() {
  if (owns_data_) AigManager::delete_CnfData(data_);
  data_ = AigManager::new_CnfData();
  owns_data_ = true;
}

const CnfConv::VarSet& CnfConv::relevant(unsigned long a) const {
  static const VarSet empty;
  auto it = relevant_.find(AigManager::aig_positive(a));
  return it == relevant_.end() ? empty : it->second;
}

SatLit CnfConv::new_label(Aig_* node) {
  const SatLit v = sink_->new_var();
  if (freeze_) sink_->set_frozen(v, true);
  labels_[node->id] = v;
  if (relevance_) relevant_[AigManager::aig_lit(node)].insert(v);
  return v;
}

void CnfConv::compute_counts(unsigned long a) {
  std::vector<unsigned long>& stack = data_->stack;
  stack.clear();
  stack.push_back(AigManager::aig_positive(a));
  while (!stack.empty()) {
    Aig_* n = node_of(stack.back());
    stack.pop_back();
    if (data_->get_mark(n)) continue;
    data_->set_mark(n, 1);
    data_->counts[n->id] = 0;
    // A labeled node ends the walk like an input does: its variable can be used as it is, so
    // nothing below it needs converting.
    if (n->right != 0 && !label_of(n)) {
      stack.push_back(AigManager::aig_positive(n->left));
      stack.push_back(AigManager::aig_positive(n->right));
      ++data_->counts[node_of(n->left)->id];
      ++data_->counts[node_of(n->right)->id];
    }
  }
}

void CnfConv::simple_clausify(unsigned long a, ClauseSink& sink) {
  data_->reset(manager_->node_count(), false);
  compute_counts(a);
  std::vector<unsigned long>& work = data_->stack;
  std::vector<unsigned long>& walk = data_->stack2;
  std::vector<unsigned long>& inputs = data_->inputs;
  // A positive, unconverted AND operand used at most once is absorbed.
  auto absorbed = [&](unsigned long b) {
    const Aig_* bn = node_of(b);
    // The negation of an AND is not a conjunction of its operands, so a negated operand has to
    // remain an input of its own.
    return !AigManager::aig_is_negated(b) && bn->right != 0 && !label_of(bn) &&
           data_->counts.get(bn->id) < 2;
  };
  work.push_back(AigManager::aig_positive(a));
  while (!work.empty()) {
    Aig_* n = node_of(work.back());
    // A node is popped only here, once labeled: until then it waits below the inputs it needs, and
    // a copy pushed by a second reader is dropped on its turn.
    if (label_of(n)) {
      work.pop_back();
      continue;
    }
    if (n->right == 0) {
      sink.set_label(n);
      continue;
    }
    // Ready when every gate input already has a label; the missing ones go
    // on the work stack first.
    bool ready = true;
    walk.assign({n->left, n->right});
    while (!walk.empty()) {
      const unsigned long b = walk.back();
      walk.pop_back();
      const Aig_* bn = node_of(b);
      if (label_of(bn)) continue;
      if (absorbed(b)) {
        walk.push_back(bn->left);
        walk.push_back(bn->right);
      } else {
        work.push_back(AigManager::aig_positive(b));
        ready = false;
      }
    }
    if (!ready) continue;
    inputs.clear();
    const unsigned long self = AigManager::aig_lit(n);
    walk.assign({self});
    while (!walk.empty()) {
      const unsigned long b = walk.back();
      walk.pop_back();
      // The node itself is opened even when its own count rules out absorption.
      if (b == self || absorbed(b)) {
        walk.push_back(node_of(b)->left);
        walk.push_back(node_of(b)->right);
      } else {
        inputs.push_back(b);
      }
    }
    // Every input has a label by now, so no literal below is 0. For n = (p AND q) AND NOT r with
    // the inner AND absorbed, the inputs come out as NOT r, q, p. The clauses are (-n -r), (-n q),
    // (-n p) and finally (n r -q -p), which forces n true when all inputs hold.
    sink.set_label(n);
    for (unsigned long b : inputs) {
      sink.begin_clause();
      sink.add_literal(n, true);
      sink.add_literal(node_of(b), AigManager::aig_is_negated(b));
      sink.end_clause();
    }
    sink.begin_clause();
    sink.add_literal(n, false);
    for (unsigned long b : inputs)
      sink.add_literal(node_of(b), !AigManager::aig_is_negated(b));
    sink.end_clause();
  }
  sink.toplevel_literal(node_of(a), AigManager::aig_is_negated(a));
}

} // namespace tenic3
