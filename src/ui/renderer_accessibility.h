#pragma once
// The dashboard pages reach a screen reader only when the engine's renderers
// build an accessibility tree, which costs time and memory: the program asks
// for it only while an assistive technology is active.

// What tells that an assistive technology is active: the accessibility
// bus's flags on the session bus, and Qt's switch that forces it on.
struct AssistiveTechnologySigns {
    bool forcedOn = false;        // QT_LINUX_ACCESSIBILITY_ALWAYS_ON set and not "0"
    bool busEnabled = false;      // org.a11y.Status IsEnabled
    bool screenReaderOn = false;  // org.a11y.Status ScreenReaderEnabled
};
bool AssistiveTechnologyActive(const AssistiveTechnologySigns& signs);

// The signs as they are now; the accessibility bus is asked without starting it.
AssistiveTechnologySigns ReadAssistiveTechnologySigns();

// The engine's switch: the one the program itself gives the engine, in place
// of any the environment held.
inline constexpr const char* kRendererAccessibilitySwitch = "--force-renderer-accessibility";

// Before the engine starts: its switches are the program's own, renderer
// accessibility only while an assistive technology is active.
void SetEngineSwitches();
