#pragma once

#include <string>
#include <string_view>

// What a default LaTeX document (pdflatex, \documentclass{article} and nothing more) sets.

// Whether such a document sets the character at code point `point`, written as it is in UTF-8,
// in text: ASCII, and those the fonts it loads by default hold (Latin, a few punctuation marks
// and symbols). CJK text, other scripts and emoji need a package (CJKutf8, babel) or another
// engine; controls are none of them.
bool latexSetsAsItIs(char32_t point);

// How a character it does not set is written instead, in text: "U+732B" in typewriter type;
// a byte that starts no character of UTF-8 as "0xFF".
std::string latexCodePoint(char32_t point);
std::string latexByte(unsigned char byte);
