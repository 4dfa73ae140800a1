#pragma once
// Help > About: the program's version, its licence and where its user guide is.
#include <QString>

class QWidget;

// The guide's place: the user section of the README the package installs.
inline constexpr const char* kUserGuideUrl = "file:///usr/share/doc/nuvella-connect/README.md#using-nuvella-connect";

// The box's text (rich text, the guide as a link).
QString AboutText();
void ShowAboutBox(QWidget* owner);
