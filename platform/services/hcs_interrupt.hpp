#pragma once
// How an interrupt ends the current problem: the handler only notes it; the
// next toolkit step of the search makes the program's own time check fire,
// and the problem's clean-up gives the record its time budget back.

#include "platform/services/hcs_parameters.hpp"

namespace zeph_hcs {

// True once an interrupt has been noted for the current problem.
bool interrupt_noted();
// When an interrupt is noted: say so once and let the time check stop the
// search.
void honour_interrupt(hcs_parameters& params);
// Restores the time budget that honour_interrupt replaced, and forgets the
// interrupt.
void restore_after_interrupt(hcs_parameters& params);

}  // namespace zeph_hcs
