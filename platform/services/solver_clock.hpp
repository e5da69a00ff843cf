#pragma once

namespace zeph {

// Ipopt 3.11 times every task of an iteration with getrusage, twice (user
// and system time), and has no option to stop it: some 2,500 system calls
// in a solve of a model of six variables, a fifth of the program's time on
// the small shared models. While an object of this class lives on a
// thread, the process's own usage that code linked into the program reads
// with getrusage is read from the system at most once per tick of the
// coarse monotonic clock (a few milliseconds) and repeated in between: a
// processor-time reading then lags by at most that tick per running
// thread. Ipopt only reads it for its statistics and its processor-time
// cap, checked between iterations, so nothing it computes changes.
//
// Whatever links the services links with getrusage wrapped (the linker's
// --wrap): the calls of the code linked in come here, Ipopt's too where it
// comes from its archive (the programs); where it comes from its shared
// object (tests, benches) its calls go to the system. Outside such an
// object's life, and for the children's usage, getrusage answers as the
// system does.
class coarse_processor_time {
 public:
  coarse_processor_time();
  ~coarse_processor_time();
  coarse_processor_time(coarse_processor_time const&) = delete;
  coarse_processor_time& operator=(coarse_processor_time const&) = delete;

 private:
  bool outer_;  // the state this one restores
};

}  // namespace zeph
