#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "http/program_configuration.h"
#include "http/proxy_rules.h"
#include "net/net_error.h"
#include "net/proxy_error.h"
#include "net/proxy_server.h"
#include "tests/support/loopback.h"
#include "tests/support/proxy_process.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_pki.h"

namespace mevra::http {
namespace {

using mevra::test::ProxyProcess;
using mevra::test::ScriptedServer;
using mevra::test::ServerTls;
using mevra::test::TestPki;
using net::ProxyKind;
using Script = mevra::test::ConnectionScript;

TEST(ProxyUrlTest, ReadsWhatASettingCanSay) {
  struct Case {
    const char* text;
    ProxyKind kind;  // kNone: the text is refused
    const char* host = "";
    int32_t port = 0;
    const char* username = "";
    const char* password = "";
  };
  const Case cases[] = {
      {"http://alice:s%40c%3Aret@proxy.corp:3128", ProxyKind::kHttp, "proxy.corp", 3128, "alice",
       "s@c:ret"},
      {"socks5h://[::1]:1080/", ProxyKind::kSocks5h, "::1", 1080},
      {"SOCKS5://bob@10.0.0.1:65535", ProxyKind::kSocks5, "10.0.0.1", 65535, "bob"},
      // As proxy variables are often written: no scheme, no port.
      {"proxy.corp", ProxyKind::kHttp, "proxy.corp", 1080},
      {"http://p:65536", ProxyKind::kNone},
      {"http://p:0", ProxyKind::kNone},
      {"http://p:", ProxyKind::kNone},
      {"http://:8080", ProxyKind::kNone},
      {"https://p:443", ProxyKind::kNone},
      {"socks4://p:1080", ProxyKind::kNone},
      {"http://p:3128/path", ProxyKind::kNone},
      {"http://a:%zz@p:1", ProxyKind::kNone},
      {"http://[::1:1080", ProxyKind::kNone},
      {"http://pro xy:1", ProxyKind::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.kind == ProxyKind::kNone) {
      EXPECT_THROW(net::ParseProxyUrl(c.text), net::ProxyUrlError);
      continue;
    }
    const net::ProxyServer proxy = net::ParseProxyUrl(c.text);
    EXPECT_EQ(proxy.kind, c.kind);
    EXPECT_EQ(proxy.host, c.host);
    EXPECT_EQ(proxy.port, c.port);
    EXPECT_EQ(proxy.username, c.username);
    EXPECT_EQ(proxy.password, c.password);
  }
  EXPECT_EQ(net::BasicCredentials("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(ProxyRulesTest, TheEnvironmentChoosesPerSchemeAndHost) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    Environment environment;
    const char* scheme;
    const char* host;
    const char* proxy;  // DisplayText, or "" for straight
  };
  const Environment with_no_proxy = {{"http_proxy", "h:1"},
                                     {"no_proxy", "example.com, .corp.test 10.0.0.1 [::1]"}};
  const Case cases[] = {
      {{{"http_proxy", "http://h:1"}}, "http", "a.test", "http://h:1"},
      // The upper-case form of the http variable is anyone's to set through a request header.
      {{{"HTTP_PROXY", "http://h:1"}}, "http", "a.test", ""},
      {{{"http_proxy", "http://h:1"}}, "https", "a.test", ""},
      {{{"https_proxy", "h:2"}, {"HTTPS_PROXY", "u:3"}}, "https", "a.test", "http://h:2"},
      {{{"HTTPS_PROXY", "u:3"}}, "HTTPS", "a.test", "http://u:3"},
      {{{"http_proxy", "h:1"}, {"ALL_PROXY", "socks5h://s:4"}}, "https", "a.test", "socks5h://s:4"},
      {{{"http_proxy", ""}, {"all_proxy", "socks5://s:4"}}, "http", "a.test", "socks5://s:4"},
      {with_no_proxy, "http", "example.com", ""},
      {with_no_proxy, "http", "www.EXAMPLE.com.", ""},
      {with_no_proxy, "http", "badexample.com", "http://h:1"},
      {with_no_proxy, "http", "corp.test", ""},
      {with_no_proxy, "http", "10.0.0.1", ""},
      {with_no_proxy, "http", "10.0.0.10", "http://h:1"},
      {with_no_proxy, "http", "::1", ""},
      {{{"http_proxy", "h:1"}, {"NO_PROXY", "*"}}, "http", "a.test", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
    const ProxyRules rules =
        ProxyRules::FromEnvironment([&](const char* name) -> std::optional<std::string> {
          const auto found = c.environment.find(name);
          if (found == c.environment.end()) return std::nullopt;
          return found->second;
        });
    const net::ProxyServer proxy = rules.For(c.scheme, c.host);
    EXPECT_EQ(proxy.kind == ProxyKind::kNone ? "" : proxy.DisplayText(), c.proxy);
  }
  try {
    ProxyRules::FromEnvironment([](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "https_proxy") return "ftp://x:21";
      return std::nullopt;
    });
    ADD_FAILURE() << "a bad variable was taken";
  } catch (const net::ProxyUrlError& error) {
    EXPECT_NE(std::string(error.what()).find("https_proxy"), std::string::npos) << error.what();
  }
}

ServerTls LocalhostTls() {
  return {TestPki::Shared().Server().certificate, TestPki::Shared().Server().key};
}

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct ProxiedClient {
  explicit ProxiedClient(const std::string& proxy_url) {
    ApplyProgramConfiguration(client);
    client.SetCaFile(TestPki::Shared().CaFile());
    client.SetReadTimeout(10000);
    client.SetConnectTimeout(10000);
    client.SetProxy(ProxyRules::Fixed(net::ParseProxyUrl(proxy_url)));
  }
  HttpClient client;
};

TEST(ProxyClientTest, PlainRequestsAndTunnelsThroughRealProxies) {
  ProxyProcess tinyproxy(ProxyProcess::Kind::kTinyproxy, "alice", "s3cret");
  ProxyProcess microsocks(ProxyProcess::Kind::kMicrosocks, "bob", "pw");
  struct Case {
    std::string proxy;
    bool tls;
  };
  const Case cases[] = {
      {tinyproxy.Url(), false},
      {tinyproxy.Url(), true},
      {microsocks.Url("socks5"), true},
      {microsocks.Url("socks5h"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy + (c.tls ? " https" : " http"));
    // Both requests on one connection: through a tunnel the origin sees one connection and one
    // handshake, for the name asked for.
    std::optional<ScriptedServer> origin;
    if (c.tls) {
      origin.emplace(LocalhostTls(),
                     std::vector<Script>{Script().Respond(Ok("first")).Respond(Ok("second"))});
    } else {
      // An HTTP proxy may carry each request on a connection of its own.
      origin.emplace(std::vector<Script>{Script().Respond(Ok("first")).Respond(Ok("second"))});
      origin->SetDefault(Script().Respond(Ok("second")));
    }
    const std::string base =
        std::string(c.tls ? "https" : "http") + "://localhost:" + std::to_string(origin->Port());
    ProxiedClient proxied(c.proxy);
    EXPECT_EQ(proxied.client.Get(base + "/song.mp3?id=7"), "first");
    EXPECT_EQ(proxied.client.Get(base + "/other"), "second");
    ASSERT_EQ(origin->Requests().size(), 2u);
    EXPECT_EQ(origin->Requests()[0].target, "/song.mp3?id=7");
    EXPECT_EQ(origin->Requests()[0].headers["host"], "localhost:" + std::to_string(origin->Port()));
    EXPECT_EQ(origin->Requests()[0].headers.count("proxy-authorization"), 0u);
    if (c.tls) {
      EXPECT_EQ(origin->ConnectionsAccepted(), 1);
      EXPECT_EQ(origin->ServerNames(), std::vector<std::string>{"localhost"});
    }
  }
  // The HTTP proxy saw the plain request whole, and a tunnel for the other.
  EXPECT_NE(tinyproxy.Log().find("GET http://localhost:"), std::string::npos) << tinyproxy.Log();
  EXPECT_NE(tinyproxy.Log().find("CONNECT localhost:"), std::string::npos) << tinyproxy.Log();
}

TEST(ProxyClientTest, TheProxysFailuresAreToldApartFromTheServers) {
  ProxyProcess tinyproxy(ProxyProcess::Kind::kTinyproxy, "alice", "s3cret");
  ProxyProcess microsocks(ProxyProcess::Kind::kMicrosocks, "bob", "pw");
  ScriptedServer origin;
  origin.Serve("/song.mp3", "audio/mpeg", "ID3");
  ScriptedServer tls_origin(
      ServerTls{TestPki::Shared().OtherHost().certificate, TestPki::Shared().OtherHost().key}, {});
  ScriptedServer garbage;
  garbage.SetDefault(Script().Send("SSH-2.0-OpenSSH_9.2\r\n\r\n\r\n\r\n").Close());
  ScriptedServer refusing;
  refusing.SetDefault(
      Script().AwaitRequest().Send("HTTP/1.1 403 Filtered\r\nContent-Length: 0\r\n\r\n"));
  const int closed_port = test::ClosedPort();
  const std::string closed = "127.0.0.1:" + std::to_string(closed_port);
  const std::string garbage_at = "127.0.0.1:" + std::to_string(garbage.Port());
  const std::string plain = origin.Url("/song.mp3");
  const std::string secure = "https://127.0.0.1:" + std::to_string(origin.Port()) + "/";
  struct Case {
    std::string proxy;
    std::string url;
    const char* error;
    const char* says = "";
  };
  const Case cases[] = {
      {tinyproxy.UrlWith("http", "alice", "wrong"), secure, "ProxyAuthError"},
      {tinyproxy.UrlWith("http", "", ""), plain, "ProxyAuthError"},
      {microsocks.UrlWith("socks5", "bob", "wrong"), plain, "ProxyAuthError"},
      {microsocks.UrlWith("socks5h", "", ""), plain, "ProxyAuthError"},
      {microsocks.Url(), "http://" + closed + "/", "ProxyRefusedError", "connection refused (5)"},
      {"http://127.0.0.1:" + std::to_string(refusing.Port()), secure, "ProxyRefusedError",
       "HTTP/1.1 403 Filtered"},
      {"http://" + closed, plain, "ProxyConnectError", "Connection refused"},
      {"http://" + closed, secure, "ProxyConnectError", "Connection refused"},
      {"socks5://" + closed, plain, "ProxyConnectError", "Connection refused"},
      {"http://" + garbage_at, secure, "ProxyProtocolError"},
      {"socks5://" + garbage_at, plain, "ProxyProtocolError"},
      // What the server says comes through unchanged, and so does its certificate's check.
      {tinyproxy.Url(), origin.Url("/gone"), "HttpProtocolError", "404"},
      {tinyproxy.Url(), tls_origin.Url("/"), "TlsHostMismatchError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy + " " + c.url);
    ProxiedClient proxied(c.proxy);
    try {
      proxied.client.Get(c.url);
      ADD_FAILURE() << "no error";
    } catch (const net::NetError& error) {
      EXPECT_STREQ(error.ClassName(), c.error) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace mevra::http
