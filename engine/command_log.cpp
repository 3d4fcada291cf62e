#include "engine/command_log.h"

#include <zstd.h>

#include <algorithm>
#include <new>
#include <utility>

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
// longer than kBlockBytes (a long line's) gets a buffer of its own, let go at once. Nothing here
// throws: it runs beside the statements, and a block it cannot compress stays plain.
struct CommandLog::Compressor {
  Compressor() = default;
  ~Compressor() { ZSTD_freeCCtx(context); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // False, with `into` empty, when there is no memory for it.
  bool compress(std::string_view text, PodBuffer<char>& into) noexcept {
    if (context == nullptr && (context = ZSTD_createCCtx()) == nullptr) return false;
    std::size_t bound = ZSTD_compressBound(text.size());
    PodBuffer<char> oversize;
    PodBuffer<char>& scratch = bound <= kBufferBytes ? buffer : oversize;
    if (!scratch.tryReserve(bound <= kBufferBytes ? kBufferBytes : bound)) return false;
    std::size_t size =
        ZSTD_compressCCtx(context, scratch.data(), bound, text.data(), text.size(), kLevel);
    if (ZSTD_isError(size) || !into.tryReserve(size)) return false;
    into.append(scratch.data(), size);
    return true;
  }
  std::size_t memoryBytes() const {
    return sizeof(Compressor) + buffer.capacity() + ZSTD_sizeof_CCtx(context);
  }

  static constexpr std::size_t kBufferBytes = ZSTD_COMPRESSBOUND(kBlockBytes);
  ZSTD_CCtx* context = nullptr;
  PodBuffer<char> buffer;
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

// The room the block will take among the sealed ones is made first, so that filing it cannot
// fail. A compressed block's room is filled again, unless a long line made it larger.
void CommandLog::seal() {
  if (!compressor_) compressor_ = std::make_unique<Compressor>();
  if (sealed_.size() == sealed_.capacity()) sealed_.reserve(2 * sealed_.size() + 1);
  Sealed block{{}, {}, open_.size(), openLines_};
  if (!compressor_->compress(open_, block.compressed))
    block.plain = std::exchange(open_, std::string());
  else if (open_.capacity() > kBlockBytes)
    open_ = std::string();
  else
    open_.clear();
  sealedBytes_ += heldBytes(block);
  sealed_.push_back(std::move(block));
  sealedLines_ += openLines_;
  openLines_ = 0;
}

std::size_t CommandLog::memoryBytes() const {
  std::size_t compressor = compressor_ ? compressor_->memoryBytes() : 0;
  return sizeof(CommandLog) + open_.capacity() + sealed_.capacity() * sizeof(Sealed) +
         sealedBytes_ + compressor;
}

std::string_view CommandLog::unseal(const Sealed& block, std::string& scratch) {
  if (!block.plain.empty()) return block.plain;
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
    std::size_t droppedBytes = 0;
    for (std::size_t dropped = kept; dropped < sealed_.size(); ++dropped)
      droppedBytes += heldBytes(sealed_[dropped]);
    std::string reopened;
    std::size_t reopenedLines = 0;
    if (before < lines) {
      Sealed& cut = sealed_[kept];
      if (cut.plain.empty())
        unseal(cut, reopened);
      else
        reopened = std::move(cut.plain);
      reopenedLines = cut.lines;
    }
    sealed_.erase(sealed_.begin() + static_cast<std::ptrdiff_t>(kept), sealed_.end());
    sealedBytes_ -= droppedBytes;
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
