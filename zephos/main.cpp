#include "zephos/simple_strategy.hpp"

int main(int argc, char** argv) { return zephos_main(argc, argv); }
