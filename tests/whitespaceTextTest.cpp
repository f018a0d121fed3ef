#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "whitespaceText.h"

namespace {

void* noMemory(std::size_t) {
    return nullptr;
}

// What `keep` returns with every allocation of the library failing.
bool keptWithoutMemory(bool (*keep)(pugi::xml_node, pugi::xml_node), pugi::xml_document& doc) {
    const pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    pugi::set_memory_management_functions(noMemory, pugi::get_memory_deallocation_function());
    const bool kept = keep(doc, pugi::xml_node());
    pugi::set_memory_management_functions(allocate, pugi::get_memory_deallocation_function());
    return kept;
}

// When memory runs out part-way, what is done stays done and no text is lost: each
// text is either still there or already a CDATA section.
TEST(WhitespaceText, NoneIsLostWhenMemoryRunsOut) {
    std::string stock = "<p>";
    for (int i = 0; i < 5000; ++i) {
        stock += "<t>&#32;</t>";
    }
    stock += "</p>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(stock.c_str()));
    EXPECT_FALSE(keptWithoutMemory(keepWhitespaceText, doc));
    int texts = 0;
    for (pugi::xml_node t : doc.child("p").children("t")) {
        texts += std::string(t.child_value()) == " " ? 1 : 0;
    }
    EXPECT_EQ(texts, 5000);
}

std::string printed(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.print(out, "", pugi::format_raw);
    return out.str();
}

// A text that dropped markup split keeps its parts for the next load, which reads
// the element's first text as it did: two texts next to each other, anywhere, get a
// section between them; a text beside a CDATA section or an element needs none, and
// what is left out is not touched.
TEST(TextsApart, AreKeptApartForTheNextLoad) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<p><s>KW-1<!-- old -->05<?pi?>x</s><n>a<![CDATA[b]]>c<b/>d</n>e<!---->f</p>"
        "<gone>g<!---->h</gone>"));
    const pugi::xml_node gone = doc.child("gone");
    ASSERT_TRUE(keepTextsApart(doc, gone));
    EXPECT_EQ(printed(doc),
              "<p><s>KW-1<![CDATA[]]>05<![CDATA[]]>x</s><n>a<![CDATA[b]]>c<b/>d</n>e<![CDATA[]]>f"
              "</p><gone>gh</gone>");
    pugi::xml_document next;
    ASSERT_TRUE(next.load_string(printed(doc).c_str()));
    EXPECT_STREQ(next.child("p").child_value("s"), "KW-1");
}

TEST(TextsApart, NoTextIsLostWhenMemoryRunsOut) {
    std::string stock = "<p>";
    for (int i = 0; i < 5000; ++i) {
        stock += "<t>a<!---->b</t>";
    }
    stock += "</p>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(stock.c_str()));
    EXPECT_FALSE(keptWithoutMemory(keepTextsApart, doc));
    for (pugi::xml_node t : doc.child("p").children("t")) {
        ASSERT_STREQ(t.child_value(), "a");
        ASSERT_STREQ(t.last_child().value(), "b");
    }
}

}  // namespace

// Whitespace placed beside its text node is written between empty comments where a
// text stands next to it, so that the next load drops it and reads the texts as this
// one did; a node found for whitespace on both sides takes both, and one made of
// whitespace from a reference becomes a CDATA section first.
TEST(DroppedWhitespace, IsWrittenWhereTheNextLoadDropsIt) {
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_string("<p><s>KW<!--a--> <!--b-->1</s><n> <!---->x<!----> <b/></n>"
                        "<m>&#32;<!----> <?c?>y</m></p>"));
    const std::vector<DroppedWhitespace> dropped = {
        {0, false, " "}, {2, true, " "}, {2, false, " "}, {3, false, " "}};
    std::vector<pugi::xml_node> parts;
    ASSERT_TRUE(findTextParts(doc, dropped, parts));
    ASSERT_TRUE(keepDroppedWhitespace(parts, dropped));
    ASSERT_TRUE(keepTextsApart(doc));
    const std::string written = printed(doc);
    EXPECT_EQ(written,
              "<p><s>KW<!----> <!---->1</s><n> <!---->x<!----> <b/></n>"
              "<m><![CDATA[ ]]><!----> <!---->y</m></p>");
    pugi::xml_document next;
    ASSERT_TRUE(next.load_string(written.c_str()));
    EXPECT_STREQ(next.child("p").child_value("s"), "KW");
    EXPECT_STREQ(next.child("p").child("s").last_child().value(), "1");
    EXPECT_STREQ(next.child("p").child_value("n"), "x");
}

// A count beyond the document's text nodes finds nothing to place the whitespace by.
TEST(DroppedWhitespace, CountBeyondTheTextsIsRefused) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<p>x<!--a-->y</p>"));
    std::vector<pugi::xml_node> parts;
    EXPECT_FALSE(findTextParts(doc, {{2, false, " "}}, parts));
    EXPECT_TRUE(parts.empty());
}
