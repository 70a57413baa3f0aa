/*
 * Builds the three-page settings dialog and edits the options held in its own TOptionValues base.
 * Each show the program asks for copies the option fields into the widgets, and OK copies the
 * confirmation boxes, the colour and the transparent-export box back before accepting. The
 * extraction-method controls write their fields from their click handlers, so Cancel keeps those
 * changes. The background page's sample panel is repainted from the grid's colour, or a
 * checkerboard, whenever either input changes.
 */
#include "app/setting_dlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/checkerboard.h"
#include "app/fonts.h"
#include "controls/color_grid.h"
#include "workflow/grid_colors.h"

namespace pictrove {

namespace {

// QT_TRANSLATE_NOOP only marks each text for the translation tools under this context; Text()
// looks it up at run time through tr, whose context is the Q_OBJECT class name, so the two strings
// must stay equal.
const char* const kCaption = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "設定");
const char* const kOk = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "OK");
const char* const kCancel = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "ｷｬﾝｾﾙ");
const char* const kConfirmTab = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "確認ﾒｯｾｰｼﾞ");
const char* const kDelConf = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "削除の確認メッセージ");
const char* const kOverWrtConf = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "上書きの確認メッセージ");
const char* const kBackColorTab = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "背景色");
// On the background page.
const char* const kTransparentExport = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "透過PNG・GIFで保存");
const char* const kBackColorHint =
    QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "BMP/GIF形式で出力する時の背景色を選択してください。");
const char* const kSample = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "サンプル表示");
const char* const kBmpHdrSch = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "ヘッダーサーチ");
const char* const kDLL32Analize = QT_TRANSLATE_NOOP("pictrove::TSettingDlg", "３２ビットＤＬＬ構造解析");

// A floor, not the size itself: the constructor takes, per dimension, the larger of this and the
// layout's size hint.
constexpr QSize kClientSize(333, 249);
constexpr int kGridSize = 120;
constexpr QSize kSamplePanelSize(73, 61);
constexpr int kSampleIconSize = 32;
constexpr int kMargin = 8;  // around the pages and inside them, so the colour hint fits one line

QString Text(const char* text) { return TSettingDlg::tr(text); }

// A 32 × 32 picture on a transparent ground, so that the panel's colour shows around it: a
// page with a folded corner holding a small landscape.
QPixmap SampleIcon() {
  QPixmap pixmap(kSampleIconSize, kSampleIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // Pixel coordinates of the 32 × 32 pixmap: the page spans x 5..27 and y 2..29, and its folded
  // corner is the grey triangle from (21, 2) to (27, 8).
  const QPolygon page({{5, 2}, {21, 2}, {27, 8}, {27, 29}, {5, 29}});
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawPolygon(page);
  painter.setBrush(QColor(192, 192, 192));
  painter.drawPolygon(QPolygon({{21, 2}, {21, 8}, {27, 8}}));
  painter.fillRect(8, 11, 17, 15, QColor(0, 128, 255));           // sky
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 0));
  painter.drawEllipse(19, 12, 4, 4);                             // sun
  painter.setBrush(QColor(0, 160, 0));
  painter.drawPolygon(QPolygon({{8, 25}, {13, 17}, {17, 22}, {20, 19}, {24, 25}}));  // hills
  return pixmap;
}

}  // namespace

TSettingDlg::TSettingDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(Text(kCaption));
  setFont(UiFont());

  // Tabs sit in a fixed order (0 confirmations, 1 background, 2 extraction); nothing resets the
  // current tab on show, so the dialog reopens on the one it closed with.
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->addTab(BuildConfirmPage(), Text(kConfirmTab));
  PageControl->addTab(BuildBackColorPage(), Text(kBackColorTab));
  PageControl->addTab(BuildExtractMethodPage(), Text(kExtractMethodTab));

  btnOk = new QPushButton(Text(kOk), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(Text(kCancel), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Cancel rejects without storing anything, but clicks on the extraction page have already been
  // stored by then.
  connect(btnOk, &QPushButton::clicked, this, &TSettingDlg::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);

  // The size the layout needs, but never smaller than the dialog's designed client area.
  setFixedSize(sizeHint().expandedTo(kClientSize));
  // Runs last because it needs colGrid and, through ShowSample, the sample panel and the
  // transparent-export box; an out-of-range starting index becomes 0 here.
  SetBackColorIndex(FBackColorIndex);
}

QWidget* TSettingDlg::BuildConfirmPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tbsConfirm"));
  cbxDelConf = new QCheckBox(Text(kDelConf), page);
  cbxDelConf->setObjectName(QStringLiteral("cbxDelConf"));
  cbxOverWrtConf = new QCheckBox(Text(kOverWrtConf), page);
  cbxOverWrtConf->setObjectName(QStringLiteral("cbxOverWrtConf"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->addWidget(cbxDelConf);
  layout->addWidget(cbxOverWrtConf);
  layout->addStretch();
  return page;
}

QWidget* TSettingDlg::BuildBackColorPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tbsBackColor"));
  auto* hint = new QLabel(Text(kBackColorHint), page);
  hint->setObjectName(QStringLiteral("lblBackColor"));
  hint->setWordWrap(true);

  colGrid = new TColorGrid(page);
  colGrid->setObjectName(QStringLiteral("colGrid"));
  colGrid->SetBackgroundEnabled(false);
  colGrid->setFixedSize(kGridSize, kGridSize);
  connect(colGrid, &TColorGrid::OnChange, this, &TSettingDlg::colGridChange);

  auto* sample = new QLabel(Text(kSample), page);
  sample->setObjectName(QStringLiteral("lblSample"));
  pnlSampleBase = new QFrame(page);
  pnlSampleBase->setObjectName(QStringLiteral("pnlSampleBase"));
  pnlSampleBase->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlSampleBase->setFixedSize(kSamplePanelSize);
  pnlSampleBase->setAutoFillBackground(true);
  imgSample = new QLabel(pnlSampleBase);
  imgSample->setObjectName(QStringLiteral("imgSample"));
  imgSample->setPixmap(SampleIcon());
  // Centres the icon in its parent panel: (73 − 32) / 2 = 20 across and, with integer division,
  // (61 − 32) / 2 = 14 down.
  imgSample->setGeometry((kSamplePanelSize.width() - kSampleIconSize) / 2,
                         (kSamplePanelSize.height() - kSampleIconSize) / 2, kSampleIconSize, kSampleIconSize);

  auto* sampleColumn = new QVBoxLayout;
  sampleColumn->addWidget(sample);
  sampleColumn->addWidget(pnlSampleBase);
  sampleColumn->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(colGrid, 0, Qt::AlignTop);
  row->addSpacing(16);
  row->addLayout(sampleColumn);
  row->addStretch();
  cbxTransparentExport = new QCheckBox(Text(kTransparentExport), page);
  cbxTransparentExport->setObjectName(QStringLiteral("cbxTransparentExport"));
  // The sample switches between colour and checkerboard at once, while FTransparentExport itself
  // changes only on OK.
  connect(cbxTransparentExport, &QCheckBox::toggled, this, &TSettingDlg::ShowSample);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->addWidget(hint);
  layout->addLayout(row);
  layout->addWidget(cbxTransparentExport);
  layout->addStretch();
  return page;
}

QWidget* TSettingDlg::BuildExtractMethodPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tbsExtractMethod"));
  rbtnBmpHdrSch = new QRadioButton(Text(kBmpHdrSch), page);
  rbtnBmpHdrSch->setObjectName(QStringLiteral("rbtnBmpHdrSch"));
  rbtnDLL32Analize = new QRadioButton(Text(kDLL32Analize), page);
  rbtnDLL32Analize->setObjectName(QStringLiteral("rbtnDLL32Analize"));
  cbxModernImages = new QCheckBox(Text(kModernImages), page);
  cbxModernImages->setObjectName(QStringLiteral("cbxModernImages"));
  // clicked, unlike toggled, fires only on user action, so FormShow's setChecked calls never write
  // back into the fields; both buttons share one handler that reads both.
  connect(rbtnBmpHdrSch, &QRadioButton::clicked, this, &TSettingDlg::rbtnExtractMethodClick);
  connect(rbtnDLL32Analize, &QRadioButton::clicked, this, &TSettingDlg::rbtnExtractMethodClick);
  connect(cbxModernImages, &QCheckBox::clicked, this, &TSettingDlg::cbxModernImagesClick);
  cbxOpenArchives = new QCheckBox(Text(kOpenArchives), page);
  cbxOpenArchives->setObjectName(QStringLiteral("cbxOpenArchives"));
  connect(cbxOpenArchives, &QCheckBox::clicked, this, &TSettingDlg::cbxOpenArchivesClick);
  cbxReadAni = new QCheckBox(Text(kReadAni), page);
  cbxReadAni->setObjectName(QStringLiteral("cbxReadAni"));
  connect(cbxReadAni, &QCheckBox::clicked, this, &TSettingDlg::cbxReadAniClick);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->addWidget(rbtnBmpHdrSch);
  layout->addWidget(rbtnDLL32Analize);
  layout->addSpacing(12);
  layout->addWidget(cbxModernImages);
  layout->addWidget(cbxOpenArchives);
  layout->addWidget(cbxReadAni);
  layout->addStretch();
  return page;
}

// Reads the grid, not FBackColorIndex, so the two differ between a colour click and OK; FormShow
// sets the grid from the field again on the next show.
TColor TSettingDlg::BackColor() const { return GridColor(colGrid->ForegroundIndex()); }

void TSettingDlg::SetBackColorIndex(int32_t index) {
  // Any index outside 0..kGridColorCount − 1, such as -1 or kGridColorCount itself, selects the
  // first colour.
  if (index < 0 || index >= kGridColorCount) index = 0;
  FBackColorIndex = index;
  colGrid->SetForegroundIndex(index);
  colGridChange();  // also when the grid already showed it
}

void TSettingDlg::SetOptionValues(const TOptionValues& values) {
  // Overwrites the whole option base, including the fields the extraction page writes directly,
  // then clamps the index and updates the grid and sample.
  static_cast<TOptionValues&>(*this) = values;
  SetBackColorIndex(values.FBackColorIndex);
}

void TSettingDlg::showEvent(QShowEvent* event) {
  // A spontaneous show, such as the window system restoring a minimised window, skips the reload
  // so unsaved edits stay on screen.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TSettingDlg::FormShow() {
  cbxDelConf->setChecked(FDeleteConfirm);
  cbxOverWrtConf->setChecked(FOverWriteConfirm);
  colGrid->SetForegroundIndex(FBackColorIndex);
  // Both buttons may be off (neither method), or both on in hand-edited settings, where the
  // header search is the one that reads: the buttons show that.
  rbtnBmpHdrSch->setAutoExclusive(false);
  // An auto-exclusive button refuses setChecked(false) while checked, hence exclusivity is off
  // here; both fields true leave only the header search checked, and both false leave neither.
  rbtnDLL32Analize->setAutoExclusive(false);
  rbtnDLL32Analize->setChecked(FDLL32Analize && !FBmpHdrSearch);
  rbtnBmpHdrSch->setChecked(FBmpHdrSearch);
  rbtnBmpHdrSch->setAutoExclusive(true);
  rbtnDLL32Analize->setAutoExclusive(true);
  cbxModernImages->setChecked(FModernImages);
  cbxOpenArchives->setChecked(FOpenArchives);
  cbxReadAni->setChecked(FReadAni);
  cbxTransparentExport->setChecked(FTransparentExport);
  // setChecked emits toggled only on a change, so without this call the sample could keep its look
  // from before the show.
  ShowSample();
}

void TSettingDlg::colGridChange() { ShowSample(); }

// The sample shows the chosen colour behind the icon, or a checkerboard where the PNG and GIF
// saves keep the icon's transparency.
void TSettingDlg::ShowSample() {
  QPalette palette = pnlSampleBase->palette();
  const TColor color = BackColor();
  if (cbxTransparentExport->isChecked()) {
    // Window is the role the auto-filled frame paints its background with, so this recolours the
    // panel around the icon.
    palette.setBrush(QPalette::Window, CheckerBrush());
  } else {
    palette.setBrush(QPalette::Window, QColor(RedOf(color), GreenOf(color), BlueOf(color)));
  }
  pnlSampleBase->setPalette(palette);
}

void TSettingDlg::rbtnExtractMethodClick() {
  // After a click only the clicked button is checked, so one field ends true and the other false,
  // clearing a both-on or both-off pair.
  FDLL32Analize = rbtnDLL32Analize->isChecked();
  FBmpHdrSearch = rbtnBmpHdrSch->isChecked();
}

void TSettingDlg::cbxModernImagesClick() { FModernImages = cbxModernImages->isChecked(); }

void TSettingDlg::cbxOpenArchivesClick() { FOpenArchives = cbxOpenArchives->isChecked(); }
void TSettingDlg::cbxReadAniClick() { FReadAni = cbxReadAni->isChecked(); }

void TSettingDlg::btnOkClick() {
  FDeleteConfirm = cbxDelConf->isChecked();
  FOverWriteConfirm = cbxOverWrtConf->isChecked();
  FBackColorIndex = colGrid->ForegroundIndex();
  FTransparentExport = cbxTransparentExport->isChecked();
  accept();
}

}  // namespace pictrove
