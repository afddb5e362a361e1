/*
 * Turns an HTML page into plain reader text and a title. readerText walks the page from one '<' to
 * the next: the text between tags goes through putDecoded, which resolves character references
 * with referenceAt and namedEntity, into a Writer that folds each run of blanks into one space, or
 * into one line break after a tag that is not inline. Comments and declarations are dropped, and
 * the content of script, style and title is skipped whole, with the first title kept aside. The
 * first heading's text is cut from the Writer's output by offset and stands in when the page has
 * no title.
 */
#include "platform/htmltext.h"

#include "platform/codec.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace platform::html {

namespace {

// One row of kNamed; the table must stay sorted by name in plain byte order (capitals before small
// letters), since namedEntity finds rows by binary search with operator<.
struct Named {
    std::string_view name;
    char32_t code;
};

// Every named entity of HTML 4, and "apos" and "numero" that pages written
// for later browsers use; sorted by name for a binary search.
constexpr Named kNamed[] = {
    {"AElig", 0xC6},     {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Agrave", 0xC0},
    {"Alpha", 0x391},    {"Aring", 0xC5},    {"Atilde", 0xC3},   {"Auml", 0xC4},
    {"Beta", 0x392},     {"Ccedil", 0xC7},   {"Chi", 0x3A7},     {"Dagger", 0x2021},
    {"Delta", 0x394},    {"ETH", 0xD0},      {"Eacute", 0xC9},   {"Ecirc", 0xCA},
    {"Egrave", 0xC8},    {"Epsilon", 0x395}, {"Eta", 0x397},     {"Euml", 0xCB},
    {"Gamma", 0x393},    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Igrave", 0xCC},
    {"Iota", 0x399},     {"Iuml", 0xCF},     {"Kappa", 0x39A},   {"Lambda", 0x39B},
    {"Mu", 0x39C},       {"Ntilde", 0xD1},   {"Nu", 0x39D},      {"OElig", 0x152},
    {"Oacute", 0xD3},    {"Ocirc", 0xD4},    {"Ograve", 0xD2},   {"Omega", 0x3A9},
    {"Omicron", 0x39F},  {"Oslash", 0xD8},   {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"Phi", 0x3A6},      {"Pi", 0x3A0},      {"Prime", 0x2033},  {"Psi", 0x3A8},
    {"Rho", 0x3A1},      {"Scaron", 0x160},  {"Sigma", 0x3A3},   {"THORN", 0xDE},
    {"Tau", 0x3A4},      {"Theta", 0x398},   {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},    {"Upsilon", 0x3A5}, {"Uuml", 0xDC},     {"Xi", 0x39E},
    {"Yacute", 0xDD},    {"Yuml", 0x178},    {"Zeta", 0x396},    {"aacute", 0xE1},
    {"acirc", 0xE2},     {"acute", 0xB4},    {"aelig", 0xE6},    {"agrave", 0xE0},
    {"alefsym", 0x2135}, {"alpha", 0x3B1},   {"amp", 0x26},      {"and", 0x2227},
    {"ang", 0x2220},     {"apos", 0x27},     {"aring", 0xE5},    {"asymp", 0x2248},
    {"atilde", 0xE3},    {"auml", 0xE4},     {"bdquo", 0x201E},  {"beta", 0x3B2},
    {"brvbar", 0xA6},    {"bull", 0x2022},   {"cap", 0x2229},    {"ccedil", 0xE7},
    {"cedil", 0xB8},     {"cent", 0xA2},     {"chi", 0x3C7},     {"circ", 0x2C6},
    {"clubs", 0x2663},   {"cong", 0x2245},   {"copy", 0xA9},     {"crarr", 0x21B5},
    {"cup", 0x222A},     {"curren", 0xA4},   {"dArr", 0x21D3},   {"dagger", 0x2020},
    {"darr", 0x2193},    {"deg", 0xB0},      {"delta", 0x3B4},   {"diams", 0x2666},
    {"divide", 0xF7},    {"eacute", 0xE9},   {"ecirc", 0xEA},    {"egrave", 0xE8},
    {"empty", 0x2205},   {"emsp", 0x2003},   {"ensp", 0x2002},   {"epsilon", 0x3B5},
    {"equiv", 0x2261},   {"eta", 0x3B7},     {"eth", 0xF0},      {"euml", 0xEB},
    {"euro", 0x20AC},    {"exist", 0x2203},  {"fnof", 0x192},    {"forall", 0x2200},
    {"frac12", 0xBD},    {"frac14", 0xBC},   {"frac34", 0xBE},   {"frasl", 0x2044},
    {"gamma", 0x3B3},    {"ge", 0x2265},     {"gt", 0x3E},       {"hArr", 0x21D4},
    {"harr", 0x2194},    {"hearts", 0x2665}, {"hellip", 0x2026}, {"iacute", 0xED},
    {"icirc", 0xEE},     {"iexcl", 0xA1},    {"igrave", 0xEC},   {"image", 0x2111},
    {"infin", 0x221E},   {"int", 0x222B},    {"iota", 0x3B9},    {"iquest", 0xBF},
    {"isin", 0x2208},    {"iuml", 0xEF},     {"kappa", 0x3BA},   {"lArr", 0x21D0},
    {"lambda", 0x3BB},   {"lang", 0x2329},   {"laquo", 0xAB},    {"larr", 0x2190},
    {"lceil", 0x2308},   {"ldquo", 0x201C},  {"le", 0x2264},     {"lfloor", 0x230A},
    {"lowast", 0x2217},  {"loz", 0x25CA},    {"lrm", 0x200E},    {"lsaquo", 0x2039},
    {"lsquo", 0x2018},   {"lt", 0x3C},       {"macr", 0xAF},     {"mdash", 0x2014},
    {"micro", 0xB5},     {"middot", 0xB7},   {"minus", 0x2212},  {"mu", 0x3BC},
    {"nabla", 0x2207},   {"nbsp", 0xA0},     {"ndash", 0x2013},  {"ne", 0x2260},
    {"ni", 0x220B},      {"not", 0xAC},      {"notin", 0x2209},  {"nsub", 0x2284},
    {"ntilde", 0xF1},    {"nu", 0x3BD},      {"numero", 0x2116}, {"oacute", 0xF3},
    {"ocirc", 0xF4},     {"oelig", 0x153},   {"ograve", 0xF2},   {"oline", 0x203E},
    {"omega", 0x3C9},    {"omicron", 0x3BF}, {"oplus", 0x2295},  {"or", 0x2228},
    {"ordf", 0xAA},      {"ordm", 0xBA},     {"oslash", 0xF8},   {"otilde", 0xF5},
    {"otimes", 0x2297},  {"ouml", 0xF6},     {"para", 0xB6},     {"part", 0x2202},
    {"permil", 0x2030},  {"perp", 0x22A5},   {"phi", 0x3C6},     {"pi", 0x3C0},
    {"piv", 0x3D6},      {"plusmn", 0xB1},   {"pound", 0xA3},    {"prime", 0x2032},
    {"prod", 0x220F},    {"prop", 0x221D},   {"psi", 0x3C8},     {"quot", 0x22},
    {"rArr", 0x21D2},    {"radic", 0x221A},  {"rang", 0x232A},   {"raquo", 0xBB},
    {"rarr", 0x2192},    {"rceil", 0x2309},  {"rdquo", 0x201D},  {"real", 0x211C},
    {"reg", 0xAE},       {"rfloor", 0x230B}, {"rho", 0x3C1},     {"rlm", 0x200F},
    {"rsaquo", 0x203A},  {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"scaron", 0x161},
    {"sdot", 0x22C5},    {"sect", 0xA7},     {"shy", 0xAD},      {"sigma", 0x3C3},
    {"sigmaf", 0x3C2},   {"sim", 0x223C},    {"spades", 0x2660}, {"sub", 0x2282},
    {"sube", 0x2286},    {"sum", 0x2211},    {"sup", 0x2283},    {"sup1", 0xB9},
    {"sup2", 0xB2},      {"sup3", 0xB3},     {"supe", 0x2287},   {"szlig", 0xDF},
    {"tau", 0x3C4},      {"there4", 0x2234}, {"theta", 0x3B8},   {"thetasym", 0x3D1},
    {"thinsp", 0x2009},  {"thorn", 0xFE},    {"tilde", 0x2DC},   {"times", 0xD7},
    {"trade", 0x2122},   {"uArr", 0x21D1},   {"uacute", 0xFA},   {"uarr", 0x2191},
    {"ucirc", 0xFB},     {"ugrave", 0xF9},   {"uml", 0xA8},      {"upsih", 0x3D2},
    {"upsilon", 0x3C5},  {"uuml", 0xFC},     {"weierp", 0x2118}, {"xi", 0x3BE},
    {"yacute", 0xFD},    {"yen", 0xA5},      {"yuml", 0xFF},     {"zeta", 0x3B6},
    {"zwj", 0x200D},     {"zwnj", 0x200C},
};

constexpr std::size_t npos = std::string_view::npos;

// Tags that run inside a line of text; any other tag parts words.
bool isInline(std::string_view tag) {
    // The names must be lower case, as readerText lowers a tag before asking; any tag not listed
    // here, such as "p", "div" or "br", makes a line break.
    static constexpr std::string_view kInline[] = {
        "a",    "abbr",   "b",      "bdo", "big",  "cite", "code", "del", "dfn",  "em",
        "font", "i",      "ins",    "kbd", "mark", "nobr", "q",    "s",   "samp", "small",
        "span", "strike", "strong", "sub", "sup",  "tt",   "u",    "var", "wbr"};
    return std::find(std::begin(kInline), std::end(kInline), tag) != std::end(kInline);
}

bool isHeading(std::string_view tag) {
    // Exactly "h1" to "h6"; "h7" or "h10" is no heading.
    return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
}

bool isAsciiAlnum(char c) {
    // ASCII only, so a tag name stops at the first other byte: "<my-tag>" is read as the tag "my".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lower(char c) {
    // Changes ASCII capitals only; the bytes of UTF-8 sequences pass unchanged, so they compare
    // exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::size_t findNoCase(std::string_view s, std::string_view what, std::size_t from) {
    // Tries every start in turn; when what is longer than the rest of s, the loop never runs and
    // npos comes back.
    for (std::size_t i = from; i + what.size() <= s.size(); ++i) {
        if (sameLetters(s.substr(i, what.size()), what))
            return i;
    }
    return npos;
}

// The length of the blank that starts at s[i], or 0: the white space of
// Unicode, the no-break spaces among it.
std::size_t blankAt(std::string_view s, std::size_t i) {
    // A byte past the end reads as 0, which matches no continuation byte, so a sequence cut short
    // at the end of s is no blank.
    const auto u = [&](std::size_t k) {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
    };
    const unsigned c = u(0);
    // Space and the ASCII controls from tab to carriage return, one byte each.
    if (c == ' ' || (c >= 0x09 && c <= 0x0D))
        return 1;
    if (c == 0xC2 && (u(1) == 0x85 || u(1) == 0xA0))
        return 2;
    if (c == 0xE1 && u(1) == 0x9A && u(2) == 0x80) // ogham space mark
        return 3;
    if (c == 0xE2 && u(1) == 0x80 && (u(2) <= 0x8A || u(2) == 0xA8 || u(2) == 0xA9 || u(2) == 0xAF))
        return 3;
    if (c == 0xE2 && u(1) == 0x81 && u(2) == 0x9F)
        return 3;
    if (c == 0xE3 && u(1) == 0x80 && u(2) == 0x80)
        return 3;
    return 0;
}

bool softHyphenAt(std::string_view s, std::size_t i) {
    // substr clamps at the end of s, so a lone first byte at the very end does not match.
    return s.substr(i, 2) == "\xC2\xAD";
}

// The text as it is written out: blanks held back until the next character
// shows whether they make a space or a line break.
class Writer {
public:
    void put(std::string_view text) {
        // Blanks only set blank_ and soft hyphens vanish; a pending blank is written just before
        // the next visible byte, so "a  b" gives "a b", and blanks at the start or end of the
        // whole text are never written.
        for (std::size_t i = 0; i < text.size();) {
            if (const std::size_t n = blankAt(text, i)) {
                blank_ = true;
                i += n;
                continue;
            }
            if (softHyphenAt(text, i)) {
                i += 2;
                continue;
            }
            if (blank_ && !out_.empty())
                out_ += block_ ? '\n' : ' ';
            blank_ = block_ = false;
            out_ += text[i++];
        }
    }
    // Several calls in a row still give one newline, and none is written while out_ is empty.
    void endBlock() { blank_ = block_ = true; }
    const std::string& text() const { return out_; }
    // Moves the text out; call it only when the Writer is done with.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    bool blank_ = false;
    bool block_ = false;
};

// The character of the reference at s[at] ('&') and where the text goes on
// after it; nothing when it is no reference, and the '&' is text.
std::optional<char32_t> referenceAt(std::string_view s, std::size_t at, std::size_t& next) {
    const std::size_t semicolon = s.find(';', at + 1);
    // A reference must close with ';' within 12 bytes of the '&': "&amp;" has its ';' 4 bytes on,
    // and "&#x10FFFF;" has it 9 bytes on.
    if (semicolon == npos || semicolon - at > 12)
        return std::nullopt;
    const std::string_view name = s.substr(at + 1, semicolon - at - 1);
    std::optional<char32_t> code;
    if (name.size() >= 2 && name[0] == '#') {
        // "&#x41;" reads the hex digits "41" and gives 65; "&#65;" gives the same in decimal.
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return std::nullopt;
        unsigned long value = 0;
        for (const char c : digits) {
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
                digit = static_cast<unsigned>(lower(c) - 'a' + 10);
            else
                return std::nullopt;
            value = value * (hex ? 16 : 10) + digit;
            // Checked after each digit, so no long run of digits can overflow value.
            if (value > 0x10FFFF)
                return std::nullopt;
        }
        // Zero and the surrogate range are no characters: the reference fails and its '&' stays
        // text.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        code = static_cast<char32_t>(value);
    } else {
        // Names match case exactly: "&AMP;" is not found and stays as written.
        code = namedEntity(name);
    }
    // next moves only on success; the caller sets it to just past the '&' beforehand, so a failed
    // reference writes "&" and carries on after it.
    if (code)
        next = semicolon + 1;
    return code;
}

void putDecoded(Writer& w, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // find's npos is clamped to the size, so the text after the last '&' is written too.
        const std::size_t amp = std::min(text.find('&', i), text.size());
        w.put(text.substr(i, amp - i));
        if (amp == text.size())
            break;
        std::size_t next = amp + 1;
        if (const auto code = referenceAt(text, amp, next))
            w.put(codec::utf8Of(*code));
        else
            w.put("&");
        i = next;
    }
}

// Past the '>' of the tag that starts at s[at] ('<'), quoted values skipped;
// a quote left open ends at the first '>'. npos when no '>' follows.
std::size_t tagEnd(std::string_view s, std::size_t at) {
    char quote = 0;
    // A quote inside the tag hides any '>' until it closes, so "<a title='x>y'>" ends after the
    // last '>'.
    for (std::size_t i = at + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    // Reached only when a quote is still open at the end: the tag then ends at the first '>' after
    // the '<', quote or not.
    const std::size_t close = s.find('>', at + 1);
    return close == npos ? npos : close + 1;
}

std::string oneLine(std::string text) {
    // Titles and headings are returned on one line even when they came from several blocks.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

std::optional<char32_t> namedEntity(std::string_view name) {
    // lower_bound needs kNamed sorted; "amp" finds its row, while "am" lands on a row of another
    // name and is refused by the check below.
    const auto it = std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                                     [](const Named& n, std::string_view x) { return n.name < x; });
    if (it == std::end(kNamed) || it->name != name)
        return std::nullopt;
    return it->code;
}

ReaderText readerText(std::string_view html) {
    // A three-byte marker at the start is dropped so that it never reaches the text.
    if (html.substr(0, 3) == "\xEF\xBB\xBF")
        html.remove_prefix(3);
    Writer w;
    std::string title;
    std::string heading;
    std::size_t headingFrom = npos;
    for (std::size_t i = 0; i < html.size();) {
        const std::size_t lt = std::min(html.find('<', i), html.size());
        putDecoded(w, html.substr(i, lt - i));
        if (lt == html.size())
            break;
        i = lt;
        if (html.substr(i, 4) == "<!--") {
            // A comment with no "-->" swallows the rest of the page.
            const std::size_t close = html.find("-->", i + 4);
            i = close == npos ? html.size() : close + 3;
            continue;
        }
        std::size_t k = i + 1;
        const bool closing = k < html.size() && html[k] == '/';
        if (closing)
            ++k;
        std::size_t nameEnd = k;
        while (nameEnd < html.size() && isAsciiAlnum(html[nameEnd]))
            ++nameEnd;
        const std::size_t end = tagEnd(html, i);
        // A '<' is text when no '>' follows, or when no name follows it and it is neither "<!" nor
        // "<?": "a < b" keeps its '<', and so does "</>".
        if (end == npos ||
            (nameEnd == k && (closing || k >= html.size() || (html[k] != '!' && html[k] != '?')))) {
            // A '<' that opens no tag is text.
            w.put("<");
            ++i;
            continue;
        }
        i = end;
        // Declarations are skipped without a line break.
        if (nameEnd == k)
            continue; // a declaration: "<!DOCTYPE", "<?xml"
        std::string tag(html.substr(k, nameEnd - k));
        for (char& c : tag)
            c = lower(c);
        if (!closing && (tag == "script" || tag == "style" || tag == "title")) {
            // Their content is no text of the page; the title is kept aside.
            const std::size_t close = findNoCase(html, "</" + tag, i);
            const std::size_t contentEnd = close == npos ? html.size() : close;
            // Only the first title is kept; its blanks are folded by a Writer of its own.
            if (tag == "title" && title.empty()) {
                Writer t;
                putDecoded(t, html.substr(i, contentEnd - i));
                title = oneLine(t.take());
            }
            const std::size_t after = close == npos ? npos : tagEnd(html, close);
            // A closing tag with no '>' ends the page here; after the skipped content comes one
            // line break.
            i = after == npos ? html.size() : after;
            w.endBlock();
            continue;
        }
        if (isHeading(tag) && heading.empty()) {
            if (!closing) {
                // The offset is taken before this tag's own line break, so the cut below can start
                // with a space or newline, which find_first_not_of strips.
                headingFrom = w.text().size();
            } else if (headingFrom != npos) {
                // std::min keeps substr in range should the output be shorter than the offset.
                std::string h = w.text().substr(std::min(headingFrom, w.text().size()));
                const std::size_t first = h.find_first_not_of(" \n");
                // A heading with no text leaves heading empty, so the next heading in the page is
                // tried in its place.
                heading = first == npos ? std::string() : oneLine(h.substr(first));
            }
        }
        // Headings are not inline, so their opening and closing tags both end a block.
        if (!isInline(tag))
            w.endBlock();
    }
    // The title wins; only a page with no title, or an empty one, takes the first heading.
    return ReaderText{w.take(), title.empty() ? heading : title};
}

} // namespace platform::html
