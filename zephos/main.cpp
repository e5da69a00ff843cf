#include "platform/strategy/heap_pages.hpp"
#include "zephos/simple_strategy.hpp"

int main(int argc, char** argv) {
  use_huge_heap_pages(argv);
  return zephos_main(argc, argv);
}
