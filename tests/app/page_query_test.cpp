/*
 * Checks how a web page's query string becomes the program's command-line flags, one table row per
 * query, with arguments expected in the query's order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_query.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(PageQuery, BecomesTheDesktopFlags)
{
    struct Case {
        const char* query;
        Arguments arguments;
    };
    // Values are percent-decoded and + becomes a space, so "a+b" gives "a b". A broken escape such
    // as "%4" or "%zz", or a decoded line break, drops that argument alone. Names are
    // case-sensitive, and log becomes a bare flag when it is 1 or has no value.
    const Case cases[] = {
        {"", {}},
        {"?", {}},
        {"?lang=de_DE&country=DE", {"--lang=de_DE", "--country=DE"}},
        {"lang=ko_KR", {"--lang=ko_KR"}},
        {"?rooms=play.example.org%3A7457%2C127.0.0.1%3A7458", {"--rooms=play.example.org:7457,127.0.0.1:7458"}},
        {"?cdn-host=cdn.example.org&policy-host=p.example.org&gdpr-host=g.example.org",
         {"--cdn-host=cdn.example.org", "--policy-host=p.example.org", "--gdpr-host=g.example.org"}},
        {"?game=ai%3A3%3Ablack", {"--game=ai:3:black"}},
        {"?log=1", {"--log"}},
        {"?log", {"--log"}},
        {"?log=0&log=yes", {}},
        {"?lang=a+b", {"--lang=a b"}},
        // What the page has no use for, or cannot read, is left out.
        {"?data-dir=/etc&script=x&offscreen=1&ca-file=y", {}},
        {"?lang=&country", {}},
        {"?lang=%4&country=%zzDE&rooms=%0a", {}},
        {"?lang=%41%42&&&country=DE&", {"--lang=AB", "--country=DE"}},
        {"?=de&LANG=de", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(tidemark::query_arguments(c.query), c.arguments);
    }
}

}  // namespace
