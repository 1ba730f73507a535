#define N 3


