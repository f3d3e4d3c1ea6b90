/*
 * Holds the table of front-end commands, each with a name, a kind and a decoder that reads its
 * arguments through Args and returns a Run closure that captures the decoded values, or a failure
 * naming the bad argument. dispatch finds the command, decodes it, then acts by kind. Main
 * commands run at once with every exception caught. Thread commands run detached, and the caller
 * gets null immediately. Async commands go to the pool and reply later. guarded turns an exception
 * thrown by registry work into the command's fallback answer.
 */
#include "commands.h"

#include <fmt/format.h>

#include <array>

#include "chat.h"
#include "exports.h"
#include "library.h"
#include "pagestore.h"
#include "pipeline.h"
#include "platform/memory.h"
#include "pools.h"
#include "registries/api_keys.h"
#include "registries/author_registries.h"
#include "registries/reference_fields.h"
#include "registries/reference_registry.h"
#include "registries/ror.h"
#include "registries/sender.h"
#include "registries/similar.h"
#include "sidecar.h"
#include "threads.h"

namespace vantorel::commands {
namespace {

// The failure carries the first argument error recorded by Args.
[[nodiscard]] Result<Run> invalid(const Args& a) { return fail(a.error()); }

// Adapts work with no result into a Run whose answer is JSON null after the work finishes; mutable
// lets the moved work be called.
Run null_after(std::move_only_function<void()> work) {
  return Run([work = std::move(work)]() mutable -> Answer {
    work();
    return Json(nullptr);
  });
}

[[nodiscard]] Result<Run> analyze_manuscript(const Env& env, Args& a) {
  auto pdf = a.bytes("pdf");
  auto name = a.text("name");
  auto scale = a.f32("scale");
  auto toc = a.boolean("toc");
  // One check covers all four reads, because any read after the first error returns an empty
  // value.
  if (!a.ok()) return invalid(a);
  // Mutable so the captured values can be moved into pipeline::run, which takes toc before scale.
  return null_after([app = env.app, pdf = std::move(pdf), name = std::move(name), scale, toc]() mutable {
    pipeline::run(app, std::move(pdf), std::move(name), toc, scale);
  });
}

// "reanalyze" and "library_open" share their arguments.
template <void (*Entry)(App, std::string, float)>
[[nodiscard]] Result<Run> stored(const Env& env, Args& a) {
  // Entry is a function fixed at compile time, so one decoder serves both table rows.
  auto key = a.text("pdfKey");
  auto scale = a.f32("scale");
  if (!a.ok()) return invalid(a);
  return null_after([app = env.app, key = std::move(key), scale]() mutable { Entry(app, std::move(key), scale); });
}

[[nodiscard]] Result<Run> library_load_all(const Env&, Args&) {
  return Run([]() -> Answer { return Json(library::load_all()); });
}

[[nodiscard]] Result<Run> library_save(const Env&, Args& a) {
  auto key = a.text("pdfKey");
  auto data = a.text("data");
  if (!a.ok()) return invalid(a);
  return null_after([key = std::move(key), data = std::move(data)] { library::save_analysis(key, data); });
}

[[nodiscard]] Result<Run> library_delete(const Env&, Args& a) {
  auto key = a.text("pdfKey");
  if (!a.ok()) return invalid(a);
  return null_after([key = std::move(key)] { library::delete_entry(key); });
}

[[nodiscard]] Result<Run> page_data_url(const Env&, Args& a) {
  auto generation = a.u64("generation");
  auto page = a.u32("page");
  if (!a.ok()) return invalid(a);
  return Run([generation, page]() -> Answer { return util::or_null(pagestore::page_data_url(generation, page)); });
}

[[nodiscard]] Result<Run> engine_status(const Env&, Args&) {
  return Run([]() -> Answer { return sidecar::status(); });
}

[[nodiscard]] Result<Run> setup_retry(const Env& env, Args&) {
  // The setup run is given the window's slot as well as the app handle.
  return null_after([app = env.app, slot = env.slot] { sidecar::run_setup(app, slot); });
}

// The warm-up blocks, which is why its table row is of thread kind.
[[nodiscard]] Result<Run> warm_model(const Env&, Args&) { return null_after(chat::warm); }

[[nodiscard]] Result<Run> chat_stream(const Env& env, Args& a) {
  auto messages = a.messages("messages");
  // A missing or null "compact" is treated as false when the run executes.
  auto compact = a.opt_bool("compact");
  // The channel is bound to this window's app, so reply pieces go back to the page that asked.
  auto on_text = a.channel("onText", env.app);
  if (!a.ok()) return invalid(a);
  return Run([messages = std::move(messages), compact, on_text = std::move(on_text)] {
    return chat::stream(messages, compact.value_or(false), on_text);
  });
}

[[nodiscard]] Result<Run> chat_complete(const Env&, Args& a) {
  auto messages = a.messages("messages");
  auto compact = a.opt_bool("compact");
  if (!a.ok()) return invalid(a);
  return Run([messages = std::move(messages), compact] { return chat::complete(messages, compact.value_or(false)); });
}

// Registry work that ends abnormally answers `on_abnormal_end` with the failure's
// text; only the chat commands report "model task failed".
template <class Work, class OnAbnormalEnd>
Run guarded(Work work, OnAbnormalEnd on_abnormal_end) {
  // catch (...) also covers exceptions not derived from std::exception; their text comes from
  // current_exception_text.
  return Run([work = std::move(work), on_abnormal_end = std::move(on_abnormal_end)]() mutable -> Answer {
    try {
      return work();
    } catch (...) {
      return on_abnormal_end(threads::current_exception_text());
    }
  });
}

// The fallback ignores the failure text and answers with a copy of itself on every call.
auto answering(Json fallback) {
  return [fallback = std::move(fallback)](const std::string&) -> Answer { return fallback; };
}

template <class Item, class ToJson>
Json array_of(const std::vector<Item>& items, ToJson to_json) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

Json ror_element(const ror::Match& m) {
  // A failed match becomes an error element, with rateLimited taken from is_busy, so one failure
  // leaves the other elements of the array intact.
  if (m) return ror::to_json(*m);
  return Json{{"status", "error"}, {"error", m.error().text()}, {"rateLimited", m.error().is_busy()}};
}

[[nodiscard]] Result<Run> check_reference(const Env&, Args& a) {
  auto citation = a.text("citation");
  if (!a.ok()) return invalid(a);
  return guarded([citation = std::move(citation)]() -> Answer {
    // An abnormal end answers null rather than a failure.
    return reference_registry::to_json(reference_registry::check(citation));
  }, answering(nullptr));
}

[[nodiscard]] Result<Run> ror_affiliations(const Env&, Args& a) {
  auto affiliations = a.texts("affiliations");
  if (!a.ok()) return invalid(a);
  return guarded([affiliations = std::move(affiliations)]() -> Answer {
    return array_of(ror::match_affiliations(affiliations), ror_element);
  }, answering(Json::array()));
}

[[nodiscard]] Result<Run> author_registries(const Env&, Args& a) {
  auto names = a.texts("names");
  // A missing or null list becomes empty, but a wrong type still sets the error checked below.
  auto affiliations = a.opt_texts("affiliations").value_or(OptionalTexts::value_type{});
  auto orcids = a.opt_texts("orcids").value_or(OptionalTexts::value_type{});
  if (!a.ok()) return invalid(a);
  return guarded([names = std::move(names), affiliations = std::move(affiliations),
                  orcids = std::move(orcids)]() -> Answer {
    auto answers = author_registries::look_up_all(names, affiliations, orcids);
    return array_of(answers, [](const auto& x) { return author_registries::to_json(x); });
  }, answering(Json::array()));
}

[[nodiscard]] Result<Run> similar_publications(const Env&, Args& a) {
  auto title = a.text("title");
  auto abstract_text = a.text("abstractText");
  if (!a.ok()) return invalid(a);
  return guarded([title = std::move(title), abstract_text = std::move(abstract_text)]() -> Answer {
    // Both registry lookups that use the model run with compact settings and the default context
    // length.
    auto found = similar::find(chat::chat_cfg_for(true), title, abstract_text);
    if (!found) return fail(found.error());
    // Unlike the other guarded commands, both an ordinary failure and an abnormal end reach the
    // caller as failures.
    return similar::to_json(*found);
  }, [](const std::string& failure) -> Answer { return fail(failure); });
}

[[nodiscard]] Result<Run> read_reference_fields(const Env&, Args& a) {
  auto entries = a.entries("entries");
  if (!a.ok()) return invalid(a);
  return guarded([entries = std::move(entries)]() -> Answer {
    auto outcomes = reference_fields::read(chat::chat_cfg_for(true), entries);
    return array_of(outcomes, [](const auto& x) { return reference_fields::to_json(x); });
  }, answering(Json::array()));
}

[[nodiscard]] Result<Run> save_export(const Env&, Args& a) {
  auto name = a.text("name");
  auto contents = a.text("contents");
  if (!a.ok()) return invalid(a);
  return Run([name = std::move(name), contents = std::move(contents)]() -> Answer {
    // On success the answer is the saved path as a JSON string.
    auto path = exports::save(name, contents);
    if (!path) return fail(path.error());
    return Json(*path);
  });
}

[[nodiscard]] Result<Run> open_url(const Env&, Args& a) {
  auto url = a.text("url");
  if (!a.ok()) return invalid(a);
  return Run([url = std::move(url)]() -> Answer {
    if (auto st = exports::open_link(url); !st) return fail(st.error());
    return Json(nullptr);
  });
}

[[nodiscard]] Result<Run> save_api_key(const Env&, Args& a) {
  auto service = a.text("service");
  auto key = a.text("key");
  if (!a.ok()) return invalid(a);
  return Run([service = std::move(service), key = std::move(key)]() -> Answer {
    if (auto st = api_keys::save(service, key); !st) return fail(st.error());
    // After saving, the answer is the updated set of stored key fields.
    return api_keys::set_fields();
  });
}

[[nodiscard]] Result<Run> online_services(const Env&, Args&) {
  return Run([]() -> Answer {
    return Json{{"keys", api_keys::set_fields()},
                {"openalexSpentUntil", util::or_null(openalex::allowance_spent_until())}};
  });
}

// Kind decides the thread: main runs on the caller's thread, thread runs detached with an
// immediate null, and async runs on the pool. find takes the first row with a matching name.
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

// The table is exposed as a read-only span over the static array.
std::span<const Command> table() { return kTable; }

// A linear scan; an unknown name gives nullptr.
const Command* find(std::string_view name) {
  for (const auto& c : kTable)
    if (c.name == name) return &c;
  return nullptr;
}

std::string unknown_command(std::string_view name) { return fmt::format("unknown command \"{}\"", name); }

void dispatch(const Env& env, std::string_view name, const Json& args, Reply reply) {
  const Command* command = find(name);
  if (!command) return reply(fail(unknown_command(name)));
  // The decoder is given the table's name, which lives for the whole program. The decoder itself
  // exists only in this call, so a Run holds its decoded values and never the decoder.
  Args decoder(command->name, args);
  auto run = command->decode(env, decoder);
  // A decoding failure is answered at once and nothing runs.
  if (!run) return reply(fail(run.error()));
  switch (command->kind) {
    case Kind::main:
      reply(run_caught(*run));
      return;
    case Kind::thread:
      // A run frees hundreds of megabytes on its way out: they go back to the system.
      threads::spawn_detached(command->name, [run = std::make_shared<Run>(std::move(*run))] {
        (*run)();
        memory::return_unused();
      });
      // The answer is sent before the work finishes, so its results cannot come through this
      // reply.
      reply(Json(nullptr));
      return;
    case Kind::async:
      // The reply moves into the pool task, and dispatch returns without answering; run_off_main
      // receives the work together with the reply.
      pools::async_pool().post([run = std::make_shared<Run>(std::move(*run)), reply = std::move(reply)] {
        pools::run_off_main([run] { return (*run)(); }, reply);
      });
      return;
  }
}

}  // namespace vantorel::commands
