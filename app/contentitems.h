/*
 * Keeps the main menu's content items in one X-macro list, COURSEBOOK_CONTENT_ITEMS, which takes a
 * macro ITEM and expands it once per item with four arguments in menu order. Here that list is
 * expanded a single time with a row macro into the constexpr table kContentItems, so the table and
 * any other expansion of the same list stay in step item for item. The menu and component
 * arguments are bare identifiers turned into text, while caption and page are string literals.
 * Each page begins with a backslash so that it can follow a directory directly, as
 * ContentScreen::pageAddress joins them unchanged.
 */
#pragma once

#include <array>
#include <string_view>

// The content items of the main menu, in menu order: the menu, the item's
// component name, its caption (trailing blanks included) and its page, a path
// relative to the current directory. One list gives both the table and the
// items' click handlers.
#define COURSEBOOK_CONTENT_ITEMS(ITEM)                                                             \
    ITEM(N0, n1,                                                                                   \
         "1. Үшөлшемді графиканың негізгі технологиялары. Үшөлшемді графиканың жалпы ұғымдары",    \
         "\\data\\info\\lig-1.html")                                                               \
    ITEM(N0, N2, "2.  3DS Mах бағдарламасы. Интерфейс. Проекция терезелері",                       \
         "\\data\\info\\lig-2.html")                                                               \
    ITEM(N0, N3, "3. Сплайндық және полигональды модельдеу негіздері", "\\data\\info\\lig-3.html") \
    ITEM(N0, N33, "4. Модификаторлар туралы жалпы түсінік", "\\data\\info\\lig-4.html")            \
    ITEM(N0, N34, "5. Сплайндық және полигональды модельдеу негіздері",                            \
         "\\data\\info\\lig-5.html")                                                               \
    ITEM(N0, N39, "6. Материалдар, объекттің текстурасы туралы түсінік. Анимация",                 \
         "\\data\\info\\lig-6.html")                                                               \
    ITEM(N0, N312, "7. Сахнаны жарықтандыру, жарықтандыру камералары. Визуализация әсерлері",      \
         "\\data\\info\\7.htm")                                                                    \
    ITEM(N0, N6, "Қорытынды бақылау сұрақтары", "\\data\\info\\vopr.htm")                          \
    ITEM(nlab, N111, "1 Программа интерфейсі. Жай примитивтерді құру", "\\data\\labs\\1.htm")      \
    ITEM(nlab, N112, "2 Lathe модификаторын қолдану. Құмыра жасау", "\\data\\labs\\2.htm")         \
    ITEM(nlab, N215, "3 Модификаторларды қолдану. Примитивтерді құру", "\\data\\labs\\3.htm")      \
    ITEM(nlab, N113, "4 Редакцияланатын тормен жұмыс ", "\\data\\labs\\4.htm")                     \
    ITEM(nlab, N216, "5 Сплайндар көмегімен модельдеу ", "\\data\\labs\\5.htm")                    \
    ITEM(nlab, N315, "6 \"Cloth\" модификаторын қолданып мата материалын жасау",                   \
         "\\data\\labs\\6.htm")                                                                    \
    ITEM(nlab, N417, "7 Әйнек материалын жасау", "\\data\\labs\\7.htm")                            \
    ITEM(nlab, N58, "8 Визуализациялау. Эффекттілер. Анимация", "\\data\\labs\\8.htm")             \
    ITEM(nlab, N64, "9 Визуализациялау,анимация. Жарықтандыру және көлеңке әсерлері",              \
         "\\data\\labs\\9.htm")                                                                    \
    ITEM(Nprak, N11, "1 Тәжірибелік сабақ ", "\\data\\prak\\1.htm")                                \
    ITEM(Nprak, N22, "2 Тәжірибелік сабақ ", "\\data\\prak\\2.htm")                                \
    ITEM(Nprak, N31, "3 Тәжірибелік сабақ ", "\\data\\prak\\3.htm")                                \
    ITEM(Nprak, N41, "4 Тәжірибелік сабақ ", "\\data\\prak\\4.htm")                                \
    ITEM(Nprak, N51, "5 Тәжірибелік сабақ ", "\\data\\prak\\5.htm")                                \
    ITEM(Nprak, N61, "6 Тәжірибелік сабақ ", "\\data\\prak\\6.htm")                                \
    ITEM(Nprak, N71, "7 Тәжірибелік сабақ ", "\\data\\prak\\7.htm")                                \
    ITEM(Nprak, N82, "8 Тәжірибелік сабақ ", "\\data\\prak\\8.htm")                                \
    ITEM(Nprak, N91, "9 Тәжірибелік сабақ ", "\\data\\prak\\9.htm")                                \
    ITEM(Nprak, N101, "10 Тәжірибелік сабақ ", "\\data\\prak\\10.htm")                             \
    ITEM(Nprak, N115, "11 Тәжірибелік сабақ ", "\\data\\prak\\11.htm")                             \
    ITEM(Nprak, N122, "12 Тәжірибелік сабақ ", "\\data\\prak\\12.htm")                             \
    ITEM(Nprak, N132, "13 Тәжірибелік сабақ ", "\\data\\prak\\13.htm")                             \
    ITEM(Nprak, N142, "14 Тәжірибелік сабақ ", "\\data\\prak\\14.htm")                             \
    ITEM(Nprak, N152, "15 Тәжірибелік сабақ ", "\\data\\prak\\15.htm")                             \
    ITEM(Nprak, N7, "Әдебиет", "\\data\\prak\\lit.htm")                                            \
    ITEM(Nrk, N12, "Қорытынды СӨЖ ", "\\data\\prak\\RK.htm")                                       \
    ITEM(Nrk, N16, "СӨЖ тапсырмалары", "\\data\\prak\\TestRK.htm")                                 \
    ITEM(Nrk, N23, "Студенттің оқытушымен орындайтын өзіндік жұмысының сабақ жоспары СОӨЖ",        \
         "\\data\\prak\\PerRK.htm")                                                                \
    ITEM(N18, N19, "Кроссворд 1", "\\data\\info\\4.htm")                                           \
    ITEM(N8, N13, "Силлабус", "\\data\\prak\\sillabus.htm")                                        \
    ITEM(N8, N14, "Әдістемелік ұсыныс", "\\data\\info\\MU.htm")                                    \
    ITEM(N8, N10, "Емтихан сұрақтары", "\\data\\prak\\VoprExam.htm")                               \
    ITEM(N21, N27, "Көмек", "\\data\\help\\sod.htm")

namespace app {

// One row of the table; every field views a string literal with static storage, so the views never
// dangle.
struct ContentItem {
    // The menu's identifier as text, such as "N0"; the rows of one menu stand together, for
    // example the eight "N0" rows come first.
    std::string_view menu;
    // The component's identifier spelled exactly as written in the list, letter case included, so
    // "n1" and "N2" stay as they are.
    std::string_view name;
    // The caption kept byte for byte, trailing blanks and escaped quotes included.
    std::string_view caption; // UTF-8
    // Backslash-separated path; urlOf in contentscreen.cpp turns the backslashes into slashes on
    // systems other than Windows.
    std::string_view page;
};

// #menu and #name stringize their arguments, so those must be single tokens; the comma after each
// row leaves a trailing comma in the braced list, which the initializer accepts.
#define COURSEBOOK_CONTENT_ROW(menu, name, caption, page) ContentItem{#menu, #name, caption, page},
// The element type and count are deduced from the expansion, 41 rows now, so adding or removing an
// ITEM line resizes the table with no other change.
inline constexpr std::array kContentItems{COURSEBOOK_CONTENT_ITEMS(COURSEBOOK_CONTENT_ROW)};
#undef COURSEBOOK_CONTENT_ROW

// The help contents page: loaded when the main window is created, and N27's page.
inline constexpr std::string_view kHelpPage = "\\data\\help\\sod.htm";

} // namespace app
