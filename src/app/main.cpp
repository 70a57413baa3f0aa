// The desktop program's entry point.
#include <QApplication>
#include <QMainWindow>

#include "app/app_info.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(pictrove::ProductName());
  QMainWindow window;
  window.setWindowTitle(pictrove::ProductName());
  window.show();
  return QApplication::exec();
}
