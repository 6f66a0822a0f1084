#include "cli/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cli/io.h"

namespace cli {

Reader::Reader(int fd, Mode mode, std::size_t block, BeforeWait before_wait)
    : fd_(fd), mode_(mode), before_wait_(before_wait), buf_(std::max<std::size_t>(block, 1) + 1) {
  if (mode_ == Mode::kText) dropped_cr_before_.resize(buf_.size() / 64 + 1);
}

bool Reader::fill() {
  if (stopped_ || error_ != 0) return false;
  // Every CR the block dropped stood before one of its bytes.
  raw_before_block_ += len_ + dropped_in_block_;
  if (dropped_in_block_ != 0)
    std::fill_n(dropped_cr_before_.begin(), std::min(dropped_cr_before_.size(), len_ / 64 + 1),
                std::uint64_t{0});
  dropped_in_block_ = 0;
  pos_ = len_ = 0;
  while (len_ == 0) {
    if (eof_) {
      if (!pending_cr_) return false;
      pending_cr_ = false;
      buf_[0] = '\r';
      len_ = 1;
      return true;
    }
    std::size_t start = 0;
    if (pending_cr_) {
      buf_[0] = '\r';
      start = 1;
    }
    if (before_wait_) before_wait_();
    long got = read_some(fd_, buf_.data() + start, buf_.size() - 1, &error_);
    if (got < 0) return false;
    if (got == 0) {
      eof_ = true;  // a held CR goes out on the next turn of the loop
      continue;
    }
    pending_cr_ = false;
    std::size_t n = start + static_cast<std::size_t>(got);
    len_ = mode_ == Mode::kText ? translate(n) : n;
    if (len_ == 0 && stopped_) return false;
  }
  return true;
}

// Folds CR LF to LF and stops at byte 1A, in place. A CR as the last byte
// of a block may be the first half of CR LF, so it is held back until the
// next block shows what follows it.
std::size_t Reader::translate(std::size_t n) {
  char* p = buf_.data();
  const char* end_of_text = static_cast<const char*>(std::memchr(p, kEndOfText, n));
  if (end_of_text) {
    n = static_cast<std::size_t>(end_of_text - p);
    stopped_ = true;
  }
  // Whole runs without a CR move at once: most text has none, or one per
  // line, so the bytes are looked at by memchr rather than one by one.
  std::size_t out = 0, i = 0;
  while (i < n) {
    const char* cr = static_cast<const char*>(std::memchr(p + i, '\r', n - i));
    const std::size_t run_end = cr ? static_cast<std::size_t>(cr - p) : n;
    if (out != i) std::memmove(p + out, p + i, run_end - i);
    out += run_end - i;
    i = run_end;
    if (i == n) break;
    if (i + 1 < n) {
      if (p[i + 1] == '\n') {  // the LF lands at `out`
        dropped_cr_before_[out / 64] |= std::uint64_t{1} << (out % 64);
        ++dropped_in_block_;
        ++i;
        continue;
      }
    } else if (!stopped_) {
      pending_cr_ = true;
      break;
    }
    p[out++] = '\r';
    ++i;
  }
  return out;
}

// Raw bytes behind the first `pos` delivered bytes of the current block. A
// dropped CR counts once the LF it stood before is consumed; a CR held back
// at the block edge counts with the next block, where it is re-read.
std::uint64_t Reader::raw_offset(std::size_t pos) const {
  if (dropped_in_block_ == 0) return pos;
  std::uint64_t dropped = 0;
  for (std::size_t w = 0; w < pos / 64; ++w) dropped += std::popcount(dropped_cr_before_[w]);
  if (pos % 64 != 0)
    dropped += std::popcount(dropped_cr_before_[pos / 64] & ((std::uint64_t{1} << (pos % 64)) - 1));
  return pos + dropped;
}

long Reader::read(char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (pos_ == len_ && !fill()) break;
    std::size_t take = std::min(n - done, len_ - pos_);
    std::memcpy(dst + done, buf_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  if (done == 0 && error_ != 0) return -1;
  return static_cast<long>(done);
}

std::string_view Reader::peek() {
  if (pos_ == len_ && !fill()) return {};
  return std::string_view(buf_.data() + pos_, len_ - pos_);
}

Writer::Writer(int fd, Mode mode, std::size_t block, BeforeWait before_wait)
    : fd_(fd),
      mode_(mode),
      before_wait_(before_wait),
      own_(std::max<std::size_t>(block, 2)),
      buf_(own_) {}

Writer::Writer(int fd, Mode mode, std::span<char> buffer) : fd_(fd), mode_(mode), buf_(buffer) {}

Writer::~Writer() { flush(); }

bool Writer::spill() {
  if (len_ == 0 || error_ != 0) {
    len_ = 0;
    return error_ == 0;
  }
  error_ = send(buf_.data(), len_);
  len_ = 0;
  return error_ == 0;
}

int Writer::send(const char* data, std::size_t n) {
  if (at_ < 0) {
    // A placed write, perhaps on another thread, never calls the hook.
    if (before_wait_) before_wait_();
    return write_all(fd_, data, n);
  }
  const int error = pwrite_all(fd_, data, n, static_cast<std::uint64_t>(at_));
  at_ += static_cast<std::int64_t>(n);
  return error;
}

bool Writer::write_slow(std::string_view data) {
  if (error_ != 0) return false;
  if (mode_ == Mode::kBinary) {
    if (data.size() >= buf_.size()) {
      if (!spill()) return false;
      error_ = send(data.data(), data.size());
      return error_ == 0;
    }
    if (buf_.size() - len_ < data.size() && !spill()) return false;
    std::memcpy(buf_.data() + len_, data.data(), data.size());
    len_ += data.size();
    return true;
  }
  while (!data.empty()) {
    std::size_t nl = data.find('\n');
    std::size_t run = nl == std::string_view::npos ? data.size() : nl;
    while (run > 0) {
      if (len_ == buf_.size() && !spill()) return false;
      std::size_t take = std::min(run, buf_.size() - len_);
      std::memcpy(buf_.data() + len_, data.data(), take);
      len_ += take;
      data.remove_prefix(take);
      run -= take;
    }
    if (nl == std::string_view::npos) break;
    if (buf_.size() - len_ < 2 && !spill()) return false;
    buf_[len_++] = '\r';
    buf_[len_++] = '\n';
    data.remove_prefix(1);
  }
  return true;
}

bool Writer::flush() { return spill(); }

std::string_view next_piece(Reader& in, std::size_t max, char* spill) {
  std::string_view block = in.peek();
  if (block.empty()) return {};
  std::size_t take = std::min(block.size(), max);
  const void* lf = std::memchr(block.data(), '\n', take);
  if (lf || take == max) {  // the whole piece is in view: hand it out in place
    if (lf) take = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
    in.consume(take);
    return block.substr(0, take);
  }
  std::size_t len = 0;
  for (;;) {
    std::memcpy(spill + len, block.data(), take);
    in.consume(take);
    len += take;
    if (lf || len == max) break;
    block = in.peek();
    if (block.empty()) break;
    take = std::min(block.size(), max - len);
    lf = std::memchr(block.data(), '\n', take);
    if (lf) take = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
  }
  if (in.error() != 0) return {};
  return std::string_view(spill, len);
}

}  // namespace cli
