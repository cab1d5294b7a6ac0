#pragma once

#include <QSplitter>
#include <QSplitterHandle>
#include <functional>

namespace corvane {

// A splitter that resizes the pane after its handle and asks, before each move, whether that
// pane may take the new size (the window's CanResize rule).
class Splitter : public QSplitter {
  Q_OBJECT

 public:
  using CanResize = std::function<bool(int newSize)>;

  explicit Splitter(QWidget* parent = nullptr);
  explicit Splitter(Qt::Orientation orientation, QWidget* parent = nullptr);

  void SetCanResize(CanResize rule) { canResize_ = std::move(rule); }
  bool Accepts(int newSize) const { return !canResize_ || canResize_(newSize); }
  // From now on a change of the splitter's size keeps each pane's share of it.
  void KeepShares() { keepShares_ = true; }

 protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CanResize canResize_;
  bool keepShares_ = false;
};

class SplitterHandle : public QSplitterHandle {
  Q_OBJECT

 public:
  SplitterHandle(Qt::Orientation orientation, Splitter* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int Pick(QPoint point) const;
  void MoveTo(QPointF globalPosition);

  Splitter* splitter_;
  int grabOffset_ = 0;
  bool dragging_ = false;
};

}  // namespace corvane
