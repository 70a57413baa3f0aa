// The product name and version line the about box and the window title show.
#include <QtTest>

#include "app/app_info.h"

class AppInfoTest : public QObject {
  Q_OBJECT
 private slots:
  void namesTheProduct() {
    QCOMPARE(pictrove::ProductName(), QStringLiteral("Pictrove Pro"));
    QVERIFY(pictrove::VersionLine().startsWith(QStringLiteral("Version ")));
  }
};

QTEST_MAIN(AppInfoTest)
#include "app_info_test.moc"
