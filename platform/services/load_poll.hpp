#pragma once
// The reader's files take the poll from here; it lives in the core so that
// the set-up's graph algorithms can be polled too.
#include "platform/core/load_poll.hpp"
