#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "rewriteSize.h"

namespace {

// The tabs in the library's own tab-indented save of `doc`, which writeStockDocument
// writes alike. The fixtures hold no tab of their own, so every tab is indentation.
std::uintmax_t tabsSaved(const pugi::xml_document& doc) {
    std::ostringstream saved;
    doc.save(saved, "\t", pugi::format_default, pugi::encoding_auto);
    const std::string written = saved.str();
    return static_cast<std::uintmax_t>(std::count(written.begin(), written.end(), '\t'));
}

std::string nested(int levels, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += open;
    }
    text += "t";
    for (int i = 0; i < levels; ++i) {
        text += close;
    }
    return text;
}

std::string stockOf(const std::string& products, const std::string& around = "") {
    return "<products>" + around + "<product_list>" + products + "</product_list>" + around +
           "</products>";
}

// Documents of a few products, some nested deeply, inside and outside the list.
const std::string stockDocuments[] = {
    stockOf("<p><symbol>A1</symbol></p>"),
    stockOf("<p><symbol>A1</symbol><q><r/></q></p><p>x<q>y</q></p><p/>"),
    stockOf("<p><symbol>A1</symbol>" + nested(40, "<n a='1'>", "</n><m/>") + "</p><p/>"),
    stockOf("<p/><p>" + nested(30, "<n>", "</n>") + "</p>"),
    // As few bytes to a level as a product can have.
    stockOf("<p>" + nested(200, "<a>", "</a>") + "</p><p/>"),
    stockOf("<p><symbol>B2</symbol></p>", nested(25, "<o>", "</o>")),
    // Small products in a list nested deeply: their level weighs most.
    "<products>" + nested(400, "<o>", "") + "<product_list><p><q/></p><p><q/><q/></p><p/>" +
        "</product_list>" + nested(400, "", "</o>") + "</products>",
    "<!--c--><products><x><y><product_list><p><q/></p><p/></product_list></y></x></products>",
};

pugi::xml_node productIdsOf(const pugi::xml_document& doc) {
    return doc.child("products").find_node([](pugi::xml_node node) {
        return std::string(node.name()) == "product_list";
    });
}

// The tabs that the save writes for the products of `doc` alone.
std::uintmax_t productTabs(const pugi::xml_document& doc) {
    pugi::xml_document without;
    without.reset(doc);
    pugi::xml_node productIds = productIdsOf(without);
    while (productIds.first_child()) {
        productIds.remove_child(productIds.first_child());
    }
    return indentationSize(doc) - indentationSize(without);
}

// The sum of productTabsAtMost over the products, each from its span as the removal
// walk takes it, or, with `fromNodes`, counted from its nodes.
std::uintmax_t productBound(const pugi::xml_document& doc, bool fromNodes) {
    const pugi::xml_node productIds = productIdsOf(doc);
    const std::uintmax_t level = levelOf(productIds) + 1;
    std::uintmax_t bound = 0;
    for (pugi::xml_node product = productIds.first_child(); product;
         product = product.next_sibling()) {
        const std::ptrdiff_t span =
            fromNodes ? -1
                      : spanBetween(product.offset_debug(), product.next_sibling().offset_debug());
        bound = addCapped(bound, productTabsAtMost(product, span, level));
    }
    return bound;
}

TEST(RewriteSize, IndentationSizeCountsEveryTabWritten) {
    const std::string documents[] = {
        "<p/>",
        "<products><product_list><p><symbol>A1</symbol><q><r/></q></p></product_list></products>",
        // After text an element or an end tag follows on the same line.
        "<p>a<q>b</q><![CDATA[c]]><r><s/>d</r>e</p>",
        "<p><!--c--><?pi x?><q/></p>",
        "<r>" + nested(300, "<n a='1'>", "</n><m/>") + "</r>",
    };
    for (const std::string& stock : documents) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(stock.c_str())) << stock;
        EXPECT_EQ(indentationSize(doc), tabsSaved(doc)) << stock;
    }
}

TEST(RewriteSize, ProductBoundNeverUndercounts) {
    for (const std::string& stock : stockDocuments) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(stock.c_str())) << stock;
        EXPECT_GE(productBound(doc, false), productTabs(doc)) << stock;
        EXPECT_GE(productBound(doc, true), productTabs(doc)) << stock;
    }
}

// The room is compared with the tabs, both ways: a rewrite fits in exactly as many
// bytes as its tabs and not in one fewer, whether the bound or the exact count
// decides it.
TEST(RewriteSize, FitsInItsTabsAndNotOneFewer) {
    for (const std::string& stock : stockDocuments) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(stock.c_str())) << stock;
        const pugi::xml_node productIds = productIdsOf(doc);
        const std::uintmax_t tabs = tabsSaved(doc);
        // The products' exact tabs: only the bound of what lies outside them can fail.
        const std::uintmax_t exact = productTabs(doc);
        EXPECT_TRUE(rewriteFits(doc, productIds, pugi::xml_node(), exact, tabs)) << stock;
        EXPECT_FALSE(rewriteFits(doc, productIds, pugi::xml_node(), exact, tabs - 1)) << stock;
        // A bound that does not fit leaves it to the exact count.
        EXPECT_TRUE(rewriteFits(doc, productIds, pugi::xml_node(), UINTMAX_MAX, tabs)) << stock;
        EXPECT_FALSE(rewriteFits(doc, productIds, pugi::xml_node(), UINTMAX_MAX, tabs - 1))
            << stock;
        EXPECT_TRUE(rewriteFits(doc, productIds, pugi::xml_node(), productBound(doc, false),
                                UINTMAX_MAX - 1))
            << stock;
    }
}

// What was moved into the node that is never written takes no room.
TEST(RewriteSize, RemovedProductsTakeNoRoom) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        stockOf("<p><symbol>A1</symbol></p><p>" + nested(50, "<n>", "</n>") + "</p>").c_str()));
    const pugi::xml_node productIds = productIdsOf(doc);
    pugi::xml_node removed = doc.append_child(pugi::node_element);
    ASSERT_TRUE(removed.append_move(productIds.last_child()));
    pugi::xml_document saved;
    saved.reset(doc);
    saved.remove_child(saved.last_child());
    const std::uintmax_t tabs = tabsSaved(saved);
    EXPECT_EQ(indentationSize(doc, removed), tabs);
    EXPECT_TRUE(rewriteFits(doc, productIds, removed, UINTMAX_MAX, tabs));
    EXPECT_FALSE(rewriteFits(doc, productIds, removed, UINTMAX_MAX, tabs - 1));
    EXPECT_FALSE(rewriteFits(doc, productIds, removed, productTabs(saved), tabs - 1));
}

// Each child's place is the library's own offset, for elements, text and CDATA among
// the products, in a buffer the library converted, and for a list that was built
// rather than parsed.
TEST(RewriteSize, ChildPlacesAreTheLibrarysOffsets) {
    const std::string products[] = {
        "<p><symbol>A1</symbol></p><p a='1'/>text<![CDATA[c]]><q>b</q>tail",
        "<![CDATA[c]]><p/>",
        "x",
        "<p/>",
        "",
    };
    const auto expectSame = [](const pugi::xml_node& productIds, const std::string& what) {
        const ChildPlaces places = childPlacesOf(productIds);
        for (pugi::xml_node child = productIds.first_child(); child; child = child.next_sibling()) {
            EXPECT_EQ(placeOf(child, places), child.offset_debug()) << what << " " << child.name();
        }
        EXPECT_EQ(placeOf(pugi::xml_node(), places), -1) << what;
    };
    for (const std::string& list : products) {
        const std::string stock = stockOf(list);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(stock.c_str())) << stock;
        expectSame(productIdsOf(doc), stock);
        // Converted from UTF-16, into a buffer of the library's own.
        std::u16string wide(stock.begin(), stock.end());
        pugi::xml_document converted;
        ASSERT_TRUE(converted.load_buffer(wide.data(), wide.size() * 2, pugi::parse_default,
                                          pugi::encoding_utf16))
            << stock;
        expectSame(productIdsOf(converted), stock + " from UTF-16");
    }
    pugi::xml_document built;
    pugi::xml_node productIds = built.append_child("products").append_child("product_list");
    productIds.append_child("p");
    productIds.append_child(pugi::node_pcdata).set_value("x");
    expectSame(productIds, "built");
}

TEST(RewriteSize, ArithmeticStopsAtTheLargestValue) {
    EXPECT_EQ(addCapped(2, 3), 5U);
    EXPECT_EQ(addCapped(UINTMAX_MAX - 1, 2), UINTMAX_MAX);
    EXPECT_EQ(timesCapped(4, 5), 20U);
    EXPECT_EQ(timesCapped(UINTMAX_MAX / 2 + 1, 2), UINTMAX_MAX);
    EXPECT_EQ(timesCapped(UINTMAX_MAX, 0), 0U);
    EXPECT_EQ(spanBetween(10, 25), 15);
    EXPECT_EQ(spanBetween(10, -1), -1);
    EXPECT_EQ(spanBetween(-1, 25), -1);
}

// The bound of a product from its span is the same on both sides of the sizes up to
// which it is taken without the capped arithmetic, and stops at the largest value.
TEST(RewriteSize, ProductBoundAroundItsShortcut) {
    const auto capped = [](std::uintmax_t span, std::uintmax_t level) {
        const std::uintmax_t inside = span / 2;
        return addCapped(timesCapped(2, level),
                         timesCapped(timesCapped(2, inside), addCapped(level, inside)));
    };
    const std::uintmax_t edge = std::uintmax_t(1) << 30;
    for (const std::uintmax_t span : {std::uintmax_t(0), std::uintmax_t(7), 2 * edge - 2,
                                      2 * edge - 1, 2 * edge, 2 * edge + 2}) {
        for (const std::uintmax_t level : {std::uintmax_t(1), edge - 1, edge, 3 * edge}) {
            EXPECT_EQ(productTabsAtMost(pugi::xml_node(), static_cast<std::ptrdiff_t>(span), level),
                      capped(span, level))
                << span << " " << level;
        }
    }
    EXPECT_EQ(productTabsAtMost(pugi::xml_node(), PTRDIFF_MAX, 2), UINTMAX_MAX);
}

}  // namespace
