#pragma once
// How often the main loop runs a step that may prove nothing on most boxes
// of a problem (the exclusion slabs cut nothing on some models, and each try
// costs several propagations): every pass while it pays, and after each run
// that changed nothing it skips twice as many passes as before, at most
// max_skip. A run that pays brings it back on every pass. The step only
// narrows boxes, so running it less costs contraction, never soundness.

class step_backoff {
 public:
  static constexpr unsigned max_skip = 32;

  // Whether the step runs on this pass.
  bool due();
  // The outcome of a run that due allowed: paid when it changed the box.
  void ran(bool paid);

 private:
  unsigned skip_ = 0;  // passes skipped after the next run that pays nothing
  unsigned left_ = 0;  // passes still to skip
};
