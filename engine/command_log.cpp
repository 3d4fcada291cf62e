#include "engine/command_log.h"

#include <zstd.h>

#include <algorithm>
#include <new>

#include "base/thread_pool.h"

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

// The newest sealed block while it is compressed beside the caller, which only reads `plain`
// meanwhile. The compression is the last member: it starts once the others are made, and ends
// before they go.
struct CommandLog::Sealing {
  Sealing(std::string&& text, std::size_t lineCount, Compressor& compressor)
      : plain(std::move(text)),
        lines(lineCount),
        compression([this, &compressor] { done = compressor.compress(plain, compressed); }) {}

  std::string plain;
  std::size_t lines;
  PodBuffer<char> compressed;
  bool done = false;  // `compressed` holds the block
  thread_pool::Background compression;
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
// fail; the block being filled starts again empty, as its text goes to the compression.
void CommandLog::seal() {
  settle();
  if (!compressor_) compressor_ = std::make_unique<Compressor>();
  if (sealed_.size() == sealed_.capacity()) sealed_.reserve(2 * sealed_.size() + 1);
  sealing_ = std::make_unique<Sealing>(std::move(open_), openLines_, *compressor_);
  open_ = std::string();
  sealedLines_ += openLines_;
  openLines_ = 0;
}

void CommandLog::settle() {
  if (!sealing_) return;
  sealing_->compression.wait();
  Sealing& block = *sealing_;
  std::size_t plainBytes = block.plain.size();
  sealed_.push_back(Sealed{block.done ? std::string() : std::move(block.plain),
                           std::move(block.compressed), plainBytes, block.lines});
  sealing_.reset();
  compressorBytes_ = compressor_->memoryBytes();
}

const std::string& CommandLog::sealingText() const { return sealing_->plain; }

std::size_t CommandLog::memoryBytes() const {
  std::size_t bytes = sizeof(CommandLog) + open_.capacity() + sealed_.capacity() * sizeof(Sealed);
  for (const Sealed& block : sealed_) bytes += block.plain.capacity() + block.compressed.capacity();
  // The compressor's own memory is measured once it is idle; meanwhile a block's compression may
  // take its bound.
  if (sealing_)
    bytes +=
        sizeof(Sealing) + sealing_->plain.capacity() + ZSTD_compressBound(sealing_->plain.size());
  return bytes + compressorBytes_;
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
  settle();
  if (lines < sealedLines_) {
    // Blocks that begin at or past the cut go unread; the one the cut falls in is reopened.
    std::size_t kept = sealed_.size();
    std::size_t before = sealedLines_;
    while (before > lines) before -= sealed_[--kept].lines;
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
