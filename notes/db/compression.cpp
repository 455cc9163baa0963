// zlib for attachments, linked as a library. The streams carry zlib's own
// header and Adler-32 check, so damaged data is found when it is expanded.
// Tests can pretend zlib is missing to check the store's fallback (attachments
// kept uncompressed, compressed ones refused with their status).
#include "notes/db/compression.h"

#include <zlib.h>

#include <atomic>
#include <string>

#include "notes/api/item.h"
#include "notes/api/status.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::db {

namespace {

constexpr size_t kOutputPiece = 256 * 1024;

std::atomic<bool> &pretendMissing() {
  static std::atomic<bool> flag{false};
  return flag;
}

void requireZlib() {
  if (!compressionAvailable()) store::fail(ERR_COMPRESSION_UNAVAILABLE);
}

}  // namespace

struct ZlibStream {
  z_stream z{};
  bool deflating = false;
  std::string output = std::string(kOutputPiece, '\0');
  ~ZlibStream() {
    if (deflating) deflateEnd(&z);
    else inflateEnd(&z);
  }
};

bool compressionAvailable() { return !pretendMissing(); }

void setCompressionAvailableForTesting(bool available) { pretendMissing() = !available; }

Compressor::Compressor(WORD compression) {
  requireZlib();
  auto stream = std::make_unique<ZlibStream>();
  const int strategy = compression == COMPRESS_HUFF ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY;
  if (deflateInit2(&stream->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, strategy) != Z_OK)
    store::fail(ERR_MEMORY);
  stream->deflating = true;
  stream_ = std::move(stream);
}

Compressor::~Compressor() = default;

void Compressor::feed(std::string_view input, bool finish, const ByteSink &sink) {
  z_stream &z = stream_->z;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
  int result = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef *>(stream_->output.data());
    z.avail_out = static_cast<uInt>(stream_->output.size());
    result = ::deflate(&z, flush);
    if (result == Z_STREAM_ERROR) store::fail(ERR_MEMORY);
    const size_t produced = stream_->output.size() - z.avail_out;
    if (produced) sink(std::string_view(stream_->output.data(), produced));
  } while (z.avail_out == 0 || (finish && result != Z_STREAM_END));
}

Decompressor::Decompressor() {
  requireZlib();
  auto stream = std::make_unique<ZlibStream>();
  if (inflateInit(&stream->z) != Z_OK)
    store::fail(ERR_MEMORY);
  stream_ = std::move(stream);
}

Decompressor::~Decompressor() = default;

void Decompressor::feed(std::string_view input, const ByteSink &sink) {
  if (input.empty()) return;
  if (finished_) store::fail(ERR_ATTACHMENT_DAMAGED);
  z_stream &z = stream_->z;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  // Go on while input is left, and while the output piece came back full
  // (zlib may hold more output even when all input is taken).
  do {
    z.next_out = reinterpret_cast<Bytef *>(stream_->output.data());
    z.avail_out = static_cast<uInt>(stream_->output.size());
    const int result = ::inflate(&z, Z_NO_FLUSH);
    if (result == Z_MEM_ERROR) store::fail(ERR_MEMORY);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) store::fail(ERR_ATTACHMENT_DAMAGED);
    const size_t produced = stream_->output.size() - z.avail_out;
    if (produced) sink(std::string_view(stream_->output.data(), produced));
    if (result == Z_STREAM_END) {
      finished_ = true;
      if (z.avail_in > 0) store::fail(ERR_ATTACHMENT_DAMAGED);
      return;
    }
    if (result == Z_BUF_ERROR) {
      if (z.avail_in > 0) store::fail(ERR_ATTACHMENT_DAMAGED);  // no progress with input left
      return;                                                   // needs the next piece
    }
  } while (z.avail_in > 0 || z.avail_out == 0);
}

}  // namespace notesrt::db
