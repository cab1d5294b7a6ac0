#pragma once

#include <QFrame>
#include <QString>

namespace corvane {

// A panel: a frame whose caption is drawn in its middle (or at its left), behind any children.
// Its bevel is the frame's shadow: raised, lowered or none.
class Panel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

 public:
  enum class Bevel { None, Raised, Lowered };

  explicit Panel(QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment alignment);
  void SetBevel(Bevel bevel);
  Bevel GetBevel() const;

 signals:
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString text_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

// A panel used as a button: it reports the mouse going down and up, and a click when the left
// button is released inside it. The window's handlers change the bevel.
// Tab reaches it and shows the focus; a mouse click leaves the focus where it was. Space works
// as the left button going down and up, Return and Enter as a whole click. To assistive
// technology it is a button named by its caption, whose press action is click().
class PanelButton : public Panel {
  Q_OBJECT

 public:
  explicit PanelButton(QWidget* parent = nullptr);

  // What a left click does: down, click, up.
  void click();

 signals:
  void mouseDown(Qt::MouseButton button);
  void mouseUp(Qt::MouseButton button);
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CancelKeyDown();

  bool leftDown_ = false;
  bool spaceDown_ = false;
};

}  // namespace corvane
