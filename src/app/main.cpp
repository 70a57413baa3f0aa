// The desktop program. `pictrove PATH...` opens the window and takes the paths as a drop,
// saying first which of them it cannot read.
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "app/app_info.h"
#include "app/arguments.h"
#include "app/main_form.h"
#include "app/fonts.h"
#include "app/ui_language.h"
#include "platform/save_file.h"

int main(int argc, char** argv) {
  pictrove::IgnoreFileSizeSignal();  // a save past `ulimit -f` fails with its error box instead
  QApplication app(argc, argv);
  pictrove::SetApplicationNames();
  // The installed desktop entry and theme icon, so window managers show our own picture.
  QGuiApplication::setDesktopFileName(QStringLiteral("pictrove"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pictrove")));
  pictrove::InstallFontSubstitutions();
  pictrove::InstallTranslations(app);

  // The window with the dialogs it keeps (created with it, hidden), then the stored state;
  // the state is written again when the window closes.
  pictrove::TMainForm form;
  form.LoadSettings();
  form.show();

  // Qt has taken its own options out of argv by now; the rest are paths.
  const std::vector<std::string> paths = pictrove::ArgumentPaths(argc, argv);
  if (!paths.empty()) {
    QTimer::singleShot(0, &form, [&form, paths] {
      form.OpenArguments(paths);
    });
  }
  return QApplication::exec();
}
