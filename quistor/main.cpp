/*
 * Sets the heap thresholds first, before quistor_main parses and allocates.
 */
#include "platform/strategy/heap_settings.hpp"
#include "quistor/per_file_driver.hpp"

int main(int argc, char** argv) {
  set_heap_thresholds();
  return quistor_main(argc, argv);
}
