#pragma once
// The stand-in's HTTP routes: /api/show, /api/pull and /api/chat, answered from the rules.
#include <httplib.h>

#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "rules.h"

namespace vantorel::standin {

class Standin {
 public:
  Standin(Rules rules, const std::string& log_path);
  void install(httplib::Server& server);

 private:
  void record(const httplib::Request& req);
  bool has_model(const std::string& model);
  void add_model(const std::string& model);
  const ChatReply& choose_reply(const ChatQuery& q);

  void show(const Json& body, httplib::Response& res);
  void pull(const Json& body, httplib::Response& res);
  void chat(const Json& body, httplib::Response& res);

  const Rules rules_;
  std::mutex mu_;
  std::set<std::string> models_;
  std::vector<uint64_t> served_;  // requests answered by each chat rule
  std::mutex log_mu_;
  std::ofstream log_;
  uint64_t seq_ = 0;
};

}  // namespace vantorel::standin
