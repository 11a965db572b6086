#pragma once

// Gives a variable Value for as long as it lives, then gives it back its
// former value.
template <typename T>
class TValueScope {
public:
    TValueScope(T& variable, T value) : variable_(variable), former_(variable) { variable_ = value; }
    ~TValueScope() { variable_ = former_; }
    TValueScope(const TValueScope&) = delete;
    TValueScope& operator=(const TValueScope&) = delete;

private:
    T& variable_;
    T former_;
};

// Sets a flag for as long as it lives, then gives it back its former value.
class TFlagScope : public TValueScope<bool> {
public:
    explicit TFlagScope(bool& flag) : TValueScope(flag, true) {}
};
