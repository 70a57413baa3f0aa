// Shows the settings dialog on one page, or colour grids in each ordering, until it is closed:
// for looking at them and for screenshots (tools/screenshot_settings.sh).
//   pictrove-show-settings 0|1|2   the dialog on that page
//   pictrove-show-settings 1 transparent   the background page with transparent saves on
//   pictrove-show-settings grid    grids in every ordering, with both markers on
#include <QApplication>
#include <QGridLayout>
#include <QTabWidget>

#include "app/fonts.h"
#include "app/setting_dlg.h"
#include "app/ui_language.h"
#include "controls/color_grid.h"

namespace {

int ShowGrids() {
  QWidget window;
  window.setFont(pictrove::UiFont());
  auto* layout = new QGridLayout(&window);
  const QSize sizes[] = {{160, 30}, {160, 40}, {120, 120}, {60, 160}, {30, 160}};
  for (int ordering = pictrove::go16x1; ordering <= pictrove::go1x16; ++ordering) {
    auto* grid = new pictrove::TColorGrid;
    grid->SetGridOrdering(static_cast<pictrove::TGridOrdering>(ordering));
    grid->setFixedSize(sizes[ordering]);
    grid->SetForegroundIndex(ordering * 3);
    grid->SetBackgroundIndex(ordering == pictrove::go4x4 ? ordering * 3 : 15 - ordering);
    grid->SetCtl3D(ordering != pictrove::go2x8);
    grid->SetSelection(5);
    layout->addWidget(grid, 0, ordering, Qt::AlignTop);
  }
  window.setWindowTitle(QStringLiteral("TColorGrid"));
  window.show();
  window.activateWindow();  // there may be no window manager to do it
  layout->itemAtPosition(0, pictrove::go4x4)->widget()->setFocus();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pictrove::InstallFontSubstitutions();
  pictrove::InstallTranslations(app);  // in the program's language for the locale
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("0");
  if (what == QStringLiteral("grid")) return ShowGrids();

  pictrove::TSettingDlg dlg;
  dlg.FDeleteConfirm = true;
  dlg.SetBackColorIndex(9);
  dlg.FTransparentExport = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("transparent");
  dlg.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(what.toInt());
  dlg.show();
  dlg.activateWindow();
  if (what == QStringLiteral("1")) dlg.findChild<QWidget*>(QStringLiteral("colGrid"))->setFocus();
  return QApplication::exec();
}
