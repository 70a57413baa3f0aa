#include "app/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "workflow/settings_values.h"

namespace pictrove {

namespace {

// In 64 bits: stored values may lie anywhere in the 32-bit range.
bool Fits(const QRect& area, int64_t left, int64_t top, int64_t width, int64_t height) {
  return width > 0 && height > 0 && left >= area.left() && top >= area.top() &&
         left + width <= int64_t{area.left()} + area.width() && top + height <= int64_t{area.top()} + area.height();
}

int Clamp(int64_t value, int low, int high) { return static_cast<int>(std::clamp<int64_t>(value, low, std::max(low, high))); }

QMargins KnownMargins(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

// The frame a window gets: its own once the window manager has told it, else that of the
// window it belongs to, which the same window manager decorates alike.
QMargins ExpectedMargins(const QWidget& window) {
  const QMargins own = KnownMargins(window);
  if (!own.isNull()) return own;
  const QWidget* owner = window.parentWidget();
  return owner != nullptr ? KnownMargins(*owner->window()) : QMargins();
}

using AreaFunction = std::function<QRect()>;

void PlaceFrame(QWidget& window, const QRect& area, const QMargins& margins) {
  const QSize frame = window.size().grownBy(margins);
  const QPoint frameTopLeft(area.left() + (area.width() - frame.width()) / 2,
                            area.top() + (area.height() - frame.height()) / 2);
  // The client's own position, which the window manager keeps whatever frame it draws.
  window.setGeometry(QRect(frameTopLeft + QPoint(margins.left(), margins.top()), window.size()));
}

// Places the window again on its first exposure if the frames it was placed by have changed
// meanwhile (its own, or the area's); then it leaves the window alone, so that the user may
// move it.
class FrameWatch : public QObject {
 public:
  static constexpr const char* kName = "FrameWatch";

  FrameWatch(QWidget& window, QWindow& handle, AreaFunction area, const QRect& usedArea, const QMargins& usedMargins)
      : QObject(&handle), window_(window), area_(std::move(area)), usedArea_(usedArea), usedMargins_(usedMargins) {
    setObjectName(kName);
    handle.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose) return false;
    auto* handle = static_cast<QWindow*>(watched);
    if (!handle->isExposed()) return false;
    const QMargins margins = handle->frameMargins();
    const QRect area = area_();
    if (margins != usedMargins_ || area != usedArea_) PlaceFrame(window_, area, margins);
    deleteLater();
    return false;
  }

 private:
  QWidget& window_;
  AreaFunction area_;
  QRect usedArea_;
  QMargins usedMargins_;
};

void Centre(QWidget& window, const AreaFunction& area) {
  const QMargins margins = ExpectedMargins(window);
  const QRect placedIn = area();
  PlaceFrame(window, placedIn, margins);
  window.winId();  // the native window, to be watched from its first exposure on
  QWindow* handle = window.windowHandle();
  if (handle == nullptr || handle->isExposed()) return;
  delete handle->findChild<QObject*>(QLatin1String(FrameWatch::kName), Qt::FindDirectChildrenOnly);
  new FrameWatch(window, *handle, area, placedIn, margins);
}

}  // namespace

QRect BoundsOnScreen(int32_t left, int32_t top, int32_t width, int32_t height) {
  const TSettingsValues defaults;
  const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QRect(defaults.FLeft, defaults.FTop, defaults.FWidth, defaults.FHeight);
  const QRect area = screen->availableGeometry();
  if (Fits(area, left, top, width, height)) return QRect(left, top, width, height);
  const int w = std::min(defaults.FWidth, area.width());
  const int h = std::min(defaults.FHeight, area.height());
  return QRect(Clamp(left, area.left(), area.left() + area.width() - w),
               Clamp(top, area.top(), area.top() + area.height() - h), w, h);
}

void CentreOver(QWidget& window, const QWidget& owner) {
  Centre(window, [&owner] { return owner.frameGeometry(); });
}

void CentreOnScreen(QWidget& window) {
  Centre(window, [&window] {
    const QScreen* screen = window.screen();
    return screen != nullptr ? screen->geometry() : window.frameGeometry();
  });
}

}  // namespace pictrove
