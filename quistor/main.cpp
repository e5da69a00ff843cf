#include "platform/strategy/heap_pages.hpp"
#include "quistor/per_file_driver.hpp"

int main(int argc, char** argv) {
  use_huge_heap_pages(argv);
  return quistor_main(argc, argv);
}
