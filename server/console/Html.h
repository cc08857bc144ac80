#pragma once
// Pieces of the console's HTML. Every value that comes from the database or a request goes
// through escaped() (or a helper that calls it) before it is put into a page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::server {

// Text made safe for an element's content and for a quoted attribute value.
std::string escaped(std::string_view text);

// JSON text made safe inside a <script type="application/json"> element.
std::string scriptSafeJson(std::string_view json);

// "2026-12-26 05:50:12 UTC" of UTC seconds or microseconds; "–" for none.
std::string whenSeconds(std::optional<std::int64_t> seconds);
std::string whenMicros(std::optional<std::int64_t> micros);

// The console's sections, for the navigation bar.
enum class Section { Live, Players, Scores, Downloads, None };

struct PageParts {
    std::string title;  // shown in the tab and as the heading (escaped here)
    Section section = Section::None;
    std::string body;       // HTML, already escaped where needed
    std::string adminName;  // empty on the login page: no navigation then
    std::string csrf;       // for the log-out form
    std::string notice;     // a message shown above the body (escaped here)
    bool noticeIsError = false;
};

std::string pageHtml(const PageParts& parts);

// A hidden field with the session's CSRF token.
std::string csrfField(std::string_view csrf);

}  // namespace nimbrel::server
