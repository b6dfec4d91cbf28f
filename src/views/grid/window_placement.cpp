/*
 * Computes where a secondary window's frame goes and applies it once, on the window's first show.
 * manage_secondary_window attaches an event filter that waits for that show, then measures the
 * frame, the parent's window and its screen and moves the window to what placed_frame returns.
 * keep_in_sight hands a widget to that filter, so it has to run after manage_secondary_window and
 * before the first show to have an effect.
 */
#include "views/grid/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <array>

namespace duz::views {

namespace {

// The top-left that puts `frame` on `available` with the least move; a frame larger than the
// screen keeps its top-left on it.
QPoint onto(QRect frame, const QRect& available) {
  // The outer max lets the left edge win when the frame is too wide: on a screen from 0 to 1920, a
  // 2000 pixel frame gives min(left, -80), then 0.
  const int x = std::max(available.left(), std::min(frame.left(), available.left() + available.width() - frame.width()));
  const int y = std::max(available.top(), std::min(frame.top(), available.top() + available.height() - frame.height()));
  return {x, y};
}

QRect availableFor(const QWidget& w) {
  const QScreen* screen = w.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all the empty rectangle makes placed_frame return 0,0.
  return screen ? screen->availableGeometry() : QRect();
}

// A frame's size. Until the window manager has decorated a new window its frame is its client
// area: the owner's decoration, which the same window manager gave, stands in for its own. A
// frameless window has none to guess.
QSize frameSize(const QWidget& window, const QWidget& owner) {
  const QSize own = window.frameGeometry().size();
  if (own != window.size() || window.windowFlags().testFlag(Qt::FramelessWindowHint)) return own;
  const QRect of = owner.frameGeometry();
  const QRect og = owner.geometry();
  // Both right edges are last pixels, as are both bottoms, so the differences are true border
  // widths.
  const QMargins m(og.left() - of.left(), og.top() - of.top(), of.right() - og.right(), of.bottom() - og.bottom());
  return window.size().grownBy(m);
}

// Places its window the first time the program shows it.
class FirstShowPlacement : public QObject {
 public:
  // The window is the filter's QObject parent and deletes it, so the reference lasts as long as it
  // is needed.
  explicit FirstShowPlacement(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("FirstShowPlacement"));
    window.installEventFilter(this);
  }

  void keepInSight(const QWidget& widget) { keepClear_ = &widget; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Spontaneous shows come from the window system, such as a restore from minimized, and must
    // not move the window.
    if (watched == &window_ && event->type() == QEvent::Show && !event->spontaneous() && !placed_) {
      placed_ = true;
      place();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void place() {
    const QWidget* parent = window_.parentWidget();
    if (!parent) return;
    const QWidget& owner = *parent->window();
    QRect clear;
    if (keepClear_ && keepClear_->isVisible()) {
      clear = QRect(keepClear_->mapToGlobal(QPoint(0, 0)), keepClear_->size());
    }
    window_.move(placed_frame(frameSize(window_, owner), owner.frameGeometry(), availableFor(owner), clear));
  }

  QWidget& window_;
  // Becomes null when the widget is destroyed before the window is first shown.
  QPointer<const QWidget> keepClear_;
  bool placed_ = false;
};

}  // namespace

QPoint placed_frame(QSize frame, const QRect& owner, const QRect& available, const QRect& keep_clear) {
  if (!keep_clear.isEmpty() && frame.width() <= available.width() && frame.height() <= available.height()) {
    const std::array<QPoint, 4> beside = {
        QPoint(keep_clear.left() + keep_clear.width(), keep_clear.top()),
        QPoint(keep_clear.left() - frame.width(), keep_clear.top()),
        QPoint(keep_clear.left(), keep_clear.top() + keep_clear.height()),
        QPoint(keep_clear.left(), keep_clear.top() - frame.height()),
    };
    for (const QPoint& p : beside) {
      // Pulling a candidate onto the screen can push it back over keep_clear, hence the test
      // afterwards. With keep_clear at x 100 to 499 on a screen 1000 wide, a 600 wide frame lands
      // at 400 or 0, overlaps both times, and the place below is tried.
      const QRect r(onto(QRect(p, frame), available), frame);
      if (!r.intersects(keep_clear)) return r.topLeft();
    }
  }
  const QPoint centred(owner.left() + (owner.width() - frame.width()) / 2,
                       owner.top() + (owner.height() - frame.height()) / 2);
  return onto(QRect(centred, frame), available);
}

void manage_secondary_window(QWidget& window) {
  new FirstShowPlacement(window);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

void keep_in_sight(QWidget& window, const QWidget& widget) {
  for (QObject* child : window.children()) {
    // FirstShowPlacement has no Q_OBJECT macro, so qobject_cast cannot find it.
    if (auto* placement = dynamic_cast<FirstShowPlacement*>(child)) placement->keepInSight(widget);
  }
}

void centre_on_parent(QWidget& window) {
  const QWidget* parent = window.parentWidget();
  if (!parent) return;
  const QWidget& owner = *parent->window();
  window.move(placed_frame(frameSize(window, owner), owner.frameGeometry(), availableFor(owner)));
}

void bring_forward(QWidget& window) {
  // Clears only the minimized bit, before show() makes the state visible.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace duz::views
