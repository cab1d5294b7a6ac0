#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace corvane {

// Raises a window's start-up and shut-down events as a single-window program receives them:
// Show once, at the first show and before the first paint; Activate once, after Show, at the
// first activation. A window that is never activated (the offscreen platform, a window
// manager that refuses the focus) still gets Activate once, from the event loop right after
// the first show. Close comes with every close request.
class WindowLifecycle : public QObject {
  Q_OBJECT

 public:
  struct Handlers {
    std::function<void()> Show;
    std::function<void()> Activate;
    std::function<void()> Close;
  };

  WindowLifecycle(QWidget* window, Handlers handlers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ActivateOnce();

  Handlers handlers_;
  bool shown_ = false;
  bool activated_ = false;
};

}  // namespace corvane
