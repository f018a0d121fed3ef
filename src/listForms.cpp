// A list line's forms in the stock file's character set and in UTF-8.

#include "listForms.h"

#include "utf8.h"

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The value of the `encoding` pseudo-attribute of a declaration as the XML library
// writes one (double quotes, a quote in the value written as a reference).
std::string_view declaredEncoding(std::string_view declaration) {
    constexpr std::string_view key = " encoding=\"";
    const std::size_t start = declaration.find(key);
    if (start == std::string_view::npos) {
        return std::string_view();
    }
    const std::size_t valueAt = start + key.size();
    const std::size_t end = declaration.find('"', valueAt);
    return end == std::string_view::npos ? std::string_view()
                                         : declaration.substr(valueAt, end - valueAt);
}

// `line` converted to UTF-8 from `from`, if that converts back to the line: a
// conversion that loses or changes a character does not give the same text.
std::optional<std::string> formFrom(std::string_view line, const Charset& from) {
    std::optional<std::string> form = convertToUtf8(line, from);
    if (form && convertFromUtf8(*form, from) != std::optional<std::string>(line)) {
        form.reset();
    }
    return form;
}

// The UTF-8 `line` converted into `to`, if that converts back to the line.
std::optional<std::string> formIn(std::string_view line, const Charset& to) {
    std::optional<std::string> form = convertFromUtf8(line, to);
    if (form && convertToUtf8(*form, to) != std::optional<std::string>(line)) {
        form.reset();
    }
    return form;
}

}  // namespace

StockEncoding stockEncodingOf(std::string_view keptDeclaration, bool convertedFromLatin1) {
    StockEncoding stock;
    if (!keptDeclaration.empty()) {
        stock.ownBytes = true;
        stock.charset = charsetNamed(declaredEncoding(keptDeclaration));
    } else if (convertedFromLatin1) {
        stock.charset = charsetNamed("ISO-8859-1");
    }
    return stock;
}

// The strict rule keeps a product whose symbol has the bytes of a list line. These
// forms only add to what the line matches: they can keep a product that the strict
// rule would remove, and only one whose symbol the line names in another encoding
// (the same characters in the stock file's set where the line is UTF-8, the line's
// characters in UTF-8 where it is in an 8-bit set). They never remove a product the
// strict rule keeps. An ASCII line reads the same in every set and has no other
// form; nor has a line whose characters the other set cannot hold.
std::vector<std::string> otherForms(std::string_view line, const StockEncoding& stock,
                                    const std::optional<Charset>& ansi) {
    std::vector<std::string> forms;
    if (isAscii(line)) {
        return forms;
    }
    const bool utf8 = isUtf8(line);
    if (stock.ownBytes) {
        // The file's raw bytes are in its set; characters from its references are
        // UTF-8, which a UTF-8 line already matches as it stands.
        if (stock.charset) {
            std::optional<std::string> form =
                utf8 ? formIn(line, *stock.charset) : formFrom(line, *stock.charset);
            if (form) {
                forms.push_back(std::move(*form));
            }
        }
        return forms;
    }
    // Every symbol is UTF-8: a line that is not was saved in an 8-bit set, the one
    // the file was declared in or the ANSI code page of a Windows machine.
    if (utf8) {
        return forms;
    }
    for (const std::optional<Charset>& source : {stock.charset, ansi}) {
        if (source) {
            std::optional<std::string> form = formFrom(line, *source);
            if (form) {
                forms.push_back(std::move(*form));
            }
        }
    }
    return forms;
}

void appendOtherForms(IDList& neededIDs, const StockEncoding& stock) {
    const std::optional<Charset> ansi = ansiCharset();
    IDList forms;
    for (const std::string_view line : neededIDs) {
        for (const std::string& form : otherForms(line, stock, ansi)) {
            forms.push_back(form);
        }
    }
    for (const std::string_view form : forms) {
        neededIDs.push_back(form);
    }
}
