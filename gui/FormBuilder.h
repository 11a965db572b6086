#pragma once
// Windows are built in code: one builder method per window makes its
// components row by row in the order of the window's component table,
// between BeginLoading and EndLoading, so that nothing is aligned before
// everything is in place and Loaded runs once for every component at the
// end. README.md in this folder shows a window built this way.
#include "Controls.h"
#include "Geometry.h"
#include "WinControls.h"

#include <string>
#include <type_traits>

// A component of class T owned (and freed) by Owner, named Name.
template <class T>
T* NewComponent(TComponent* owner, const std::string& name)
{
    static_assert(std::is_base_of_v<TComponent, T>, "NewComponent makes components");
    auto* component = new T(owner);
    component->SetName(name);
    return component;
}

// A control of class T owned by Owner, named Name, at Bounds (Bounds(left,
// top, width, height)) in Parent's client area.
template <class T>
T* Place(TComponent* owner, TWinControl* parent, const std::string& name, const TRect& bounds)
{
    static_assert(std::is_base_of_v<TControl, T>, "Place places controls");
    T* control = NewComponent<T>(owner, name);
    control->SetBoundsRect(bounds);
    control->SetParent(parent);
    return control;
}
