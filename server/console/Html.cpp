/*
 * Turns values into text that can stand in the console's pages and wraps a page's body in the
 * common frame. The escaping helpers work on single characters and the time helpers give UTC text,
 * with a dash for a missing time. pageHtml() escapes the title, the administrator's name and the
 * notice itself but inserts the body unchanged, so whoever builds a body must escape its values
 * first. Apart from a constant navigation table, nothing is shared between calls.
 */
#include "server/console/Html.h"

#include <ctime>

namespace nimbrel::server {

// One pass over the input means that the entities added are not escaped again. Calling it twice on
// the same text does spoil it: "<" becomes "&lt;" and then "&amp;lt;".
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string scriptSafeJson(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        // "</script" and "<!--" cannot occur once no '<' is left; '&' for good measure.
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else
            out += c;
    }
    return out;
}

std::string whenSeconds(std::optional<std::int64_t> seconds) {
    if (!seconds) return "\xE2\x80\x93";
    const std::time_t t = static_cast<std::time_t>(*seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // A date with a four-digit year takes 23 characters and the terminator, which fits in 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

std::string whenMicros(std::optional<std::int64_t> micros) {
    if (!micros) return whenSeconds(std::nullopt);
    // Integer division drops the fraction: 1500000 becomes second 1, shown as "1970-01-01 00:00:01
    // UTC".
    return whenSeconds(*micros / 1000000);
}

std::string csrfField(std::string_view csrf) {
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + escaped(csrf) + "\">";
}

std::string pageHtml(const PageParts& parts) {
    // Section::None has no entry, so a page with that section gets no highlighted link.
    static const std::pair<Section, std::pair<const char*, const char*>> kNav[] = {
        {Section::Live, {"/console/live", "Live"}},
        {Section::Players, {"/console/players", "Players"}},
        {Section::Scores, {"/console/scores", "High scores"}},
        {Section::Downloads, {"/console/downloads", "Downloads"}},
    };
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>" +
        escaped(parts.title) +
        " \xC2\xB7 Nimbrel study console</title>"
        "<link rel=\"stylesheet\" href=\"/console/console.css\">"
        "<script src=\"/console/console.js\" defer></script></head><body>";
    html += "<header><span class=\"brand\">Nimbrel study console</span>";
    // The log-out form needs the session's CSRF token, so it appears only together with an
    // administrator's name.
    if (!parts.adminName.empty()) {
        html += "<nav>";
        for (const auto& [section, link] : kNav)
            html += std::string("<a href=\"") + link.first + "\"" +
                    (section == parts.section ? " class=\"here\"" : "") + ">" + link.second + "</a>";
        html += "</nav><form class=\"logout\" method=\"post\" action=\"/console/logout\">" +
                csrfField(parts.csrf) + "<span>" + escaped(parts.adminName) +
                "</span><button type=\"submit\">Log out</button></form>";
    }
    html += "</header><main><h1>" + escaped(parts.title) + "</h1>";
    if (!parts.notice.empty())
        html += std::string("<p class=\"notice") + (parts.noticeIsError ? " error" : "") +
                "\" role=\"status\">" + escaped(parts.notice) + "</p>";
    html += parts.body + "</main></body></html>\n";
    return html;
}

}  // namespace nimbrel::server
