#pragma once
// A class library stream as the bytes the portable stream formats read and
// write: a read past its end raises the stream's own error, damaged data
// EReadError.
#include "Exceptions.h"
#include "GtHeaderData.h"
#include "Streams.h"

#include <algorithm>
#include <climits>

class TGtStreamSource : public TGtByteSource {
public:
    explicit TGtStreamSource(TStream& stream) : stream_(stream) {}
    void Read(void* buffer, size_t count) override
    {
        auto* bytes = static_cast<char*>(buffer);
        while (count > 0) {
            const auto part = static_cast<int32_t>(std::min<size_t>(count, INT_MAX));
            stream_.ReadBuffer(bytes, part);
            bytes += part;
            count -= static_cast<size_t>(part);
        }
    }
    uint64_t Left() override
    {
        const int64_t left = stream_.GetSize() - stream_.GetPosition();
        return left > 0 ? static_cast<uint64_t>(left) : 0;
    }
    [[noreturn]] void Damaged(const std::string& message) override { throw EReadError(message); }

private:
    TStream& stream_;
};

class TGtStreamSink : public TGtByteSink {
public:
    explicit TGtStreamSink(TStream& stream) : stream_(stream) {}
    void Write(const void* buffer, size_t count) override
    {
        stream_.WriteBuffer(buffer, static_cast<int32_t>(count));
    }

private:
    TStream& stream_;
};
