#include "quistor/per_file_driver.hpp"

int main(int argc, char** argv) { return quistor_main(argc, argv); }
