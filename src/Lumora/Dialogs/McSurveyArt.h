#pragma once
// The survey dialogs' looks, drawn in memory (panels, push buttons with their captions), and
// the measures of word-wrapped text the dialogs lay themselves out by. Sizes are in the
// dialogs' own points; text is measured at one pixel per point, as it is drawn unscaled.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/TextField.h"
#include "engine/gfx/Texture.h"

namespace nimbrel::surveyArt {

constexpr std::uint32_t kPanel = 0x27304A;
constexpr std::uint32_t kPanelEdge = 0x9AA2B8;
constexpr std::uint32_t kText = 0xFFFFFF;
constexpr std::uint32_t kSubmit = 0x3FA860;
constexpr std::uint32_t kSkip = 0x6B7590;
constexpr std::uint32_t kDisabled = 0x3A3F4C;
constexpr std::uint32_t kDisabledText = 0x8A90A0;
constexpr const char* kFont = "MyFontVerdana";

// A pill-shaped button `width` × `height` in colour `rgb` with `caption` centred on it.
engine::Texture button(int width, int height, const std::string& caption, std::uint32_t rgb,
                       std::uint32_t captionRgb = kText);

// The panel behind a dialog: a rounded box with an edge, `width` × `height`.
std::shared_ptr<engine::DisplayObject> panel(double width, double height);

// How many lines `text` takes in a box `width` wide in `font` at `size`, wrapped at spaces.
int lineCount(const std::string& text, double width, double size, const std::string& font = kFont);
// The height of one line of `font` at `size`.
double lineHeight(double size, const std::string& font = kFont);

// A text field `width` wide, word-wrapped, whose height fits `text` (at least one line).
std::shared_ptr<engine::TextField> wrappedText(const std::string& text, double width, double size,
                                               engine::HAlign align);

}  // namespace nimbrel::surveyArt
