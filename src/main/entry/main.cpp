// The process entry point.
#include "main/Wardex.h"

int main(int argc, char** argv) {
  return Wardex_main(argc, argv);
}
