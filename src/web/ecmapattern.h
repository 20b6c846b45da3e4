#pragma once

#include <QString>

// Rewrites an ECMAScript (edition 3) pattern into PCRE2 syntax that matches the
// same texts, for QRegularExpression. Where the two dialects read the same
// characters differently, the ECMAScript meaning wins:
//  - "." leaves out CR, LF, U+2028 and U+2029, not only LF;
//  - "$" is the end of the text (PCRE2 also accepts it before a final LF) or,
//    with `multiline`, also the place before any of those line breaks; "^"
//    with `multiline` also follows any of them, a final one included;
//  - "\s" and "\S" know the Unicode blanks (U+3000 ideographic space, U+00A0,
//    ...) while "\d" and "\w" stay ASCII;
//  - "[]" matches nothing and "[^]" any character (PCRE2 reads "]" there as a
//    member); "[" inside a class is an ordinary character (no "[:alpha:]");
//  - "\v" is U+000B; "\uXXXX" is a UTF-16 unit; "\x" and "\u" without their
//    hex digits, and escaped letters that mean nothing in ECMAScript ("\z",
//    "\Q", "\k", "\p", "\h", ...), stand for the letter itself;
//  - PCRE2 matches characters, not UTF-16 units: a surrogate pair, escaped
//    or not, is its character, and a lone surrogate stands for U+FFFD, as
//    one in the text does (Pattern matches the text so);
//  - a brace that begins no counted repeat is an ordinary character;
//  - "\0" is U+0000; a backreference to a group that took no part matches the
//    empty text instead of failing.
// `singleline` makes "." take line breaks too.
namespace EcmaPattern {
QString toPcre(const QString& pattern, bool multiline, bool singleline);
}
