/*
 * Checks how HTML is reduced to what a reader sees: readerText gives the visible text and a title,
 * and namedEntity maps an entity name to its code point. Each rule is one row of a table run
 * through a single loop, so a new rule is a new row. The rows cover block breaks, blank
 * collapsing, dropped scripts and markup, entities that do or do not decode, and where the title
 * comes from.
 */
#include "platform/htmltext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::html::readerText;

// Each row is HTML in, and text and title out. The title defaults to empty, so a row without a
// fourth field also checks that no title was found.
TEST(HtmlText, IsWhatAReaderSees) {
    const struct {
        const char* name;
        std::string html;
        std::string text;
        std::string title = {};
    } cases[] = {
        {"tags dropped, inline ones inside a word", "<p>Бе<b>зье</b> <span>қисығы</span></p>",
         "Безье қисығы"},
        {"blocks part words with a line break",
         "<p>бір</p><p>екі</p>үш<br>төрт<div>бес</div><li>алты<h3>жеті</h3><tr><td>сегіз",
         "бір\nекі\nүш\nтөрт\nбес\nалты\nжеті\nсегіз", "жеті"},
        {"blanks of every kind are one, none at the ends",
         "  a \t\r\n b&nbsp;&nbsp;c\xC2\xA0\xE2\x80\x83"
         "d\xE3\x80\x80"
         "e  ",
         "a b c d e"},
        {"a block break within blanks wins", "a <p> </p>  b", "a\nb"},
        {"scripts, styles and comments dropped",
         "a<script>if (x < 1) y = \"</p>\";</script>b<style>p{}</STYLE>c<!-- d <p> -->e",
         "a\nb\nce"},
        {"declarations and attributes dropped",
         "<!DOCTYPE html><?xml version=\"1.0\"?><a href=\"x>y\" title='p'>link</a>", "link"},
        {"named entities", "&amp;&lt;&gt;&quot;&apos;&laquo;&raquo;&ndash;&mdash;&hellip;",
         "&<>\"'«»–—…"},
        {"symbols, Greek letters and arrows",
         "&copy;&deg;&plusmn;&times;&divide;&alpha;&Omega;&pi;&larr;&rArr;&hArr;&euro;&trade;",
         "©°±×÷αΩπ←⇒⇔€™"},
        {"Latin letters, letter case counts", "&Aring;&aring;&szlig;&yuml;&Yuml;&THORN;", "ÅåßÿŸÞ"},
        {"numeric references, decimal and hexadecimal", "&#1179;&#x4D9;&#X49A;&#0065;&#x1F600;",
         "қәҚA😀"},
        {"no reference stays as written",
         "&unknown; &amp &#; &#xZ1; &#0; &#xD800; &#x110000; & b &nbsp",
         "&unknown; &amp &#; &#xZ1; &#0; &#xD800; &#x110000; & b &nbsp"},
        {"an entity that decodes to '<' opens no tag", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"a '<' that opens no tag is text", "5 < 7, a<3, x <", "5 < 7, a<3, x <"},
        {"soft hyphens dropped",
         "мо&shy;дель мо\xC2\xAD"
         "дель",
         "модель модель"},
        {"a byte-order mark skipped", "\xEF\xBB\xBFtext", "text"},
        {"the title, entities decoded, on one line",
         "<html><head><title> 1.&nbsp;Негіздер\n &laquo;x&raquo; </title></head>"
         "<body><h1>Басқа</h1>мәтін</body>",
         "Басқа\nмәтін", "1. Негіздер «x»"},
        {"no title: the first heading with text",
         "<p>Кіріспе</p><h2></h2><h2>Тәжірибе "
         "<i>бірінші</i>\n жұмыс</h2><h1>Екінші</h1>",
         "Кіріспе\nТәжірибе бірінші жұмыс\nЕкінші", "Тәжірибе бірінші жұмыс"},
    };
    // Both fields are checked for every row, with the row's name on each failure so one bad rule
    // can be told apart from the rest.
    for (const auto& c : cases) {
        const auto r = readerText(c.html);
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.title, c.title) << c.name;
    }
}

// Lookup is exact in letter case, so "AMP" and "Nbsp" are unknown. A trailing semicolon is no part
// of the name, so "hellip;" is unknown too. An unknown name gives a value that tests false, and a
// known one compares equal to its code point.
TEST(HtmlText, KnowsEveryNamedEntityOfHtml4) {
    // The first and last of the sorted table, names that differ only in
    // letter case, and the two of later browsers.
    const std::pair<const char*, char32_t> known[] = {
        {"AElig", 0xC6},   {"zwnj", 0x200C},    {"nbsp", 0xA0},    {"Prime", 0x2033},
        {"prime", 0x2032}, {"thetasym", 0x3D1}, {"lceil", 0x2308}, {"loz", 0x25CA},
        {"apos", 0x27},    {"numero", 0x2116}};
    for (const auto& [name, code] : known)
        EXPECT_EQ(platform::html::namedEntity(name), code) << name;
    // The empty name is among the unknown ones, so a lookup of nothing finds nothing.
    for (const char* unknown : {"", "AMP", "Nbsp", "apos1", "zzzz", "hellip;"})
        EXPECT_FALSE(platform::html::namedEntity(unknown)) << unknown;
}

} // namespace
