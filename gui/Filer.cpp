/*
 * Writes and reads the tagged property list. TWriter asks an object to declare its properties,
 * emits every declared property that has data, and ends with an empty name. TReader reads one name
 * at a time and has the object declare all its properties again for each name, so the matching
 * declaration's reader consumes the value. Both mark a component csWriting or csReading for the
 * whole list through TStateScope. Integers and lengths are raw 32-bit values in the machine's byte
 * order; counts read back are checked against the bytes left in the stream.
 */
#include "Filer.h"

#include "Components.h"
#include "Exceptions.h"
#include "Streams.h"

#include <vector>

namespace {

// A tag byte precedes every value so that a reader can refuse a value of the wrong kind; names
// carry no tag.
enum TValueTag : uint8_t { vaInteger = 1, vaString = 2, vaFalse = 3, vaTrue = 4, vaBinary = 5 };

void WriteInt32(TStream& stream, int32_t value)
{
    stream.WriteBuffer(&value, sizeof(value));
}

int32_t ReadInt32(TStream& stream)
{
    int32_t value = 0;
    stream.ReadBuffer(&value, sizeof(value));
    return value;
}

// The length comes first and no terminator follows, so an empty string is a zero length alone;
// that is how the end of the list is written.
void WriteText(TStream& stream, const std::string& text)
{
    WriteInt32(stream, static_cast<int32_t>(text.size()));
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// A count read from the stream: never more than what is left of it, so a
// damaged stream fails instead of asking for gigabytes.
int32_t ReadCount(TStream& stream)
{
    int32_t count = ReadInt32(stream);
    // For example, at position 96 of a 100-byte stream, a count of 10 throws, while a count of 4
    // is allowed.
    if (count < 0 || count > stream.GetSize() - stream.GetPosition()) throw EReadError("Stream read error");
    return count;
}

std::string ReadText(TStream& stream)
{
    std::string text(static_cast<size_t>(ReadCount(stream)), '\0');
    stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

void WriteTag(TStream& stream, TValueTag tag)
{
    stream.WriteBuffer(&tag, 1);
}

uint8_t ReadTag(TStream& stream)
{
    uint8_t tag = 0;
    stream.ReadBuffer(&tag, 1);
    return tag;
}

[[noreturn]] void InvalidValue()
{
    throw EReadError("Invalid property value");
}

// Marks a component as being read or written while it lives.
class TStateScope {
public:
    // An instance that is not a TComponent gets no flag. On leaving, the flag is cleared rather
    // than restored to what it was before.
    TStateScope(TPersistent& instance, unsigned flag, void (*set)(TComponent&, unsigned, bool))
        : component_(dynamic_cast<TComponent*>(&instance)), flag_(flag), set_(set)
    {
        if (component_) set_(*component_, flag_, true);
    }
    ~TStateScope()
    {
        if (component_) set_(*component_, flag_, false);
    }
    TStateScope(const TStateScope&) = delete;
    TStateScope& operator=(const TStateScope&) = delete;

private:
    TComponent* component_;
    unsigned flag_;
    void (*set_)(TComponent&, unsigned, bool);
};

}

void TFiler::SetState(TComponent& component, unsigned flag, bool on)
{
    if (on)
        component.state_ |= flag;
    else
        component.state_ &= ~flag;
}

// ---- TWriter

void TWriter::WriteProperties(TPersistent& instance)
{
    // The flag is held across the declarations and the list's end, and it is cleared even if a
    // writer throws.
    TStateScope writing(instance, csWriting, &SetState);
    Define(instance);
    WriteText(stream_, "");
}

void TWriter::WriteName(const std::string& name)
{
    // An empty name would read back as the end of the list.
    if (name.empty()) throw EWriteError("A property needs a name");
    WriteText(stream_, name);
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& write, bool hasData)
{
    if (!hasData || !write) return;
    WriteName(name);
    write(*this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& write, bool hasData)
{
    if (!hasData || !write) return;
    // The block is written into memory first, so its size can be stored ahead of its bytes.
    TMemoryStream bytes;
    write(bytes);
    WriteName(name);
    WriteTag(stream_, vaBinary);
    WriteInt32(stream_, static_cast<int32_t>(bytes.GetSize()));
    bytes.SaveToStream(stream_);
}

void TWriter::WriteInteger(int32_t value)
{
    WriteTag(stream_, vaInteger);
    WriteInt32(stream_, value);
}

void TWriter::WriteBoolean(bool value)
{
    WriteTag(stream_, value ? vaTrue : vaFalse);
}

void TWriter::WriteString(const std::string& value)
{
    WriteTag(stream_, vaString);
    WriteText(stream_, value);
}

// ---- TReader

void TReader::ReadProperties(TPersistent& instance)
{
    TStateScope reading(instance, csReading, &SetState);
    // The loop stops at the empty name that WriteProperties writes last.
    for (reading_ = ReadText(stream_); !reading_.empty(); reading_ = ReadText(stream_)) {
        found_ = false;
        // Every declaration is visited for each name, but only the one whose name matches reads,
        // and found_ keeps later declarations with the same name from reading again.
        Define(instance);
        if (!found_)
            throw EReadError("Error reading " + instance.ClassName() + "." + reading_ + ": Property " + reading_ +
                             " does not exist");
    }
}

void TReader::DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc&, bool)
{
    if (found_ || name != reading_) return;
    found_ = true;
    // Without a reader the value cannot be consumed, so the rest of the stream could not be read.
    if (!read) InvalidValue();
    read(*this);
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& read, const TStreamProc&, bool)
{
    if (found_ || name != reading_) return;
    found_ = true;
    if (!read || ReadTag(stream_) != vaBinary) InvalidValue();
    TMemoryStream bytes;
    // CopyFrom takes a count of 0 for the whole stream.
    if (int32_t size = ReadCount(stream_)) bytes.CopyFrom(stream_, size);
    // Rewound so that the block's reader starts at its first byte; a size of 0 gives it an empty
    // stream.
    bytes.SetPosition(0);
    read(bytes);
}

int32_t TReader::ReadInteger()
{
    if (ReadTag(stream_) != vaInteger) InvalidValue();
    return ReadInt32(stream_);
}

bool TReader::ReadBoolean()
{
    uint8_t tag = ReadTag(stream_);
    // Any tag other than the two boolean tags is refused, so a stored integer cannot pass as a
    // boolean.
    if (tag != vaTrue && tag != vaFalse) InvalidValue();
    return tag == vaTrue;
}

std::string TReader::ReadString()
{
    if (ReadTag(stream_) != vaString) InvalidValue();
    return ReadText(stream_);
}
