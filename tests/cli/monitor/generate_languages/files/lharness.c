#include <stdio.h>

int lmon(int state, int reset, int *loc);
int lmon_ex(int (*states)[1], int width, int reset, int *loc);

int main(void)
{
  int loc = 0, zero[1] = {0};
  printf("LLVM: %d\n", lmon_ex(&zero, 1, 1, &loc));
  printf("LLVM: %d\n", lmon_ex(&zero, 1, 0, &loc));
  printf("LLVM: %d\n", lmon_ex(&zero, 1, 0, NULL));
  loc = 99;
  printf("LLVM: %d\n", lmon_ex(&zero, 1, 0, &loc));
  printf("LLVM old: %d\n", lmon(0, 1, &loc));
  return 0;
}
