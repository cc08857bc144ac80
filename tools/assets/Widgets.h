// Buttons, panels and icons shared by the menu screens and the HUD.
#pragma once

#include <string>

#include "Canvas.h"

namespace nimbrel::assets {

enum class ButtonState { Normal, Hover, Pressed, Disabled };

// A rounded pill button with a label; the state lightens, darkens or greys it.
Image pillButton(int w, int h, const std::string& label, const Rgba& base, ButtonState state,
                 double fontSize = 0);
// A round icon button; `icon` draws the glyph centred on (0, 0) at radius r.
Image roundButton(int size, const Rgba& base, ButtonState state,
                  void (*icon)(Pen&, double r, const Rgba& ink));
// A rounded panel with a soft drop shadow.
void panel(Pen& pen, double x, double y, double w, double h, const Rgba& fill, double radius = 28);

void iconPlay(Pen& pen, double r, const Rgba& ink);
void iconPause(Pen& pen, double r, const Rgba& ink);
void iconRestart(Pen& pen, double r, const Rgba& ink);
void iconMenu(Pen& pen, double r, const Rgba& ink);
void iconBack(Pen& pen, double r, const Rgba& ink);
void iconNote(Pen& pen, double r, const Rgba& ink);
void iconSpeaker(Pen& pen, double r, const Rgba& ink);

Rgba stateColor(const Rgba& base, ButtonState state);

}  // namespace nimbrel::assets
