// The table of the names of each 8-bit character set, and the look-ups by name and
// by code page.

#include "charsetNames.h"

#include <cstddef>

#include "textBasics.h"

namespace {

// Resolves a character set's name or a Windows code page number to a Charset, the pair of
// identifiers that the platform converters need. Both look-ups walk one constant table from the
// top and return a copy of the first matching row's set, or nothing when the walk runs out. A set
// takes up one row per name, so many names lead to one Charset. The look-up by name compares whole
// names through equalIgnoringCase, and the one by number ignores the names. Nothing is changed at
// run time, so the calls may come in any order.
struct CharsetName {
    // A view of a string literal, which lives as long as the program, so the row needs no storage
    // of its own. Letter case may be mixed here, since the comparison lowers both sides.
    std::string_view name;
    // Rows with one code page must carry the same iconv name. charsetOfKnownCodePage takes
    // whichever comes first, and charsetTable in charset.cpp keeps its tables by code page alone,
    // so two sets under one number would share the table of the one asked for first.
    Charset charset;
};

// Each set's registered name and aliases in IANA's spelling, then the other names
// that exporters write for it. scripts/charset-names makes this table from IANA's
// character-sets registry of 2021-01-04, as Debian's package libi18n-charset-perl
// 1.419-1 ships it (inside I18N/Charset.pm); it takes the sets below only, and
// keeps the other names from a list of its own.
// ISO-8859-6-E and -I and ISO-8859-8-E and -I are registered as sets of their own:
// they hold the characters of ISO-8859-6 and ISO-8859-8 (the suffix says only how
// the text runs), so they share those tables. TIS-620's registry entry names
// ISO-8859-11 too. Code pages that Windows lacks (ISO-8859-10, -11, -14, -16) are
// given all the same; there the set has no table, and no line is read in it.
constexpr CharsetName charsetNames[] = {
    // BEGIN made by scripts/charset-names
    // IANA's character-sets registry of 2021-01-04, from libi18n-charset-perl 1.419-1.
    {"windows-1250", {1250, "CP1250"}},
    {"cswindows1250", {1250, "CP1250"}},
    {"cp1250", {1250, "CP1250"}},
    {"x-cp1250", {1250, "CP1250"}},
    {"windows-1251", {1251, "CP1251"}},
    {"cswindows1251", {1251, "CP1251"}},
    {"cp1251", {1251, "CP1251"}},
    {"x-cp1251", {1251, "CP1251"}},
    {"windows-1252", {1252, "CP1252"}},
    {"cswindows1252", {1252, "CP1252"}},
    {"cp1252", {1252, "CP1252"}},
    {"x-cp1252", {1252, "CP1252"}},
    {"windows-1253", {1253, "CP1253"}},
    {"cswindows1253", {1253, "CP1253"}},
    {"cp1253", {1253, "CP1253"}},
    {"windows-1254", {1254, "CP1254"}},
    {"cswindows1254", {1254, "CP1254"}},
    {"cp1254", {1254, "CP1254"}},
    {"windows-1255", {1255, "CP1255"}},
    {"cswindows1255", {1255, "CP1255"}},
    {"cp1255", {1255, "CP1255"}},
    {"windows-1256", {1256, "CP1256"}},
    {"cswindows1256", {1256, "CP1256"}},
    {"cp1256", {1256, "CP1256"}},
    {"windows-1257", {1257, "CP1257"}},
    {"cswindows1257", {1257, "CP1257"}},
    {"cp1257", {1257, "CP1257"}},
    {"windows-1258", {1258, "CP1258"}},
    {"cswindows1258", {1258, "CP1258"}},
    {"cp1258", {1258, "CP1258"}},
    {"windows-874", {874, "CP874"}},
    {"cswindows874", {874, "CP874"}},
    {"cp874", {874, "CP874"}},
    {"ISO_8859-1:1987", {28591, "ISO-8859-1"}},
    {"iso-ir-100", {28591, "ISO-8859-1"}},
    {"ISO_8859-1", {28591, "ISO-8859-1"}},
    {"ISO-8859-1", {28591, "ISO-8859-1"}},
    {"latin1", {28591, "ISO-8859-1"}},
    {"l1", {28591, "ISO-8859-1"}},
    {"IBM819", {28591, "ISO-8859-1"}},
    {"CP819", {28591, "ISO-8859-1"}},
    {"csISOLatin1", {28591, "ISO-8859-1"}},
    {"iso8859-1", {28591, "ISO-8859-1"}},
    {"ISO_8859-2:1987", {28592, "ISO-8859-2"}},
    {"iso-ir-101", {28592, "ISO-8859-2"}},
    {"ISO_8859-2", {28592, "ISO-8859-2"}},
    {"ISO-8859-2", {28592, "ISO-8859-2"}},
    {"latin2", {28592, "ISO-8859-2"}},
    {"l2", {28592, "ISO-8859-2"}},
    {"csISOLatin2", {28592, "ISO-8859-2"}},
    {"iso8859-2", {28592, "ISO-8859-2"}},
    {"ISO_8859-3:1988", {28593, "ISO-8859-3"}},
    {"iso-ir-109", {28593, "ISO-8859-3"}},
    {"ISO_8859-3", {28593, "ISO-8859-3"}},
    {"ISO-8859-3", {28593, "ISO-8859-3"}},
    {"latin3", {28593, "ISO-8859-3"}},
    {"l3", {28593, "ISO-8859-3"}},
    {"csISOLatin3", {28593, "ISO-8859-3"}},
    {"iso8859-3", {28593, "ISO-8859-3"}},
    {"ISO_8859-4:1988", {28594, "ISO-8859-4"}},
    {"iso-ir-110", {28594, "ISO-8859-4"}},
    {"ISO_8859-4", {28594, "ISO-8859-4"}},
    {"ISO-8859-4", {28594, "ISO-8859-4"}},
    {"latin4", {28594, "ISO-8859-4"}},
    {"l4", {28594, "ISO-8859-4"}},
    {"csISOLatin4", {28594, "ISO-8859-4"}},
    {"iso8859-4", {28594, "ISO-8859-4"}},
    {"ISO_8859-5:1988", {28595, "ISO-8859-5"}},
    {"iso-ir-144", {28595, "ISO-8859-5"}},
    {"ISO_8859-5", {28595, "ISO-8859-5"}},
    {"ISO-8859-5", {28595, "ISO-8859-5"}},
    {"cyrillic", {28595, "ISO-8859-5"}},
    {"csISOLatinCyrillic", {28595, "ISO-8859-5"}},
    {"iso8859-5", {28595, "ISO-8859-5"}},
    {"ISO_8859-6:1987", {28596, "ISO-8859-6"}},
    {"iso-ir-127", {28596, "ISO-8859-6"}},
    {"ISO_8859-6", {28596, "ISO-8859-6"}},
    {"ISO-8859-6", {28596, "ISO-8859-6"}},
    {"ECMA-114", {28596, "ISO-8859-6"}},
    {"ASMO-708", {28596, "ISO-8859-6"}},
    {"arabic", {28596, "ISO-8859-6"}},
    {"csISOLatinArabic", {28596, "ISO-8859-6"}},
    {"iso8859-6", {28596, "ISO-8859-6"}},
    {"ISO_8859-6-E", {28596, "ISO-8859-6"}},
    {"csISO88596E", {28596, "ISO-8859-6"}},
    {"ISO-8859-6-E", {28596, "ISO-8859-6"}},
    {"ISO_8859-6-I", {28596, "ISO-8859-6"}},
    {"csISO88596I", {28596, "ISO-8859-6"}},
    {"ISO-8859-6-I", {28596, "ISO-8859-6"}},
    {"ISO_8859-7:1987", {28597, "ISO-8859-7"}},
    {"iso-ir-126", {28597, "ISO-8859-7"}},
    {"ISO_8859-7", {28597, "ISO-8859-7"}},
    {"ISO-8859-7", {28597, "ISO-8859-7"}},
    {"ELOT_928", {28597, "ISO-8859-7"}},
    {"ECMA-118", {28597, "ISO-8859-7"}},
    {"greek", {28597, "ISO-8859-7"}},
    {"greek8", {28597, "ISO-8859-7"}},
    {"csISOLatinGreek", {28597, "ISO-8859-7"}},
    {"iso8859-7", {28597, "ISO-8859-7"}},
    {"ISO_8859-8:1988", {28598, "ISO-8859-8"}},
    {"iso-ir-138", {28598, "ISO-8859-8"}},
    {"ISO_8859-8", {28598, "ISO-8859-8"}},
    {"ISO-8859-8", {28598, "ISO-8859-8"}},
    {"hebrew", {28598, "ISO-8859-8"}},
    {"csISOLatinHebrew", {28598, "ISO-8859-8"}},
    {"iso8859-8", {28598, "ISO-8859-8"}},
    {"ISO_8859-8-E", {28598, "ISO-8859-8"}},
    {"csISO88598E", {28598, "ISO-8859-8"}},
    {"ISO-8859-8-E", {28598, "ISO-8859-8"}},
    {"ISO_8859-8-I", {28598, "ISO-8859-8"}},
    {"csISO88598I", {28598, "ISO-8859-8"}},
    {"ISO-8859-8-I", {28598, "ISO-8859-8"}},
    {"ISO_8859-9:1989", {28599, "ISO-8859-9"}},
    {"iso-ir-148", {28599, "ISO-8859-9"}},
    {"ISO_8859-9", {28599, "ISO-8859-9"}},
    {"ISO-8859-9", {28599, "ISO-8859-9"}},
    {"latin5", {28599, "ISO-8859-9"}},
    {"l5", {28599, "ISO-8859-9"}},
    {"csISOLatin5", {28599, "ISO-8859-9"}},
    {"iso8859-9", {28599, "ISO-8859-9"}},
    {"ISO-8859-10", {28600, "ISO-8859-10"}},
    {"iso-ir-157", {28600, "ISO-8859-10"}},
    {"l6", {28600, "ISO-8859-10"}},
    {"ISO_8859-10:1992", {28600, "ISO-8859-10"}},
    {"csISOLatin6", {28600, "ISO-8859-10"}},
    {"latin6", {28600, "ISO-8859-10"}},
    {"iso8859-10", {28600, "ISO-8859-10"}},
    {"TIS-620", {28601, "ISO-8859-11"}},
    {"csTIS620", {28601, "ISO-8859-11"}},
    {"ISO-8859-11", {28601, "ISO-8859-11"}},
    {"iso8859-11", {28601, "ISO-8859-11"}},
    {"ISO-8859-13", {28603, "ISO-8859-13"}},
    {"csISO885913", {28603, "ISO-8859-13"}},
    {"iso8859-13", {28603, "ISO-8859-13"}},
    {"latin7", {28603, "ISO-8859-13"}},
    {"ISO-8859-14", {28604, "ISO-8859-14"}},
    {"iso-ir-199", {28604, "ISO-8859-14"}},
    {"ISO_8859-14:1998", {28604, "ISO-8859-14"}},
    {"ISO_8859-14", {28604, "ISO-8859-14"}},
    {"latin8", {28604, "ISO-8859-14"}},
    {"iso-celtic", {28604, "ISO-8859-14"}},
    {"l8", {28604, "ISO-8859-14"}},
    {"csISO885914", {28604, "ISO-8859-14"}},
    {"iso8859-14", {28604, "ISO-8859-14"}},
    {"ISO-8859-15", {28605, "ISO-8859-15"}},
    {"ISO_8859-15", {28605, "ISO-8859-15"}},
    {"Latin-9", {28605, "ISO-8859-15"}},
    {"csISO885915", {28605, "ISO-8859-15"}},
    {"iso8859-15", {28605, "ISO-8859-15"}},
    {"latin9", {28605, "ISO-8859-15"}},
    {"ISO-8859-16", {28606, "ISO-8859-16"}},
    {"iso-ir-226", {28606, "ISO-8859-16"}},
    {"ISO_8859-16:2001", {28606, "ISO-8859-16"}},
    {"ISO_8859-16", {28606, "ISO-8859-16"}},
    {"latin10", {28606, "ISO-8859-16"}},
    {"l10", {28606, "ISO-8859-16"}},
    {"csISO885916", {28606, "ISO-8859-16"}},
    {"iso8859-16", {28606, "ISO-8859-16"}},
    {"KOI8-R", {20866, "KOI8-R"}},
    {"csKOI8R", {20866, "KOI8-R"}},
    {"KOI8-U", {21866, "KOI8-U"}},
    {"csKOI8U", {21866, "KOI8-U"}},
    {"IBM852", {852, "CP852"}},
    {"cp852", {852, "CP852"}},
    {"852", {852, "CP852"}},
    {"csPCp852", {852, "CP852"}},
    {"IBM866", {866, "CP866"}},
    {"cp866", {866, "CP866"}},
    {"866", {866, "CP866"}},
    {"csIBM866", {866, "CP866"}},
    {"IBM850", {850, "CP850"}},
    {"cp850", {850, "CP850"}},
    {"850", {850, "CP850"}},
    {"csPC850Multilingual", {850, "CP850"}},
    {"IBM437", {437, "CP437"}},
    {"cp437", {437, "CP437"}},
    {"437", {437, "CP437"}},
    {"csPC8CodePage437", {437, "CP437"}},
    {"US-ASCII", {20127, "ASCII"}},
    {"iso-ir-6", {20127, "ASCII"}},
    {"ANSI_X3.4-1968", {20127, "ASCII"}},
    {"ANSI_X3.4-1986", {20127, "ASCII"}},
    {"ISO_646.irv:1991", {20127, "ASCII"}},
    {"ISO646-US", {20127, "ASCII"}},
    {"us", {20127, "ASCII"}},
    {"IBM367", {20127, "ASCII"}},
    {"cp367", {20127, "ASCII"}},
    {"csASCII", {20127, "ASCII"}},
    {"ascii", {20127, "ASCII"}},
    // END made by scripts/charset-names
};

// Compares two names over their whole length, with nothing trimmed or normalized but letter case.
// A hyphen and an underscore stay different, which is why ISO-8859-1 and ISO_8859-1 each have a
// row. Two empty names would be equal, but no row has an empty name, so an empty `name` finds no
// set.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // This must come before the loop, which counts by the length of `a` and indexes `b` with the
    // same `i`. For "latin10" against the row "latin1" the lengths are 7 and 6, and index 6 would
    // lie outside the row's name.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Both sides are lowered because neither is known to be in lower case: the caller's text
        // is passed on as written, and rows such as "csISOLatin1" mix cases. So "LATIN1" equals
        // "latin1", while "latin2" differs from it at index 5.
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Does the work of charsetNamed. The name has to be a row's in full: "866" finds code page 866
// because that text is a row of its own, but "1252" finds nothing, although
// charsetOfKnownCodePage(1252) does find a set.
std::optional<Charset> charsetOfName(std::string_view name) {
    for (const CharsetName& entry : charsetNames) {
        // The first match ends the search, so if a name were listed twice for different sets, the
        // later row would never be reached.
        if (equalIgnoringCase(name, entry.name)) {
            // Only the set is handed back, not the spelling that matched: "latin1" and "IBM819"
            // both give {28591, "ISO-8859-1"}. The copied iconvName points to a literal, so it
            // stays valid for the whole run.
            return entry.charset;
        }
    }
    // An unlisted name is an ordinary result, not an error; the caller has to test the optional
    // before it reads the set.
    return std::nullopt;
}

// Does the work of charsetOfCodePage. It needs no index by number, since the rows that hold the
// names hold the code pages too.
std::optional<Charset> charsetOfKnownCodePage(unsigned int codePage) {
    for (const CharsetName& entry : charsetNames) {
        // Any row of the set would do, as its rows agree on the iconv name. For 28596 the search
        // stops at "ISO_8859-6:1987" and gives {28596, "ISO-8859-6"}, the same as the later
        // "arabic" row would.
        if (entry.charset.codePage == codePage) {
            return entry.charset;
        }
    }
    // Reached for a number in no row, such as 0 or the double-byte code page 932.
    return std::nullopt;
}
