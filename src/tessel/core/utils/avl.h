// The AVL table: an ordered table from keys to values under a caller
// comparison, used for the command table and the options registry. Equal
// keys may be stored more than once; each insertion adds a node.
//
//   avl_tree* t = avl_init_table(strcmp);
//   avl_insert(t, key, value);
//   char* v;
//   if (avl_lookup(t, key, &v)) ...
//   char** slot;
//   if (!avl_find_or_add(t, key, &slot)) *slot = new_value;
//   avl_generator* g = avl_init_gen(t, 0);  // 0: ascending
//   while (avl_gen(g, &k, &v)) ...
//   avl_free_gen(g);
//   avl_free_table(t, free_key, free_value);  // either may be null
//
// Keys and values are untyped words (char*); the table never copies them.
// A generator takes a snapshot of the nodes when it is made: it must not be
// used after the table changes.
#pragma once

typedef int (*avl_compare_fn)(const char* key1, const char* key2);
typedef void (*avl_free_fn)(void* item);

struct avl_node {
  avl_node* left;  // keys comparing lower (or equal, after rotations)
  avl_node* right; // keys comparing higher or equal
  char* key;
  char* value;
  int height; // 0 for a leaf; an absent child counts as -1
};

struct avl_tree {
  avl_node* root;
  avl_compare_fn compar;
  int num_entries;
  int modified; // set by every insertion and deletion
};

struct avl_generator {
  avl_tree* tree;
  avl_node** nodelist; // the table's nodes in the generator's order
  int count;           // position of the next node in nodelist
};

// A new empty table ordered by compar (negative, zero, positive).
avl_tree* avl_init_table(avl_compare_fn compar);

// The integer comparison: the difference of the keys taken as 32-bit ints.
int avl_numcmp(const char* key1, const char* key2);

// 1 and the value of a node whose key compares equal (through value_p when
// not null), or 0.
int avl_lookup(avl_tree* tree, const char* key, char** value_p);

// Adds a node; returns 1 when a node with an equal key already existed.
int avl_insert(avl_tree* tree, char* key, char* value);

// Gives (through slot_p) the address of the value field of a node whose key
// compares equal and returns 1; when there is none, adds a node with that key
// and a null value, gives its value field and returns 0.
int avl_find_or_add(avl_tree* tree, char* key, char*** slot_p);

// Removes a node whose key compares equal to *key_p, writing its stored key
// to *key_p and its value to *value_p (when value_p is not null); returns 1,
// or 0 when there is none.
int avl_delete(avl_tree* tree, char** key_p, char** value_p);

// The smallest (first) or largest (last) entry, through the addresses that
// are not null; 0 for an empty table, 1 otherwise.
int avl_first(avl_tree* tree, char** key_p, char** value_p);
int avl_last(avl_tree* tree, char** key_p, char** value_p);

int avl_count(avl_tree* tree);

// A generator over every entry, ascending for direction 0, descending otherwise.
avl_generator* avl_init_gen(avl_tree* tree, int direction);

// The next entry through the addresses that are not null: 1, or 0 at the end.
int avl_gen(avl_generator* gen, char** key_p, char** value_p);

void avl_free_gen(avl_generator* gen);

// Calls func(key, value) on every entry, ascending for direction 0,
// descending otherwise. func must not change the table.
void avl_foreach(avl_tree* tree, void (*func)(char* key, char* value), int direction);

// Frees every node, children first, calling key_free on its key and
// value_free on its value when they are not null, then the table.
void avl_free_table(avl_tree* tree, avl_free_fn key_free, avl_free_fn value_free);
