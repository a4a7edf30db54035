#include "png_output.h"

#include <QImage>
#include <QString>

#include "window/surface.h"

namespace vemu {

std::string save_png(const Surface& surface, const std::string& file) {
  // The surface's pixels are 0xFFRRGGBB words, which is QImage's RGB32.
  const QImage image(reinterpret_cast<const uchar*>(surface.bits()), surface.width(),
                     surface.height(), surface.stride() * 4, QImage::Format_RGB32);
  if (!image.save(QString::fromStdString(file), "PNG")) {
    return "cannot write the PNG file " + file;
  }
  return {};
}

}  // namespace vemu
