#include <gtest/gtest.h>

#include <string>

#include "whitespaceText.h"

namespace {

void* noMemory(std::size_t) {
    return nullptr;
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
    const pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    pugi::set_memory_management_functions(noMemory, pugi::get_memory_deallocation_function());
    const bool kept = keepWhitespaceText(doc);
    pugi::set_memory_management_functions(allocate, pugi::get_memory_deallocation_function());
    EXPECT_FALSE(kept);
    int texts = 0;
    for (pugi::xml_node t : doc.child("p").children("t")) {
        texts += std::string(t.child_value()) == " " ? 1 : 0;
    }
    EXPECT_EQ(texts, 5000);
}

}  // namespace
