#pragma once
// The update server's answers are JSON, read by a small tokenizer rather than a
// JSON parser: two passes put commas around brackets and quoted strings so that
// they become tokens of their own, then the values of one member are pulled out
// of every object of one named array. Working strings grow as needed.
#include "platform/mfc/CStringArray.h"

#include <cstddef>
#include <string>
#include <string_view>

// A comma after "[" before "{", after "}" before "]", and after every "]" but
// the last character; brackets inside quoted strings are left alone.
std::string InsertArrayCommas(std::string_view text);
std::u16string InsertArrayCommasW(std::u16string_view text);

// A comma before every opening and after every closing double quote; the last
// character (an answer's closing brace) is dropped. Escaped quotes are not told apart.
std::string InsertQuoteCommas(std::string_view text);
std::u16string InsertQuoteCommasW(std::u16string_view text);

// Appends the value of member M of every object of array A in the prepared
// UTF-8 text (both passes applied); a null or empty value appends a single blank,
// a quoted value is taken whole. Without the array the output is unchanged.
void ExtractJsonMember(std::string_view prepared, std::string_view arrayName, std::string_view memberName,
                       CStringArray &out);

// The two passes and the extraction, for one member of a raw answer.
void ExtractAnswerMember(std::string_view answer, std::string_view arrayName, std::string_view memberName,
                         CStringArray &out);
