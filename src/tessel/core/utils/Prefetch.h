// A hint that starts loading the cache line of an address, for passes that
// look up many table entries whose addresses they know a few steps ahead.
// The address goes through an empty volatile asm first: GCC deletes an
// inlined function whose only effect is __builtin_prefetch (it takes it for
// pure), and that would drop the hint silently. The address may be anything,
// null included: a prefetch never faults.
#pragma once

inline void Prefetch_line(const void* address) {
#if defined(__GNUC__)
  asm volatile("" : "+r"(address));
#endif
  __builtin_prefetch(address);
}
