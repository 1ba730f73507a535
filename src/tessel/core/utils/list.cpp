// The ls package (see list.h): an intrusive doubly linked list whose items
// are their own handles, and generators that sit between two items. Every
// insertion and removal goes through link_between / unlink, which keep the
// list's ends and length right; lsSort is a merge sort on the next links
// that rebuilds the previous links afterwards.
#include "tessel/core/utils/list.h"

#include <cstdint>

namespace {

// Makes a new item for data between before and after (either may be null,
// meaning the front or the end of the list).
lsElem* link_between(lsDesc* list, lsElem* before, lsElem* after, lsGeneric data) {
  // The new item gets both links at once, then its neighbours are pointed at it. before and after
  // must be adjacent in the list; with both null the list must be empty, and the item becomes top
  // and bottom together.
  lsElem* item = new lsElem{list, before, after, data};
  if (before != nullptr) {
    before->nextPtr = item;
  } else {
    list->top = item;
  }
  if (after != nullptr) {
    after->prevPtr = item;
  } else {
    list->bottom = item;
  }
  ++list->length;
  return item;
}

// Takes the item out of its list, frees it and returns its data.
lsGeneric unlink(lsElem* item) {
  lsDesc* list = item->mainList;
  // An item without a neighbour on one side is that end of the list, so the end moves instead of a
  // link. Removing the sole item takes both else branches and leaves top and bottom null.
  if (item->prevPtr != nullptr) {
    item->prevPtr->nextPtr = item->nextPtr;
  } else {
    list->top = item->nextPtr;
  }
  if (item->nextPtr != nullptr) {
    item->nextPtr->prevPtr = item->prevPtr;
  } else {
    list->bottom = item->prevPtr;
  }
  --list->length;
  // The data is read before the delete, since the item's memory is gone afterwards; the data
  // itself passes to the caller.
  lsGeneric data = item->userData;
  delete item;
  return data;
}

void give_handle(lsHandle* itemHandle, lsElem* item) {
  if (itemHandle != nullptr) *itemHandle = item;
}

void give_data(lsGeneric* data, lsGeneric value) {
  if (data != nullptr) *data = value;
}

// Gives the item (or nulls for none) and answers LS_OK (or LS_NOMORE).
lsStatus give_item(lsElem* item, lsGeneric* data, lsHandle* itemHandle) {
  give_data(data, item != nullptr ? item->userData : nullptr);
  give_handle(itemHandle, item);
  return item != nullptr ? LS_OK : LS_NOMORE;
}

// Sorts the chain of n items starting at head on its next links and returns
// the new head; the last item's next link is null afterwards.
lsElem* merge_sort(lsElem* head, int n, lsCompareFn compare) {
  // Cutting the next link of a single item is what ends each sorted run; without it the merge
  // below would run on into items of the other half. A null head arrives only from an empty list.
  if (n < 2) {
    if (head != nullptr) head->nextPtr = nullptr;
    return head;
  }
  // The second half must be found before the first is sorted, because sorting rewrites the links
  // walked here. With n = 5 the halves hold 2 and 3 items, and second is the third item.
  int first_count = n / 2;
  lsElem* second = head;
  for (int i = 0; i < first_count; ++i)
    second = second->nextPtr;
  lsElem* a = merge_sort(head, first_count, compare);
  lsElem* b = merge_sort(second, n - first_count, compare);
  // A dummy item on the stack gives tail something to link to, so the first merged item needs no
  // special case.
  lsElem merged_head{};
  lsElem* tail = &merged_head;
  while (a != nullptr && b != nullptr) {
    // Ties take from a, the earlier half, which keeps the sort stable.
    if (compare(a->userData, b->userData) <= 0) {
      tail->nextPtr = a;
      a = a->nextPtr;
    } else {
      tail->nextPtr = b;
      b = b->nextPtr;
    }
    tail = tail->nextPtr;
  }
  // One run is used up and the other is already in order and null-terminated, so it is attached
  // whole.
  tail->nextPtr = a != nullptr ? a : b;
  return merged_head.nextPtr;
}

// The value -1 is a marker compared as an integer; it is tested before any call, because it is not
// the address of a function.
bool is_list_copy(lsCopyFn copyFunc) {
  return reinterpret_cast<std::intptr_t>(copyFunc) == static_cast<std::intptr_t>(-1);
}

// Appends to dest the data of the first n items of source, through copyFunc
// as lsAppend describes it.
void append_items(lsDesc* dest, lsDesc* source, int n, lsCopyFn copyFunc) {
  lsElem* item = source->top;
  for (int i = 0; i < n; ++i, item = item->nextPtr) {
    lsGeneric data = item->userData;
    // With no copy function the pointer itself goes into dest, so both lists then refer to the
    // same data.
    if (copyFunc == nullptr) {
    } else if (is_list_copy(copyFunc)) {
      data = lsCopy(static_cast<lsList>(data), nullptr);
    } else {
      data = copyFunc(data);
    }
    link_between(dest, dest->bottom, nullptr, data);
  }
}

} // namespace

lsList lsCreate() {
  return new lsDesc{nullptr, nullptr, 0};
}

lsList lsSingleton(lsGeneric data, lsHandle* itemHandle) {
  lsList list = lsCreate();
  give_handle(itemHandle, link_between(list, nullptr, nullptr, data));
  return list;
}

void lsDestroy(lsList list, lsDeleteFn delFunc) {
  if (list == nullptr) return;
  lsElem* item = list->top;
  while (item != nullptr) {
    // The next link is saved before the item is deleted. delFunc runs while the list is half
    // freed, so it must not touch the list.
    lsElem* next = item->nextPtr;
    if (delFunc != nullptr) delFunc(item->userData);
    delete item;
    item = next;
  }
  delete list;
}

void lsDestroyListList(lsList list) {
  if (list == nullptr) return;
  for (lsElem* item = list->top; item != nullptr; item = item->nextPtr) {
    // The inner lists go first, while the outer items still hold their pointers; a null inner list
    // is skipped by lsDestroy.
    lsDestroy(static_cast<lsList>(item->userData), nullptr);
  }
  lsDestroy(list, nullptr);
}

lsList lsCopy(lsList list, lsCopyFn copyFunc) {
  lsList copy = lsCreate();
  for (lsElem* item = list->top; item != nullptr; item = item->nextPtr) {
    lsGeneric data = copyFunc != nullptr ? copyFunc(item->userData) : item->userData;
    link_between(copy, copy->bottom, nullptr, data);
  }
  return copy;
}

lsList lsCopyListList(lsList list) {
  lsList copy = lsCreate();
  append_items(copy, list, list->length, reinterpret_cast<lsCopyFn>(std::intptr_t{-1}));
  return copy;
}

lsList lsAppend(lsList list1, lsList list2, lsCopyFn copyFunc) {
  lsList result = lsCreate();
  append_items(result, list1, list1->length, copyFunc);
  append_items(result, list2, list2->length, copyFunc);
  return result;
}

lsStatus lsJoin(lsList list1, lsList list2, lsCopyFn copyFunc) {
  // The count is taken first so that joining a list to itself terminates.
  int n = list2->length;
  lsElem* item = list2->top;
  // Joining [a, b] to itself gives a, b, a, b: n stays 2 while the walk could go on into the items
  // just appended.
  for (int i = 0; i < n; ++i, item = item->nextPtr) {
    lsGeneric data = copyFunc != nullptr ? copyFunc(item->userData) : item->userData;
    link_between(list1, list1->bottom, nullptr, data);
  }
  return LS_OK;
}

lsStatus lsNewBegin(lsList list, lsGeneric data, lsHandle* itemHandle) {
  give_handle(itemHandle, link_between(list, nullptr, list->top, data));
  return LS_OK;
}

lsStatus lsNewEnd(lsList list, lsGeneric data, lsHandle* itemHandle) {
  give_handle(itemHandle, link_between(list, list->bottom, nullptr, data));
  return LS_OK;
}

lsStatus lsFirstItem(lsList list, lsGeneric* data, lsHandle* itemHandle) {
  return give_item(list->top, data, itemHandle);
}

lsStatus lsLastItem(lsList list, lsGeneric* data, lsHandle* itemHandle) {
  return give_item(list->bottom, data, itemHandle);
}

lsStatus lsDelBegin(lsList list, lsGeneric* data) {
  // The empty case has to be answered here, because unlink reads through the item it is given.
  if (list->top == nullptr) {
    give_data(data, nullptr);
    return LS_NOMORE;
  }
  give_data(data, unlink(list->top));
  return LS_OK;
}

lsStatus lsDelEnd(lsList list, lsGeneric* data) {
  if (list->bottom == nullptr) {
    give_data(data, nullptr);
    return LS_NOMORE;
  }
  give_data(data, unlink(list->bottom));
  return LS_OK;
}

int lsLength(lsList list) {
  return list->length;
}

lsStatus lsSort(lsList list, lsCompareFn compare) {
  // The merge sort maintains next links only, so until the loop below has run the previous links
  // and bottom are stale. compare must therefore not walk or change the list.
  list->top = merge_sort(list->top, list->length, compare);
  lsElem* prev = nullptr;
  for (lsElem* item = list->top; item != nullptr; item = item->nextPtr) {
    item->prevPtr = prev;
    prev = item;
  }
  // prev is now the last item visited, or null for an empty list, which makes it the right bottom
  // in both cases.
  list->bottom = prev;
  return LS_OK;
}

lsStatus lsUniq(lsList list, lsCompareFn compare, lsDeleteFn delFunc) {
  if (list->length < 2) return LS_OK;
  lsElem* kept = list->top;
  lsElem* item = kept->nextPtr;
  while (item != nullptr) {
    lsElem* next = item->nextPtr;
    // The comparison is with the last item kept, not with the whole list: 1, 1, 2, 1 becomes 1, 2,
    // 1, so only neighbouring duplicates go unless the list is sorted.
    if (compare(item->userData, kept->userData) != 0) {
      kept = item;
    } else {
      // The item leaves the list before delFunc sees its data, so the list never holds data that
      // has been freed. kept stays in place for the next comparison.
      lsGeneric data = unlink(item);
      if (delFunc != nullptr) delFunc(data);
    }
    item = next;
  }
  return LS_OK;
}

lsStatus lsForeach(lsList list, lsForeachFn userFunc, lsGeneric arg) {
  lsGen gen = lsStart(list);
  lsGeneric data;
  lsStatus result = LS_OK;
  while (lsNext(gen, &data, LS_NH) == LS_OK) {
    lsStatus answer = userFunc(data, arg);
    if (answer == LS_OK) continue;
    if (answer == LS_DELETE) {
      // lsNext has already moved past the visited item, so it now lies before the position;
      // deleting it there leaves the next item to visit untouched.
      lsDelBefore(gen, &data);
      continue;
    }
    // Leaving by break rather than by return lets the generator be freed on this path too. An
    // answer of 7, for example, comes back as LS_BADSTATE.
    result = answer == LS_STOP ? LS_STOP : LS_BADSTATE;
    break;
  }
  lsFinish(gen);
  return result;
}

lsStatus lsBackeach(lsList list, lsForeachFn userFunc, lsGeneric arg) {
  lsGen gen = lsEnd(list);
  lsGeneric data;
  lsStatus result = LS_OK;
  while (lsPrev(gen, &data, LS_NH) == LS_OK) {
    lsStatus answer = userFunc(data, arg);
    if (answer == LS_OK) continue;
    if (answer == LS_DELETE) {
      // This mirrors lsForeach: after lsPrev the visited item lies after the position, so it is
      // removed from that side.
      lsDelAfter(gen, &data);
      continue;
    }
    result = answer == LS_STOP ? LS_STOP : LS_BADSTATE;
    break;
  }
  lsFinish(gen);
  return result;
}

lsGen lsStart(lsList list) {
  return new lsGenDesc{list, nullptr, list->top};
}

lsGen lsEnd(lsList list) {
  return new lsGenDesc{list, list->bottom, nullptr};
}

void lsFinish(lsGen generator) {
  delete generator;
}

lsGen lsGenHandle(lsHandle itemHandle, lsGeneric* data, int option) {
  // The data is given before the option is looked at, so the caller receives it even when no
  // generator is made. With both bits set, LS_BEFORE wins.
  give_data(data, itemHandle->userData);
  if (option & LS_BEFORE) {
    return new lsGenDesc{itemHandle->mainList, itemHandle->prevPtr, itemHandle};
  }
  if (option & LS_AFTER) {
    return new lsGenDesc{itemHandle->mainList, itemHandle, itemHandle->nextPtr};
  }
  return nullptr;
}

lsStatus lsNext(lsGen generator, lsGeneric* data, lsHandle* itemHandle) {
  lsElem* item = generator->afterSpot;
  // At the end the position stays as it is: further calls keep answering LS_NOMORE, and lsPrev can
  // still step back to the last item.
  if (item != nullptr) {
    generator->beforeSpot = item;
    generator->afterSpot = item->nextPtr;
  }
  return give_item(item, data, itemHandle);
}

lsStatus lsPrev(lsGen generator, lsGeneric* data, lsHandle* itemHandle) {
  lsElem* item = generator->beforeSpot;
  if (item != nullptr) {
    generator->afterSpot = item;
    generator->beforeSpot = item->prevPtr;
  }
  return give_item(item, data, itemHandle);
}

lsStatus lsInBefore(lsGen generator, lsGeneric data, lsHandle* itemHandle) {
  lsElem* item =
      link_between(generator->mainList, generator->beforeSpot, generator->afterSpot, data);
  // Only this spot moves, which keeps the two spots adjacent. Inserting X between A and B leaves
  // the position between X and B, so repeated calls insert in forward order.
  generator->beforeSpot = item;
  give_handle(itemHandle, item);
  return LS_OK;
}

lsStatus lsInAfter(lsGen generator, lsGeneric data, lsHandle* itemHandle) {
  lsElem* item =
      link_between(generator->mainList, generator->beforeSpot, generator->afterSpot, data);
  // Here X becomes the item after the position, so the next lsNext returns it, and repeated calls
  // leave the newest item nearest the position.
  generator->afterSpot = item;
  give_handle(itemHandle, item);
  return LS_OK;
}

lsStatus lsDelBefore(lsGen generator, lsGeneric* data) {
  lsElem* item = generator->beforeSpot;
  if (item == nullptr) {
    give_data(data, nullptr);
    return LS_BADPARAM;
  }
  // The spot steps back before unlink frees the item, or the generator would keep a dangling
  // pointer. unlink then joins the two spots' items to each other.
  generator->beforeSpot = item->prevPtr;
  give_data(data, unlink(item));
  return LS_OK;
}

lsStatus lsDelAfter(lsGen generator, lsGeneric* data) {
  lsElem* item = generator->afterSpot;
  if (item == nullptr) {
    give_data(data, nullptr);
    return LS_BADPARAM;
  }
  // The link must be read while the item still exists; beforeSpot needs no change because it is
  // not the item removed.
  generator->afterSpot = item->nextPtr;
  give_data(data, unlink(item));
  return LS_OK;
}

lsList lsQueryHandle(lsHandle itemHandle) {
  return itemHandle != nullptr ? itemHandle->mainList : nullptr;
}

lsGeneric lsFetchHandle(lsHandle itemHandle) {
  // Unlike lsQueryHandle, this needs a handle that is not null.
  return itemHandle->userData;
}

lsStatus lsRemoveItem(lsHandle itemHandle, lsGeneric* data) {
  // No list is passed in: unlink reaches it through the item's mainList and corrects its ends and
  // length. The handle is dead afterwards.
  give_data(data, unlink(itemHandle));
  return LS_OK;
}
