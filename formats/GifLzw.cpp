/*
 * Converts between the pixel bits of a bottom-up DIB and GIF's LZW image data. Encoding walks the
 * pixels in row or interlace order, grows a string table kept in a hashed pool, and writes
 * variable-width codes through CodeWriter into 255-byte sub-blocks after a code-size byte.
 * Decoding takes codes through CodeReader, rebuilds each string from prefix and suffix tables, and
 * hands its pixels to PixelSink, which places them in the same order. Both run under
 * RunWithProgress, which tells an optional handler the start, each changed percentage and the end.
 */
#include "GifLzw.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <memory>

namespace {

// Codes grow to at most 12 bits, so the tables hold 4096 entries.
constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;
// The encoder clears its table at this code, not at 4096.
constexpr int LastEncoderCode = 4094;
// Slots of the encoder's open-addressing hash: 17777 slots for at most 4094 codes between clears,
// so probing always finds a free slot.
constexpr int HashSlots = 17777;
// The largest data sub-block, since its length must fit in its one-byte prefix.
constexpr int BlockBytes = 255;

// Tells the handler the start and the running percentage of a coding pass.
class ProgressScope {
public:
    explicit ProgressScope(const TGifProgress& progress) : progress_(progress) {}
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    // Calls the handler only when the percentage changes; last_ starts at -1, so the first report
    // goes through even when it is 0.
    void Report(int percent)
    {
        if (progress_ && percent != last_) progress_(gpsRunning, last_ = percent, {});
    }

private:
    const TGifProgress& progress_;
    int last_ = -1;
};

// Rethrows the captured exception only to read its message; an exception not derived from
// std::exception gives an empty message.
std::string MessageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// Runs one coding pass and tells the handler its end whichever way it
// leaves: 100, or 0 with the message of the exception that passes. The end
// is told outside any destructor, so a handler that raises (an abort, say)
// is no reason to terminate; when it raises at the failure's end as well,
// the failure passes on.
template <class Pass>
void RunWithProgress(const TGifProgress& progress, Pass pass)
{
    ProgressScope scope(progress);
    try {
        if (progress) progress(gpsStarting, 0, {});
        pass(scope);
    } catch (...) {
        if (progress) {
            try {
                progress(gpsEnding, 0, MessageOf(std::current_exception()));
            } catch (...) {
            }
        }
        throw;
    }
    if (progress) progress(gpsEnding, 100, {});
}

// Where pixel (x, row) of the image sits in a bottom-up DIB.
class PixelPlace {
public:
    PixelPlace(const TGifBitmapInfo& info) : info_(info), stride_(GifRowStride(info)) {}
    size_t Offset(int32_t row, int32_t x) const
    {
        // Bottom-up: image row 0 is the last line in memory. With Height 10 and a stride of 8, row
        // 0 starts at byte 72 and row 9 at byte 0.
        const size_t line = static_cast<size_t>(info_.Height - 1 - row) * static_cast<size_t>(stride_);
        return line + static_cast<size_t>(x) * static_cast<size_t>(info_.BitsPerPixel) / 8;
    }
    // The pixel's bit position inside its byte, with the leftmost pixel in the high bits. At 1
    // bit, x = 3 shifts by 4; at 4 bits, an even x takes the high nibble; at 8 bits there is no
    // shift.
    int Shift(int32_t x) const
    {
        switch (info_.BitsPerPixel) {
        case 1: return 7 - (x & 7);
        case 4: return (x & 1) ? 0 : 4;
        default: return 0;
        }
    }
    int Mask() const { return (1 << info_.BitsPerPixel) - 1; }

private:
    TGifBitmapInfo info_;
    int64_t stride_;
};

// Codes packed least-significant bit first into data sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Write(int code, int size)
    {
        // Least significant bit first: a new code goes above the bits already waiting. Fewer than
        // 8 bits wait between calls and codes here are at most 12 bits, so the 32-bit accumulator
        // does not overflow.
        accumulator_ |= static_cast<uint32_t>(code) << bits_;
        bits_ += size;
        while (bits_ >= 8) {
            block_[count_++] = static_cast<uint8_t>(accumulator_);
            accumulator_ >>= 8;
            bits_ -= 8;
            if (count_ == BlockBytes) FlushBlock();
        }
    }
    void Finish()
    {
        // The last partial byte is padded with zero bits, the open block is written, then the
        // zero-length terminator.
        if (bits_ > 0) Write(0, 8 - bits_);
        if (count_ > 0) FlushBlock();
        out_.push_back(0);
    }

private:
    void FlushBlock()
    {
        // Each block is its byte count followed by that many bytes.
        out_.push_back(static_cast<uint8_t>(count_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + count_);
        count_ = 0;
    }
    std::vector<uint8_t>& out_;
    std::array<uint8_t, BlockBytes> block_{};
    int count_ = 0;
    uint32_t accumulator_ = 0;
    int bits_ = 0;
};

// Codes read out of data sub-blocks; Read fails when the data end first.
class CodeReader {
public:
    CodeReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // left_ counts the bytes remaining in the current sub-block; a zero-length block or the end of
    // the data fails the read before a whole code is had. A 9-bit code spans two bytes, and the 7
    // unused bits wait for the next code.
    bool Read(int size, int& code)
    {
        while (bits_ < size) {
            if (left_ == 0) {
                if (pos_ >= size_ || data_[pos_] == 0) return false;
                left_ = data_[pos_++];
            }
            if (pos_ >= size_) return false;
            accumulator_ |= static_cast<uint32_t>(data_[pos_++]) << bits_;
            bits_ += 8;
            --left_;
        }
        code = static_cast<int>(accumulator_ & ((1u << size) - 1));
        accumulator_ >>= size;
        bits_ -= size;
        return true;
    }
    // Bytes consumed so far; the decoder uses it for progress.
    size_t Position() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t left_ = 0;
    uint32_t accumulator_ = 0;
    int bits_ = 0;
};

// One table string: the code of its prefix string, its own code, and the pixel added at its end.
struct PoolEntry {
    uint16_t Prefix;
    uint16_t Code;
    uint8_t Suffix;
};

class Encoder {
public:
    Encoder(std::vector<uint8_t>& out, const TGifBitmapInfo& info, const uint8_t* bits)
        : info_(info), place_(info), bits_(bits), writer_(out), slots_(HashSlots)
    {
        // GIF codes carry at least 2 bits of pixel, so 1-bit images code as 2, and the first code
        // width is one bit more. For 8-bit pixels, the code-size byte is 8, the clear code 256,
        // the end code 257, and codes start 9 bits wide.
        initialSize_ = info.BitsPerPixel == 1 ? 3 : info.BitsPerPixel + 1;
        clear_ = 1 << (initialSize_ - 1);
        out.push_back(static_cast<uint8_t>(initialSize_ - 1));
        Reset();
    }

    // A clear code comes first, then every pixel row by row; when interlaced, rows advance by
    // GIFInterlaceStep, so the data hold them in interlace order. Progress counts the rows done.
    void Run(bool interlaced, ProgressScope& progress)
    {
        writer_.Write(clear_, size_);
        int pass = 0;
        int32_t row = 0;
        for (int32_t done = 1; row < info_.Height; ++done) {
            for (int32_t x = 0; x < info_.Width; ++x) Add(Pixel(row, x));
            progress.Report(static_cast<int>(static_cast<int64_t>(done) * 100 / info_.Height));
            row = interlaced ? GIFInterlaceStep(row, info_.Height, pass) : row + 1;
        }
        // A clear just written leaves no string pending.
        if (length_ > 0) writer_.Write(prefix_, size_);
        writer_.Write(clear_ + 1, size_);
        writer_.Finish();
    }

private:
    int Pixel(int32_t row, int32_t x) const { return (bits_[place_.Offset(row, x)] >> place_.Shift(x)) & place_.Mask(); }
    void Reset()
    {
        // last_ is the newest code in use; starting it at the end code gives the first new string
        // clear + 2.
        last_ = clear_ + 1;
        size_ = initialSize_;
        limit_ = 1 << initialSize_;
        std::fill(slots_.begin(), slots_.end(), -1);
    }
    void Start(int p)
    {
        prefix_ = p;
        // A one-pixel string's code is the pixel itself; its hash seeds the chain for longer
        // strings.
        hash_ = (p + 3) * 301 % HashSlots;
        length_ = 1;
    }
    void Add(int p)
    {
        // length_ counts the pixels in the pending string; 0 means none is pending, as after a
        // clear.
        if (++length_ == 1) {
            Start(p);
            return;
        }
        // The hash folds in the pixel and the string length, then linear probing runs until a slot
        // whose entry matches, meaning the longer string already has a code, or an empty slot.
        hash_ = static_cast<int>((static_cast<int64_t>(p) + length_ + 4) * hash_ % HashSlots);
        while (slots_[hash_] >= 0) {
            const PoolEntry& entry = pool_[slots_[hash_]];
            if (entry.Prefix == prefix_ && entry.Suffix == p) {
                prefix_ = entry.Code;
                return;
            }
            hash_ = (hash_ + 1) % HashSlots;
        }
        // No match: the pending string's code is written, the string plus this pixel gets the next
        // code, and this pixel starts a new string.
        writer_.Write(prefix_, size_);
        const int k = ++last_;
        pool_[k] = {static_cast<uint16_t>(prefix_), static_cast<uint16_t>(k), static_cast<uint8_t>(p)};
        slots_[hash_] = k;
        Start(p);
        // A code that reaches the limit no longer fits, so later codes are one bit wider: with
        // 8-bit pixels, code 512 moves writing from 9 to 10 bits. The limit reaches 4096 at code
        // 2048, so the clear branch takes over before any code would need 13 bits.
        if (k >= limit_) {
            limit_ *= 2;
            ++size_;
        } else if (k >= LastEncoderCode) {
            // Before the clear, the one-pixel string just started is written as its own literal,
            // so nothing is pending after the reset.
            writer_.Write(p, size_);
            writer_.Write(clear_, size_);
            length_ = 0;
            Reset();
        }
    }

    TGifBitmapInfo info_;
    PixelPlace place_;
    const uint8_t* bits_;
    CodeWriter writer_;
    int initialSize_ = 0, clear_ = 0, last_ = 0, size_ = 0, limit_ = 0;
    int prefix_ = 0, hash_ = 0, length_ = 0;
    std::array<PoolEntry, TableSize> pool_{};
    std::vector<int> slots_;
};

// Pixels put one after another into the rows of the image, in row or
// interlace order; those after the last row are dropped.
class PixelSink {
public:
    PixelSink(const TGifBitmapInfo& info, bool interlaced, uint8_t* bits)
        : info_(info), place_(info), interlaced_(interlaced), bits_(bits)
    {
    }
    bool Full() const { return row_ >= info_.Height; }
    void Put(int p)
    {
        if (Full()) return;
        uint8_t& byte = bits_[place_.Offset(row_, x_)];
        const int shift = place_.Shift(x_);
        // The first pixel placed in a byte zeroes it, so earlier contents never mix in; at 8 bits
        // that happens for every pixel.
        if (shift == 8 - info_.BitsPerPixel) byte = 0;
        byte = static_cast<uint8_t>(byte | ((p & place_.Mask()) << shift));
        if (++x_ == info_.Width) {
            x_ = 0;
            row_ = interlaced_ ? GIFInterlaceStep(row_, info_.Height, pass_) : row_ + 1;
        }
    }

private:
    TGifBitmapInfo info_;
    PixelPlace place_;
    bool interlaced_;
    uint8_t* bits_;
    int32_t row_ = 0, x_ = 0;
    int pass_ = 0;
};

class Decoder {
public:
    // The clear code is 1 << minimumSize and the end code one more; pixelMask cuts each literal
    // down to the frame's depth.
    Decoder(int minimumSize, int pixelMask) : minimum_(minimumSize), clear_(1 << minimumSize), pixelMask_(pixelMask)
    {
        Reset();
    }

    // Answers False at damage: data that end early or a code that names no string.
    bool Run(CodeReader& reader, PixelSink& sink, bool stopAfterFirst, ProgressScope& progress, size_t total)
    {
        while (!sink.Full()) {
            int code = 0;
            if (!reader.Read(size_, code)) return false;
            if (code == clear_) {
                Reset();
                continue;
            }
            if (code == clear_ + 1) return true;
            if (!Output(code, sink)) return false;
            // With stopAfterFirst, only the first code's string is written.
            if (stopAfterFirst) return true;
            if (total > 0) progress.Report(static_cast<int>(reader.Position() * 100 / total));
        }
        return true;
    }

private:
    void Reset()
    {
        size_ = minimum_ + 1;
        // Codes from clear + 2 on name strings; the width starts one bit above the minimum, and
        // old_ = -1 marks that no code has been read since the clear.
        next_ = clear_ + 2;
        limit_ = 1 << size_;
        full_ = false;
        old_ = -1;
    }
    bool Output(int code, PixelSink& sink)
    {
        int c = code;
        int depth = 0;
        // The first code after a clear must be a literal pixel. A later code may be at most next_,
        // the code about to be made: when next_ is 258, code 258 names the previous string plus
        // its own first pixel, which is pushed first because the stack is emptied in reverse.
        if (old_ < 0) {
            if (c >= clear_) return false;
        } else if (c > next_) {
            return false;
        } else if (c == next_) {
            stack_[depth++] = static_cast<uint16_t>(first_);
            c = old_;
        }
        // Every entry's prefix is an older code, so the walk ends at a literal.
        while (c >= clear_ + 2) {
            // The chain yields pixels last first, so they are pushed and then put in reverse.
            stack_[depth++] = suffix_[c];
            c = prefix_[c];
        }
        // The masked first pixel is kept for the table entry made from this code and for the next
        // code's entry.
        first_ = c & pixelMask_;
        stack_[depth++] = static_cast<uint16_t>(first_);
        while (depth > 0) sink.Put(stack_[--depth]);
        // Each code after the first adds the previous string plus this string's first pixel. When
        // next_ reaches the limit, the width grows up to 12 bits; after that the table stays full
        // and adds nothing until a clear.
        if (old_ >= 0 && !full_) {
            prefix_[next_] = static_cast<uint16_t>(old_);
            suffix_[next_] = static_cast<uint16_t>(first_);
            if (++next_ == limit_) {
                if (size_ == MaxCodeBits) {
                    full_ = true;
                } else {
                    ++size_;
                    limit_ <<= 1;
                }
            }
        }
        old_ = code;
        return true;
    }

    int minimum_, clear_, pixelMask_;
    int size_ = 0, next_ = 0, limit_ = 0, old_ = -1, first_ = 0;
    bool full_ = false;
    std::array<uint16_t, TableSize> prefix_{};
    std::array<uint16_t, TableSize> suffix_{};
    std::array<uint16_t, TableSize + 1> stack_{};
};

const char* const CodeSizeError = "GIF code size not in range 2 to 9";
const char* const CorruptError = "GIF encoded data is corrupt";

}  // namespace

int64_t GifRowStride(const TGifBitmapInfo& info)
{
    // Bytes per DIB row, rounded up to whole 32-bit words: 10 pixels at 4 bits are 40 bits and
    // take 8 bytes.
    return (static_cast<int64_t>(info.Width) * info.BitsPerPixel + 31) / 32 * 4;
}

int64_t GifImageSize(const TGifBitmapInfo& info)
{
    // Gives -1 for a width or height of 0 or less, and for an image of more than INT32_MAX bytes.
    if (info.Width <= 0 || info.Height <= 0) return -1;
    const int64_t size = GifRowStride(info) * info.Height;
    return size <= std::numeric_limits<int32_t>::max() ? size : -1;
}

// Advances Row within its interlace pass and moves to the next pass when one runs out; passes
// start at rows 0, 4, 2, 1 with steps 8, 8, 4, 2. Height 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9,
// then 11, a row past Height that ends the callers' loops.
int32_t GIFInterlaceStep(int32_t row, int32_t height, int& pass)
{
    static constexpr int32_t Step[4] = {8, 8, 4, 2};
    static constexpr int32_t Start[4] = {0, 4, 2, 1};
    row += Step[pass];
    while (row >= height && pass < 3) row = Start[++pass];
    return row;
}

void EncodeGIFImage(std::vector<uint8_t>& out, const TGifBitmapInfo& info, bool interlaced, const TGifProgress& progress,
                    const uint8_t* bits)
{
    RunWithProgress(progress, [&](ProgressScope& scope) {
        // The encoder's tables are allocated on the heap, not on the stack.
        auto encoder = std::make_unique<Encoder>(out, info, bits);
        encoder->Run(interlaced, scope);
    });
}

void DecodeGIFImage(const uint8_t* data, size_t size, const TGifBitmapInfo& info, bool interlaced,
                    const TGifProgress& progress, bool& corrupted, uint8_t* bits, int frameBitsPerPixel, bool tolerant)
{
    RunWithProgress(progress, [&](ProgressScope& scope) {
        // The first byte is the minimum code size. Outside 2 to 9, a strict decode throws; a
        // tolerant one clamps it, marks the frame corrupted and decodes only the first code's
        // string.
        int minimum = size > 0 ? data[0] : 0;
        const bool badSize = minimum < 2 || minimum > 9;
        if (badSize) {
            if (!tolerant) throw EGifFormatError(CodeSizeError);
            corrupted = true;
            minimum = minimum < 2 ? 2 : 9;
        }
        // The frame's depth, held within 1 to 8, masks each literal: 3 bits give a mask of 7.
        const int pixelMask = (1 << (frameBitsPerPixel < 1 ? 1 : frameBitsPerPixel > 8 ? 8 : frameBitsPerPixel)) - 1;
        auto decoder = std::make_unique<Decoder>(minimum, pixelMask);
        // The reader starts after the code-size byte; an empty buffer gives a reader whose first
        // read fails.
        CodeReader reader(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
        PixelSink sink(info, interlaced, bits);
        // Damage throws in strict mode; tolerant mode marks the frame corrupted and leaves the
        // pixels not reached as the buffer held them.
        if (!decoder->Run(reader, sink, badSize, scope, size)) {
            if (!tolerant) throw EGifFormatError(CorruptError);
            corrupted = true;
        }
    });
}
