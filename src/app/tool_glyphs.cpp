/*
 * Draws the toolbar glyphs with QPainter on a 24-unit square. Render scales the painter to the
 * pixmap and hands it to Draw, which picks each glyph's picture and builds it from the page,
 * folder, disk and format-band helpers. ToolGlyph puts a 24 and a 48 pixel rendering into one
 * QIcon so Qt can pick the closer size.
 */
#include "app/tool_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pictrove {

namespace {

// Every glyph is drawn on a 24 x 24 grid; the painter is scaled for larger pixmaps.
void Page(QPainter& p, const QRectF& r, const QColor& fill = Qt::white) {
  QPainterPath path;
  // The fold is 30% of the width; the 15-wide pages Draw uses get a 4.5-unit corner, cut from the
  // outline and filled by the grey triangle.
  const qreal fold = r.width() * 0.3;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  // Page leaves this pen and the corner's brush on the painter, so callers drawing after it set
  // their own.
  p.setPen(QPen(QColor(70, 70, 80), 1));
  p.setBrush(fill);
  p.drawPath(path);
  p.setBrush(QColor(220, 220, 228));
  QPainterPath corner;
  corner.moveTo(r.right() - fold, r.top());
  corner.lineTo(r.right() - fold, r.top() + fold);
  corner.lineTo(r.right(), r.top() + fold);
  corner.closeSubpath();
  p.drawPath(corner);
}

// The back piece carries a tab on the left, 2 units below the top, stepping down to 4.5 at 45% of
// the width; open draws a slanted front flap reaching 2 units past the right edge, closed a
// rectangle from 7 below the top.
void Folder(QPainter& p, const QRectF& r, bool open) {
  p.setPen(QPen(QColor(150, 105, 20), 1));
  p.setBrush(QColor(240, 190, 70));
  QPainterPath back;
  back.moveTo(r.left(), r.bottom());
  back.lineTo(r.left(), r.top() + 2);
  back.lineTo(r.left() + r.width() * 0.35, r.top() + 2);
  back.lineTo(r.left() + r.width() * 0.45, r.top() + 4.5);
  back.lineTo(r.right(), r.top() + 4.5);
  back.lineTo(r.right(), r.bottom());
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(252, 215, 110));
  QPainterPath front;
  if (open) {
    front.moveTo(r.left(), r.bottom());
    front.lineTo(r.left() + 3, r.top() + 8);
    front.lineTo(r.right() + 2, r.top() + 8);
    front.lineTo(r.right(), r.bottom());
  } else {
    front.addRect(QRectF(r.left(), r.top() + 7, r.width(), r.height() - 7));
  }
  front.closeSubpath();
  p.drawPath(front);
}

void Disk(QPainter& p, const QRectF& r, const QColor& body) {
  p.setPen(QPen(body.darker(170), 1));
  p.setBrush(body);
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setBrush(QColor(235, 238, 245));
  // The shutter is centred at the top (22% to 78% of the width), and the label fills the lower 45%
  // from 15% to 85%.
  p.drawRect(QRectF(r.left() + r.width() * 0.22, r.top(), r.width() * 0.56, r.height() * 0.36));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.55, r.width() * 0.7, r.height() * 0.45));
}

// A page with a coloured band carrying the format's three letters.
void FormatPage(QPainter& p, const QString& letters, const QColor& band) {
  Page(p, QRectF(4.5, 1.5, 15, 21));
  p.setPen(Qt::NoPen);
  p.setBrush(band);
  p.drawRoundedRect(QRectF(0.5, 11, 23, 10), 2, 2);
  // The named family is used when installed; otherwise the SansSerif hint guides the fallback. The
  // 8-unit size scales with the painter, so it is 16 pixels at 48.
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(8);
  font.setBold(true);
  font.setStyleHint(QFont::SansSerif);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0.5, 11, 23, 10), Qt::AlignCenter, letters);
}

void Draw(QPainter& p, Glyph glyph) {
  switch (glyph) {
    case Glyph::ClearAll: {
      Page(p, QRectF(4.5, 1.5, 15, 21));
      p.setPen(QPen(QColor(90, 150, 230), 2, Qt::SolidLine, Qt::RoundCap));
      // Three bristle strokes: i = 0 gives (14, 13) to (20, 21), i = 1 (17, 12) to (21.5, 21), i =
      // 2 (20, 11) to (23, 21); the brown handle is drawn over them.
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(14 + i * 3, 13 - i), QPointF(20 + i * 1.5, 21));
      p.setPen(QPen(QColor(150, 95, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9, 4), QPointF(16, 13));
      break;
    }
    case Glyph::OpenFiles:
      Page(p, QRectF(9.5, 1.5, 11, 14), QColor(250, 250, 255));
      Folder(p, QRectF(1.5, 7.5, 19, 14), true);
      break;
    case Glyph::OpenFolder:
      // The smaller folder up and to the right is drawn first, so the lower one covers its corner.
      Folder(p, QRectF(6.5, 1.5, 16, 11), false);
      Folder(p, QRectF(1.5, 9.5, 18, 13), false);
      p.setPen(QPen(QColor(40, 120, 40), 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 5), QPointF(4, 10));
      break;
    case Glyph::SaveLibrary:
      Disk(p, QRectF(2.5, 2.5, 19, 19), QColor(60, 100, 190));
      break;
    case Glyph::SaveIcon: FormatPage(p, QStringLiteral("ICO"), QColor(40, 110, 200)); break;
    case Glyph::SaveBmp: FormatPage(p, QStringLiteral("BMP"), QColor(30, 140, 80)); break;
    case Glyph::SaveGif: FormatPage(p, QStringLiteral("GIF"), QColor(220, 120, 20)); break;
    case Glyph::SavePng: FormatPage(p, QStringLiteral("PNG"), QColor(140, 60, 170)); break;
    case Glyph::SaveDll: FormatPage(p, QStringLiteral("DLL"), QColor(90, 90, 100)); break;
    case Glyph::Delete:
      p.setPen(QPen(QColor(200, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 5), QPointF(19, 19));
      p.drawLine(QPointF(19, 5), QPointF(5, 19));
      break;
    case Glyph::ViewChange: {
      p.setPen(QPen(QColor(50, 70, 120), 1));
      p.setBrush(QColor(110, 160, 230));
      for (int y = 0; y < 2; ++y) {
        // Squares 5 units wide at x 2.5 and 9.5, y 3.5 and 12.5; the lines beside them fall at y
        // 4, 9, 14 and 19.
        for (int x = 0; x < 2; ++x) p.drawRect(QRectF(2.5 + x * 7, 3.5 + y * 9, 5, 5));
      }
      p.setPen(QPen(QColor(50, 70, 120), 1.5));
      for (int i = 0; i < 4; ++i) p.drawLine(QPointF(17, 4 + i * 5), QPointF(22, 4 + i * 5));
      break;
    }
    case Glyph::Product: {
      p.setPen(QPen(QColor(40, 60, 120), 1));
      p.setBrush(QColor(250, 250, 255));
      p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
      const QColor colours[] = {QColor(230, 60, 60), QColor(60, 170, 80), QColor(60, 110, 220), QColor(240, 190, 40)};
      for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        // i % 2 picks the column and i / 2 the row, so i = 3 draws at (12.5, 12.5).
        p.drawRect(QRectF(5 + (i % 2) * 7.5, 5 + (i / 2) * 7.5, 6.5, 6.5));
      }
      break;
    }
  }
}

QPixmap Render(Glyph glyph, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Scales by size / 24, e.g. 2 for 48, so the same coordinates fill any size; the .5 offsets
  // centre 1-unit lines on pixels at 24.
  painter.scale(size / 24.0, size / 24.0);
  Draw(painter, glyph);
  return pixmap;
}

}  // namespace

QIcon ToolGlyph(Glyph glyph) {
  QIcon icon;
  icon.addPixmap(Render(glyph, 24));
  icon.addPixmap(Render(glyph, 48));
  return icon;
}

}  // namespace pictrove
