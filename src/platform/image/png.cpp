// PNG through libpng, a decoder made for untrusted input. Texels come out as stb_image and
// D3DX give them: 16-bit channels keep their high byte, no gamma is applied, palette and tRNS
// transparency become alpha.
#include <png.h>

#include <cstring>

#include "platform/image/decoders.h"

namespace gfx {
namespace {

struct Source {
  const uint8_t* next;
  size_t left;
};

void ReadFromMemory(png_structp png, png_bytep to, size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->left) png_error(png, "truncated");
  std::memcpy(to, source->next, count);
  source->next += count;
  source->left -= count;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

class Reader {
 public:
  Reader() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~Reader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool ok() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

struct Header {
  uint32_t width = 0, height = 0;
  bool alpha = false;
};

// The two steps libpng may long-jump out of. They hold nothing with a destructor, so the jump
// skips no clean-up.
bool ReadHeader(png_structp png, png_infop info, Header* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxImageExtent, kMaxImageExtent);
  png_set_chunk_malloc_max(png, 1u << 20);
  // Only the chunks that make up the texels are read: no text, profiles or other metadata.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // Checksums are not what keeps us safe; pictures with wrong ones loaded before and still do.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_benign_errors(png, 1);
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  if (!WithinImageBudget(header->width, header->height)) return false;
  // Deflate packs at most 1032 bytes into one, so the rest of the file bounds the texels too.
  const uint64_t rowBytes =
      (uint64_t(header->width) * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) /
      8;
  const auto* source = static_cast<const Source*>(png_get_io_ptr(png));
  if (uint64_t(header->height) * (rowBytes + 1) > uint64_t(source->left) * 1032) return false;
  const int colour = png_get_color_type(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  header->alpha = (colour & PNG_COLOR_MASK_ALPHA) || transparency;
  png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!header->alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == size_t(header->width) * 4;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

bool IsPng(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

bool DecodePng(const uint8_t* data, size_t size, Image* out) {
  Reader reader;
  if (!reader.ok()) return false;
  Source source{data, size};
  png_set_read_fn(reader.png(), &source, ReadFromMemory);
  Header header;
  if (!ReadHeader(reader.png(), reader.info(), &header)) return false;
  std::vector<uint8_t> level(size_t(header.width) * header.height * 4);
  std::vector<png_bytep> rows(header.height);
  for (uint32_t y = 0; y < header.height; ++y) rows[y] = &level[size_t(y) * header.width * 4];
  if (!ReadRows(reader.png(), rows.data())) return false;
  out->format = header.alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
  out->width = header.width;
  out->height = header.height;
  out->levels.clear();
  out->levels.push_back(std::move(level));
  return true;
}

}  // namespace gfx
