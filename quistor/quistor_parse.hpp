#pragma once
// The quistor command line.

#include <ostream>
#include <string>
#include <vector>

#include "quistor/strategy_parameters.hpp"

// Fills params and files from the command line. 0: the line is refused (the
// usage text has been printed on the standard output stream). An accepted
// line that names no file also gets the usage text, with a result not 0.
int zeph_quistor_parse(int argc, char** argv, strategy_parameters& params,
                       std::vector<std::string>& files);

void print_usage(std::ostream& out);
