#pragma once

namespace zeph {

// Processor seconds, user and system, this process has used, with those of
// the copies of it that it made and waited for: the local optimization of a
// large problem runs in such a copy (bounded_child.hpp), and a report of
// the processor time a run took counts it.
double processor_seconds();
// The same without the copies: the work of this process alone.
double own_processor_seconds();

// Ends this process quietly once it has used seconds of processor time,
// rounded up to a whole second (the system's limit counts whole seconds);
// nothing when seconds is not a positive finite number. For a copy made to
// run work that looks at no clock (bounded_child.hpp), whose count starts
// at 0: its cap then holds whatever the machine's load, where a cap in
// wall-clock time would end the work early on a busy machine.
void end_after_processor_time(double seconds);

}  // namespace zeph
