#pragma once

#include <utility>

namespace corvane {

// What the window is busy with, and what waits for it to end. A scan and the status text let
// window messages run, so a handler can come in while a run or a scan goes; this decides what
// may start then. One run at a time, never inside a scan; a run may rescan its list when it
// ends, but no scan starts inside another.
class Activity {
 public:
  enum class Held { Nothing, ModeChange, Close };

  bool Idle() const { return !running_ && !scanning_; }
  bool Running() const { return running_; }
  bool Scanning() const { return scanning_; }

  // False, changing nothing, while a run or a scan goes.
  bool StartRun() {
    if (!Idle())
      return false;
    running_ = true;
    return true;
  }
  void EndRun() { running_ = false; }

  // False, changing nothing, while another scan goes.
  bool StartScan() {
    if (scanning_)
      return false;
    scanning_ = true;
    scanGood_ = true;
    return true;
  }
  // Whether the scan counts as a success: neither aborted nor failed since it started.
  bool EndScan() {
    scanning_ = false;
    return std::exchange(scanGood_, false);
  }
  // The abort button, a failure in the scan, or a close: the scan goes on to the folder's end
  // and then counts as failed.
  void Abort() { scanGood_ = false; }

  // A mode change during a scan is taken up once the scan returns; true when it was held.
  bool HoldModeChange() {
    if (!scanning_)
      return false;
    modeChange_ = true;
    return true;
  }
  // A close while busy aborts the work and closes once it ends; true when it was held.
  bool HoldClose() {
    if (Idle())
      return false;
    close_ = true;
    Abort();
    return true;
  }
  // What was held for the end of the work, once nothing goes any more; a close wins.
  Held TakeHeld() {
    if (!Idle())
      return Held::Nothing;
    const bool close = std::exchange(close_, false);
    const bool mode = std::exchange(modeChange_, false);
    return close ? Held::Close : mode ? Held::ModeChange : Held::Nothing;
  }

 private:
  bool running_ = false;
  bool scanning_ = false;
  bool scanGood_ = false;
  bool modeChange_ = false;
  bool close_ = false;
};

}  // namespace corvane
