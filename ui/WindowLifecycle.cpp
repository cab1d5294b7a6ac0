/*
 * Watches the window through an event filter and passes every event on to QObject's filter. Two
 * flags, never reset, limit Show and Activate to one call each.
 */
#include "ui/WindowLifecycle.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace corvane {

WindowLifecycle::WindowLifecycle(QWidget* window, Handlers handlers)
    : QObject(window), handlers_(std::move(handlers)) {
  window->installEventFilter(this);
}

bool WindowLifecycle::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (!shown_) {
        shown_ = true;
        if (handlers_.Show)
          handlers_.Show();
        // Runs once control is back in the event loop; does nothing if a WindowActivate came
        // first.
        QTimer::singleShot(0, this, &WindowLifecycle::ActivateOnce);
      }
      break;
    case QEvent::WindowActivate:
      if (shown_)
        ActivateOnce();
      break;
    case QEvent::Close:
      if (handlers_.Close)
        handlers_.Close();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void WindowLifecycle::ActivateOnce() {
  if (activated_)
    return;
  // Set before the handler runs, so an activation raised inside it cannot call it again.
  activated_ = true;
  if (handlers_.Activate)
    handlers_.Activate();
}

}  // namespace corvane
