/*
 * Works out what an edit-text field shows and seeds the variables of fields on the root timeline.
 * FieldSpans builds one base span from the field's paragraph and style and picks its font: by id
 * at the given frame, or by name for a field without an id. It then styles the field's stored
 * runs, its HTML or its plain text, maps device family names once more and masks password text.
 * BindTextFields writes a field's initial text only into variables that do not yet read back a
 * value.
 */
#include "TextFields.h"

#include <algorithm>
#include <cctype>

#include "DisplayList.h"
#include "HtmlText.h"

namespace tvmplayer {
namespace {

// Only the text's characters are folded to lower case, so prefix must already be lower case; text
// shorter than prefix never matches.
bool StartsWithCaseless(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Device font names that stand for a kind of face.
std::string DeviceFamily(const std::string& name)
{
    if (name == "_sans")
        return "Arial";
    if (name == "_serif")
        return "Times New Roman";
    if (name == "_typewriter")
        return "Courier New";
    // An empty name falls back to the serif face; any other name that is not a device name comes
    // back unchanged.
    return name.empty() ? "Times New Roman" : name;
}

}

std::string FieldVariablePath(const std::string& target, const std::string& variable)
{
    // For example, target "_root.a" and variable "x" give "_root.a.x", while "/a:x", "_root.x" or
    // an empty target keep the variable as it is.
    if (target.empty() || variable.find_first_of("/:") != std::string::npos || StartsWithCaseless(variable, "_root")
        || StartsWithCaseless(variable, "_level") || StartsWithCaseless(variable, "_global"))
        return variable;
    return target + "." + variable;
}

std::vector<TextSpan> FieldSpans(const EditText& field, const std::string* text, const Dictionary& characters,
                                 size_t frame)
{
    TextSpan base;
    base.Paragraph = field.Paragraph;
    base.Style = field.Style;
    base.Style.Family = DeviceFamily(field.Style.Family);
    // Embedded fonts are found by name only for fields that draw outlines; otherwise null, and the
    // text uses device fonts.
    FontLookup lookup = [&](const std::string& face, bool bold, bool italic) -> const Font* {
        return field.UseOutlines ? characters.FontNamed(face, bold, italic) : nullptr;
    };
    const Character* character = field.FontId ? characters.Find(field.FontId, frame) : nullptr;
    // An id that names a character other than a font leaves font null, and because the id is
    // nonzero no lookup by name follows.
    const Font* font = character ? std::get_if<Font>(character) : nullptr;
    // A field a script made names its font instead.
    if (!font && !field.FontId)
        font = lookup(field.Style.Family, field.Style.Bold, field.Style.Italic);
    if (font) {
        base.Style.Family = DeviceFamily(font->Name);
        base.Style.Bold = font->Bold;
        base.Style.Italic = font->Italic;
        // A font without glyphs still lends its name, bold and italic, but nothing is drawn from
        // it.
        if (field.UseOutlines && !font->Glyphs.empty())
            base.Style.Embedded = font;
    }
    std::vector<TextSpan> spans;
    // Stored runs are used only when no variable text is given; any text replaces them.
    if (!text && field.Runs) {
        // Each run names its own font; text in the field's own face takes
        // the font its id names.
        spans = *field.Runs;
        for (TextSpan& span : spans) {
            if (font && span.Style.Family == field.Style.Family) {
                span.Style.Family = base.Style.Family;
                span.Style.Embedded = base.Style.Embedded;
            } else {
                span.Style.Embedded = lookup(span.Style.Family, span.Style.Bold, span.Style.Italic);
            }
        }
    } else if (field.Html) {
        spans = ParseHtmlText(text ? *text : field.InitialText, base, lookup);
    } else {
        spans = PlainText(text ? *text : field.InitialText, base);
    }
    // This second pass covers families that came from the runs or the HTML.
    for (TextSpan& span : spans) span.Style.Family = DeviceFamily(span.Style.Family);
    // Line breaks survive the masking, so a password field keeps its lines.
    if (field.Password)
        for (TextSpan& span : spans)
            std::replace_if(span.Text.begin(), span.Text.end(), [](char32_t c) { return c != U'\n' && c != U'\r'; },
                            U'*');
    return spans;
}

void BindTextFields(const DisplayList& root, VariableAccess& variables)
{
    for (const auto& [depth, object] : root.Objects()) {
        // Fields the timeline placed; a script's own starts empty.
        const EditText* field = object.HasCharacter ? object.Field.get() : nullptr;
        // A value already set by a script is kept.
        if (field && !field->Variable.empty() && !variables.Read(field->Variable))
            variables.Write(field->Variable, field->InitialText);
    }
}

}
