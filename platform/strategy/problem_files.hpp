#pragma once
// What the per-file drivers of both programs share: the names a problem
// file's outputs take, and the floating-point state each file starts in.

#include <string>

// The file's name without its folder and without the extension after its
// last "." (the whole name when that "." lies in a folder name or is
// missing).
std::string problem_base_name(std::string const& path);

// Every floating-point exception masked, rounding to nearest; on the x87
// unit also 53-bit precision, so that every double is rounded once.
void reset_floating_point();
