// Two small containers of the trace-executor writer. The Trie holds words
// (symbol names, enumeration values) and is walked depth first to emit the
// nested character tests that recognise them; children are visited in
// character order, so equal word sets give equal walks. The IntervalTree
// holds a set of integers as disjoint, never adjacent closed intervals and
// answers the least integer at or after n outside the set.
//
//   Trie_ptr t = Trie_create();
//   Trie_insert(t, name);                      // the trie keeps the pointer
//   Trie_callback_iterate(t, pre, post);       // pre/post around children
//   Trie_destroy(t, true);                     // frees the words too
//
//   IntervalTree_ptr s = IntervalTree_create(); // holds [0, 0]
//   IntervalTree_insert(s, 3);
//   int k = IntervalTree_get_next_not_included_number(s, 0); // 1
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"

#include <functional>

struct Trie;
typedef Trie* Trie_ptr;

// Called for each node but the root: its character, its depth (0 for the
// root's children), whether an inserted word ends there, and that word.
using Trie_callback = std::function<void(char c, int depth, bool ends, const char* word)>;

Trie_ptr Trie_create();
// Makes the path of the word's characters and stores the word pointer at its
// last node (an empty word is stored at no node and is never contained).
void Trie_insert(Trie_ptr self, char* word);
bool Trie_contains(Trie_ptr self, const char* word);
// Depth-first walk, iterative: pre before a node's children, post after.
void Trie_callback_iterate(Trie_ptr self, const Trie_callback& pre, const Trie_callback& post);
void Trie_destroy(Trie_ptr self, bool free_words);

struct IntervalTreeNode;
typedef IntervalTreeNode* IntervalTree_ptr;

IntervalTree_ptr IntervalTree_create();
void IntervalTree_insert(IntervalTree_ptr self, int n);
int IntervalTree_get_next_not_included_number(IntervalTree_ptr self, int n);
// The intervals as (low, high) pairs in preorder, through the callback.
void IntervalTree_for_each_interval(IntervalTree_ptr self,
                                    const std::function<void(int low, int high)>& visit);
// A new list of TWODOTS nodes of the node manager, one per interval in
// preorder, over NUMBER nodes of the low and high bounds.
NodeList_ptr IntervalTree_get_intervals(IntervalTree_ptr self, NodeMgr_ptr nodes);
void IntervalTree_destroy(IntervalTree_ptr self);
