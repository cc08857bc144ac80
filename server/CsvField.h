#pragma once
// One field of a CSV export: RFC 4180 quoting, and safety for spreadsheets. A text from outside
// (a player name, a record, an answer) that a spreadsheet would run as a formula (it starts with
// =, +, -, @, a tab or a carriage return) gets a leading ' inside its quotes, which makes it plain
// text there; a text that starts with ' gets one more too, so that taking off one leading '
// always gives the text back. Numbers are never marked.

#include <string>

namespace nimbrel::server {

std::string csvField(const std::string& text, bool outsideText);

}  // namespace nimbrel::server
