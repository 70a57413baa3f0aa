// Lets a window accept files and folders dropped from a file manager. The names reach
// OnFileDrop in the order the drag carried them, as the system's bytes (a name that is not
// UTF-8 arrives whole), with the drop point in the window's coordinates. Only local files
// count; other dropped addresses are passed over, and so is a drag that started inside the
// control itself (rows dragged out of its own list).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QDropEvent;
class QMimeData;

namespace pictrove {

using TFileDropEvent =
    std::function<void(QObject* sender, int num, const std::vector<std::string>& files, int x, int y)>;

class TFileDrop : public QObject {
  Q_OBJECT

 public:
  // With no control set, the owner receives the drops. Setting no control on an owner that
  // is no widget raises "Invalidate Window Handle in FileDrop".
  explicit TFileDrop(QObject* owner);
  ~TFileDrop() override;

  bool Accept() const { return accept_; }
  void SetAccept(bool accept);
  QWidget* Control() const { return control_; }
  void SetControl(QWidget* control);

  TFileDropEvent OnFileDrop;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Attach();
  void Detach();
  QWidget* Target() const;
  // True for a drag that started inside the control itself.
  bool FromInside(const QDropEvent& event) const;

  QPointer<QWidget> control_;
  QPointer<QWidget> hooked_;
  bool accept_ = true;
  bool dragHasFiles_ = false;  // the drag under way holds local files
};

// The local file names a drag carries, in its order, as the system's bytes.
std::vector<std::string> LocalFiles(const QMimeData* data);

}  // namespace pictrove
