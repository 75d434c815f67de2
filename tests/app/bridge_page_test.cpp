/*
 * Checks how scripts are put into page text: withHeadScripts inserts them right after the opening
 * head tag, or before everything when there is none, and scriptElement wraps code so that its own
 * strings cannot end the element.
 */
#include <gtest/gtest.h>

#include "app/bridge_request.h"
#include "app/bridge_shim.h"

namespace {

TEST(BridgePage, ScriptsGoFirstInTheHeadWhateverItsSpelling) {
  struct Case {
    const char* html;
    const char* expected;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><title>x</title></head></html>",
       "<!DOCTYPE html><html><head>S<title>x</title></head></html>"},
      {"<HTML><HEAD lang=\"en\"><meta></HEAD>", "<HTML><HEAD lang=\"en\">S<meta></HEAD>"},
      {"<header></header><head></head>", "<header></header><head>S</head>"},  // not a head element
      {"<p>no head</p>", "S<p>no head</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::withHeadScripts(c.html, "S"), c.expected) << c.html;
}

TEST(BridgePage, AScriptCannotCloseItsOwnElement) {
  EXPECT_EQ(app::scriptElement("a=\"</script><b>\";c=\"</SCRIPT >\""),
            "<script>a=\"<\\/script><b>\";c=\"<\\/SCRIPT >\"</script>");
  // A </ that script does not follow stays as written.
  EXPECT_EQ(app::scriptElement("x = 1 </ 2"), "<script>x = 1 </ 2</script>");
}

}  // namespace
