#include "png_output.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string_view>

#include "system/posix/whole_file.h"
#include "window/surface.h"

namespace vemu {

std::string save_png(const Surface& surface, const std::string& file) {
  // The surface's pixels are 0xFFRRGGBB words, which is QImage's RGB32.
  const QImage image(reinterpret_cast<const uchar*>(surface.bits()), surface.width(),
                     surface.height(), surface.stride() * 4, QImage::Format_RGB32);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return "cannot encode the PNG image";
  const std::string_view bytes(png.constData(), static_cast<std::size_t>(png.size()));

  // A regular file is replaced whole or not at all, so a good picture at the
  // path survives a full disk; a device or a FIFO (/dev/stdout in a pipe) is
  // written into.
  std::string why;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : write_into(file, bytes);
  } else {
    const std::string target = replacement_target(file, why);
    if (!target.empty()) {
      why = replace_file(target, bytes,
                         ::stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : new_file_mode());
    }
  }
  if (!why.empty()) return "cannot write the PNG file " + file + ": " + why;
  return {};
}

}  // namespace vemu
