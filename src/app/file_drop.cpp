#include "app/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/error_box.h"
#include "platform/errors.h"

namespace pictrove {

// A file address carries a name's bytes percent-encoded; the address's decoded text would
// replace those that are not UTF-8, so the name is decoded from the encoded form. A host, as
// in file://server/path, is kept in front as "//server", as Qt's own decoding does.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    std::string name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (!url.host().isEmpty()) {
      name.insert(0, "//" + url.host(QUrl::FullyEncoded).toStdString() + (name.starts_with('/') ? "" : "/"));
    }
    files.push_back(std::move(name));
  }
  return files;
}

// An owner that is no widget waits for its control.
TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {
  if (Target() != nullptr) Attach();
}

TFileDrop::~TFileDrop() { Detach(); }

QWidget* TFileDrop::Target() const {
  if (control_ != nullptr) return control_;
  return qobject_cast<QWidget*>(parent());
}

void TFileDrop::Attach() {
  QWidget* target = Target();
  if (target == nullptr) throw Error("Invalidate Window Handle in FileDrop");
  hooked_ = target;
  target->installEventFilter(this);
  target->setAcceptDrops(accept_);
}

void TFileDrop::Detach() {
  if (hooked_ != nullptr) {
    hooked_->removeEventFilter(this);
    hooked_->setAcceptDrops(false);
  }
  hooked_ = nullptr;
}

void TFileDrop::SetAccept(bool accept) {
  accept_ = accept;
  if (hooked_ != nullptr) hooked_->setAcceptDrops(accept);
}

void TFileDrop::SetControl(QWidget* control) {
  Detach();
  if (control_ != nullptr) disconnect(control_, &QObject::destroyed, this, nullptr);
  control_ = control;
  if (control != nullptr) {
    connect(control, &QObject::destroyed, this, [this] {
      control_ = nullptr;
      hooked_ = nullptr;
      accept_ = false;
    });
  }
  Attach();
}

// Rows dragged out of the window's own list carry files too; dropped back on the window,
// they are no new files.
bool TFileDrop::FromInside(const QDropEvent& event) const {
  const auto* source = qobject_cast<const QWidget*>(event.source());
  return source != nullptr && hooked_ != nullptr && (source == hooked_ || hooked_->isAncestorOf(source));
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != hooked_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // The dragged names are looked at once, as the drag comes in: asking for them may cost a
      // round trip to the program they come from.
      if (event->type() == QEvent::DragEnter) dragHasFiles_ = !FromInside(*drag) && !LocalFiles(drag->mimeData()).empty();
      if (accept_ && dragHasFiles_) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::vector<std::string> files = FromInside(*drop) ? std::vector<std::string>() : LocalFiles(drop->mimeData());
      if (!accept_ || files.empty()) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      if (OnFileDrop) {
        const QPoint point = drop->position().toPoint();
        try {
          OnFileDrop(this, static_cast<int>(files.size()), files, point.x(), point.y());
        } catch (const std::exception& error) {
          ShowErrorBox(hooked_, ErrorText(error));
        }
      }
      return true;
    }
    default: return QObject::eventFilter(watched, event);
  }
}

}  // namespace pictrove
