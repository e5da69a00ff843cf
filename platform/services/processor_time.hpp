#pragma once

namespace zeph {

// Processor seconds, user and system, this process has used, with those of
// the copies of it that it made and waited for: the local optimization of a
// large problem runs in such a copy (bounded_child.hpp), and a report of
// the processor time a run took counts it.
double processor_seconds();

}  // namespace zeph
