/*
 * Builds a non-modal about dialog that stacks the product glyph, the product name in a larger bold
 * font, the version line and a centred OK button, which accepts and closes the dialog; its size is
 * then fixed.
 */
#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/app_info.h"
#include "app/tool_glyphs.h"
#include "app/fonts.h"

namespace pictrove {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報"));
  setFont(UiFont());
  setModal(false);

  auto* picture = new QLabel(this);
  picture->setPixmap(ToolGlyph(Glyph::Product).pixmap(48, 48));
  picture->setAlignment(Qt::AlignCenter);
  auto* product = new QLabel(ProductName(), this);
  product->setObjectName(QStringLiteral("ProductName"));
  // A copy of the label's font, so only this label grows while it keeps the family inherited from
  // UiFont.
  QFont big = product->font();
  big.setPointSize(14);
  big.setBold(true);
  product->setFont(big);
  product->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel(VersionLine(), this);
  version->setObjectName(QStringLiteral("Version"));
  version->setAlignment(Qt::AlignCenter);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
  buttons->setCenterButtons(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 24, 12);
  layout->addWidget(picture);
  layout->addWidget(product);
  layout->addWidget(version);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  // This runs after the layout is filled, so sizeHint covers every widget; the width never falls
  // below 240 pixels.
  setFixedSize(sizeHint().expandedTo(QSize(240, 0)));
}

}  // namespace pictrove
