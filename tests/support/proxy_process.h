#pragma once

#include <sys/types.h>

#include <string>

namespace mevra::test {

// A real proxy from the system's packages, started on a free loopback port for one test and
// stopped with it: tinyproxy (HTTP, CONNECT) or microsocks (SOCKS5). With a user, the proxy
// wants that user and password. Its log (standard output and error) is kept in a file.
class ProxyProcess {
 public:
  enum class Kind { kTinyproxy, kMicrosocks };

  explicit ProxyProcess(Kind kind, std::string username = {}, std::string password = {});
  ~ProxyProcess();
  ProxyProcess(const ProxyProcess&) = delete;
  ProxyProcess& operator=(const ProxyProcess&) = delete;

  int Port() const { return port_; }
  // "http://user:password@127.0.0.1:port" (socks5:// or `scheme` for microsocks), with the
  // proxy's own credentials unless others are given.
  std::string Url(const std::string& scheme = {}) const;
  std::string UrlWith(const std::string& scheme, const std::string& username,
                      const std::string& password) const;
  // What the proxy has written so far.
  std::string Log() const;
  // Ends the proxy now; its port is then closed.
  void Stop();

 private:
  Kind kind_;
  std::string username_;
  std::string password_;
  std::string folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace mevra::test
