// ORCID iDs: their form and check character, and the record check against the registry stand-in.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "registries/orcid.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using test::Reply;
using Status = orcid::OrcidCheck::Status;

constexpr const char* kId = "0000-0002-1825-0097";
constexpr const char* kPersonPath = "/orcid/0000-0002-1825-0097/person";

std::string fixture_text(const std::string& name) { return test::fixture_text("registries/" + name); }

// well_formed checks only the shape: four hyphen-separated groups of four digits, with an
// upper-case X allowed only as the last character. check_digit_ok also needs that final character
// to match, so a well-formed iD with a wrong check character is not valid.
TEST(orcid_check, FormAndCheckCharacter) {
  struct Case {
    const char* text;
    bool well_formed;
    bool valid;
  } cases[] = {
      {"0000-0002-1825-0097", true, true},
      {"0000-0002-1694-233X", true, true},
      {"0000-0002-1694-233x", false, false},  // only an upper-case X
      {"0000-0002-1825-0098", true, false},   // wrong check character
      {"0000-0002-1825-009", false, false},   // 18 characters
      {"0000- 002-1825-0097", false, false},  // a space after a hyphen
      {"0000-0002-182X-0097", false, false},  // X only last
      {"0000_0002_1825_0097", false, false},
      {"0000-0002-1825-00970", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orcid::well_formed(c.text), c.well_formed) << c.text;
    EXPECT_EQ(orcid::check_digit_ok(c.text), c.valid) << c.text;
  }
}

// with_check_digit appends the check character computed from the base. Only the first fifteen
// digits count, and a base with no digits gets the same character as fifteen zeros, 1. A computed
// value of 10 is written as X.
TEST(orcid_check, CheckCharacterX) {
  struct Case {
    const char* base;
    const char* with_check;
  } cases[] = {
      {"0000-0002-1825-009", "0000-0002-1825-0097"},
      {"0000-0002-1694-233", "0000-0002-1694-233X"},  // c = 10
      {"000000000000000", "0000000000000001"},
      {"0000-0002-1825-00999", "0000-0002-1825-009997"},  // only the first 15 digits count
      {"", "1"},
      {"abc", "abc1"},
  };
  for (const auto& c : cases) EXPECT_EQ(orcid::with_check_digit(c.base), c.with_check) << c.base;
}

// person_names lists a record's names in order, and read_person judges them against the author.
// The result is confirmed with the first agreeing name, or other with the first listed name when
// none agrees. It is hidden with an empty name when nothing is listed, as with a string name or an
// array record.
TEST(orcid_check, PersonNamesInOrderAndTheirVerdict) {
  struct Case {
    std::string record;
    std::vector<std::string> names;
    std::string author;
    orcid::OrcidCheck want;
  } cases[] = {
      {fixture_text("orcid_person_full.json"),
       {"Jane Doe", "J. A. Doe", "Jane Alice Doe"},
       "Dr. Jane Doe",
       {Status::confirmed, "Jane Doe"}},
      // Only the credit name agrees; with no agreeing name, the given and family name stand.
      {fixture_text("orcid_person_credit.json"),
       {"Mar\u00eda Garc\u00eda", "Mar\u00eda Garc\u00eda L\u00f3pez"},
       "Maria Garcia Lopez",
       {Status::confirmed, "Mar\u00eda Garc\u00eda L\u00f3pez"}},
      {fixture_text("orcid_person_credit.json"),
       {"Mar\u00eda Garc\u00eda", "Mar\u00eda Garc\u00eda L\u00f3pez"},
       "John Smith",
       {Status::other, "Mar\u00eda Garc\u00eda"}},
      {R"({"name": {"credit-name": {"value": "J. Smith"}, "given-names": null}})", {"J. Smith"}, "Jane Doe",
       {Status::other, "J. Smith"}},
      {R"({"name": {"family-name": {"value": " Doe "}}})", {"Doe"}, "Jane Doe", {Status::other, "Doe"}},
      // A null name still yields the other names.
      {fixture_text("orcid_person_other_names.json"), {"Jane Doe", "J. Doe"}, "Jane Doe", {Status::confirmed, "Jane Doe"}},
      {fixture_text("orcid_person_null_name.json"), {}, "Jane Doe", {Status::hidden, ""}},
      {R"({"name": "Jane Doe", "other-names": {"other-name": {"content": "Jane Doe"}}})", {}, "Jane Doe",
       {Status::hidden, ""}},
      {"[]", {}, "Jane Doe", {Status::hidden, ""}},
  };
  for (const auto& c : cases) {
    auto record = util::parse_json(c.record);
    ASSERT_TRUE(record) << c.record;
    EXPECT_EQ(orcid::person_names(*record), c.names) << c.record;
    auto got = orcid::read_person(c.author, *record);
    // Comparing the serialised forms checks status and name together.
    EXPECT_EQ(orcid::to_json(got), orcid::to_json(c.want)) << c.record;
  }
}

class orcid_record : public ::testing::Test {
 protected:
  test::RegistryStandin standin;
};

// A check makes exactly one request, to the person path, and asks for JSON.
TEST_F(orcid_record, OneRequestForThePersonRecord) {
  standin.script(kPersonPath, {Reply{200, fixture_text("orcid_person_full.json")}});
  auto got = orcid::check("Jane Doe", kId);
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(orcid::to_json(*got), (Json{{"status", "confirmed"}, {"name", "Jane Doe"}}));
  auto seen = standin.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, kPersonPath);
  EXPECT_EQ(seen[0].headers["accept"], "application/json");
}

// Ids with a wrong check character, a lower-case x, a short length or a path-like form are
// reported invalid, and no request is sent, so none of them reaches a URL.
TEST_F(orcid_record, InvalidIdsAskNothing) {
  for (const char* id : {"0000-0002-1825-0098", "0000-0002-1694-233x", "0000-0002-1825-009", "../../x/person"}) {
    auto got = orcid::check("Jane Doe", id);
    ASSERT_TRUE(got) << id;
    EXPECT_EQ(orcid::to_json(*got), (Json{{"status", "invalid"}})) << id;
  }
  EXPECT_TRUE(standin.seen().empty());
}

// A 404 is a result, unregistered, not an error; a 429 gives the shared busy text. Other statuses
// and unreadable bodies give the registry-prefixed error texts.
TEST_F(orcid_record, StatusesAndBadAnswers) {
  struct Case {
    Reply reply;
    std::string outcome;  // the check's JSON, or the error's text
  } cases[] = {
      {Reply{404, "{}"}, R"({"status":"unregistered"})"},
      {Reply{429, "{}"}, openalex::kBusyText},
      {Reply{500, "{}"}, "ORCID answered with an error: 500 Internal Server Error"},
      {Reply{410, "{}"}, "ORCID answered with an error: 410 Gone"},
      {Reply{200, "<html>"}, "ORCID sent an unreadable answer: not valid JSON (at byte 1)"},
  };
  for (const auto& c : cases) {
    standin.script(kPersonPath, {c.reply});
    auto before = standin.seen().size();
    auto got = orcid::check("Jane Doe", kId);
    EXPECT_EQ(got ? orcid::to_json(*got).dump() : got.error().text(), c.outcome);
    // The busy flag is set for a 429 and for no other reply.
    EXPECT_EQ(!got && got.error().is_busy(), c.reply.status == 429);
    // Each check adds exactly one request, so neither a 429 nor a 500 is retried.
    EXPECT_EQ(standin.seen().size(), before + 1) << "no retries: " << c.outcome;
  }
}

// All six endpoints point at a free loopback port. The error must start with the fixed prefix and
// must not include the address.
TEST(orcid_check, ClosedPortCannotBeReached) {
  auto base = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  registry::EndpointsScope closed(registry::Endpoints{base, base, base, base, base, base});
  auto got = orcid::check("Jane Doe", kId);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().text().starts_with("ORCID could not be reached: ")) << got.error().text();
  EXPECT_EQ(got.error().text().find("127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
