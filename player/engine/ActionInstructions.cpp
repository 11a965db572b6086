// The instructions of the action machine, one case each.
#include <algorithm>
#include <cmath>

#include "ActionClips.h"
#include "ActionMachine.h"
#include "ActionText.h"
#include "Movie.h"
#include "SwfReader.h"

namespace tvmplayer {
namespace {

// Opcodes below 0x80 are one-byte records with no body. From 0x80 up, each record carries a
// little-endian 16-bit length and that many body bytes, and SkipActions depends on this split. Any
// code not listed here falls to the default case in Step and is skipped.
enum Action : uint8_t {
    DoEnd = 0x00,
    DoNextFrame = 0x04,
    DoPreviousFrame = 0x05,
    DoPlay = 0x06,
    DoStop = 0x07,
    DoToggleQuality = 0x08,
    DoStopSounds = 0x09,
    DoAdd = 0x0A,
    DoSubtract = 0x0B,
    DoMultiply = 0x0C,
    DoDivide = 0x0D,
    DoEquals = 0x0E,
    DoLess = 0x0F,
    DoAnd = 0x10,
    DoOr = 0x11,
    DoNot = 0x12,
    DoStringEquals = 0x13,
    DoStringLength = 0x14,
    DoStringExtract = 0x15,
    DoPopValue = 0x17,
    DoToIntegerAction = 0x18,
    DoGetVariable = 0x1C,
    DoSetVariable = 0x1D,
    DoSetTarget2 = 0x20,
    DoStringAdd = 0x21,
    DoGetProperty = 0x22,
    DoSetProperty = 0x23,
    DoCloneSprite = 0x24,
    DoRemoveSprite = 0x25,
    DoTraceAction = 0x26,
    DoStartDrag = 0x27,
    DoEndDrag = 0x28,
    DoStringLess = 0x29,
    DoThrow = 0x2A,
    DoCastOp = 0x2B,
    DoImplementsOp = 0x2C,
    DoRandomNumber = 0x30,
    DoMbStringLength = 0x31,
    DoCharToAscii = 0x32,
    DoAsciiToChar = 0x33,
    DoGetTime = 0x34,
    DoMbStringExtract = 0x35,
    DoMbCharToAscii = 0x36,
    DoMbAsciiToChar = 0x37,
    DoDelete = 0x3A,
    DoDelete2 = 0x3B,
    DoDefineLocal = 0x3C,
    DoCallFunction = 0x3D,
    DoReturn = 0x3E,
    DoModulo = 0x3F,
    DoNewObject = 0x40,
    DoDefineLocal2 = 0x41,
    DoInitArray = 0x42,
    DoInitObject = 0x43,
    DoTypeOf = 0x44,
    DoTargetPath = 0x45,
    DoEnumerate = 0x46,
    DoAdd2 = 0x47,
    DoLess2 = 0x48,
    DoEquals2 = 0x49,
    DoToNumberAction = 0x4A,
    DoToStringAction = 0x4B,
    DoPushDuplicate = 0x4C,
    DoStackSwap = 0x4D,
    DoGetMember = 0x4E,
    DoSetMember = 0x4F,
    DoIncrement = 0x50,
    DoDecrement = 0x51,
    DoCallMethod = 0x52,
    DoNewMethod = 0x53,
    DoInstanceOf = 0x54,
    DoEnumerate2 = 0x55,
    DoBitAnd = 0x60,
    DoBitOr = 0x61,
    DoBitXor = 0x62,
    DoBitLShift = 0x63,
    DoBitRShift = 0x64,
    DoBitURShift = 0x65,
    DoStrictEquals = 0x66,
    DoGreater = 0x67,
    DoStringGreater = 0x68,
    DoExtends = 0x69,
    DoGotoFrame = 0x81,
    DoGetUrl = 0x83,
    DoStoreRegister = 0x87,
    DoConstantPool = 0x88,
    DoWaitForFrame = 0x8A,
    DoSetTarget = 0x8B,
    DoGotoLabel = 0x8C,
    DoWaitForFrame2 = 0x8D,
    DoDefineFunction2 = 0x8E,
    DoTry = 0x8F,
    DoWith = 0x94,
    DoPush = 0x96,
    DoJump = 0x99,
    DoGetUrl2 = 0x9A,
    DoDefineFunction = 0x9B,
    DoIf = 0x9D,
    DoCall = 0x9E,
    DoGotoFrame2 = 0x9F,
};

// The offset of a jump, to the end of the block when it leads outside.
size_t JumpTarget(size_t next, int16_t offset, size_t size)
{
    // The sum is taken in 64 bits so that a negative offset cannot wrap a size_t. Example: next
    // 10, offset -20 gives -10, so the target is size. With next 10, offset 5 and size 12, the sum
    // is 15, past 12, so the target is also size. A target equal to size is allowed and ends the
    // block.
    int64_t target = static_cast<int64_t>(next) + offset;
    return target < 0 || target > static_cast<int64_t>(size) ? size : static_cast<size_t>(target);
}

// Reads the body's first two bytes as a little-endian signed offset. Bytes 0xFE 0xFF give -2. A
// body shorter than two bytes gives 0, a jump to the next record.
int16_t Signed16(std::span<const uint8_t> body)
{
    return body.size() < 2 ? 0 : static_cast<int16_t>(body[0] | body[1] << 8);
}

// Skips count whole action records from pc; answers where it ends.
size_t SkipActions(std::span<const uint8_t> code, size_t pc, size_t count)
{
    // A short record advances one byte. A long record advances its 3-byte header plus its length:
    // 0x96 followed by 0x05 0x00 advances 8. A long header cut off by the end of code ends the
    // skip at the end.
    for (size_t i = 0; i < count && pc < code.size(); ++i) {
        if (code[pc] < 0x80)
            pc += 1;
        else if (pc + 3 > code.size())
            return code.size();
        else
            pc += 3 + (code[pc + 1] | code[pc + 2] << 8);
    }
    // Clamps the case where a long record's length runs past the end of the code.
    return std::min(pc, code.size());
}

}

// Three xorshift steps, then division by 2^32, which maps a 32-bit state into [0, 1).
// DoRandomNumber multiplies this value by its limit and floors the result.
double ActionMachine::Random()
{
    // xorshift: the same movie gives the same pictures every time it is converted.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_ / 4294967296.0;
}

// The count is on top and the arguments lie beneath it, first argument nearest the top. For a
// stack of c, b, a, 3, the result is a, b, c. Only values above this context's StackBase can be
// taken, so a bad count never eats into a caller's values. A count of zero or less gives no
// arguments.
std::vector<Value> ActionMachine::PopArguments(Context& context)
{
    double count = ToInteger(ToNumber(Pop(context)));
    // StackBase may exceed the stack size, and the min keeps the subtraction from wrapping around.
    size_t available = stack_.size() - std::min(stack_.size(), context.StackBase);
    // Capping at 1e9 before the cast keeps a huge count from overflowing the conversion to size_t.
    // The available count then bounds it further.
    size_t taken = count <= 0 ? 0 : std::min(static_cast<size_t>(std::min(count, 1e9)), available);
    std::vector<Value> arguments;
    arguments.reserve(taken);
    for (size_t i = 0; i < taken; ++i) arguments.push_back(Pop(context));
    return arguments;
}

// Anything but a function object gives undefined. The new object inherits from the constructor's
// prototype member, or from nothing if that member is not an object. __constructor__ is stored
// DontEnum so enumeration does not list it.
Value ActionMachine::Construct(const Value& constructor, std::vector<Value> arguments)
{
    if (!constructor.IsObject() || !constructor.Object->IsFunction())
        return {};
    Value prototype = GetMember(constructor, "prototype");
    ScriptObject* made = NewObject(prototype.IsObject() ? prototype.Object : nullptr);
    made->Put("__constructor__", constructor, DontEnum);
    Value result = Invoke(constructor.Object, made, arguments, true);
    // Built-in constructors answer the object they made themselves.
    return result.IsObject() ? result : Value::FromObject(made);
}

// Runs one action record. code is its opcode, body its payload and next the offset just past it.
// Cases that branch or skip write context.Pc. The result is true only when the script has
// returned: by DoReturn directly, or from inside a With or Try block.
bool ActionMachine::Step(Context& context, uint8_t code, std::span<const uint8_t> body, size_t next)
{
    auto pop = [&] { return Pop(context); };
    auto number = [&] { return ToNumber(Pop(context)); };
    auto text = [&] { return ToString(Pop(context)); };
    // The right operand is on top and is popped first. Pushing 7 and then 2 and subtracting gives
    // 5.
    auto binary = [&](auto operation) {
        double b = number(), a = number();
        Push(Value::FromNumber(operation(a, b)));
    };
    // Both operands go through ToInt32 before the operation, and the 32-bit result is pushed back
    // as a number.
    auto bits = [&](auto operation) {
        int32_t b = ToInt32(number()), a = ToInt32(number());
        Push(Value::FromNumber(operation(a, b)));
    };
    // Null when there is no target or the target is not a clip. This turns the timeline cases
    // below into no-ops.
    auto timeline = [&]() -> Timeline* {
        ScriptObject* clip = context.Target;
        return clip && clip->Clip ? clip->Clip->Frames() : nullptr;
    };
    SwfReader reader(body);

    switch (code) {
    case DoNextFrame:
        if (Timeline* frames = timeline())
            frames->NextFrame();
        break;
    case DoPreviousFrame:
        if (Timeline* frames = timeline())
            frames->PreviousFrame();
        break;
    case DoPlay:
        if (Timeline* frames = timeline())
            frames->Play();
        break;
    case DoStop:
        if (Timeline* frames = timeline())
            frames->Stop();
        break;
    // Only Low turns into High. Any other quality, High included, becomes Low. A null Quality
    // pointer leaves everything unchanged.
    case DoToggleQuality:
        if (Quality)
            *Quality = *Quality == RenderQuality::Low ? RenderQuality::High : RenderQuality::Low;
        break;
    case DoStopSounds:
        events_.StopSounds();
        break;
    case DoGotoFrame:
        GotoFrame(context.Target, reader.U16(), false);
        break;
    case DoGotoLabel:
        GotoLabel(context.Target, reader.String(), false);
        break;
    // The URL is read in its own statement so that it is taken from the body before the window.
    // Reading both inside one call would leave their order unspecified.
    case DoGetUrl: {
        std::string url = reader.String();
        GetUrl(url, reader.String());
        break;
    }
    // frame is compared as a zero-based index. With 10 frames, frame 12 skips the next skip
    // actions and frame 9 skips none.
    case DoWaitForFrame: {
        uint16_t frame = reader.U16();
        uint8_t skip = reader.U8();
        // Movies are read whole before they play: a frame that exists is loaded.
        Timeline* frames = timeline();
        if (!frames || frame >= frames->FrameCount())
            context.Pc = SkipActions(context.Code, next, skip);
        break;
    }
    case DoWaitForFrame2: {
        uint8_t skip = reader.U8();
        Value frame = pop();
        Timeline* frames = timeline();
        // This form takes a one-based frame, hence the minus one. The negated comparison also
        // skips when the frame does not convert to a number, since NaN < count is false. With 2
        // frames, frame 3 gives index 2 and skips.
        double index = ToNumber(frame) - 1;
        if (!frames || !(index < static_cast<double>(frames->FrameCount())))
            context.Pc = SkipActions(context.Code, next, skip);
        break;
    }
    case DoSetTarget: {
        std::string name = reader.String();
        // An empty name restores the target the script started with.
        context.Target = name.empty() ? context.Original : FindClipFrom(context, name);
        break;
    }
    case DoSetTarget2: {
        Value target = pop();
        // Only the empty string restores the original target. Any other value, an empty non-string
        // included, is resolved as a clip.
        bool blank = target.IsString() && target.Text().empty();
        context.Target = blank ? context.Original : ClipFromValue(context, target);
        break;
    }
    case DoPush:
        PushAll(context, body);
        break;
    case DoPopValue:
        pop();
        break;
    case DoAdd:
        binary([](double a, double b) { return a + b; });
        break;
    case DoSubtract:
        binary([](double a, double b) { return a - b; });
        break;
    case DoMultiply:
        binary([](double a, double b) { return a * b; });
        break;
    case DoDivide: {
        // Before version 5, 1/0 pushes the string "#ERROR#". From version 5 on it pushes Infinity.
        double b = number(), a = number();
        // Version 4 players printed a division by zero as an error.
        if (b == 0 && version_ < 5)
            Push(Value::FromString("#ERROR#"));
        else
            Push(Value::FromNumber(a / b));
        break;
    }
    case DoModulo:
        // fmod keeps the sign of the dividend: -7 modulo 3 gives -1.
        binary([](double a, double b) { return std::fmod(a, b); });
        break;
    case DoEquals: {
        // Both sides are compared as numbers, so a NaN operand makes the result false.
        double b = number(), a = number();
        Push(Result(a == b));
        break;
    }
    case DoLess: {
        double b = number(), a = number();
        Push(Result(a < b));
        break;
    }
    case DoAnd: {
        bool b = ToBoolean(pop(), version_), a = ToBoolean(pop(), version_);
        Push(Result(a && b));
        break;
    }
    case DoOr: {
        bool b = ToBoolean(pop(), version_), a = ToBoolean(pop(), version_);
        Push(Result(a || b));
        break;
    }
    case DoNot:
        Push(Result(!ToBoolean(pop(), version_)));
        break;
    case DoStringEquals: {
        // std::string comparison orders by bytes, not by characters or locale.
        std::string b = text(), a = text();
        Push(Result(a == b));
        break;
    }
    case DoStringLess: {
        std::string b = text(), a = text();
        Push(Result(a < b));
        break;
    }
    case DoStringGreater: {
        std::string b = text(), a = text();
        Push(Result(a > b));
        break;
    }
    case DoStringLength:
        // Counts bytes, while DoMbStringLength counts UTF-8 characters: "é" gives 2 here and 1
        // there.
        Push(Value::FromNumber(static_cast<double>(text().size())));
        break;
    case DoMbStringLength:
        Push(Value::FromNumber(static_cast<double>(Utf8Length(text()))));
        break;
    case DoStringAdd: {
        std::string b = text(), a = text();
        // The combined length is checked and accounted for before the concatenated string is
        // built.
        CheckTextLength(a.size() + b.size());
        Allocate(a.size() + b.size());
        Push(Value::FromString(a + b));
        break;
    }
    case DoStringExtract:
    case DoMbStringExtract: {
        // Pops the count, then the one-based index, then the string. "hello" with index 2 and
        // count 3 gives "ell".
        double count = ToInteger(number()), index = ToInteger(number());
        std::string source = text();
        Push(Value::FromString(code == DoStringExtract ? ExtractBytes(source, index - 1, count)
                                                     : Utf8Substring(source, index - 1, count)));
        break;
    }
    case DoCharToAscii: {
        std::string source = text();
        // The cast to unsigned char keeps bytes at 0x80 and above positive, from 0 to 255. An
        // empty string gives 0.
        Push(Value::FromNumber(source.empty() ? 0 : static_cast<unsigned char>(source[0])));
        break;
    }
    case DoMbCharToAscii: {
        std::string source = text();
        Push(Value::FromNumber(source.empty() ? 0 : Utf8CodeAt(source, 0)));
        break;
    }
    case DoAsciiToChar:
        // Only the low 8 bits are kept: 321 becomes 65.
        Push(Value::FromString(std::string(1, static_cast<char>(ToInt32(number()) & 0xFF))));
        break;
    case DoMbAsciiToChar:
        Push(Value::FromString(Utf8FromCode(static_cast<uint32_t>(ToInt32(number())))));
        break;
    case DoToIntegerAction:
        Push(Value::FromNumber(ToInteger(number())));
        break;
    case DoToNumberAction:
        Push(Value::FromNumber(number()));
        break;
    case DoToStringAction:
        Push(Value::FromString(text()));
        break;
    case DoGetVariable: {
        std::string name = text();
        Push(GetScoped(context, name));
        break;
    }
    case DoSetVariable: {
        // The value is on top and the variable name is beneath it.
        Value value = pop();
        SetScoped(context, text(), value);
        break;
    }
    case DoDefineLocal: {
        Value value = pop();
        std::string name = text();
        (context.Locals ? context.Locals : context.Home())->Put(name, value);
        break;
    }
    case DoDefineLocal2: {
        std::string name = text();
        ScriptObject* home = context.Locals ? context.Locals : context.Home();
        // Only declares the name. An existing value is left as it is.
        if (!home->Find(name))
            home->Put(name, Value());
        break;
    }
    case DoGetProperty: {
        // Saturating keeps an out-of-range number from overflowing the int. If the target does not
        // resolve to a clip, undefined is pushed.
        int index = ToSaturatedInt32(number());
        ScriptObject* clip = ClipFromValue(context, pop());
        Value property;
        if (clip)
            GetClipProperty(*this, clip, ClipPropertyName(index), property);
        Push(property);
        break;
    }
    case DoSetProperty: {
        // Pops in the order value, property index, target.
        Value value = pop();
        int index = ToSaturatedInt32(number());
        if (ScriptObject* clip = ClipFromValue(context, pop()))
            SetClipProperty(*this, clip, ClipPropertyName(index), value);
        break;
    }
    case DoCloneSprite: {
        // Pops in the order depth, new name, source clip. Nothing is duplicated if the source is
        // not a clip.
        double depth = number();
        std::string name = text();
        if (ScriptObject* source = ClipFromValue(context, pop()))
            DuplicateClip(*this, source, name, depth);
        break;
    }
    case DoRemoveSprite:
        if (ScriptObject* clip = ClipFromValue(context, pop()))
            RemoveClip(*this, clip);
        break;
    case DoStartDrag: {
        // Only removes the operands, which keeps the stack balanced: target and lock flag, then
        // the constrain flag, then four bounds when that flag is true.
        pop();
        pop();
        if (ToBoolean(pop(), version_))
            for (int i = 0; i < 4; ++i) pop();
        break;
    }
    case DoEndDrag:
        break;
    case DoTraceAction: {
        Value value = pop();
        // Undefined is traced as the word undefined, whatever ToString would give for it.
        events_.Trace(value.IsUndefined() ? "undefined" : ToString(value));
        break;
    }
    case DoRandomNumber: {
        double limit = ToInteger(number());
        // With a limit of 10 and a Random() of 0.37, the result is 3. A limit of zero or less
        // gives 0.
        Push(Value::FromNumber(limit <= 0 ? 0 : std::floor(Random() * limit)));
        break;
    }
    case DoGetTime:
        Push(Value::FromNumber(Elapsed));
        break;
    case DoGetUrl2: {
        // The window is on top of the URL. With LoadTargetFlag set, the window is also resolved as
        // a clip target.
        uint8_t flags = reader.U8();
        std::string window = text();
        std::string url = text();
        GetUrl(url, window, flags, (flags & LoadTargetFlag) ? FindClipFrom(context, window) : nullptr);
        break;
    }
    case DoGotoFrame2: {
        uint8_t flags = reader.U8();
        // Flag bit 2 says a 16-bit bias follows in the body. Bit 1 is passed on to Goto.
        double bias = (flags & 2) ? reader.U16() : 0;
        Value frame = pop();
        ScriptObject* clip = context.Target;
        // A "target:frame" string splits at its last colon: "/menu:start" goes to frame "start" of
        // /menu. The bias is added only to non-string frames: frame 3 with bias 10 becomes 13.
        if (frame.IsString()) {
            std::string name = frame.Text();
            size_t colon = name.rfind(':');
            if (colon != std::string::npos) {
                clip = FindClipFrom(context, name.substr(0, colon));
                frame = Value::FromString(name.substr(colon + 1));
            }
        } else if (bias != 0) {
            frame = Value::FromNumber(ToNumber(frame) + bias);
        }
        Goto(clip, frame, flags & 1);
        break;
    }
    case DoCall: {
        Value frame = pop();
        // The frame is used as a string, with the same "target:frame" split as in DoGotoFrame2.
        // Without a colon, the frame runs on context.Home() rather than on the current target.
        std::string name = ToString(frame);
        ScriptObject* clip = context.Home();
        size_t colon = name.rfind(':');
        if (colon != std::string::npos) {
            clip = FindClipFrom(context, name.substr(0, colon));
            name = name.substr(colon + 1);
        }
        CallFrame(clip, name);
        break;
    }
    case DoJump:
        // Offsets count from the record after the jump, and JumpTarget clamps any destination that
        // leads out of the block.
        context.Pc = JumpTarget(next, Signed16(body), context.Code.size());
        break;
    case DoIf:
        if (ToBoolean(pop(), version_))
            context.Pc = JumpTarget(next, Signed16(body), context.Code.size());
        break;
    case DoConstantPool: {
        // A new vector is built and swapped in, so a pool still held elsewhere through the shared
        // pointer is not altered.
        auto pool = std::make_shared<std::vector<std::string>>();
        uint16_t count = reader.U16();
        for (uint16_t i = 0; i < count; ++i) pool->push_back(reader.String());
        context.Pool = std::move(pool);
        break;
    }
    case DoStoreRegister: {
        // The top value is copied, not popped. With nothing above StackBase the register gets
        // undefined, and an index past the register count is ignored.
        uint8_t index = reader.U8();
        if (index < context.Registers.size())
            context.Registers[index] = stack_.size() > context.StackBase ? stack_.back() : Value();
        break;
    }
    case DoPushDuplicate: {
        Value top = pop();
        Push(top);
        Push(top);
        break;
    }
    case DoStackSwap: {
        // Exchanges the top two values: x, y becomes y, x.
        Value a = pop(), b = pop();
        Push(a);
        Push(b);
        break;
    }
    case DoIncrement:
        Push(Value::FromNumber(number() + 1));
        break;
    case DoDecrement:
        Push(Value::FromNumber(number() - 1));
        break;
    case DoAdd2: {
        Value b = pop(), a = pop();
        Push(this->Add2(a, b));
        break;
    }
    case DoLess2: {
        Value b = pop(), a = pop();
        Push(this->Less2(a, b));
        break;
    }
    case DoGreater: {
        Value b = pop(), a = pop();
        // a > b is computed as b < a with Less2.
        Push(this->Less2(b, a));
        break;
    }
    case DoEquals2: {
        Value b = pop(), a = pop();
        Push(Value::Boolean(this->Equals2(a, b)));
        break;
    }
    case DoStrictEquals: {
        Value b = pop(), a = pop();
        // Values of different Type are never strictly equal. Otherwise Equals2 decides.
        Push(Value::Boolean(a.Type == b.Type && this->Equals2(a, b)));
        break;
    }
    case DoBitAnd:
        bits([](int32_t a, int32_t b) { return static_cast<double>(a & b); });
        break;
    case DoBitOr:
        bits([](int32_t a, int32_t b) { return static_cast<double>(a | b); });
        break;
    case DoBitXor:
        bits([](int32_t a, int32_t b) { return static_cast<double>(a ^ b); });
        break;
    case DoBitLShift:
        // Shift counts use only their low 5 bits, so 1 << 33 gives 2. The left shift is done
        // unsigned to avoid signed overflow.
        bits([](int32_t a, int32_t b) { return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31))); });
        break;
    case DoBitRShift:
        bits([](int32_t a, int32_t b) { return static_cast<double>(a >> (b & 31)); });
        break;
    case DoBitURShift:
        // The result is unsigned: -1 >>> 0 gives 4294967295.
        bits([](int32_t a, int32_t b) { return static_cast<double>(static_cast<uint32_t>(a) >> (b & 31)); });
        break;
    case DoGetMember: {
        // The member name is on top of the object.
        std::string name = text();
        Value object = pop();
        Push(this->GetMember(object, name));
        break;
    }
    case DoSetMember: {
        // Pops in the order value, member name, object.
        Value value = pop();
        std::string name = text();
        this->SetMember(pop(), name, value);
        break;
    }
    case DoDelete: {
        std::string name = text();
        Value object = pop();
        // Deleting from a non-object pushes false.
        Push(Value::Boolean(object.IsObject() && object.Object->Remove(name)));
        break;
    }
    case DoDelete2: {
        std::string name = text();
        bool removed = false;
        // Scopes are searched innermost first, and the search stops at the first one that removes
        // the name. context.Home() is tried only when no scope held it.
        for (auto scope = context.Scope.rbegin(); scope != context.Scope.rend() && !removed; ++scope)
            removed = (*scope)->Remove(name);
        if (!removed)
            removed = context.Home()->Remove(name);
        Push(Value::Boolean(removed));
        break;
    }
    case DoInitArray: {
        // Pops a count, then that many elements: the first one popped becomes element 0.
        std::vector<Value> elements = PopArguments(context);
        Push(Value::FromObject(NewArray(std::move(elements))));
        break;
    }
    case DoInitObject: {
        double count = ToInteger(number());
        ScriptObject* object = NewObject();
        // Each pair has its value on top and its name beneath. The loop stops early if the stack
        // reaches StackBase.
        for (double i = 0; i < count && stack_.size() > context.StackBase; ++i) {
            Value value = pop();
            object->Put(text(), value);
        }
        Push(Value::FromObject(object));
        break;
    }
    case DoNewObject: {
        // Pops the constructor's name, then the argument count and arguments. The constructor is
        // looked up through the scope chain.
        std::string name = text();
        std::vector<Value> arguments = PopArguments(context);
        Push(Construct(GetScoped(context, name), std::move(arguments)));
        break;
    }
    case DoNewMethod: {
        Value name = pop();
        Value object = pop();
        std::vector<Value> arguments = PopArguments(context);
        // With an undefined or empty name, the object itself is the constructor.
        bool none = name.IsUndefined() || (name.IsString() && name.Text().empty());
        Value constructor = none ? object : this->GetMember(object, ToString(name));
        Push(Construct(constructor, std::move(arguments)));
        break;
    }
    case DoCallFunction: {
        std::string name = text();
        std::vector<Value> arguments = PopArguments(context);
        // A clip's method found on the timeline, or on a clip in scope, acts on that clip.
        ScriptObject* holder = nullptr;
        // The lookup reports which object held the name. It becomes this only when that object is
        // a clip.
        Value function = GetScoped(context, name, &holder);
        Push(this->Call(function, holder && holder->Clip ? holder : nullptr, arguments));
        break;
    }
    case DoCallMethod: {
        Value name = pop();
        Value object = pop();
        std::vector<Value> arguments = PopArguments(context);
        bool none = name.IsUndefined() || (name.IsString() && name.Text().empty());
        Value function = none ? object : this->GetMember(object, ToString(name));
        // A direct call, with no method name, passes no this.
        ScriptObject* self = none ? nullptr : ToObject(object);
        Push(this->Call(function, self, arguments));
        break;
    }
    case DoReturn:
        // Stores the popped value as the result and ends this run by answering true.
        context.Result = pop();
        return true;
    case DoThrow:
        // The value leaves Step as a C++ exception, which the Try and With handling lets
        // propagate.
        throw ScriptThrow{pop()};
    case DoTypeOf:
        Push(Value::FromString(TypeName(pop())));
        break;
    case DoInstanceOf: {
        Value constructor = pop();
        Value object = pop();
        Push(Value::Boolean(IsInstance(object, constructor)));
        break;
    }
    case DoCastOp: {
        // The operand order is the reverse of DoInstanceOf: the object is on top. A failed cast
        // pushes null.
        Value object = pop();
        Value constructor = pop();
        Push(IsInstance(object, constructor) ? object : Value::Null());
        break;
    }
    case DoImplementsOp: {
        // Removes the constructor and its interface list without recording anything.
        pop();
        PopArguments(context);
        break;
    }
    case DoExtends: {
        Value superclass = pop();
        Value subclass = pop();
        // Gives the subclass a new prototype that inherits from the superclass's prototype and
        // names both classes as DontEnum members. Unless both operands are objects, nothing
        // changes.
        if (subclass.IsObject() && superclass.IsObject()) {
            Value parent = this->GetMember(superclass, "prototype");
            ScriptObject* prototype = NewObject(parent.IsObject() ? parent.Object : nullptr);
            prototype->Put("__constructor__", superclass, DontEnum);
            prototype->Put("constructor", subclass, DontEnum);
            subclass.Object->Put("prototype", Value::FromObject(prototype), DontEnum);
        }
        break;
    }
    case DoTargetPath: {
        Value object = pop();
        // Only clips have a target path. Any other value gives undefined.
        Push(object.IsObject() && object.Object->Clip ? Value::FromString(this->TargetPath(object.Object)) : Value());
        break;
    }
    case DoEnumerate:
    case DoEnumerate2: {
        // DoEnumerate looks the object up by name; DoEnumerate2 takes it from the stack. Null goes
        // down first as the end marker beneath the names. The walk follows the prototype chain for
        // at most MaxCallDepth links, so a looping chain still ends. Array indices are pushed from
        // highest to lowest.
        Value object = code == DoEnumerate ? GetScoped(context, text()) : pop();
        Push(Value::Null());
        if (object.IsObject())
            for (int i = 0; object.Object && i < MaxCallDepth; ++i, object.Object = object.Object->Prototype) {
                if (object.Object->Kind == ObjectKind::Array)
                    for (size_t e = object.Object->Elements.size(); e-- > 0;)
                        Push(Value::FromString(std::to_string(e)));
                for (const std::string& name : object.Object->Names()) Push(Value::FromString(name));
            }
        break;
    }
    case DoWith: {
        // size is the length of the block that follows the record. When the operand is not an
        // object, the whole block is skipped.
        size_t size = reader.U16();
        Value object = pop();
        size_t end = std::min(context.Code.size(), next + size);
        if (!object.IsObject()) {
            context.Pc = end;
            break;
        }
        context.Scope.push_back(object.Object);
        bool returned = false;
        try {
            // The block runs nested from next to end, with the object as the innermost scope.
            returned = Run(context, next, end);
        } catch (...) {
            // The scope is popped before rethrowing, so an enclosing handler sees the scope chain
            // as it was before the block.
            context.Scope.pop_back();
            throw;
        }
        context.Scope.pop_back();
        return returned;
    }
    case DoTry: {
        bool returned = false;
        // Try reports through returned whether a return happened inside its blocks. That result is
        // passed up to stop the caller.
        this->Try(context, body, next, returned);
        return returned;
    }
    case DoDefineFunction:
    case DoDefineFunction2:
        // Both forms share one definer, and the flag marks the second form.
        this->DefineFunction(context, body, code == DoDefineFunction2, next);
        break;
    default:
        // Unknown actions are skipped, as the player does.
        break;
    }
    return false;
}

}
