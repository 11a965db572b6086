// The effect settings of the anti-aliased text engine and their INI keys.
#include <algorithm>

#include "FastIni.h"
#include "SmoothFont.h"

namespace {

int Clamp(int value, int low, int high) { return std::clamp(value, low, high); }
// ClampPercent keeps a value in 0..100 and ClampOffset in -20..20, so ClampOffset(35) gives 20 and
// ClampPercent(-5) gives 0.
int ClampPercent(int value) { return Clamp(value, 0, MaxPercent); }
int ClampOffset(int value) { return Clamp(value, -MaxOffset, MaxOffset); }

// An enumeration read from outside: anything beyond Last is the first value.
template <typename E>
E ReadEnum(TFastIniFile& ini, const std::string& section, const char* key, E current, E last)
{
    // The current value is the default, so a missing key leaves the field as it is. A stored 7 for
    // GradualStyle is past gsCenterToTB (5), so it falls back to E{}, the zero value
    // gsLeftToRight.
    const int value = ini.ReadInteger(section, key, current);
    return value < 0 || value > last ? E{} : static_cast<E>(value);
}

}

void TNotifyClass::Changed()
{
    // A change goes nowhere while no handler is set.
    if (OnChange) OnChange(this);
}

void TEnabledClass::SetEnabled(bool enabled)
{
    // Setting the same state reports nothing. A real switch calls TNotifyClass::Changed directly,
    // so switching off is still reported even though the overridden Changed is silent while
    // disabled.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    TNotifyClass::Changed();
}

void TEnabledClass::Changed()
{
    // While disabled, changes to the other settings are swallowed, since they do not count until
    // the settings are switched on.
    if (enabled_) TNotifyClass::Changed();
}

// ---- Shadow, gradient, texture

void TSmoothShadow::SetBlur(int blur) { Update(blur_, ClampPercent(blur)); }
// Values are clamped before Update compares them, so SetAlpha(150) on an alpha already at 100
// reports nothing.
void TSmoothShadow::SetAlpha(int alpha) { Update(alpha_, ClampPercent(alpha)); }
void TSmoothShadow::SetOffsetX(int offset) { Update(offsetX_, ClampOffset(offset)); }
void TSmoothShadow::SetOffsetY(int offset) { Update(offsetY_, ClampOffset(offset)); }

void TSmoothShadow::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TSmoothShadow*>(source);
    // A source that is not a shadow goes to the base class's Assign.
    if (!other) return TEnabledClass::Assign(source);
    enabled_ = other->enabled_;
    blur_ = other->blur_;
    alpha_ = other->alpha_;
    color_ = other->color_;
    offsetX_ = other->offsetX_;
    offsetY_ = other->offsetY_;
    // Fields are copied without the setters, so the copy makes one report at the end. Calling
    // TNotifyClass::Changed skips the enabled check, so copying a disabled shadow is still
    // reported.
    TNotifyClass::Changed();
}

void TSmoothGradual::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TSmoothGradual*>(source);
    if (!other) return TEnabledClass::Assign(source);
    enabled_ = other->enabled_;
    style_ = other->style_;
    startColor_ = other->startColor_;
    endColor_ = other->endColor_;
    TNotifyClass::Changed();
}

TSmoothTexture::TSmoothTexture(TNotifyEvent onChange, TObject* owner)
    : TEnabledClass(std::move(onChange), owner), picture_(std::make_unique<TPicture>())
{
    // Picture changes go through this object's virtual Changed, so they reach the handler only
    // while the texture is enabled.
    picture_->OnChange = [this](TObject*) { Changed(); };
}

void TSmoothTexture::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TSmoothTexture*>(source);
    if (!other) return TEnabledClass::Assign(source);
    enabled_ = other->enabled_;
    mode_ = other->mode_;
    // The picture goes through its own Assign, so each texture keeps its own TPicture object.
    picture_->Assign(other->picture_.get());
    TNotifyClass::Changed();
}

// ---- The whole effect

TSmoothEffect::TSmoothEffect(TNotifyEvent onChange, TObject* owner) : TNotifyClass(std::move(onChange), owner)
{
    // Every part reports through this effect's Changed, so a handler on the effect hears changes
    // to the shadow, gradient and texture as well.
    auto changed = [this](TObject*) { Changed(); };
    shadow_ = std::make_unique<TSmoothShadow>(changed, this);
    gradual_ = std::make_unique<TSmoothGradual>(changed, this);
    texture_ = std::make_unique<TSmoothTexture>(changed, this);
}

void TSmoothEffect::SetShadow(const TSmoothShadow* shadow)
{
    shadow_->Assign(shadow);
    Changed();
}

void TSmoothEffect::SetGradual(const TSmoothGradual* gradual)
{
    gradual_->Assign(gradual);
    Changed();
}

void TSmoothEffect::SetTexture(const TSmoothTexture* texture)
{
    texture_->Assign(texture);
    Changed();
}

void TSmoothEffect::SetAlpha(int alpha) { Update(alpha_, ClampPercent(alpha)); }
void TSmoothEffect::SetBlur(int blur) { Update(blur_, ClampPercent(blur)); }
// Alpha, blur and spray are clamped to 0..100 and the angle to -360..360 before comparing, so
// SetAngle(400) stores 360.
void TSmoothEffect::SetAngle(int angle) { Update(angle_, Clamp(angle, -MaxAngle, MaxAngle)); }
void TSmoothEffect::SetSpray(int spray) { Update(spray_, ClampPercent(spray)); }

void TSmoothEffect::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TSmoothEffect*>(source);
    if (!other) return TNotifyClass::Assign(source);
    // One report for the whole copy, not one per part.
    TNotifyEvent onChange = std::exchange(OnChange, nullptr);
    // With OnChange cleared, the parts' reports reach this Changed through the shared lambda but
    // find no handler. The handler is restored before the final Changed, so exactly one report
    // goes out.
    shadow_->Assign(other->shadow_.get());
    gradual_->Assign(other->gradual_.get());
    texture_->Assign(other->texture_.get());
    OnChange = std::move(onChange);
    // Scalar fields are written directly, bypassing the setters and their reports.
    alpha_ = other->alpha_;
    blur_ = other->blur_;
    angle_ = other->angle_;
    noise_ = other->noise_;
    spray_ = other->spray_;
    outline_ = other->outline_;
    horzMirror_ = other->horzMirror_;
    vertMirror_ = other->vertMirror_;
    Changed();
}

void TSmoothEffect::LoadFromIni(TFastIniFile& ini, const std::string& section)
{
    auto readInt = [&](const char* key, int current) { return ini.ReadInteger(section, key, current); };
    auto readBool = [&](const char* key, bool current) { return ini.ReadBool(section, key, current); };
    // Writing the fields directly rather than through the setters is what keeps loading silent.
    // Each read still passes through the same clamps the setters use.
    alpha_ = ClampPercent(readInt("Alpha", alpha_));
    blur_ = ClampPercent(readInt("Blur", blur_));
    // Noise is clamped to 0..255 before the narrowing cast, so a stored 300 becomes 255 instead of
    // wrapping to 44.
    noise_ = static_cast<uint8_t>(Clamp(readInt("Noise", noise_), 0, 255));
    spray_ = ClampPercent(readInt("Spray", spray_));
    angle_ = Clamp(readInt("Angle", angle_), -MaxAngle, MaxAngle);
    outline_ = readBool("Outline", outline_);
    horzMirror_ = readBool("HorzMirror", horzMirror_);
    vertMirror_ = readBool("VertMirror", vertMirror_);
    // The parts' private fields are reachable because TSmoothEffect is their friend. Colours are
    // taken as stored, with no range check.
    shadow_->enabled_ = readBool("Shadow", shadow_->enabled_);
    shadow_->alpha_ = ClampPercent(readInt("ShadowAlpha", shadow_->alpha_));
    shadow_->blur_ = ClampPercent(readInt("ShadowBlur", shadow_->blur_));
    shadow_->color_ = readInt("ShadowColor", shadow_->color_);
    shadow_->offsetX_ = ClampOffset(readInt("ShadowOffsetX", shadow_->offsetX_));
    shadow_->offsetY_ = ClampOffset(readInt("ShadowOffsetY", shadow_->offsetY_));
    gradual_->enabled_ = readBool("Gradual", gradual_->enabled_);
    gradual_->startColor_ = readInt("GradualStartColor", gradual_->startColor_);
    gradual_->endColor_ = readInt("GradualEndColor", gradual_->endColor_);
    // A GradualStyle outside 0..5 or a TextureMode outside 0..3 becomes the first style or mode.
    gradual_->style_ = ReadEnum(ini, section, "GradualStyle", gradual_->style_, gsCenterToTB);
    texture_->enabled_ = readBool("Texture", texture_->enabled_);
    texture_->mode_ = ReadEnum(ini, section, "TextureMode", texture_->mode_, tmNormal);
}

void TSmoothEffect::SaveToIni(TFastIniFile& ini, const std::string& section) const
{
    auto writeInt = [&](const char* key, int value) { ini.WriteInteger(section, key, value); };
    auto writeBool = [&](const char* key, bool value) { ini.WriteBool(section, key, value); };
    // Keys and value kinds mirror LoadFromIni, so a saved section loads back into the same fields.
    // Enums and noise are written as plain integers.
    writeInt("Alpha", alpha_);
    writeInt("Blur", blur_);
    writeInt("Noise", noise_);
    writeInt("Spray", spray_);
    writeInt("Angle", angle_);
    writeBool("Outline", outline_);
    writeBool("HorzMirror", horzMirror_);
    writeBool("VertMirror", vertMirror_);
    writeBool("Shadow", shadow_->enabled_);
    writeInt("ShadowAlpha", shadow_->alpha_);
    writeInt("ShadowBlur", shadow_->blur_);
    writeInt("ShadowColor", shadow_->color_);
    writeInt("ShadowOffsetX", shadow_->offsetX_);
    writeInt("ShadowOffsetY", shadow_->offsetY_);
    writeBool("Gradual", gradual_->enabled_);
    writeInt("GradualStartColor", gradual_->startColor_);
    writeInt("GradualEndColor", gradual_->endColor_);
    writeInt("GradualStyle", gradual_->style_);
    writeBool("Texture", texture_->enabled_);
    writeInt("TextureMode", texture_->mode_);
}
