/*
 * Adjusts the heap thresholds before zephos_main parses, loads or searches anything.
 */
#include "platform/strategy/heap_settings.hpp"
#include "zephos/simple_strategy.hpp"

int main(int argc, char** argv) {
  set_heap_thresholds();
  return zephos_main(argc, argv);
}
