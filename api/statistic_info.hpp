#pragma once
// Statistics an engine keeps about its calls.

namespace zeph {

class statistic_info {
 public:
  statistic_info() = default;
  statistic_info(double effectiveness, int calls)
      : effectiveness(effectiveness), calls(calls) {}
  virtual ~statistic_info() = default;
  statistic_info(statistic_info const&) = default;
  statistic_info& operator=(statistic_info const&) = default;

  // Engines with their own counters derive the effectiveness from them.
  virtual void calc_effectiveness(int) {}

  double effectiveness = 1.0;
  int calls = 0;
};

}  // namespace zeph
