#pragma once
// How the desktop knows the program: its desktop entry (also its name on the
// session bus and its icon's name in the theme) and its shown name.
inline constexpr char kDesktopFileName[] = "example.nuvella.Connect";
inline constexpr char kApplicationName[] = "Nuvella Connect";
