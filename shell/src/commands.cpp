#include "commands.h"

#include <fmt/format.h>

#include <array>
#include <tuple>

#include "chat.h"
#include "library.h"
#include "pagestore.h"
#include "pipeline.h"
#include "pools.h"
#include "sidecar.h"
#include "threads.h"

namespace vantorel::commands {
namespace {

Result<Run> invalid(const Args& a) { return fail(a.error()); }

// A command whose operation is still to come: its arguments are decoded for real
// (the tuple's braced initialiser reads them in order), then it answers an error.
template <class... Decoded>
Result<Run> later(const Args& a, std::tuple<Decoded...>&&) {
  if (!a.ok()) return invalid(a);
  return Run([name = std::string(a.command())]() -> Answer { return fail(fmt::format("{} is not available yet", name)); });
}

Run null_after(std::move_only_function<void()> work) {
  return Run([work = std::move(work)]() mutable -> Answer {
    work();
    return Json(nullptr);
  });
}

Result<Run> analyze_manuscript(const Env& env, Args& a) {
  auto pdf = a.bytes("pdf");
  auto name = a.text("name");
  auto scale = a.f32("scale");
  auto toc = a.boolean("toc");
  if (!a.ok()) return invalid(a);
  return null_after([app = env.app, pdf = std::move(pdf), name = std::move(name), scale, toc]() mutable {
    pipeline::run(app, std::move(pdf), std::move(name), toc, scale);
  });
}

// "reanalyze" and "library_open" share their arguments.
template <void (*Entry)(App, std::string, float)>
Result<Run> stored(const Env& env, Args& a) {
  auto key = a.text("pdfKey");
  auto scale = a.f32("scale");
  if (!a.ok()) return invalid(a);
  return null_after([app = env.app, key = std::move(key), scale]() mutable { Entry(app, std::move(key), scale); });
}

Result<Run> library_load_all(const Env&, Args&) {
  return Run([]() -> Answer { return Json(library::load_all()); });
}

Result<Run> library_save(const Env&, Args& a) {
  auto key = a.text("pdfKey");
  auto data = a.text("data");
  if (!a.ok()) return invalid(a);
  return null_after([key = std::move(key), data = std::move(data)] { library::save_analysis(key, data); });
}

Result<Run> library_delete(const Env&, Args& a) {
  auto key = a.text("pdfKey");
  if (!a.ok()) return invalid(a);
  return null_after([key = std::move(key)] { library::delete_entry(key); });
}

Result<Run> page_data_url(const Env&, Args& a) {
  auto generation = a.u64("generation");
  auto page = a.u32("page");
  if (!a.ok()) return invalid(a);
  return Run([generation, page]() -> Answer { return util::or_null(pagestore::page_data_url(generation, page)); });
}

Result<Run> engine_status(const Env&, Args&) {
  return Run([]() -> Answer { return sidecar::status(); });
}

Result<Run> setup_retry(const Env& env, Args&) {
  return null_after([app = env.app, slot = env.slot] { sidecar::run_setup(app, slot); });
}

Result<Run> warm_model(const Env&, Args&) { return null_after(chat::warm); }

Result<Run> chat_stream(const Env& env, Args& a) {
  return later(a, std::tuple{a.messages("messages"), a.opt_bool("compact"), a.channel("onText", env.app)});
}

Result<Run> chat_complete(const Env&, Args& a) {
  return later(a, std::tuple{a.messages("messages"), a.opt_bool("compact")});
}

Result<Run> check_reference(const Env&, Args& a) { return later(a, std::tuple{a.text("citation")}); }

Result<Run> ror_affiliations(const Env&, Args& a) { return later(a, std::tuple{a.texts("affiliations")}); }

Result<Run> author_registries(const Env&, Args& a) {
  return later(a, std::tuple{a.texts("names"), a.opt_texts("affiliations"), a.opt_texts("orcids")});
}

Result<Run> similar_publications(const Env&, Args& a) {
  return later(a, std::tuple{a.text("title"), a.text("abstractText")});
}

Result<Run> read_reference_fields(const Env&, Args& a) { return later(a, std::tuple{a.entries("entries")}); }

Result<Run> save_export(const Env&, Args& a) { return later(a, std::tuple{a.text("name"), a.text("contents")}); }

Result<Run> open_url(const Env&, Args& a) { return later(a, std::tuple{a.text("url")}); }

Result<Run> save_api_key(const Env&, Args& a) { return later(a, std::tuple{a.text("service"), a.text("key")}); }

Result<Run> online_services(const Env&, Args& a) { return later(a, std::tuple{}); }

constexpr std::array kTable{
    Command{"analyze_manuscript", Kind::thread, analyze_manuscript},
    Command{"reanalyze", Kind::thread, stored<pipeline::reanalyze>},
    Command{"library_open", Kind::thread, stored<pipeline::open_library>},
    Command{"library_load_all", Kind::main, library_load_all},
    Command{"library_save", Kind::main, library_save},
    Command{"library_delete", Kind::main, library_delete},
    Command{"page_data_url", Kind::main, page_data_url},
    Command{"engine_status", Kind::main, engine_status},
    Command{"setup_retry", Kind::thread, setup_retry},
    Command{"warm_model", Kind::thread, warm_model},
    Command{"chat_stream", Kind::async, chat_stream},
    Command{"chat_complete", Kind::async, chat_complete},
    Command{"check_reference", Kind::async, check_reference},
    Command{"ror_affiliations", Kind::async, ror_affiliations},
    Command{"author_registries", Kind::async, author_registries},
    Command{"similar_publications", Kind::async, similar_publications},
    Command{"read_reference_fields", Kind::async, read_reference_fields},
    Command{"save_export", Kind::main, save_export},
    Command{"open_url", Kind::main, open_url},
    Command{"save_api_key", Kind::main, save_api_key},
    Command{"online_services", Kind::main, online_services},
};

// A main-kind operation runs on the window's thread: nothing it throws may escape.
Answer run_caught(Run& run) {
  try {
    return run();
  } catch (...) {
    return fail("command failed: " + threads::current_exception_text());
  }
}

}  // namespace

std::span<const Command> table() { return kTable; }

const Command* find(std::string_view name) {
  for (const auto& c : kTable)
    if (c.name == name) return &c;
  return nullptr;
}

std::string unknown_command(std::string_view name) { return fmt::format("unknown command \"{}\"", name); }

void dispatch(const Env& env, std::string_view name, const Json& args, Reply reply) {
  const Command* command = find(name);
  if (!command) return reply(fail(unknown_command(name)));
  Args decoder(command->name, args);
  auto run = command->decode(env, decoder);
  if (!run) return reply(fail(run.error()));
  switch (command->kind) {
    case Kind::main:
      reply(run_caught(*run));
      return;
    case Kind::thread:
      threads::spawn_detached(command->name, [run = std::make_shared<Run>(std::move(*run))] { (*run)(); });
      reply(Json(nullptr));
      return;
    case Kind::async:
      pools::async_pool().post([run = std::make_shared<Run>(std::move(*run)), reply = std::move(reply)] {
        pools::run_off_main([run] { return (*run)(); }, reply);
      });
      return;
  }
}

}  // namespace vantorel::commands
