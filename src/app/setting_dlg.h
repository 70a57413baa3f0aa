// TSettingDlg: the settings dialog, and the holder of the options the commands read while they
// run. It lives for the whole run; the main window shows it modally from the Option menu.
//
// The confirmation check boxes, the background colour and the transparent-export check box
// take effect on OK only; the extraction method (the two radio buttons and the modern-images
// and archives check boxes beside them) takes effect as soon as it is clicked, whether the dialog then closes
// with OK or Cancel. The tab that was active when the dialog closed is shown when it opens
// again.
#pragma once

#include <QDialog>

#include "platform/color.h"
#include "workflow/option_values.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pictrove {

class TColorGrid;

// The extraction-method page and its check box for PNG-compressed icons, which the error box
// names when such an icon ends an extraction.
inline constexpr const char* kExtractMethodTab = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "抽出方法");
inline constexpr const char* kModernImages =
    QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "PNG圧縮アイコンと64ビットファイルも読む");
inline constexpr const char* kOpenArchives =
    QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "アーカイブとディスクイメージの中も探す");

// Animated cursors read as a cursor file of their frames, not searched for headers.
inline constexpr const char* kReadAni =
    QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "アニメーションカーソルをカーソルとして読む");

class TSettingDlg : public QDialog, public TOptionValues {
  Q_OBJECT

 public:
  explicit TSettingDlg(QWidget* parent = nullptr);

  // The colour at the grid's foreground selection: the background of BMP, GIF and PNG output.
  // After Cancel it is still the colour the user left selected.
  TColor BackColor() const;

  // Stores `index` (0 when outside 0..15) in FBackColorIndex and selects it in the grid.
  void SetBackColorIndex(int32_t index);

  // Takes every option at once, as the stored settings give them; the colour index goes
  // through SetBackColorIndex.
  void SetOptionValues(const TOptionValues& values);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void colGridChange();
  void ShowSample();
  void rbtnExtractMethodClick();
  void cbxModernImagesClick();
  void cbxOpenArchivesClick();
  void cbxReadAniClick();
  void btnOkClick();
  QWidget* BuildConfirmPage();
  QWidget* BuildBackColorPage();
  QWidget* BuildExtractMethodPage();

  QTabWidget* PageControl;
  QCheckBox* cbxDelConf;
  QCheckBox* cbxOverWrtConf;
  TColorGrid* colGrid;
  QFrame* pnlSampleBase;
  QLabel* imgSample;
  QCheckBox* cbxTransparentExport;
  QRadioButton* rbtnBmpHdrSch;
  QRadioButton* rbtnDLL32Analize;
  QCheckBox* cbxModernImages;
  QCheckBox* cbxOpenArchives;
  QCheckBox* cbxReadAni;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

}  // namespace pictrove
