#pragma once

#include <optional>
#include <string>
#include <string_view>

// HTML as the text a reader sees, for the course pages and the [html] texts
// of question banks. UTF-8 in and out; no markup survives.
namespace platform::html {

struct ReaderText {
    // Tags, comments, scripts, styles and the title dropped, entities
    // decoded; every run of blanks (no-break spaces too) is one: a line break
    // where a block (a paragraph, a line break, a heading, a cell, ...) ended
    // within it, a space otherwise; none at either end. Soft hyphens are
    // dropped, since they show only where a line wraps.
    std::string text;
    // The page's title, or failing it the text of its first heading, on one
    // line.
    std::string title;
};

ReaderText readerText(std::string_view html);

// The character of a named entity of HTML 4 ("laquo", "Omega"), letter case
// counting; nothing for another name.
std::optional<char32_t> namedEntity(std::string_view name);

} // namespace platform::html
