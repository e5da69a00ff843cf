#pragma once
// The names of zephos's report files: one per input of the run, never two
// inputs on one file.

#include <string>
#include <vector>

// The report file of each input, in the current folder: BASE.res, BASE the
// input's base name. Inputs that share a base name (a/p.gms and b/p.gms) are
// named by their paths relative to the current folder instead, without the
// extension and with each "/" written as "_" (a_p.res, b_p.res); a name still
// taken by another input, or one that is an input of the run itself (zephos
// model.res), gets "-2", "-3", ... before ".res": no input is ever written
// over. The same path
// given twice is one input with one report.
std::vector<std::string> report_names(std::vector<std::string> const& inputs);
