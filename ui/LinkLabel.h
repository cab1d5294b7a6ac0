#pragma once

#include <QLabel>

namespace corvane {

// A label that reports a left click, for the about page's address labels. Tab reaches it and
// shows the focus; Space, Return and Enter click it. To assistive technology it is a link
// named by its text, whose press action is click().
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);

  void click() { emit clicked(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace corvane
