#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "caseName.h"
#include "eightBit.h"
#include "rewriteSize.h"
#include "scratchFolder.h"
#include "stockFileWriter.h"

namespace {

using namespace std::string_literals;

// Runs `write` on a temporary file and returns what it wrote. If no file can be made, the test is
// marked as failed and the result is empty.
std::string writtenBy(const std::function<void(std::FILE*)>& write) {
    std::FILE* out = std::tmpfile();
    if (out == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return std::string();
    }
    write(out);
    // The position after the last write is the number of bytes written, so it must be taken before
    // the rewind. The rewind is also what allows reading after writing on the same stream.
    std::string bytes(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    // Shrinks the result to what was really read, so a short read shows as missing bytes and not
    // as trailing NULs.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), out));
    std::fclose(out);
    return bytes;
}

// The buffer gets its full size before it is filled and is not trimmed afterwards, so escapedSize
// must agree exactly with what escapeBytes writes.
std::string escaped(const std::string& bytes) {
    std::string out(escapedSize(bytes), '\0');
    escapeBytes(bytes, out.data());
    return out;
}

// `stock` loaded as the tool loads it, then written.
std::string rewritten(const std::string& stock, bool escapedBytes) {
    // The same flag rules both ends: bytes escaped before parsing must be turned back by the
    // writer.
    const std::string bytes = escapedBytes ? escaped(stock) : stock;
    pugi::xml_document doc;
    EXPECT_TRUE(
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto));
    return writtenBy([&](std::FILE* out) { writeStockDocument(out, doc, "", "", escapedBytes); });
}

struct OutputCase {
    const char* name;
    std::string stock;
    // When true, raw bytes and character references stay apart through the round trip: \xEA comes
    // back as \xEA and &#281; as &#281;. When false, &#233; comes out as its UTF-8 bytes C3 A9.
    bool escapedBytes;
    std::string written;  // after the declaration line
};

class Output : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Output, KeepsEveryCharacter) {
    EXPECT_EQ(rewritten(GetParam().stock, GetParam().escapedBytes),
              "<?xml version=\"1.0\"?>\n" + GetParam().written);
}

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

// A carriage return is expected as &#13; in both modes, because an XML parser would read a bare
// one as a line feed. References come back in decimal whatever base they had: &#x20AC; becomes
// &#8364;. Inside CDATA, &#233; is plain text and stays as it stands.
INSTANTIATE_TEST_SUITE_P(
    Documents, Output,
    ::testing::Values(OutputCase{"CarriageReturnAsReference", "<p a='&#13;'>a&#13;b&#233;</p>",
                                 false, "<p a=\"&#13;\">a&#13;b\xC3\xA9</p>\n"},
                      OutputCase{"EscapedBytesComeBackAsBytes",
                                 "<p\xB9 a\x9C='\xEA\xFF'>\x80<![CDATA[\xE6]]></p\xB9>", true,
                                 "<p\xB9 a\x9C=\"\xEA\xFF\">\x80<![CDATA[\xE6]]></p\xB9>\n"},
                      OutputCase{"ReferencesComeBackAsReferences",
                                 "<p a='&#281;&#xA0;'>&#233;\xEA&#x20AC;&#x1F600;&#13;</p>", true,
                                 "<p a=\"&#281;&#160;\">&#233;\xEA&#8364;&#128512;&#13;</p>\n"},
                      // A reference beyond U+10FFFF is not well-formed, but the library decodes it.
                      OutputCase{"ReferencesBeyondUnicode", "<p>&#x200000;&#x400041;</p>", true,
                                 "<p>&#2097152;&#4194369;</p>\n"},
                      OutputCase{"ReferenceInCdataStaysAsWritten", "<p><![CDATA[&#233;\xEA]]></p>",
                                 true, "<p><![CDATA[&#233;\xEA]]></p>\n"}),
    CaseName());

// Compares decoded values, not spelling: the stock is parsed directly and again after a rewrite.
// The numbers sit at the limits of the UTF-8 lengths, beyond U+10FFFF, and on a lone surrogate.
TEST(Output, ReferencesReadBackToTheSameBytes) {
    const std::string stock =
        "<p a='&#x80;&#x7FF;'>&#x800;&#xFFFF;&#x10000;&#x10FFFF;"
        "&#x110000;&#x3FFFFF;&#xFFFFFFFF;&#xDC80;</p>";
    pugi::xml_document before;
    before.load_string(stock.c_str());
    const std::string after = rewritten(stock, true);
    pugi::xml_document reread;
    reread.load_string(after.c_str());
    EXPECT_EQ(std::string(reread.child("p").text().get()), before.child("p").text().get());
    EXPECT_EQ(std::string(reread.child("p").attribute("a").value()),
              before.child("p").attribute("a").value());
    EXPECT_EQ(after.find_first_of("\x80\xFF"), std::string::npos) << after;
}

// C4 99 is U+0119, written as &#281;, and F0 9F 98 80, spread over three writes, is &#128512;. The
// pair C1 80 is an escaped byte and comes out as C0. The writer has to hold an unfinished sequence
// until the next write.
TEST(Output, CharacterSplitBetweenWritesComesOutWhole) {
    const std::string bytes = writtenBy([](std::FILE* out) {
        StockFileWriter writer(out, true);
        writer.write("a\xC4", 2);
        writer.write("\x99\xC1", 2);
        writer.write("\x80\xF0\x9F", 3);
        writer.write("\x98", 1);
        writer.write("\x80z", 2);
        writer.finish();
    });
    EXPECT_EQ(bytes, "a&#281;\xC0&#128512;z");
}

// However the output is cut into writes, the bytes come out as one write gives
// them, in their order: a split character, and bytes that turn out to make none.
TEST(Output, AnySplitOfTheWritesGivesTheSameBytes) {
    // The first E4 and the F0 before "z" begin sequences that the next byte does not continue, so
    // they must pass through unchanged, and ahead of that next byte.
    const std::string output = "\xE4rest\xC4\x99\r\xF0z\xF0\x9F\x98\x80";
    // Cuts the output into three writes at `first` and `second`; `first` must not exceed `second`,
    // or the unsigned length between them would wrap.
    const auto writtenIn = [&output](std::size_t first, std::size_t second) {
        return writtenBy([&](std::FILE* out) {
            StockFileWriter writer(out, true);
            writer.write(output.data(), first);
            writer.write(output.data() + first, second - first);
            writer.write(output.data() + second, output.size() - second);
            writer.finish();
        });
    };
    const std::string whole = writtenIn(output.size(), output.size());
    EXPECT_EQ(whole, "\xE4rest&#281;&#13;\xF0z&#128512;");
    // The 14 bytes give 120 pairs of cuts, among them equal ones and ones at either end, which
    // make empty writes.
    for (std::size_t first = 0; first <= output.size(); ++first) {
        for (std::size_t second = first; second <= output.size(); ++second) {
            EXPECT_EQ(writtenIn(first, second), whole) << first << " " << second;
        }
    }
}

// One piece of output that the writer does not copy as it stands, and what it writes.
struct PieceCase {
    const char* name;
    bool escapedBytes;
    std::string piece;
    std::string written;
};

void PrintTo(const PieceCase& c, std::ostream* out) {
    *out << c.name;
}

class Piece : public ::testing::TestWithParam<PieceCase> {};

// The output is collected in a buffer of the writer's own: a piece that the end of the
// buffer, or of a write, cuts must come out whole, in its place, however the output
// is cut into writes (the library's own are of about 2 KB, and a large text comes in
// one).
TEST_P(Piece, ComesOutWholeAcrossTheBufferEnd) {
    const PieceCase& c = GetParam();
    const std::size_t size = StockFileWriter::bufferSize;
    for (std::size_t before = size - 12; before <= size + 2; ++before) {
        const std::string output = c.piece + std::string(before, 'a') + c.piece + "z";
        const std::string expected = c.written + std::string(before, 'a') + c.written + "z";
        const std::size_t at = c.piece.size() + before;  // where the second piece starts
        const std::size_t splits[] = {output.size(), 2048, 1, at + 1, at + 2};
        for (const std::size_t split : splits) {
            const std::string bytes = writtenBy([&](std::FILE* out) {
                StockFileWriter writer(out, c.escapedBytes);
                const std::size_t first = std::min(split, output.size());
                if (split == at + 1 || split == at + 2) {
                    writer.write(output.data(), first);
                    writer.write(output.data() + first, output.size() - first);
                } else {
                    for (std::size_t from = 0; from < output.size(); from += split) {
                        writer.write(output.data() + from, std::min(split, output.size() - from));
                    }
                }
                writer.finish();
            });
            ASSERT_EQ(bytes, expected) << before << " bytes before, writes of " << split;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, Piece,
    ::testing::Values(PieceCase{"Escape", true, "\xC1\xA3", "\xE3"},
                      PieceCase{"EscapesInARow", true, "\xC0\x80\xC1\xBF\xC0\xB9", "\x80\xFF\xB9"},
                      PieceCase{"ReferenceOfTwoBytes", true, "\xC4\x99", "&#281;"},
                      PieceCase{"ReferenceOfFourBytes", true, "\xF0\x9F\x98\x80", "&#128512;"},
                      PieceCase{"EscapeThenReference", true, "\xC1\xA3\xE2\x82\xAC", "\xE3&#8364;"},
                      PieceCase{"LeadWithoutItsContinuation", true, "\xE4r", "\xE4r"},
                      PieceCase{"CarriageReturn", true, "\r\r", "&#13;&#13;"},
                      PieceCase{"CarriageReturnUnescaped", false, "b\r", "b&#13;"},
                      PieceCase{"UnescapedPassesAsItIs", false, "\xC4\x99\xC1\xA3",
                                "\xC4\x99\xC1\xA3"}),
    CaseName());

// A stream that takes no writes: whether the output reaches it in finish() alone or
// before, the failure must show in the stream, which the replace checks.
TEST(Output, FailedWriteShowsInTheStream) {
    const std::filesystem::path folder = makeScratchFolder("stock-trim-writer-");
    const std::filesystem::path file = folder / "read-only";
    std::ofstream(file, std::ios::binary) << "x";
    for (const std::size_t size : {std::size_t{10}, 3 * StockFileWriter::bufferSize}) {
        std::FILE* in = std::fopen(file.string().c_str(), "rb");
        ASSERT_NE(in, nullptr);
        const std::string output(size, 'a');
        StockFileWriter writer(in, true);
        writer.write(output.data(), output.size());
        writer.finish();
        EXPECT_NE(std::ferror(in), 0) << size;
        std::fclose(in);
    }
    std::filesystem::remove_all(folder);
}

// The products a run removes are moved into a node that is never written. What is
// written and counted must then be what the library's own save writes, and counts,
// for the same document with those products removed.
TEST(LeftOut, IsWrittenAsTheLibrarySavesTheDocumentWithoutIt) {
    const std::string documents[] = {
        "<products><product_list><p><symbol>A1</symbol></p><p><symbol>B2</symbol><q/></p>"
        "</product_list></products>",
        "<!--before--><products><product_list><p>x<q>y</q></p><p/></product_list></products>"
        "<?after x?><!--after-->",
        "<products><product_list><p/><p><q><r/></q></p></product_list><tail/></products>",
    };
    for (const std::string& stock : documents) {
        pugi::xml_document removedByLibrary;
        ASSERT_TRUE(removedByLibrary.load_string(stock.c_str())) << stock;
        pugi::xml_node list = removedByLibrary.child("products").child("product_list");
        list.remove_child(list.first_child());
        std::ostringstream saved;
        removedByLibrary.save(saved, "\t", pugi::format_default, pugi::encoding_auto);

        pugi::xml_document setAside;
        ASSERT_TRUE(setAside.load_string(stock.c_str())) << stock;
        // The node that takes the removed product hangs at the end of the same document, so the
        // writer must be told to pass it over.
        pugi::xml_node removed = setAside.append_child(pugi::node_element);
        ASSERT_TRUE(
            removed.append_move(setAside.child("products").child("product_list").first_child()));
        const std::string written = writtenBy(
            [&](std::FILE* out) { writeStockDocument(out, setAside, "", "", false, removed); });

        EXPECT_EQ(written, saved.str()) << stock;
        // The documents hold no tabs of their own, so each tab written is indentation. The first
        // one leaves 12: 1 and 1 for product_list, 2 and 2 for p, 3 for symbol and 3 for q.
        EXPECT_EQ(indentationSize(setAside, removed),
                  static_cast<std::uintmax_t>(std::count(written.begin(), written.end(), '\t')))
            << written;
    }
}

}  // namespace
