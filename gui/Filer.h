#pragma once
// The properties an object streams itself besides its plain settings:
// named values ("ImageFilename") and named blocks of bytes ("Data",
// "UserImages") that it declares in DefineProperties. A writer puts the
// stored ones into a stream one after another; a reader hands each back to
// the reading code the object declared for it. While a component's
// properties are written or read it is csWriting or csReading.
//
// In the stream every property is its name (a 32-bit length, then the
// characters) and its values, each a tag byte and the value; an empty name
// ends the list. A block of bytes is a 32-bit size and the bytes.
#include "Persistent.h"

#include <cstdint>
#include <functional>
#include <string>

class TComponent;
class TReader;
class TStream;
class TWriter;

class TFiler : public TObject {
public:
    std::string ClassName() const override { return "TFiler"; }

    using TReaderProc = std::function<void(TReader& reader)>;
    using TWriterProc = std::function<void(TWriter& writer)>;
    // A block's reader gets a stream of the block's bytes alone, at its start.
    using TStreamProc = std::function<void(TStream& stream)>;

    // A property of values, written through Write when HasData; readers
    // ignore HasData.
    virtual void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                                bool hasData) = 0;
    // A property that is a block of bytes.
    virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& read, const TStreamProc& write,
                                      bool hasData) = 0;

    // What the written object is compared with to decide what it stores:
    // an object of its kind holding the defaults it descends from, or null.
    TPersistent* Ancestor() const { return ancestor_; }

protected:
    TFiler(TStream& stream, TPersistent* ancestor) : stream_(stream), ancestor_(ancestor) {}

    // Asks Instance for its properties.
    void Define(TPersistent& instance) { instance.DefineProperties(*this); }
    // Sets or clears a component's csReading or csWriting.
    static void SetState(TComponent& component, unsigned flag, bool on);

    TStream& stream_;

private:
    TPersistent* ancestor_;
};

class TWriter : public TFiler {
public:
    explicit TWriter(TStream& stream, TPersistent* ancestor = nullptr) : TFiler(stream, ancestor) {}
    std::string ClassName() const override { return "TWriter"; }

    // Writes every property Instance declares with data, then the list's end.
    void WriteProperties(TPersistent& instance);

    void WriteInteger(int32_t value);
    void WriteBoolean(bool value);
    void WriteString(const std::string& value);

    void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& read, const TStreamProc& write,
                              bool hasData) override;

private:
    void WriteName(const std::string& name);
};

class TReader : public TFiler {
public:
    explicit TReader(TStream& stream) : TFiler(stream, nullptr) {}
    std::string ClassName() const override { return "TReader"; }

    // Reads a list WriteProperties wrote into Instance. A property Instance
    // does not declare, or a value of another kind than its reader asks
    // for, raises EReadError; a stream that ends early raises it too.
    void ReadProperties(TPersistent& instance);

    int32_t ReadInteger();
    bool ReadBoolean();
    std::string ReadString();

    void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& read, const TStreamProc& write,
                              bool hasData) override;

private:
    // The name of the property being read, and whether its reader ran.
    std::string reading_;
    bool found_ = false;
};
