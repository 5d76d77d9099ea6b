// Draws the program's icon and writes resources/icono.ico (PNG entries of 16, 32, 48 and 256
// pixels in an ICO container, the window's icon) and the PNGs of the hicolor theme,
// resources/icons/hicolor/<N>x<N>/apps/quibor-spa-editor.png for the sizes desktops look for.
//   quibor_make_icon <resources folder>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

// A dark rounded tile holding a 3 x 3 palette of colour swatches.
QImage draw_icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Only from 32 pixels up are edges blended; at 16 a swatch is about 2.5 pixels wide, so
  // smoothing would turn much of it into border colour.
  p.setRenderHint(QPainter::Antialiasing, size >= 32);
  const double s = size;
  QPainterPath tile;
  tile.addRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.18, s * 0.18);
  p.fillPath(tile, QColor(0x1e, 0x1e, 0x1e));
  const QColor colors[9] = {QColor(0xff, 0x52, 0x52), QColor(0xff, 0xb3, 0x40), QColor(0xff, 0xeb, 0x3b),
                            QColor(0x66, 0xbb, 0x6a), QColor(0x26, 0xc6, 0xda), QColor(0x00, 0x78, 0xd7),
                            QColor(0x7e, 0x57, 0xc2), QColor(0xec, 0x40, 0x7a), QColor(0xf2, 0xf2, 0xf2)};
  const double margin = s * 0.17;
  const double pitch = (s - 2 * margin) / 3.0;
  // At size 256 the margin is 43.52 and the pitch 56.32, which gives a gap of about 7.9. At 16 the
  // pitch is 3.52 and 14 % of it is below half a pixel, so the floor of 1 keeps the swatches
  // apart.
  const double gap = std::max(1.0, pitch * 0.14);
  for (int i = 0; i < 9; ++i) {
    // Row by row: i = 5 gives column 2, row 1. Half the gap lies on each side of a cell, so the
    // grid stays centred in the tile.
    const QRectF cell(margin + (i % 3) * pitch + gap / 2, margin + (i / 3) * pitch + gap / 2, pitch - gap,
                      pitch - gap);
    p.fillRect(cell, colors[i]);
  }
  return image;
}

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Low byte first, as the ICO format stores its numbers; put32 builds on this by writing the low
// half first.
void put16(QByteArray& out, quint16 v) {
  out.append(static_cast<char>(v & 0xff));
  out.append(static_cast<char>(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
  put16(out, static_cast<quint16>(v & 0xffff));
  put16(out, static_cast<quint16>(v >> 16));
}

// ICONDIR, one ICONDIRENTRY per image, then the PNG streams.
QByteArray ico_container(const std::vector<QImage>& images) {
  std::vector<QByteArray> pngs;
  for (const auto& image : images) pngs.push_back(png_bytes(image));
  QByteArray out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<quint16>(images.size()));
  // Offsets count from the start of the file, so the first PNG follows the 6-byte header and the
  // 16-byte entries: with four images it starts at 70.
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 means 256
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(0));  // no colour table
    out.append(static_cast<char>(0));
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<quint32>(pngs[i].size()));
    put32(out, offset);
    offset += static_cast<quint32>(pngs[i].size());
  }
  // The streams must follow in the order of the entries, since each offset was summed from the
  // sizes before it.
  for (const auto& png : pngs) out.append(png);
  return out;
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failed write gives -1 and a partial one a smaller count, so both compare unequal and report
  // failure. The folder must already exist: opening creates the file but no directories.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quibor_make_icon <resources folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  std::vector<QImage> images;
  for (int size : {16, 32, 48, 256}) images.push_back(draw_icon(size));
  bool ok = write_file(folder + QStringLiteral("/icono.ico"), ico_container(images));
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString dir = folder + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(size);
    // Once ok is false the chain stops at its first term, so no further folder or PNG is made
    // after a failure.
    ok = ok && QDir().mkpath(dir) &&
         draw_icon(size).save(dir + QStringLiteral("/quibor-spa-editor.png"), "PNG");
  }
  if (!ok) std::fprintf(stderr, "could not write the icon files\n");
  return ok ? 0 : 1;
}
