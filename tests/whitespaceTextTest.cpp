#include <gtest/gtest.h>

#include <sstream>
#include <string>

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
