/*
 * Gives scripts the TextField and TextFormat objects. A property read or write on a text field is
 * matched by name (caseless before version 7) and acts directly on the EditText that FieldOf
 * returns. The field's text is kept as styled runs. They are built lazily from its initial text,
 * as HTML or plain text, and replaced only through SetRuns, which checks the length and charges
 * the machine's instruction and memory budgets. A field bound to a variable first takes the
 * variable's value before any text-derived read, and writes its text back after every text change.
 * After each property write or formatting call, Fit resizes an auto-sizing field to its laid-out
 * text. InstallTextFields registers the constructors, the prototype methods and the clip method
 * createTextField.
 */
#include "ActionTextField.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "ActionBuiltins.h"
#include "ActionClips.h"
#include "ActionMachine.h"
#include "ActionText.h"
#include "DeviceFont.h"
#include "DisplayList.h"
#include "HtmlText.h"
#include "TextRuns.h"
#include "TextFields.h"

namespace tvmplayer {
namespace {

// The first seventeen enumerators must stay in the order of FieldPropertyNames, because PropertyOf
// casts the matching index to this enum; None, last, means no match.
enum class FieldProperty {
    Text, HtmlText, Html, TextColor, Background, BackgroundColor, Border, BorderColor, Multiline, WordWrap,
    Password, EmbedFonts, Length, AutoSize, TextWidth, TextHeight, Variable, None
};

// Entry i names FieldProperty i, so a new property must be added here and to the enum at the same
// position.
constexpr std::array<const char*, 17> FieldPropertyNames = {
    "text",      "htmlText", "html",     "textColor",  "background", "backgroundColor", "border",
    "borderColor", "multiline", "wordWrap", "password", "embedFonts", "length",          "autoSize",
    "textWidth", "textHeight", "variable",
};

// The position in this array is used as EditText::Fit's value in both directions: the getter
// indexes it by the integer value of AutoSize, and the setter casts the matching index back.
const char* const FitNames[] = {"none", "left", "center", "right"};

// The text's extent as the field lays it out, in twips.
Box TextExtent(ActionMachine& machine, const EditText& field)
{
    // The root timeline's current frame is passed to FieldSpans; without a timeline, frame 0 is
    // used.
    Timeline* frames = machine.Root()->Clip->Frames();
    size_t frame = frames ? frames->Current() : 0;
    std::vector<TextSpan> spans = FieldSpans(field, nullptr, *machine.CurrentMovie().Characters, frame);
    FieldMetrics metrics;
    // The layout width is the field's width less one gutter on each side.
    TextBox layout{field.XMax - field.XMin - 2 * FieldGutter, field.WordWrap, field.Multiline};
    Box extent;
    // Only XMax and YMax grow. They reach the right edge of each glyph (X plus advance) and the
    // lowest point below its baseline (Y plus the descent of its style).
    for (const PlacedGlyph& glyph : LayOutText(spans, layout, metrics)) {
        double ascent = 0, descent = 0;
        metrics.Extents(spans[glyph.Span].Style, ascent, descent);
        extent.XMax = std::max(extent.XMax, glyph.X + glyph.Advance);
        extent.YMax = std::max(extent.YMax, glyph.Y + descent);
    }
    return extent;
}

// A field that sizes itself to its text, about the edge it keeps.
void Fit(ActionMachine& machine, EditText& field)
{
    // A field without auto-size keeps the bounds it was given.
    if (field.AutoSize == EditText::Fit::None)
        return;
    Box extent = TextExtent(machine, field);
    // The height always follows the text: the top stays where it is, and the bottom moves to the
    // text's bottom plus one gutter above and one below.
    field.YMax = field.YMin + extent.YMax + 2 * FieldGutter;
    // Wrapping text keeps its width.
    if (field.WordWrap)
        return;
    // Example with XMin 100, XMax 1100 (now 1000) and a width of 600: Left gives 100..700, Centre
    // gives 100 + (1000 - 600) / 2 = 300, so 300..900, and Right gives 1100 - 600 = 500, so
    // 500..1100.
    double width = extent.XMax + 2 * FieldGutter, now = field.XMax - field.XMin;
    double left = field.AutoSize == EditText::Fit::Left     ? field.XMin
                  : field.AutoSize == EditText::Fit::Centre ? field.XMin + (now - width) / 2
                                                            : field.XMax - width;
    field.XMin = left;
    field.XMax = left + width;
}

std::string Lower(std::string text)
{
    // Each char is cast to unsigned char before tolower, since passing a negative value to tolower
    // is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names are matched without case before version 7, with it from then on.
FieldProperty PropertyOf(ActionMachine& machine, const std::string& name)
{
    // In version 6, "TEXTCOLOR" finds TextColor; from version 7 on, only "textColor" does.
    bool caseless = machine.Version() < 7;
    std::string wanted = caseless ? Lower(name) : name;
    for (size_t i = 0; i < FieldPropertyNames.size(); ++i)
        if (wanted == (caseless ? Lower(FieldPropertyNames[i]) : FieldPropertyNames[i]))
            return static_cast<FieldProperty>(i);
    return FieldProperty::None;
}

// The field as the script sees it: its own from the first time a script
// works on it.
EditText* FieldOf(ScriptObject* object)
{
    // Null for a null object, an object without a clip, or a clip with no placed object. Every
    // caller then treats the object as not a field.
    PlacedObject* placed = object && object->Clip ? object->Clip->Placed() : nullptr;
    return placed ? OwnField(*placed) : nullptr;
}

Colour Rgb(ActionMachine& machine, const Value& value)
{
    // Keeps the low 24 bits as RGB and forces full alpha: 0x12345678 becomes 0xFF345678, and -1
    // becomes 0xFFFFFFFF.
    return 0xFF000000u | (static_cast<uint32_t>(ToInt32(machine.ToNumber(value))) & 0xFFFFFF);
}

double Pixels(ActionMachine& machine, const Value& value)
{
    double number = machine.ToNumber(value);
    // NaN and infinities become 0. Other numbers are clamped to ±1e6, so later multiplication by
    // 20 into twips stays bounded.
    return std::isfinite(number) ? std::clamp(number, -1e6, 1e6) : 0;
}

// TextFormat's properties, in the order its constructor takes them.
constexpr std::array<const char*, 13> FormatNames = {
    "font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
    "leftMargin", "rightMargin", "indent", "leading",
};

// What a script's TextFormat sets: null and undefined set nothing.
TextFormat ReadFormat(ActionMachine& machine, const Value& object)
{
    TextFormat format;
    // given fetches the member into value and reports whether it is neither undefined nor null.
    // Only then is the matching optional of the format filled.
    auto given = [&](const char* name, Value& value) {
        value = machine.GetMember(object, name);
        return !value.IsUndefined() && !value.IsNull();
    };
    auto flag = [&](const Value& value) { return ToBoolean(value, machine.Version()); };
    Value value;
    if (given("font", value)) format.Font = machine.ToString(value);
    // Size arrives in pixels, is clamped to [0, 1000] and is stored in twips, so 12 becomes 240.
    if (given("size", value)) format.Size = std::clamp(Pixels(machine, value), 0.0, 1000.0) * 20;
    if (given("color", value)) format.Argb = Rgb(machine, value);
    if (given("bold", value)) format.Bold = flag(value);
    if (given("italic", value)) format.Italic = flag(value);
    if (given("underline", value)) format.Underline = flag(value);
    if (given("url", value)) format.Url = machine.ToString(value);
    if (given("target", value)) format.Target = machine.ToString(value);
    if (given("align", value)) format.Align = AlignNamed(machine.ToString(value));
    // One loop reads the four pixel measures. FormatNames[9..12] are leftMargin, rightMargin,
    // indent and leading, in the same order as this array, and each is stored in twips.
    std::optional<double>* margins[] = {&format.LeftMargin, &format.RightMargin, &format.Indent, &format.Leading};
    for (size_t i = 0; i < 4; ++i)
        if (given(FormatNames[9 + i], value))
            *margins[i] = Pixels(machine, value) * 20;
    return format;
}

// A TextFormat object; what format leaves unset is null.
Value NewFormat(ActionMachine& machine, const TextFormat& format)
{
    // The prototype is looked up on the global TextFormat at each call. If that member is not an
    // object, NewObject receives null.
    Value textFormat = machine.GetMember(Value::FromObject(machine.Global()), "TextFormat");
    Value prototype = machine.GetMember(textFormat, "prototype");
    ScriptObject* object = machine.NewObject(prototype.IsObject() ? prototype.Object : nullptr);
    // All thirteen properties are put, each either converted or as null, so a returned format
    // always carries every name.
    auto put = [&](const char* name, const auto& property, auto convert) {
        object->Put(name, property ? convert(*property) : Value::Null());
    };
    auto text = [](const std::string& value) { return Value::FromString(value); };
    auto flag = [](bool value) { return Value::Boolean(value); };
    auto pixels = [](double twips) { return Value::FromNumber(twips / 20); };
    put("font", format.Font, text);
    put("size", format.Size, pixels);
    // Alpha is dropped when the colour is given back, mirroring Rgb.
    put("color", format.Argb, [](Colour argb) { return Value::FromNumber(argb & 0xFFFFFF); });
    put("bold", format.Bold, flag);
    put("italic", format.Italic, flag);
    put("underline", format.Underline, flag);
    put("url", format.Url, text);
    put("target", format.Target, text);
    put("align", format.Align, [](TextAlign align) { return Value::FromString(AlignName(align)); });
    put("leftMargin", format.LeftMargin, pixels);
    put("rightMargin", format.RightMargin, pixels);
    put("indent", format.Indent, pixels);
    put("leading", format.Leading, pixels);
    return Value::FromObject(object);
}

// Runs keep the names of their fonts; they are found when drawn.
const FontLookup NoFonts = [](const std::string&, bool, bool) -> const Font* { return nullptr; };

// How new text in the field looks.
TextSpan NewText(const EditText& field)
{
    // New text takes the field's default character style and paragraph, which setNewTextFormat and
    // the textColor setter change.
    TextSpan span;
    span.Style = field.Style;
    span.Paragraph = field.Paragraph;
    return span;
}

// The field's text in runs, made from its initial text on first use.
TextRuns& RunsOf(EditText& field)
{
    // The runs are built once, on first use. After that only SetRuns replaces them, so later
    // changes to InitialText have no effect.
    if (!field.Runs) {
        field.Runs = field.Html ? ParseHtmlText(field.InitialText, NewText(field), NoFonts)
                                : PlainText(field.InitialText, NewText(field));
        Tidy(*field.Runs);
    }
    return *field.Runs;
}

std::string TextOf(EditText& field)
{
    // Lengths and indices elsewhere count RunsText's characters, not the bytes of this UTF-8
    // string.
    return Utf8Encode(RunsText(RunsOf(field)));
}

// The field's text from now on; checked and paid for.
void SetRuns(ActionMachine& machine, EditText& field, TextRuns runs)
{
    // The runs are tidied before they are measured, and the field gets them only after the checks
    // and charges. Memory counts one char32_t per character plus one TextSpan per run, and one
    // instruction is charged per character.
    Tidy(runs);
    size_t length = 0;
    for (const TextSpan& run : runs) length += run.Text.size();
    CheckTextLength(length);
    machine.Allocate(length * sizeof(char32_t) + runs.size() * sizeof(TextSpan));
    machine.Charge(length);
    field.Runs = std::move(runs);
}

// The variable a bound field shows: the object it lies in and its name
// there; null for a field bound to none.
ScriptObject* BoundOwner(ActionMachine& machine, ScriptObject* object, const EditText& field, std::string& name)
{
    // The variable path is taken relative to the field's parent clip. A field with no variable
    // name or no parent has no owner.
    ScriptObject* parent = object->Clip->Parent;
    if (field.Variable.empty() || !parent)
        return nullptr;
    return machine.VariableOwner(FieldVariablePath(machine.TargetPath(parent), field.Variable), name);
}

// What a bound field and its variable hold alike: its text, as HTML in an
// HTML field.
std::string VariableText(EditText& field)
{
    // An HTML field's variable holds HTML markup, and a plain field's variable holds plain text.
    return field.Html ? WriteHtmlText(RunsOf(field)) : TextOf(field);
}

// A bound field shows its variable's value once it has one, so that is the
// text a script reads of it.
void FollowVariable(ActionMachine& machine, ScriptObject* object, EditText& field)
{
    std::string name;
    ScriptObject* owner = BoundOwner(machine, object, field, name);
    // When no owner is found, or the variable is still undefined, the field keeps its own text.
    Value value = owner ? machine.GetMember(Value::FromObject(owner), name) : Value();
    if (value.IsUndefined())
        return;
    std::string text = machine.ToString(value);
    // The runs are rebuilt only when the text differs, so unchanged reads cost nothing from the
    // budgets.
    if (text != VariableText(field))
        SetRuns(machine, field, field.Html ? ParseHtmlText(text, NewText(field), NoFonts) : PlainText(text, NewText(field)));
}

// Text a script gives a bound field becomes its variable's value.
void TellVariable(ActionMachine& machine, ScriptObject* object, EditText& field)
{
    std::string name;
    // Writes through SetMember, so the owner's ordinary member rules apply to the write.
    if (ScriptObject* owner = BoundOwner(machine, object, field, name))
        machine.SetMember(Value::FromObject(owner), name, Value::FromString(VariableText(field)));
}

size_t Index(ActionMachine& machine, const Value& value)
{
    double number = machine.ToNumber(value);
    // Non-finite, zero and negative numbers give 0, and others are truncated and capped at 1e9:
    // 3.7 gives 3, and -2 gives 0.
    return std::isfinite(number) && number > 0 ? static_cast<size_t>(std::min(number, 1e9)) : 0;
}

// The characters the first given arguments name: all of them for none, one
// for one index, [begin, end) for two.
std::pair<size_t, size_t> RangeOf(NativeCall& call, size_t given)
{
    // SIZE_MAX as the end stands for the rest of the text and is passed on as it is.
    if (given == 0)
        return {0, SIZE_MAX};
    size_t begin = Index(call.Machine, call.Argument(0));
    // One index 4 gives [4, 5), and indices 2 and 6 give [2, 6).
    return {begin, given == 1 ? begin + 1 : Index(call.Machine, call.Argument(1))};
}

// The wrapped body runs only when this is a text field; otherwise the method returns undefined.
template <class Body>
NativeFunction FieldMethod(Body body)
{
    return [body](NativeCall& call) -> Value {
        EditText* field = FieldOf(call.This);
        return field ? body(call, *field) : Value();
    };
}

}

bool GetFieldProperty(ActionMachine& machine, ScriptObject* object, const std::string& name, Value& value)
{
    // Returns false, leaving value untouched, when the object is not a field or the name is not a
    // field property.
    EditText* field = FieldOf(object);
    FieldProperty property = field ? PropertyOf(machine, name) : FieldProperty::None;
    if (property == FieldProperty::None)
        return false;
    // Text-derived reads first take in the bound variable's value, so they match what the field
    // shows.
    bool textual = property == FieldProperty::Text || property == FieldProperty::HtmlText
                   || property == FieldProperty::Length || property == FieldProperty::TextWidth
                   || property == FieldProperty::TextHeight;
    if (textual)
        FollowVariable(machine, object, *field);
    switch (property) {
    case FieldProperty::Text: value = Value::FromString(TextOf(*field)); break;
    case FieldProperty::HtmlText:
        value = Value::FromString(field->Html ? WriteHtmlText(RunsOf(*field)) : TextOf(*field));
        break;
    case FieldProperty::Html: value = Value::Boolean(field->Html); break;
    case FieldProperty::TextColor: value = Value::FromNumber(field->Style.Argb & 0xFFFFFF); break;
    case FieldProperty::Background: value = Value::Boolean(field->Background); break;
    case FieldProperty::BackgroundColor: value = Value::FromNumber(field->BackgroundArgb & 0xFFFFFF); break;
    case FieldProperty::Border: value = Value::Boolean(field->Border); break;
    case FieldProperty::BorderColor: value = Value::FromNumber(field->BorderArgb & 0xFFFFFF); break;
    case FieldProperty::Multiline: value = Value::Boolean(field->Multiline); break;
    case FieldProperty::WordWrap: value = Value::Boolean(field->WordWrap); break;
    case FieldProperty::Password: value = Value::Boolean(field->Password); break;
    case FieldProperty::EmbedFonts: value = Value::Boolean(field->UseOutlines); break;
    // Counts RunsText's characters, not UTF-8 bytes.
    case FieldProperty::Length: value = Value::FromNumber(static_cast<double>(RunsText(RunsOf(*field)).size())); break;
    case FieldProperty::AutoSize: value = Value::FromString(FitNames[static_cast<int>(field->AutoSize)]); break;
    case FieldProperty::TextWidth:
    case FieldProperty::TextHeight: {
        Box extent = TextExtent(machine, *field);
        // Twips become pixels here, so an extent of 2400 twips reads as 120.
        value = Value::FromNumber((property == FieldProperty::TextWidth ? extent.XMax : extent.YMax) / 20);
        break;
    }
    case FieldProperty::Variable:
        value = field->Variable.empty() ? Value::Null() : Value::FromString(field->Variable);
        break;
    case FieldProperty::None: break;
    }
    return true;
}

bool SetFieldProperty(ActionMachine& machine, ScriptObject* object, const std::string& name, const Value& value)
{
    EditText* field = FieldOf(object);
    FieldProperty property = field ? PropertyOf(machine, name) : FieldProperty::None;
    if (property == FieldProperty::None)
        return false;
    // One boolean, converted by the version's rules, serves every flag property below.
    bool flag = ToBoolean(value, machine.Version());
    switch (property) {
    // New text takes the format for new text.
    case FieldProperty::Text: SetRuns(machine, *field, PlainText(machine.ToString(value), NewText(*field))); break;
    case FieldProperty::HtmlText: {
        std::string text = machine.ToString(value);
        // The HTML source length is charged before parsing, on top of SetRuns's charge for the
        // resulting characters. A non-HTML field keeps the markup as plain text.
        machine.Charge(text.size());
        SetRuns(machine, *field,
                field->Html ? ParseHtmlText(text, NewText(*field), NoFonts) : PlainText(text, NewText(*field)));
        break;
    }
    case FieldProperty::Html: field->Html = flag; break;
    case FieldProperty::TextColor: {
        // All the text takes the colour.
        TextFormat colour;
        // The colour goes both to the style for new text and, through FormatRange over [0,
        // SIZE_MAX), to every existing run.
        colour.Argb = field->Style.Argb = Rgb(machine, value);
        FormatRange(RunsOf(*field), 0, SIZE_MAX, colour);
        break;
    }
    case FieldProperty::Background: field->Background = flag; break;
    case FieldProperty::BackgroundColor: field->BackgroundArgb = Rgb(machine, value); break;
    case FieldProperty::Border: field->Border = flag; break;
    case FieldProperty::BorderColor: field->BorderArgb = Rgb(machine, value); break;
    case FieldProperty::Multiline: field->Multiline = flag; break;
    case FieldProperty::WordWrap: field->WordWrap = flag; break;
    case FieldProperty::Password: field->Password = flag; break;
    case FieldProperty::EmbedFonts: field->UseOutlines = flag; break;
    case FieldProperty::AutoSize: {
        // true is left; false and names it does not know, none.
        std::string fit = value.Type == ValueType::Boolean ? (flag ? "left" : "none") : machine.ToString(value);
        field->AutoSize = EditText::Fit::None;
        for (size_t i = 0; i < std::size(FitNames); ++i)
            if (fit == FitNames[i])
                field->AutoSize = static_cast<EditText::Fit>(i);
        break;
    }
    // Null or undefined store an empty name, which BoundOwner treats as bound to nothing.
    case FieldProperty::Variable:
        // The field shows the variable's value from then on.
        field->Variable = value.IsNull() || value.IsUndefined() ? std::string() : machine.ToString(value);
        break;
    // These are read-only: the write is still accepted (true) but changes nothing beyond the Fit
    // below.
    case FieldProperty::Length:
    case FieldProperty::TextWidth:
    case FieldProperty::TextHeight:
    case FieldProperty::None: break;
    }
    // Only text changes are written back to the bound variable.
    if (property == FieldProperty::Text || property == FieldProperty::HtmlText)
        TellVariable(machine, object, *field);
    // Every accepted write refits, so setting autoSize or wordWrap resizes the field at once.
    Fit(machine, *field);
    return true;
}

void InstallTextFields(ActionMachine& machine, ScriptObject* global)
{
    ScriptObject* fieldPrototype = machine.NewObject();
    machine.Protos.TextField = fieldPrototype;
    // The TextField constructor does nothing and returns undefined.
    Constructor(machine, global, "TextField", fieldPrototype, [](NativeCall&) { return Value(); });
    DefineMethod(machine, fieldPrototype, "setTextFormat", FieldMethod([](NativeCall& call, EditText& field) {
                     // The format comes last, after the range it formats.
                     if (call.Count() == 0 || !call.Arguments.back().IsObject())
                         return Value();
                     // With n arguments, the first n-1 give the range: (format) formats all the
                     // text, (4, format) formats one character, and (2, 6, format) formats [2, 6).
                     auto [begin, end] = RangeOf(call, call.Count() - 1);
                     TextRuns& runs = RunsOf(field);
                     // One instruction is charged per run.
                     call.Machine.Charge(runs.size());
                     FormatRange(runs, begin, end, ReadFormat(call.Machine, call.Arguments.back()));
                     Fit(call.Machine, field);
                     return Value();
                 }));
    DefineMethod(machine, fieldPrototype, "getTextFormat", FieldMethod([](NativeCall& call, EditText& field) {
                     // Arguments past the second are ignored. When RangeFormat gives nothing, the
                     // format for new text is returned.
                     auto [begin, end] = RangeOf(call, std::min<size_t>(call.Count(), 2));
                     std::optional<TextFormat> common = RangeFormat(RunsOf(field), begin, end);
                     return NewFormat(call.Machine, common ? *common : FormatOf(NewText(field)));
                 }));
    DefineMethod(machine, fieldPrototype, "setNewTextFormat", FieldMethod([](NativeCall& call, EditText& field) {
                     if (!call.Argument(0).IsObject())
                         return Value();
                     TextSpan span = NewText(field);
                     // Only the properties the given format sets change the new-text style and
                     // paragraph.
                     ApplyFormat(ReadFormat(call.Machine, call.Argument(0)), span);
                     field.Style = span.Style;
                     field.Paragraph = span.Paragraph;
                     return Value();
                 }));
    DefineMethod(machine, fieldPrototype, "getNewTextFormat", FieldMethod([](NativeCall& call, EditText& field) {
                     return NewFormat(call.Machine, FormatOf(NewText(field)));
                 }));
    DefineMethod(machine, fieldPrototype, "replaceSel", FieldMethod([](NativeCall& call, EditText& field) {
                     // The selection's text gives way to the new text, in the format
                     // for new text; the caret then stands after it.
                     std::u32string text = Utf8Decode(call.Machine.ToString(call.Argument(0)));
                     // The bound variable is taken in first, so the replacement works on the text
                     // the field shows.
                     FollowVariable(call.Machine, call.This, field);
                     // This is a copy of the runs, so SetRuns checks and charges the result before
                     // it replaces the field's runs.
                     TextRuns runs = RunsOf(field);
                     size_t length = RunsText(runs).size();
                     // The selection is clamped: begin to the text length, end to no less than
                     // begin. A selection of 5..3 in a ten-character text becomes an insertion at
                     // 5.
                     size_t begin = std::min(field.SelectionBegin, length);
                     ReplaceRange(runs, begin, std::max(begin, field.SelectionEnd), text, NewText(field));
                     SetRuns(call.Machine, field, std::move(runs));
                     // The caret lands after the inserted text: begin plus the number of
                     // characters inserted.
                     field.SelectionBegin = field.SelectionEnd = begin + text.size();
                     TellVariable(call.Machine, call.This, field);
                     Fit(call.Machine, field);
                     return Value();
                 }));
    DefineMethod(machine, fieldPrototype, "removeTextField", [](NativeCall& call) {
        // Only a placed field whose parent has a display list and whose depth is at least
        // ScriptDepthBase is removed; any other call does nothing.
        PlacedObject* placed = call.This && call.This->Clip ? call.This->Clip->Placed() : nullptr;
        ScriptObject* parent = placed && placed->Field ? call.This->Clip->Parent : nullptr;
        DisplayList* list = parent && parent->Clip ? parent->Clip->List() : nullptr;
        if (list && placed->Depth >= ScriptDepthBase)
            list->Remove(placed->Depth);
        return Value();
    });

    ScriptObject* formatPrototype = machine.NewObject();
    Constructor(machine, global, "TextFormat", formatPrototype, [](NativeCall& call) {
        // Called without new, or with no this, the constructor returns undefined.
        if (!call.Constructing || !call.This)
            return Value();
        // Arguments map by position to FormatNames and are stored unconverted. new
        // TextFormat("Arial", 12) sets font and size and leaves the other eleven null.
        for (size_t i = 0; i < FormatNames.size(); ++i)
            call.This->Put(FormatNames[i], i < call.Count() && !call.Argument(i).IsUndefined() ? call.Argument(i)
                                                                                               : Value::Null());
        return Value::FromObject(call.This);
    });

    DefineMethod(machine, machine.Protos.Clip, "createTextField", [](NativeCall& call) {
        // createTextField(name, depth, x, y, width, height) works only on an object whose clip has
        // a display list.
        DisplayList* list = call.This && call.This->Clip ? call.This->Clip->List() : nullptr;
        if (!list)
            return Value();
        ActionMachine& machine = call.Machine;
        // The memory is charged before AddField, whether or not a field is made.
        machine.Allocate(ClipBytes);
        // Pixels become twips, and a negative width or height becomes 0. Arguments 10, 20, 100 and
        // 50 give bounds from (200, 400) to (2200, 1400).
        double x = Pixels(machine, call.Argument(2)) * 20, y = Pixels(machine, call.Argument(3)) * 20;
        double width = std::max(0.0, Pixels(machine, call.Argument(4))) * 20;
        double height = std::max(0.0, Pixels(machine, call.Argument(5))) * 20;
        // When AddField makes no field, the method returns undefined.
        PlacedObject* made = list->AddField(ListDepth(machine.ToNumber(call.Argument(1))),
                                            machine.ToString(call.Argument(0)), {x, y, x + width, y + height});
        return made ? Value::FromObject(machine.ClipObject(made->Link)) : Value();
    });
}

}
