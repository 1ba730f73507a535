// The ls package: a doubly linked list of untyped data with item handles and
// generators. A generator is a position between two items (or before the
// first, or after the last) from which one steps forward or backward and
// inserts or deletes on either side; an item handle reaches an item again
// without a search. Every operation reports its outcome as an lsStatus.
//
//   lsList l = lsCreate();
//   lsNewEnd(l, data, LS_NH);
//   lsGen g = lsStart(l);
//   lsGeneric d;
//   while (lsNext(g, &d, LS_NH) == LS_OK) use(d);
//   lsFinish(g);
//   lsDestroy(l, free_data);   // or null to leave the data alone
//
// Addresses for handles (and for data) may be null when the caller does not
// want them. Generators and handles of removed items must not be used again;
// the package does not detect it.
#pragma once

typedef void* lsGeneric; // the data of an item
typedef int lsStatus;    // result of an operation
typedef struct lsDesc* lsList;
typedef struct lsElem* lsHandle;
typedef struct lsGenDesc* lsGen;

// Results.
#define LS_OK 0
#define LS_NOMORE (-1)
#define LS_BADSTATE (-2)
#define LS_BADPARAM (-3)

// Answers of a function given to lsForeach / lsBackeach (and LS_OK).
#define LS_STOP 3
#define LS_DELETE 4

// Options of lsGenHandle.
#define LS_BEFORE 1
#define LS_AFTER 2

// The null handle address: "no handle wanted".
#define LS_NH ((lsHandle*)0)

typedef void (*lsDeleteFn)(lsGeneric data);
typedef lsGeneric (*lsCopyFn)(lsGeneric data);
typedef int (*lsCompareFn)(lsGeneric data1, lsGeneric data2);
typedef lsStatus (*lsForeachFn)(lsGeneric data, lsGeneric arg);

struct lsDesc {
  lsElem* top;    // first item
  lsElem* bottom; // last item
  int length;
};

struct lsElem {
  lsDesc* mainList; // the list the item belongs to
  lsElem* prevPtr;
  lsElem* nextPtr;
  lsGeneric userData;
};

struct lsGenDesc {
  lsDesc* mainList;
  lsElem* beforeSpot; // item before the position; null at the front
  lsElem* afterSpot;  // item after the position; null at the end
};

// --- Lists ---

lsList lsCreate();
// A one-item list; the item's handle through itemHandle when not null.
lsList lsSingleton(lsGeneric data, lsHandle* itemHandle);
// Frees every item (calling delFunc on its data first when not null), then
// the list; a null list is ignored.
void lsDestroy(lsList list, lsDeleteFn delFunc);
// For a list of lists: frees every inner list (their data untouched), then
// the outer list.
void lsDestroyListList(lsList list);
// A new list with the same data in order, each passed through copyFunc when
// it is not null.
lsList lsCopy(lsList list, lsCopyFn copyFunc);
// A new list of copies of the inner lists (inner data shared).
lsList lsCopyListList(lsList list);
// A new list with the items of list1 then list2. A null copyFunc shares the
// data; copyFunc == (lsCopyFn)-1 copies each data as a list (its data
// shared); any other copyFunc is applied to each data.
lsList lsAppend(lsList list1, lsList list2, lsCopyFn copyFunc);
// Appends to list1, in place, the data of list2 (through copyFunc when not
// null); list2 is unchanged. Returns LS_OK.
lsStatus lsJoin(lsList list1, lsList list2, lsCopyFn copyFunc);

// Insert a new item at the front / at the end; LS_OK.
lsStatus lsNewBegin(lsList list, lsGeneric data, lsHandle* itemHandle);
lsStatus lsNewEnd(lsList list, lsGeneric data, lsHandle* itemHandle);

// The first / last item; LS_NOMORE with null data and handle when empty.
lsStatus lsFirstItem(lsList list, lsGeneric* data, lsHandle* itemHandle);
lsStatus lsLastItem(lsList list, lsGeneric* data, lsHandle* itemHandle);

// Remove the first / last item and give its data; LS_NOMORE with null data
// when empty.
lsStatus lsDelBegin(lsList list, lsGeneric* data);
lsStatus lsDelEnd(lsList list, lsGeneric* data);

int lsLength(lsList list);

// Stable merge sort: an item of the first half goes first when
// compare(its data, the other's data) <= 0. Returns LS_OK.
lsStatus lsSort(lsList list, lsCompareFn compare);
// Removes every item whose data compares equal (zero) to the last item kept,
// calling delFunc on the removed data when not null; on a sorted list this
// keeps the first of each run. Returns LS_OK.
lsStatus lsUniq(lsList list, lsCompareFn compare, lsDeleteFn delFunc);

// Call userFunc(data, arg) on each item, from the first (Foreach) or the
// last (Backeach). LS_OK goes on, LS_STOP stops and is returned, LS_DELETE
// removes the item just visited and goes on; any other answer ends the walk
// with LS_BADSTATE. Reaching the end returns LS_OK.
lsStatus lsForeach(lsList list, lsForeachFn userFunc, lsGeneric arg);
lsStatus lsBackeach(lsList list, lsForeachFn userFunc, lsGeneric arg);

// --- Generators ---

// A generator before the first item / after the last item.
lsGen lsStart(lsList list);
lsGen lsEnd(lsList list);
void lsFinish(lsGen generator);

// Gives the item's data and returns a generator just before the item (option
// bit LS_BEFORE) or else just after it (bit LS_AFTER); with neither bit,
// returns null and makes no generator.
lsGen lsGenHandle(lsHandle itemHandle, lsGeneric* data, int option);

// The item after (lsNext) / before (lsPrev) the position, moving past it;
// LS_NOMORE with null data and handle at the end.
lsStatus lsNext(lsGen generator, lsGeneric* data, lsHandle* itemHandle);
lsStatus lsPrev(lsGen generator, lsGeneric* data, lsHandle* itemHandle);

// Insert a new item at the position. After lsInBefore the item lies before
// the position (lsNext returns what it would have); after lsInAfter it lies
// after it (lsNext returns it). LS_OK.
lsStatus lsInBefore(lsGen generator, lsGeneric data, lsHandle* itemHandle);
lsStatus lsInAfter(lsGen generator, lsGeneric data, lsHandle* itemHandle);

// Remove the item before / after the position and give its data;
// LS_BADPARAM with null data when there is none on that side.
lsStatus lsDelBefore(lsGen generator, lsGeneric* data);
lsStatus lsDelAfter(lsGen generator, lsGeneric* data);

// --- Item handles ---

// The list of the item; null for a null handle.
lsList lsQueryHandle(lsHandle itemHandle);
lsGeneric lsFetchHandle(lsHandle itemHandle);
// Removes the item from its list and gives its data; LS_OK.
lsStatus lsRemoveItem(lsHandle itemHandle, lsGeneric* data);
