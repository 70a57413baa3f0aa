// The product name and version line the about box shows, the application's names, and the
// titles every window shows.
#include <QtTest>

#include "app/about_box.h"
#include "app/app_info.h"
#include "app/main_form.h"
#include "app/progress_msg.h"
#include "app/setting_dlg.h"

class AppInfoTest : public QObject {
  Q_OBJECT
 private slots:
  void namesTheProduct() {
    QCOMPARE(pictrove::ProductName(), QStringLiteral("Pictrove Pro"));
    QVERIFY(pictrove::VersionLine().startsWith(QStringLiteral("Version ")));
  }

  // A display name of the application's own would be added to every title the window system
  // shows ("設定 — Pictrove Pro"); without one, a window shows its caption alone.
  void everyWindowShowsItsCaptionAlone() {
    pictrove::SetApplicationNames();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Pictrove Pro"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Zevrant"));
    // A display name that was set stays when the application's name changes; none follows it.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    pictrove::SetApplicationNames();

    pictrove::TMainForm form;
    const std::pair<const QWidget*, QString> windows[] = {
        {&form, QStringLiteral("Pictrove Pro")},
        {form.SettingDlg, QStringLiteral("設定")},
        {form.AboutBox, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報")},
        {form.ProgressMsg, QStringLiteral("ただいま処理中です")},
    };
    for (const auto& [window, caption] : windows) QCOMPARE(window->windowTitle(), caption);
  }
};

QTEST_MAIN(AppInfoTest)
#include "app_info_test.moc"
