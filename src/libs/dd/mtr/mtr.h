// Variable group trees: nested blocks of consecutive levels that dynamic
// reordering keeps together.
//
//   MtrNode* root = Mtr_InitGroupTree(0, nvars);      // one group over all
//   MtrNode* g = Mtr_MakeGroup(root, 4, 3, MTR_FIXED); // levels 4..6, fixed
//   ...
//   Mtr_DissolveGroup(g);   // its children move up to its parent
//   Mtr_FreeTree(root);
//
// A group either contains another, lies inside it, or is disjoint from it;
// children are kept sorted by their first level, and the parent knows its
// last child too, so that a group made after all others is found at once. A fixed group (MTR_FIXED)
// moves as a whole and its levels are never permuted among themselves; a
// default group (MTR_DEFAULT) stays contiguous but may be reordered inside.
// The decision-diagram manager owns the tree of its variables (see
// Cudd_MakeTreeNode) and updates `low` and `index` after each reordering.
#pragma once

#define MTR_DEFAULT 0x00000000
#define MTR_TERMINAL 0x00000001
#define MTR_SOFT 0x00000002
#define MTR_FIXED 0x00000004
#define MTR_NEWNODE 0x00000008

typedef unsigned int MtrHalfWord;

struct MtrNode {
  MtrHalfWord flags; // MTR_FIXED, MTR_DEFAULT, ...
  MtrHalfWord low;   // first level of the group
  MtrHalfWord size;  // number of levels
  MtrHalfWord index; // variable index at `low` (kept up to date by reordering)
  MtrNode* parent;   // enclosing group, null for the root
  MtrNode* child;    // first sub-group (lowest `low`), null when none
  MtrNode* elder;    // previous sibling
  MtrNode* younger;  // next sibling
  MtrNode* youngest; // last sub-group (highest `low`), null when none
};

// A new tree made of a root group over [lower, lower + size); null on failure.
MtrNode* Mtr_InitGroupTree(int lower, int size);

// Frees a node and all its descendants (not its siblings).
void Mtr_FreeTree(MtrNode* node);

// Makes the group [low, low + size) with the given flags inside the tree
// rooted at root. Returns the group (an existing one when the levels are the
// same; its flags are then replaced), or null when the levels cross an
// existing group's border, lie outside the root, or size is 0.
MtrNode* Mtr_MakeGroup(MtrNode* root, unsigned int low, unsigned int size, int flags);

// Removes the group from its tree; its children take its place in its
// parent, in order. Returns the parent, or null for a root or a null group
// (which are not dissolved).
MtrNode* Mtr_DissolveGroup(MtrNode* group);

// The innermost group of the tree whose levels are exactly [low, low+size),
// or null.
MtrNode* Mtr_FindGroup(MtrNode* root, unsigned int low, unsigned int size);

// Prints the tree as "(low,size[flags] children...)" text, for debugging.
void Mtr_PrintGroups(const MtrNode* root, int silent);
