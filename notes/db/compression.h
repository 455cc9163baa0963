// Streaming compression of attachment data (COMPRESS_HUFF, COMPRESS_LZ1 of
// item.h) as zlib streams, piece by piece so that a file is never whole in
// memory. zlib is a link dependency of the runtime; when tests pretend it is
// missing, attachments are stored uncompressed and compressed ones cannot be
// expanded.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "notes/api/notes_types.h"

namespace notesrt::db {

using ByteSink = std::function<void(std::string_view)>;

// Whether zlib may be used (false only while a test pretends it is missing).
bool compressionAvailable();
// Tests: pretend zlib is missing (false) or use it again (true).
void setCompressionAvailableForTesting(bool available);

struct ZlibStream;

// Compresses with the method of a COMPRESS_ code (HUFF: Huffman coding only;
// LZ1: LZ77 and Huffman). Throws StoreError(ERR_COMPRESSION_UNAVAILABLE)
// without zlib, ERR_MEMORY when zlib cannot start.
class Compressor {
 public:
  explicit Compressor(WORD compression);
  ~Compressor();
  Compressor(const Compressor &) = delete;
  Compressor &operator=(const Compressor &) = delete;
  // Compresses input and hands the output to sink in pieces; with finish,
  // ends the stream (call it once, last).
  void feed(std::string_view input, bool finish, const ByteSink &sink);

 private:
  std::unique_ptr<ZlibStream> stream_;
};

// Expands a zlib stream. Throws ERR_COMPRESSION_UNAVAILABLE without zlib,
// ERR_ATTACHMENT_DAMAGED for data that is no valid stream or goes on after
// its end.
class Decompressor {
 public:
  Decompressor();
  ~Decompressor();
  Decompressor(const Decompressor &) = delete;
  Decompressor &operator=(const Decompressor &) = delete;
  void feed(std::string_view input, const ByteSink &sink);
  // Whether the stream's end (and its check value) has been read.
  bool finished() const { return finished_; }

 private:
  std::unique_ptr<ZlibStream> stream_;
  bool finished_ = false;
};

}  // namespace notesrt::db
