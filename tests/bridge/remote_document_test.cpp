/*
 * Checks that parseJsonObject gives a value for text whose top level is a JSON object and an empty
 * optional for other or broken text, including nesting that makes the reader throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/remote_document.h"

namespace {

TEST(RemoteDocument, OnlyAnObjectIsADocument)
{
    struct Case {
        std::string text;
        bool bDocument;
    };
    const Case cases[] = {
        {"{\"version\": 3} // comment", true},
        {"{}", true},
        {"[1, 2]", false},
        {"\"text\"", false},
        {"{\"version\": ", false},
        {"", false},
        // Deeper than the JSON reader goes: it throws rather than fails.
        {std::string(5000, '[') + std::string(5000, ']'), false},
        {"{\"PACKAGE\": " + std::string(5000, '[') + std::string(5000, ']') + "}", false},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because the nested cases are about 10,000 long.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(parseJsonObject(c.text).has_value(), c.bDocument);
    }
}

}  // namespace
