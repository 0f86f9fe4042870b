/*
 * Paints the window's pictures, tool icons and program icon in code, so no image files are loaded.
 * The pixmap painters start from Canvas, which hides the screen's pixel ratio, so their
 * coordinates are plain 96 dpi pixels. PaintCart draws the cartridge that the cart pictures,
 * several tool icons and the program icon share, so a change there shows in them all. The SVG icon
 * is the exception: it is separate text and has to be changed by hand along with PaintCart.
 * Pixmaps and fonts need a running QGuiApplication.
 */
#include "app/common/artwork.h"

#include <QToolButton>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace veltor::app::art {

namespace {

// Takes the size in logical pixels and allocates device pixels: 150 x 56 at a ratio of 2 is a 300
// x 112 pixmap that still measures 150 x 56 to a painter.
QPixmap Canvas(int w, int h) {
  // The application's ratio is the highest among its screens, so a picture is scaled down, not up,
  // on a screen with a lower one.
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  QPixmap p(QSize(w, h) * ratio);
  // Set before any painter opens on the pixmap; otherwise the coordinates would count device
  // pixels and the drawing would fill only a corner at a ratio above 1.
  p.setDevicePixelRatio(ratio);
  // A new pixmap's contents are undefined, so the parts left unpainted have to be cleared here.
  p.fill(Qt::transparent);
  return p;
}

// The size is in pixels, not points, so the text keeps its proportion to the shapes around it
// whatever the screen's dpi setting.
void Bold(QPainter& p, int pixelSize) {
  QFont f = p.font();
  f.setPixelSize(pixelSize);
  f.setBold(true);
  p.setFont(f);
}

// A Game Boy cartridge seen from the front: the notched top corner, the ridges, the label.
void PaintCart(QPainter& p, QRectF r, QColor body, QColor label, const QString& text) {
  QPainterPath outline;
  // The cut corner takes 18% of the width in both directions: for the 50 wide cart at (3, 2) that
  // is 9, so the slant runs from (44, 2) to (53, 11).
  const qreal notch = r.width() * 0.18;
  outline.moveTo(r.left(), r.top());
  outline.lineTo(r.right() - notch, r.top());
  outline.lineTo(r.right(), r.top() + notch);
  outline.lineTo(r.right(), r.bottom());
  outline.lineTo(r.left(), r.bottom());
  outline.closeSubpath();
  p.setPen(QPen(body.darker(160), 1.5));
  p.setBrush(body);
  p.drawPath(outline);
  p.setPen(QPen(body.darker(130), 1));
  // The ridges lie at fixed distances of 4, 7 and 10 below the top, whatever the cart's size, and
  // stop 2 short of the notch.
  for (int i = 0; i < 3; ++i) {
    const qreal y = r.top() + 4 + i * 3;
    p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - notch - 2, y));
  }
  // The label starts 30% down and is half the cart's height. On a 26 high tool icon that is 7.8
  // below the top, so it has to be painted after the ridges to cover the third one.
  const QRectF l(r.left() + 6, r.top() + r.height() * 0.30, r.width() - 12, r.height() * 0.50);
  p.setPen(Qt::NoPen);
  p.setBrush(label);
  p.drawRoundedRect(l, 3, 3);
  p.setPen(Qt::white);
  // The text height follows the label: a 60 high cart has a 30 high label and 12 pixel text. The
  // pixel size must stay above zero, which a 25 high cart still meets with 5.
  Bold(p, static_cast<int>(l.height() * 0.42));
  p.drawText(l, Qt::AlignCenter, text);
}

}  // namespace

QPixmap Linker(bool found) {
  QPixmap pm = Canvas(150, 56);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = found ? QColor(0x2f, 0x6f, 0xb5) : QColor(0x8a, 0x8a, 0x8a);
  // The linker box with its DB-25 plug on the left and the cartridge slot on top.
  p.setPen(QPen(body.darker(170), 1.5));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(40, 12, 104, 38), 5, 5);
  // The slot reaches from 6 to 14 and the box begins at 12, so painting it second hides the box's
  // edge where they meet.
  p.setBrush(body.darker(140));
  p.drawRect(QRectF(58, 6, 68, 8));
  // The plug widens to the right and ends at column 40, exactly where the box begins.
  QPainterPath plug;
  plug.moveTo(8, 18);
  plug.lineTo(40, 16);
  plug.lineTo(40, 46);
  plug.lineTo(8, 44);
  plug.closeSubpath();
  p.setBrush(QColor(0xc8, 0xc8, 0xc8));
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.2));
  p.drawPath(plug);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x50, 0x50, 0x50));
  // Six pins above five, the lower row shifted by 2: the upper centres run from 14 to 36.5, the
  // lower from 16 to 34, all inside the plug.
  for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(14 + i * 4.5, 26), 1.2, 1.2);
  for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(16 + i * 4.5, 36), 1.2, 1.2);
  // The power lamp: green when the linker answers.
  p.setBrush(found ? QColor(0x40, 0xff, 0x40) : QColor(0x50, 0x20, 0x20));
  p.drawEllipse(QPointF(132, 40), 3.5, 3.5);
  p.setPen(Qt::white);
  Bold(p, 12);
  p.drawText(QRectF(46, 18, 80, 28), Qt::AlignCenter, QStringLiteral("PARAVOX"));
  // The red cross comes last so that it lies over the box, the slot and the lettering.
  if (!found) {
    p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(60, 10), QPointF(120, 52));
    p.drawLine(QPointF(120, 10), QPointF(60, 52));
  }
  return pm;
}

// The three flash sizes differ only in label colour and text; the plain cart has a lighter body
// too. For kNone the picture keeps its full size but stays transparent.
QPixmap Cartridge(linker::CartPicture which) {
  QPixmap pm = Canvas(56, 64);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Leaves 3 pixels at the sides and 2 above and below, room for the outline, half of whose 1.5
  // wide pen falls outside the rectangle.
  const QRectF r(3, 2, 50, 60);
  switch (which) {
    case linker::CartPicture::kFlash4:
      PaintCart(p, r, QColor(0x3c, 0x3c, 0x46), QColor(0x2e, 0x8b, 0x57), QStringLiteral("4M"));
      break;
    case linker::CartPicture::kFlash16:
      PaintCart(p, r, QColor(0x3c, 0x3c, 0x46), QColor(0x1e, 0x6f, 0xc8), QStringLiteral("16M"));
      break;
    case linker::CartPicture::kFlash64:
      PaintCart(p, r, QColor(0x3c, 0x3c, 0x46), QColor(0xb0, 0x30, 0x60), QStringLiteral("64M"));
      break;
    case linker::CartPicture::kPlain:
      PaintCart(p, r, QColor(0xb4, 0xb4, 0xb4), QColor(0x70, 0x70, 0x78), QStringLiteral("ROM"));
      break;
    case linker::CartPicture::kNone:
      break;
  }
  return pm;
}

QPixmap Logo() {
  QPixmap pm = Canvas(160, 44);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 160, 0);
  g.setColorAt(0, QColor(0x1e, 0x6f, 0xc8));
  g.setColorAt(1, QColor(0x2e, 0xb8, 0x57));
  // The font is set up here and not with Bold because addText takes the font as an argument and
  // ignores the painter's.
  QFont f = p.font();
  f.setPixelSize(32);
  f.setBold(true);
  f.setItalic(true);
  QPainterPath text;
  // The letters become a path because a path can have a gradient fill and an outline at once. The
  // 34 is the baseline, not the top of the text.
  text.addText(6, 34, f, QStringLiteral("VELTOR"));
  p.setPen(QPen(QColor(0x10, 0x30, 0x50), 1));
  p.setBrush(g);
  p.drawPath(text);
  return pm;
}

// The empty and the full bar share size, groove and lettering position, so one can be revealed
// over the other without a jump. Change the geometry for both together.
QPixmap ProgressBar(bool full) {
  QPixmap pm = Canvas(625, 75);
  // Replaces the transparent background, so the bar is opaque.
  pm.fill(Qt::black);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The groove from column 40 to 590, where the reveal column moves.
  const QRectF groove(40, 24, 550, 27);
  p.setPen(QPen(QColor(0x30, 0x60, 0x30), 1.5));
  p.setBrush(QColor(0x0c, 0x18, 0x0c));
  p.drawRoundedRect(groove, 4, 4);
  if (full) {
    // The gradient runs down the groove's own height, from 24 to 51, so it has to move with the
    // groove.
    QLinearGradient g(0, groove.top(), 0, groove.bottom());
    g.setColorAt(0, QColor(0xa0, 0xff, 0xa0));
    g.setColorAt(0.5, QColor(0x00, 0xd0, 0x00));
    g.setColorAt(1, QColor(0x00, 0x70, 0x00));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Inset by 2 on each side, to columns 42 to 588, so the groove's border stays visible around
    // the fill.
    p.drawRoundedRect(groove.adjusted(2, 2, -2, -2), 3, 3);
  }
  p.setPen(full ? QColor(0x00, 0xff, 0x00) : QColor(0x40, 0x80, 0x40));
  Bold(p, 16);
  p.drawText(QRectF(0, 0, 625, 22), Qt::AlignCenter, QStringLiteral("VELTOR"));
  return pm;
}

// Each case draws in a 32 x 32 square and sets the pens and brushes it needs, since the painter
// keeps the last ones. Shapes painted later cover earlier ones, so the order within a case
// matters.
QIcon ToolIcon(Tool tool) {
  QPixmap pm = Canvas(32, 32);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x20, 0x50, 0x90);
  switch (tool) {
    case Tool::kRescan: {  // a folder with a circular arrow
      p.setPen(QPen(QColor(0x9a, 0x70, 0x10), 1.2));
      p.setBrush(QColor(0xf0, 0xc0, 0x40));
      p.drawRect(QRectF(3, 9, 22, 17));
      p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this one
      // starts at 30 degrees, sweeps 270 and ends at 300. The arrow head sits at its start.
      p.drawArc(QRectF(13, 11, 16, 16), 30 * 16, 270 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPolygon(QPolygonF({QPointF(25, 8), QPointF(31, 14), QPointF(23, 16)}));
      break;
    }
    case Tool::kReadIni: {  // a page of text with "INI"
      p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.2));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6, 3, 20, 26));
      p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1));
      for (int y = 8; y < 16; y += 3) p.drawLine(9, y, 23, y);
      p.setPen(ink);
      Bold(p, 10);
      p.drawText(QRectF(6, 15, 20, 13), Qt::AlignCenter, QStringLiteral("INI"));
      break;
    }
    case Tool::kDumper: {  // a cartridge and an arrow out of it
      PaintCart(p, QRectF(2, 2, 20, 26), QColor(0x3c, 0x3c, 0x46), QColor(0x1e, 0x6f, 0xc8), {});
      p.setPen(QPen(QColor(0x20, 0x90, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(26, 10), QPointF(26, 26));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x20, 0x90, 0x20));
      p.drawPolygon(QPolygonF({QPointF(20, 22), QPointF(32, 22), QPointF(26, 30)}));
      break;
    }
    case Tool::kOptions: {  // a gear
      // With the origin in the centre, each tooth is the same rectangle turned by another 45
      // degrees. Eight turns make a full circle, so the rotation is back where it began.
      p.translate(16, 16);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x60, 0x68, 0x78));
      for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -14, 5, 7));
        p.rotate(45);
      }
      // The disc's radius of 10 overlaps the teeth, which reach from 7 to 14, and joins them into
      // one shape.
      p.drawEllipse(QPointF(0, 0), 10, 10);
      p.setBrush(QColor(0xe0, 0xe0, 0xe0));
      p.drawEllipse(QPointF(0, 0), 4, 4);
      break;
    }
    case Tool::kAddFolder:
    case Tool::kRemoveFolder: {
      p.setPen(QPen(QColor(0x9a, 0x70, 0x10), 1.2));
      p.setBrush(QColor(0xf0, 0xc0, 0x40));
      p.drawRect(QRectF(2, 8, 22, 17));
      const QColor sign =
          tool == Tool::kAddFolder ? QColor(0x20, 0x90, 0x20) : QColor(0xc0, 0x20, 0x20);
      p.setPen(QPen(sign, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(20, 24), QPointF(30, 24));
      // Both signs share the horizontal stroke; the upright one turns the minus into a plus.
      if (tool == Tool::kAddFolder) p.drawLine(QPointF(25, 19), QPointF(25, 29));
      break;
    }
    case Tool::kLoadList:
    case Tool::kSaveList: {  // a list page with an arrow in or out
      p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.2));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4, 3, 18, 25));
      p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
      for (int y = 8; y < 26; y += 4) p.drawLine(7, y, 19, y);
      const QColor arrow(0x20, 0x90, 0x20);
      p.setPen(QPen(arrow, 3, Qt::SolidLine, Qt::RoundCap));
      // The shaft serves both icons; only the head differs, at the lower end for loading and at
      // the upper end for saving.
      p.drawLine(QPointF(26, 8), QPointF(26, 22));
      p.setPen(Qt::NoPen);
      p.setBrush(arrow);
      if (tool == Tool::kLoadList) {
        p.drawPolygon(QPolygonF({QPointF(20, 20), QPointF(32, 20), QPointF(26, 28)}));
      } else {
        p.drawPolygon(QPolygonF({QPointF(20, 10), QPointF(32, 10), QPointF(26, 2)}));
      }
      break;
    }
    case Tool::kRemoveRom:
    case Tool::kClearList: {  // a cartridge (or a list) crossed out
      if (tool == Tool::kRemoveRom) {
        PaintCart(p, QRectF(5, 3, 20, 26), QColor(0x3c, 0x3c, 0x46), QColor(0x1e, 0x6f, 0xc8), {});
      } else {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 3, 20, 26));
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
        for (int y = 8; y < 26; y += 4) p.drawLine(8, y, 22, y);
      }
      // The cross is common to both icons and goes over whichever drawing was made above.
      p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(17, 17), QPointF(29, 29));
      p.drawLine(QPointF(29, 17), QPointF(17, 29));
      break;
    }
    case Tool::kSaveImage: {  // a disk
      p.setPen(QPen(QColor(0x20, 0x30, 0x50), 1.2));
      p.setBrush(QColor(0x30, 0x50, 0x90));
      p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(9, 4, 14, 9));
      p.setBrush(QColor(0xc0, 0xc0, 0xc0));
      p.drawRect(QRectF(8, 18, 16, 10));
      break;
    }
    case Tool::kFlash: {  // a cartridge and a lightning bolt into it
      PaintCart(p, QRectF(2, 5, 20, 25), QColor(0x3c, 0x3c, 0x46), QColor(0x1e, 0x6f, 0xc8), {});
      p.setPen(QPen(QColor(0x80, 0x50, 0x00), 1));
      p.setBrush(QColor(0xff, 0xc8, 0x20));
      // The bolt's left points reach into the cart, whose right edge is at 22, so it is painted
      // after the cart.
      p.drawPolygon(QPolygonF({QPointF(24, 1), QPointF(18, 14), QPointF(23, 14), QPointF(19, 26),
                               QPointF(31, 10), QPointF(25, 10), QPointF(29, 1)}));
      break;
    }
    case Tool::kPreview: {  // a small screen with a menu on it
      p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
      p.setBrush(QColor(0x70, 0x70, 0x78));
      p.drawRoundedRect(QRectF(3, 5, 26, 22), 3, 3);
      p.setBrush(QColor(0x9b, 0xbc, 0x0f));
      p.drawRect(QRectF(7, 9, 18, 14));
      p.setPen(QPen(QColor(0x30, 0x62, 0x30), 2));
      for (int y = 12; y < 22; y += 4) p.drawLine(10, y, 22, y);
      break;
    }
    case Tool::kNewPatch:
    case Tool::kDeletePatch: {  // a patch (a plaster) with a plus or a cross
      // The shift and the tilt are for the plaster alone. Without the restore below, the sign
      // would be drawn tilted and out of its corner.
      p.save();
      p.translate(14, 16);
      p.rotate(-35);
      p.setPen(QPen(QColor(0x9a, 0x70, 0x40), 1.2));
      p.setBrush(QColor(0xf0, 0xd0, 0xa0));
      p.drawRoundedRect(QRectF(-12, -5, 24, 10), 5, 5);
      p.setBrush(QColor(0xe0, 0xb0, 0x80));
      p.drawRect(QRectF(-4, -5, 8, 10));
      p.restore();
      const QColor sign =
          tool == Tool::kNewPatch ? QColor(0x20, 0x90, 0x20) : QColor(0xc0, 0x20, 0x20);
      p.setPen(QPen(sign, 4, Qt::SolidLine, Qt::RoundCap));
      if (tool == Tool::kNewPatch) {
        p.drawLine(QPointF(20, 25), QPointF(30, 25));
        p.drawLine(QPointF(25, 20), QPointF(25, 30));
      } else {
        p.drawLine(QPointF(21, 21), QPointF(29, 29));
        p.drawLine(QPointF(29, 21), QPointF(21, 29));
      }
      break;
    }
    case Tool::kBrowse: {  // an open folder
      p.setPen(QPen(QColor(0x9a, 0x70, 0x10), 1.2));
      p.setBrush(QColor(0xd0, 0xa0, 0x30));
      p.drawRect(QRectF(3, 8, 22, 18));
      p.setBrush(QColor(0xf0, 0xc8, 0x50));
      p.drawPolygon(QPolygonF({QPointF(7, 14), QPointF(30, 14), QPointF(25, 26), QPointF(3, 26)}));
      break;
    }
    case Tool::kSaveSram:
    case Tool::kLoadSram: {  // a save chip and a disk, the arrow from one to the other
      p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
      p.setBrush(QColor(0x30, 0x30, 0x30));
      p.drawRect(QRectF(2, 6, 12, 16));
      p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1));
      // Five pairs of pins, at 8, 11, 14, 17 and 20, within the chip's height of 6 to 22.
      for (int y = 8; y < 22; y += 3) {
        p.drawLine(QPointF(0, y), QPointF(2, y));
        p.drawLine(QPointF(14, y), QPointF(16, y));
      }
      p.setPen(QPen(QColor(0x20, 0x30, 0x50), 1));
      p.setBrush(QColor(0x30, 0x50, 0x90));
      p.drawRoundedRect(QRectF(19, 16, 12, 14), 1.5, 1.5);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(22, 16, 6, 4));
      const QColor arrow(0x20, 0x90, 0x20);
      p.setPen(QPen(arrow, 2.5, Qt::SolidLine, Qt::RoundCap));
      // The shaft is shared; the head then puts the tip at 20, by the disk, for saving or at 7,
      // under the chip, for loading.
      p.drawLine(QPointF(10, 27), QPointF(17, 27));
      p.setPen(Qt::NoPen);
      p.setBrush(arrow);
      if (tool == Tool::kSaveSram) {
        p.drawPolygon(QPolygonF({QPointF(16, 23), QPointF(16, 31), QPointF(20, 27)}));
      } else {
        p.drawPolygon(QPolygonF({QPointF(11, 23), QPointF(11, 31), QPointF(7, 27)}));
      }
      break;
    }
    case Tool::kBackups: {  // a stack of saves with a clock
      p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
      for (int i = 0; i < 3; ++i) {
        // Each square lies 3 further right and down and is a step lighter, from 0x40 to 0x80 in
        // red and green, so the front one stands out.
        p.setBrush(QColor(0x40 + 0x20 * i, 0x40 + 0x20 * i, 0x48 + 0x20 * i));
        p.drawRect(QRectF(2 + 3 * i, 4 + 3 * i, 14, 14));
      }
      p.setBrush(Qt::white);
      p.setPen(QPen(QColor(0x20, 0x50, 0x90), 2));
      p.drawEllipse(QPointF(23, 22), 8, 8);
      p.drawLine(QPointF(23, 22), QPointF(23, 17));
      p.drawLine(QPointF(23, 22), QPointF(27, 24));
      break;
    }
  }
  // Ended before the icon takes the pixmap, because copying a pixmap that is still being painted
  // on forces a full copy of its pixels.
  p.end();
  return QIcon(pm);
}

// With a parent the button belongs to it; with the default null the caller owns it until a layout
// or another widget takes it.
QToolButton* MakeToolButton(const char* objectName, Tool tool, const QString& hint,
                            QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(objectName));
  b->setIcon(ToolIcon(tool));
  // The 32 pixel picture is shown at 26, which leaves 3 pixels of the button free on each side.
  b->setIconSize(QSize(26, 26));
  b->setFixedSize(32, 32);
  b->setAutoRaise(true);
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  return b;
}

// Drawn on the same 64 x 64 grid and in the same body and label colours as the painted icon. The V
// is a stroked line, not text, so the result doesn't depend on installed fonts.
QByteArray ProgramIconSvg() {
  return QByteArrayLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
      "<path d=\"M8 4 H46 L56 14 V60 H8 Z\" fill=\"#3c3c46\" stroke=\"#222\" stroke-width=\"2\"/>"
      "<path d=\"M14 9 H42 M14 13 H42 M14 17 H42\" stroke=\"#555\" stroke-width=\"2\"/>"
      "<rect x=\"14\" y=\"24\" width=\"36\" height=\"28\" rx=\"4\" fill=\"#1e6fc8\"/>"
      "<path d=\"M20 30 L32 46 L44 30\" fill=\"none\" stroke=\"#fff\" stroke-width=\"5\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\"/></svg>");
}

// An image has exactly the pixels asked for, without the screen's ratio that Canvas would apply.
// The size must be positive, as a zero size gives a null image.
QImage ProgramIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the 64 unit drawing onto the image, so 16 gives a scale of 0.25; dividing by an integer
  // 64 would give 0.
  p.scale(size / 64.0, size / 64.0);
  PaintCart(p, QRectF(8, 4, 48, 56), QColor(0x3c, 0x3c, 0x46), QColor(0x1e, 0x6f, 0xc8),
            QStringLiteral("V"));
  p.end();
  return image;
}

QIcon ProgramIcon() {
  QPixmap pm = Canvas(64, 64);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The same rectangle, colours and letter as in ProgramIconImage; keep the two calls alike.
  PaintCart(p, QRectF(8, 4, 48, 56), QColor(0x3c, 0x3c, 0x46), QColor(0x1e, 0x6f, 0xc8),
            QStringLiteral("V"));
  p.end();
  return QIcon(pm);
}

}  // namespace veltor::app::art
