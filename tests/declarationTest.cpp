#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "stockFile.h"

namespace {

struct DeclarationCase {
    const char* name;
    std::string head;
    pugi::xml_encoding detected;
    const char* kept;  // the declaration as the library writes it, or null
};

class Declaration : public ::testing::TestWithParam<DeclarationCase> {};

std::string written(const pugi::xml_document& declaration) {
    std::ostringstream out;
    declaration.first_child().print(out, "\t", pugi::format_raw);
    return out.str();
}

TEST_P(Declaration, IsKeptOnlyForOtherEightBitEncodings) {
    pugi::xml_document declaration;
    const bool kept = declarationToKeep(GetParam().head, GetParam().detected, declaration);
    if (GetParam().kept == nullptr) {
        EXPECT_FALSE(kept);
    } else {
        ASSERT_TRUE(kept);
        EXPECT_EQ(written(declaration), GetParam().kept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Heads, Declaration,
    ::testing::Values(
        DeclarationCase{"Windows1250",
                        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<products/>",
                        pugi::encoding_utf8, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"},
        DeclarationCase{"StandaloneAndSingleQuotes",
                        "<?xml version='1.0' encoding='ISO-8859-2' standalone='yes' ?><p/>",
                        pugi::encoding_utf8,
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-2\" standalone=\"yes\"?>"},
        DeclarationCase{"Utf8Named", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p/>",
                        pugi::encoding_utf8, nullptr},
        DeclarationCase{"Utf8NamedLowerCase", "<?xml version=\"1.0\" encoding=\"utf-8\"?><p/>",
                        pugi::encoding_utf8, nullptr},
        DeclarationCase{"NoEncodingNamed", "<?xml version=\"1.0\"?><p/>", pugi::encoding_utf8,
                        nullptr},
        DeclarationCase{"NoDeclaration", "<products/>", pugi::encoding_utf8, nullptr},
        DeclarationCase{"ConvertedFromLatin1", "<?xml version=\"1.0\" encoding=\"latin1\"?><p/>",
                        pugi::encoding_latin1, nullptr},
        DeclarationCase{"ConvertedFromUtf16", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
                        pugi::encoding_utf16_le, nullptr},
        DeclarationCase{"AfterByteOrderMark",
                        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1250\"?><p/>",
                        pugi::encoding_utf8, nullptr},
        DeclarationCase{"NotAtStart", " <?xml version=\"1.0\" encoding=\"windows-1250\"?><p/>",
                        pugi::encoding_utf8, nullptr},
        DeclarationCase{"ProcessingInstructionXmlFoo", "<?xmlfoo encoding=\"windows-1250\"?><p/>",
                        pugi::encoding_utf8, nullptr},
        DeclarationCase{"Unterminated", "<?xml version=\"1.0\" encoding=\"windows-1250\"",
                        pugi::encoding_utf8, nullptr},
        // Written back as encoding="latin1", which the next run would convert from.
        DeclarationCase{"ReadAsLatin1OnceWrittenAgain",
                        "<?xml version=\"1.0\" encoding=\"lat&#105;n1\"?><p/>", pugi::encoding_utf8,
                        nullptr},
        DeclarationCase{"Malformed", "<?xml version=1.0 encoding=windows-1250?><p/>",
                        pugi::encoding_utf8, nullptr}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
