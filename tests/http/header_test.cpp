#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/header_list.h"
#include "http/http_error.h"
#include "http/request_header_info.h"
#include "http/response_header_info.h"

namespace mevra::http {
namespace {

TEST(HeaderListTest, LooksUpUnfoldsAndExtracts) {
  HeaderList list;
  for (const char* line : {"Set-Cookie: a=1", "content-type:  text/plain ", "X-Long: first",
                           "\t  second  ", " third", "SET-COOKIE: b=2", "Empty:"}) {
    list.Add(line);
  }
  EXPECT_EQ(list.Value("Set-cookie"), "a=1");
  EXPECT_EQ(list.Value("Content-Type"), "text/plain");
  EXPECT_EQ(list.Value("x-long"), "first second third");
  EXPECT_EQ(list.Value("Missing"), "");
  EXPECT_EQ(list.Value("Empty"), "");
  std::vector<std::string> cookies;
  list.ExtractValues("set-cookie", cookies);
  EXPECT_EQ(cookies, (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(list.NameOf(1), "content-type");

  HeaderList options;
  for (const char* line : {"Connection: keep-alive, close", "X: 1", "CONNECTION: ,Upgrade ,"}) {
    options.Add(line);
  }
  EXPECT_EQ(options.Tokens("connection"),
            (std::vector<std::string>{"keep-alive", "close", "Upgrade"}));
}

TEST(HeaderListTest, StoresReplacesAndRemoves) {
  HeaderList list;
  list.Add("A: 1");
  list.Add("B: old");
  list.Add(" continued");
  list.Add("C: 3");
  list.SetValue("b", "new");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"A: 1", "b: new", "C: 3"}));
  list.SetValue("A", "");
  list.SetValue("D", "4");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"b: new", "C: 3", "D: 4"}));
}

TEST(HeaderListTest, FoldsLongLinesSoThatUnfoldingGivesThemBack) {
  const std::string words =
      "alpha beta, gamma \"quoted, with blanks inside the quotes\" delta epsilon zeta eta theta "
      "iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega";
  for (size_t fold : {20u, 40u, 78u}) {
    SCOPED_TRACE(fold);
    HeaderList list(fold);
    list.SetValue("X-Words", words);
    ASSERT_GT(list.Count(), 1u);
    for (size_t i = 0; i < list.Count(); ++i) {
      if (i > 0) {
        EXPECT_EQ(list[i][0], ' ');
      }
      EXPECT_NE(list[i].back(), ' ');
      // A piece is only longer than the fold length when no break allowed a shorter one.
      if (list[i].size() > fold) {
        EXPECT_NE(list[i].find('"'), std::string::npos) << list[i];
      }
    }
    EXPECT_EQ(list.Value("X-Words"), words);
  }
  HeaderList unbreakable(10);
  unbreakable.SetValue("X", std::string(30, 'q'));
  EXPECT_EQ(unbreakable.Count(), 1u);
}

TEST(HeaderRecordTest, RequestWritesOnlyWhatIsSet) {
  RequestHeaderInfo request;
  request.SetHost("h");
  request.SetAccept("text/html, */*");
  request.SetUserAgent("UA");
  request.SetContentRangeStart(100);
  request.SetHeaders();
  EXPECT_EQ(request.RawHeaders().Text(),
            "Content-Type: text/html\r\nHost: h\r\nAccept: text/html, */*\r\nUser-Agent: UA\r\n"
            "Range: bytes=100-\r\n");
  request.SetContentLength(0);
  request.SetContentRangeEnd(200);
  request.SetBasicAuthentication(true);
  request.SetUsername("Aladdin");
  request.SetPassword("open sesame");
  request.SetHeaders();
  EXPECT_EQ(request.RawHeaders().Value("Content-Length"), "0");
  EXPECT_EQ(request.RawHeaders().Value("Range"), "bytes=100-200");
  EXPECT_EQ(request.RawHeaders().Value("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(HeaderRecordTest, ResponseReadsTypedValues) {
  struct Case {
    const char* length_text;
    int64_t length;
  };
  for (const Case& c : std::vector<Case>{{" 1234 ", 1234},
                                         {"abc", -1},
                                         {"", -1},
                                         {"-5", -1},
                                         {"3000000000", 3000000000},
                                         {"99999999999", 99999999999}}) {
    SCOPED_TRACE(c.length_text);
    ResponseHeaderInfo response;
    response.RawHeaders().Add(std::string("Content-Length:") + c.length_text);
    response.ProcessHeaders();
    EXPECT_EQ(response.ContentLength(), c.length);
    EXPECT_EQ(response.HasContentLength(), c.length >= 0);
  }

  ResponseHeaderInfo response;
  for (const char* line :
       {"Date: Sun, 06 Nov 1994 08:49:37 GMT", "Last-Modified: Sunday, 06-Nov-94 08:49:37 GMT",
        "Expires: 3600", "Content-Range: bytes 10-2999999999/3000000000", "Location: /x",
        "WWW-Authenticate: A", "WWW-Authenticate: B"}) {
    response.RawHeaders().Add(line);
  }
  const DateTime before = Now();
  response.ProcessHeaders();
  const DateTime expected_date = std::chrono::sys_days{std::chrono::year{1994} / 11 / 6} +
                                 std::chrono::hours{8} + std::chrono::minutes{49} +
                                 std::chrono::seconds{37};
  EXPECT_EQ(response.Date(), expected_date);
  EXPECT_EQ(response.LastModified(), expected_date);
  EXPECT_GE(response.Expires(), before + std::chrono::hours{1});
  EXPECT_LE(response.Expires(), Now() + std::chrono::hours{1});
  EXPECT_TRUE(response.HasContentRange());
  EXPECT_EQ(response.ContentRangeStart(), 10);
  EXPECT_EQ(response.ContentRangeEnd(), 2999999999);
  EXPECT_EQ(response.ContentRangeInstanceLength(), 3000000000);
  EXPECT_EQ(response.Location(), "/x");
  EXPECT_EQ(response.WWWAuthenticate(), (std::vector<std::string>{"A", "B"}));

  // A 416 names no range, only the complete length; a range may leave the length unknown.
  struct RangeCase {
    const char* text;
    bool has_range;
    int64_t start;
    int64_t end;
    int64_t complete;
  };
  for (const RangeCase& c : std::vector<RangeCase>{{"bytes */4096", false, 0, 0, 4096},
                                                   {"bytes 100-199/*", true, 100, 199, -1},
                                                   {"bytes 0-9", true, 0, 9, -1}}) {
    SCOPED_TRACE(c.text);
    ResponseHeaderInfo ranged;
    ranged.RawHeaders().Add(std::string("Content-Range: ") + c.text);
    ranged.ProcessHeaders();
    EXPECT_EQ(ranged.HasContentRange(), c.has_range);
    EXPECT_EQ(ranged.ContentRangeStart(), c.start);
    EXPECT_EQ(ranged.ContentRangeEnd(), c.end);
    EXPECT_EQ(ranged.ContentRangeInstanceLength(), c.complete);
  }

  for (const char* range :
       {"bytes x-9/10", "bytes 1-y/10", "bytes", "bytes 5", "bytes 0-9/ten", "bytes */z"}) {
    SCOPED_TRACE(range);
    ResponseHeaderInfo bad;
    bad.RawHeaders().Add(std::string("Content-Range: ") + range);
    EXPECT_THROW(bad.ProcessHeaders(), ConversionError);
  }
}

TEST(InternetDateTest, ReadsTheUsualFormsAndWritesOne) {
  const auto expected = ParseInternetDate("Sun, 06 Nov 1994 08:49:37 GMT");
  ASSERT_TRUE(expected);
  for (const char* text : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                           "Sun, 06 Nov 1994 16:49:37 +0800", "Sun, 06-Nov-1994 08:49:37 UTC"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseInternetDate(text), expected);
  }
  for (const char* text : {"", "tomorrow", "Sun, 31 Feb 1994 08:49:37 GMT", "06 Nov 1994",
                           "Sun, 06 Nov 1994 25:00:00 GMT"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseInternetDate(text));
  }
  EXPECT_EQ(FormatInternetDate(*expected), "Sun, 06 Nov 1994 08:49:37 GMT");
}

}  // namespace
}  // namespace mevra::http
