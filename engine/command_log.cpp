#include "engine/command_log.h"

#include <zstd.h>

#include <algorithm>
#include <new>

namespace {

// Large enough that a block compresses well, small enough that reopening one to drop lines is
// cheap. A longer line gets a block of its own.
constexpr std::size_t kBlockBytes = 1 << 20;
// A fast level: statements compress well at any level, and the log is written far more often
// than read.
constexpr int kLevel = 1;

// Libzstd fails on a bound-sized buffer only when it cannot allocate its own tables.
std::size_t checked(std::size_t result) {
  if (ZSTD_isError(result)) throw std::bad_alloc();
  return result;
}

}  // namespace

// One context and one output buffer for every block, so that they are allocated once; a block
// longer than kBlockBytes (a long line's) gets a buffer of its own, let go at once.
struct CommandLog::Compressor {
  Compressor() : context(ZSTD_createCCtx()) {
    if (!context) throw std::bad_alloc();
  }
  ~Compressor() { ZSTD_freeCCtx(context); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  std::string compress(std::string_view text) {
    std::size_t bound = ZSTD_compressBound(text.size());
    std::unique_ptr<char[]> oversize;
    char* into;
    if (bound <= kBufferBytes) {
      if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
      into = buffer.get();
    } else {
      oversize = std::make_unique_for_overwrite<char[]>(bound);
      into = oversize.get();
    }
    std::size_t size =
        checked(ZSTD_compressCCtx(context, into, bound, text.data(), text.size(), kLevel));
    return std::string(into, size);
  }

  static constexpr std::size_t kBufferBytes = ZSTD_COMPRESSBOUND(kBlockBytes);
  ZSTD_CCtx* context;
  std::unique_ptr<char[]> buffer;
};

CommandLog::CommandLog() = default;
CommandLog::~CommandLog() = default;

void CommandLog::append(std::string_view line) {
  if (!open_.empty() && open_.size() + line.size() + 1 > kBlockBytes) seal();
  // All the room first, so that a shortage of memory stores nothing of the line.
  open_.reserve(std::max(kBlockBytes, open_.size() + line.size() + 1));
  open_.append(line);
  open_.push_back('\n');
  ++openLines_;
}

void CommandLog::seal() {
  if (!compressor_) compressor_ = std::make_unique<Compressor>();
  sealed_.push_back(Sealed{compressor_->compress(open_), open_.size(), openLines_});
  sealedLines_ += openLines_;
  openLines_ = 0;
  if (open_.capacity() > kBlockBytes) open_ = std::string();  // a long line's block
  open_.clear();
}

std::size_t CommandLog::memoryBytes() const {
  std::size_t bytes = sizeof(CommandLog) + open_.capacity() + sealed_.capacity() * sizeof(Sealed);
  for (const Sealed& block : sealed_) bytes += block.compressed.capacity();
  if (compressor_)
    bytes += sizeof(Compressor) + (compressor_->buffer ? Compressor::kBufferBytes : 0) +
             ZSTD_sizeof_CCtx(compressor_->context);
  return bytes;
}

std::string_view CommandLog::unseal(const Sealed& block, std::string& scratch) {
  scratch.resize(block.plainBytes);
  checked(ZSTD_decompress(scratch.data(), scratch.size(), block.compressed.data(),
                          block.compressed.size()));
  return scratch;
}

void CommandLog::truncate(std::size_t lines) {
  if (lines >= size()) return;
  if (lines < sealedLines_) {
    // Blocks that begin at or past the cut go unread; the one the cut falls in is reopened.
    std::size_t kept = sealed_.size();
    std::size_t before = sealedLines_;
    while (before > lines) before -= sealed_[--kept].lines;
    std::string reopened;
    std::size_t reopenedLines = 0;
    if (before < lines) {
      unseal(sealed_[kept], reopened);
      reopenedLines = sealed_[kept].lines;
    }
    sealed_.erase(sealed_.begin() + static_cast<std::ptrdiff_t>(kept), sealed_.end());
    sealedLines_ = before;
    open_ = std::move(reopened);
    openLines_ = reopenedLines;
  }
  // From the back, so that dropping the newest lines costs only their bytes.
  std::size_t end = open_.size();
  for (; openLines_ > lines - sealedLines_; --openLines_) {
    std::size_t feed = end >= 2 ? open_.rfind('\n', end - 2) : std::string::npos;
    end = feed == std::string::npos ? 0 : feed + 1;
  }
  open_.resize(end);
}
