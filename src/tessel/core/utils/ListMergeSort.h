// The stable bottom-up merge sort shared by the singly linked lists (Olist,
// Slist): relinks cells holding `element` and `next`, allocates nothing.
//
//   Cell* tail;
//   head = list_merge_sort(head, cmp, arg, &tail);
//
// Passes merge neighbouring runs of 1, 2, 4, ... cells; the element of the
// second run goes first only when cmp(first-run element, second-run element,
// arg) > 0. The sort ends after the pass that leaves a single run.
#pragma once

template <typename Cell, typename Cmp>
Cell* list_merge_sort(Cell* head, Cmp cmp, void* arg, Cell** tail_out) {
  Cell* tail = nullptr;
  if (head == nullptr) {
    *tail_out = nullptr;
    return nullptr;
  }
  for (long run = 1;; run *= 2) {
    Cell* p = head;
    head = nullptr;
    tail = nullptr;
    long merges = 0;
    while (p != nullptr) {
      ++merges;
      Cell* q = p;
      long p_size = 0;
      for (long i = 0; i < run && q != nullptr; ++i, q = q->next)
        ++p_size;
      long q_size = run;
      while (p_size > 0 || (q_size > 0 && q != nullptr)) {
        Cell* e;
        if (p_size == 0) {
          e = q;
          q = q->next;
          --q_size;
        } else if (q_size == 0 || q == nullptr || cmp(p->element, q->element, arg) <= 0) {
          e = p;
          p = p->next;
          --p_size;
        } else {
          e = q;
          q = q->next;
          --q_size;
        }
        if (tail != nullptr)
          tail->next = e;
        else
          head = e;
        tail = e;
      }
      p = q;
    }
    tail->next = nullptr;
    if (merges <= 1) break;
  }
  *tail_out = tail;
  return head;
}
