#include "tools/qov-host/png_io.h"

#include <fcntl.h>
#include <png.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace qovhost {
namespace {

constexpr std::size_t kMessageSize = 256;

// Reading uses libpng's own transforms and no gamma handling, so stored
// sample values arrive unchanged (16-bit ones rounded to 8), as a video tool
// would read them.
//
// The file is read as libpng asks for it, never whole: a device or a pipe
// that gives bytes without end (/dev/zero) is refused at its first bytes, or
// at kMaxPngBytes, with only this buffer held.
struct Source {
  explicit Source(int file) : fd(file) {}
  int fd;
  std::size_t taken = 0;  // bytes handed on so far
  int error = 0;          // errno of a failed read
  bool tooLarge = false;
  std::size_t at = 0;
  std::size_t end = 0;
  png_uint_32 height = 0;     // the image's, once known
  std::size_t pastImage = 0;  // image data asked for after the last row
  bool imageWhole = false;    // reading stopped there
  uint8_t buffer[1 << 16];

  // Up to `count` bytes, fewer only where the file ends or a read fails.
  std::size_t take(uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (at == end) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (n < 0) error = errno;
          break;
        }
        at = 0;
        end = static_cast<std::size_t>(n);
      }
      const std::size_t part = std::min(count - done, end - at);
      std::memcpy(out + done, buffer + at, part);
      at += part;
      done += part;
    }
    taken += done;
    return done;
  }
};

// Once the last row is out, libpng inflates what is left of the image data
// only to meet the end of its stream, a few bytes on. Data that goes on (a
// gigabyte of zeros packed into a megabyte) holds no sample, and reading
// stops once more than this has been asked for.
constexpr std::size_t kDataPastTheImage = 1024;

constexpr png_uint_32 kIdat = 0x49444154;  // "IDAT" as libpng names a chunk

bool afterTheLastRow(png_structp png, png_uint_32 height) {
  // Past the end libpng counts an interlaced image's passes to 7, another's rows to its height.
  return (png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA && png_get_io_chunk_type(png) == kIdat &&
         (png_get_current_pass_number(png) > 6 || png_get_current_row_number(png) >= height);
}

void readFromSource(png_structp png, png_bytep out, std::size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->height != 0 && afterTheLastRow(png, source->height)) {
    source->pastImage += count;
    if (source->pastImage > kDataPastTheImage) {
      source->imageWhole = true;
      png_error(png, "the image is whole");
    }
  }
  if (count > kMaxPngBytes - source->taken) {
    source->tooLarge = true;
    png_error(png, "the file is too large");
  }
  if (source->take(out, count) < count) png_error(png, "the file ends early");
}

void onError(png_structp png, png_const_charp message) {
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), kMessageSize, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp. These three hold nothing with a destructor,
// so a jump out of libpng skips no C++ object.
bool readInfo(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

bool prepareRows(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);  // palette and low-bit grey to 8 bits, transparency to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // opaque alpha where the file has none
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == std::size_t{png_get_image_width(png, info)} * 4;
}

bool readRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

struct FileDescriptor {
  int fd;
  ~FileDescriptor() { ::close(fd); }
};

struct ReadStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

// png_image owns libpng state until png_image_free.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

Image readPng(const std::string& path, uint32_t bytesPerPixel) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error("cannot open " + path + ": " + std::strerror(errno));
  const FileDescriptor closer{fd};
  const std::string tooLarge = path + " has more than " + std::to_string(kMaxPngBytes) +
                               " bytes; qov-host reads PNG files of at most " + std::to_string(kMaxPngBytes) + " bytes";
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw Error(path + " is a folder, not a PNG file");
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxPngBytes) throw Error(tooLarge);
  }
  const auto source = std::make_unique<Source>(fd);
  char message[kMessageSize] = "";
  const auto invalid = [&] {
    if (source->error != 0) return Error("cannot read " + path + ": " + std::strerror(source->error));
    if (source->tooLarge) return Error(tooLarge);
    return Error(path + " is not a valid PNG: " + message);
  };
  uint8_t signature[8];
  const std::size_t got = source->take(signature, sizeof signature);
  if (source->error != 0) throw invalid();
  if (got == 0) throw Error(path + " is empty, not a PNG file");
  if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    throw Error(path + " is not a PNG file: it does not begin with the PNG signature");
  }

  ReadStruct read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, onError, onWarning);
  if (read.png != nullptr) read.info = png_create_info_struct(read.png);
  if (read.info == nullptr) throw Error("cannot start libpng");
  png_set_read_fn(read.png, source.get(), readFromSource);
  png_set_sig_bytes(read.png, sizeof signature);

  // libpng's own limit would answer first, without the sizes.
  png_set_user_limits(read.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Of the ancillary chunks only tRNS changes a sample. libpng would inflate
  // and keep the others, a thousand text chunks of 8 MB each from a file of
  // a few megabytes; skipped, they cost their bytes in the file and no more.
  png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  if (!readInfo(read.png, read.info)) throw invalid();
  const png_uint_32 width = png_get_image_width(read.png, read.info);
  const png_uint_32 height = png_get_image_height(read.png, read.info);
  if (width > kMaxSide || height > kMaxSide) {
    throw Error(path + " declares " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; qov-host reads at most " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide));
  }
  if (!prepareRows(read.png, read.info)) throw invalid();
  try {
    Image bgra(width, height, 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = bgra.at(0, y);
    source->height = height;
    if (!readRows(read.png, rows.data()) && !source->imageWhole) throw invalid();
    if (bytesPerPixel == 4) return bgra;
    return withBytesPerPixel(bgra, bytesPerPixel);
  } catch (const std::bad_alloc&) {
    throw cannotHold(path, width, height, bytesPerPixel);
  }
}

std::vector<uint8_t> encodePng(const Image& image) {
  PngImage png;
  png.image.width = image.width;
  png.image.height = image.height;
  png.image.format = image.bytesPerPixel == 4 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&png.image, nullptr, &size, 0, image.pixels.data(), 0, nullptr) == 0) {
    throw Error(std::string("cannot encode PNG: ") + png.image.message);
  }
  std::vector<uint8_t> bytes(size);
  if (png_image_write_to_memory(&png.image, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) == 0) {
    throw Error(std::string("cannot encode PNG: ") + png.image.message);
  }
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> encodeOpaquePng(const Image& frame) { return encodePng(withBytesPerPixel(frame, 3)); }

namespace {

std::string temporaryFor(const std::string& path) { return path + ".part-" + std::to_string(::getpid()); }

bool writtenInPlace(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

[[noreturn]] void cannotWrite(const std::string& path, int error) {
  throw Error("cannot write " + path + ": " + std::strerror(error));
}

// Answers 0, or the errno of the first failure; closes fd either way.
int writeAllAndClose(int fd, const std::vector<uint8_t>& bytes) {
  int error = 0;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A network file system may report a failed write only here.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

void checkWritable(const std::string& path) {
  if (writtenInPlace(path)) {
    if (::access(path.c_str(), W_OK) != 0) cannotWrite(path, errno);
    return;
  }
  const std::string temporary = temporaryFor(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) cannotWrite(path, errno);
  ::close(fd);
  ::unlink(temporary.c_str());
}

void writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (writtenInPlace(path)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) cannotWrite(path, errno);
    if (const int error = writeAllAndClose(fd, bytes); error != 0) cannotWrite(path, error);
    return;
  }
  const std::string temporary = temporaryFor(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) cannotWrite(path, errno);
  int error = writeAllAndClose(fd, bytes);
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    cannotWrite(path, error);
  }
}

void writePng(const std::string& path, const Image& frame, bool keepAlpha) {
  std::vector<uint8_t> bytes;
  try {
    bytes = keepAlpha ? encodePng(frame) : encodeOpaquePng(frame);
  } catch (const std::bad_alloc&) {
    throw Error("cannot write " + path + ", " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                ": not enough memory");
  }
  writeFileWhole(path, bytes);
}

}  // namespace qovhost
