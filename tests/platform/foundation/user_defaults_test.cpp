/*
 * Runs UserDefaults against real files in a scratch folder and checks what reaches the file, what
 * readers see and what is reported. Many tests write through one object and read through a newly
 * opened one, because that shows the value went through the file and not just through memory. The
 * plain fixture opens the standard domain; one derived from it holds writes back until a queue is
 * drained, and another runs the main loop under virtual time to receive change reports. Damage,
 * missing permissions, threads and second processes are produced for real, so the order of setup,
 * write and check matters in these tests.
 */
#include "platform/foundation/user_defaults.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <thread>

#include "platform/foundation/coalescing_write_queue.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "tests/platform/foundation/system_call_trace.hpp"
#include "tests/platform/foundation/wait_on_loop.hpp"
#include "tests/support/file_replacements.hpp"
#include "tests/support/unreadable_input.hpp"

namespace platform {
namespace {

using Kind = DefaultsValue::Kind;

// GoogleTest builds a new fixture for each test, so the files, lock files and copies set aside in
// scratch_ belong to a single test.
class UserDefaultsTest : public ::testing::Test {
 protected:
  Sandbox sandbox() const { return Sandbox(root_); }
  // Each call opens another object on the same file. The reporter keeps the raw pointer, so the
  // vector must outlive the returned object, which is why tests declare it first; with a null
  // pointer the report lines are dropped.
  std::shared_ptr<UserDefaults> open(std::vector<std::string>* reports = nullptr) const {
    return UserDefaults::standard(sandbox(), [reports](std::string_view line) {
      if (reports) reports->emplace_back(line);
    });
  }
  // The path is spelled out instead of asked from the object, so the tests also pin where the file
  // lies.
  std::filesystem::path standardFile() const {
    return root_ / "Library" / "Preferences" / "standard.json";
  }
  // Copies are found by the ".corrupt-" in their name, as the rest of the name varies. The result
  // keeps the order of files::list, and tests that index into it depend on that.
  std::vector<std::filesystem::path> setAside() const {
    std::vector<std::filesystem::path> found;
    for (const auto& path : files::list(root_ / "Library" / "Preferences")) {
      if (path.filename().string().find(".corrupt-") != std::string::npos) found.push_back(path);
    }
    return found;
  }

  files::ScratchDirectory scratch_{"korvane-defaults-test"};
  // This refers into scratch_, which must therefore be declared before it. Derived fixtures build
  // their own paths from it while they are being constructed.
  const std::filesystem::path& root_ = scratch_.path();
};

TEST_F(UserDefaultsTest, EveryKindSurvivesTheFileUnchanged) {
  struct Row {
    const char* key;
    DefaultsValue value;
    Kind kind;
  };
  // The rows sit at the edges where a format loses information. The largest unsigned value, 2^64 -
  // 1, would be rounded to 2^64 by a double, and JSON has no number for NaN or infinity, so these
  // need a form of their own in the file.
  const std::vector<Row> rows = {
      {"bool", true, Kind::boolean},
      {"int one", std::int64_t{1}, Kind::integer},  // must not come back as bool or unsigned
      {"uint one", std::uint64_t{1}, Kind::unsignedInteger},
      {"double one", 1.0, Kind::real},  // must not come back as an integer
      {"int min", std::numeric_limits<std::int64_t>::min(), Kind::integer},
      {"uint max", std::numeric_limits<std::uint64_t>::max(), Kind::unsignedInteger},
      {"negative zero", -0.0, Kind::real},
      {"tenth", 0.1, Kind::real},
      {"nan", std::numeric_limits<double>::quiet_NaN(), Kind::real},
      {"infinity", -std::numeric_limits<double>::infinity(), Kind::real},
      {"text", "true", Kind::string},  // a text that looks like another kind stays a text
      {"empty data", Data{}, Kind::data},
      {"data", Data{0x00, 0xFF, 0x10, 0x80, 0x7F}, Kind::data},
      {"date", Date{757382400.5}, Kind::date},
      {"array", DefaultsValue::Array{1, 1u, 1.0, "1", true}, Kind::array},
      {"dictionary",
       DefaultsValue::Dictionary{{"inner", DefaultsValue::Array{}}, {"n", std::int64_t{-2}}},
       Kind::dictionary},
  };
  {
    // The block ends the writer before the reader is opened, so the values have to come from the
    // file.
    auto writer = open();
    for (const Row& row : rows) ASSERT_TRUE(writer->set(row.value, row.key)) << row.key;
  }
  auto reader = open();  // a new object reads only what the file holds
  for (const Row& row : rows) {
    const auto value = reader->object(row.key);
    ASSERT_TRUE(value) << row.key;
    EXPECT_EQ(value->kind(), row.kind) << row.key;
    // For the "nan" row this holds only because two stored NaN values compare equal here, which a
    // plain comparison of doubles would deny.
    EXPECT_EQ(*value, row.value) << row.key;
  }
  // The array keeps each element's kind: 1, 1u, 1.0, "1" and true are five different values.
  const auto arrayValue = reader->object("array");
  ASSERT_TRUE(arrayValue);
  // The pointer leads into arrayValue, which is why the optional is held in a variable of its own
  // until the loop is done.
  const auto* array = arrayValue->getIf<DefaultsValue::Array>();
  ASSERT_TRUE(array);
  const std::vector<Kind> kinds = {Kind::integer, Kind::unsignedInteger, Kind::real, Kind::string,
                                   Kind::boolean};
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ((*array)[i].kind(), kinds[i]) << i;
}

// Of the kinds tried here only the two integer kinds read as each other, and only if the number
// fits: 7 and 5 do, 2^64 - 1 is no signed value and -1 is no unsigned one. The other mismatches
// give nullopt instead of a converted value, so a caller never takes a flag for a number.
TEST_F(UserDefaultsTest, TypedReadsDoNotConvertAcrossKinds) {
  auto defaults = open();
  defaults->set(true, "flag");
  defaults->set(std::int64_t{7}, "signed");
  defaults->set(std::uint64_t{5}, "unsigned");
  defaults->set(std::numeric_limits<std::uint64_t>::max(), "huge");
  defaults->set(std::int64_t{-1}, "negative");
  defaults->set("3", "text");

  EXPECT_EQ(defaults->boolean("flag"), true);
  EXPECT_EQ(defaults->integer("flag"), std::nullopt) << "a bool is no integer";
  EXPECT_EQ(defaults->boolean("signed"), std::nullopt) << "an integer is no bool";
  EXPECT_EQ(defaults->integer("signed"), 7);
  EXPECT_EQ(defaults->integer("unsigned"), 5) << "an unsigned value that fits is an integer";
  EXPECT_EQ(defaults->integer("huge"), std::nullopt) << "but not one beyond int64";
  EXPECT_EQ(defaults->unsignedInteger("negative"), std::nullopt);
  EXPECT_EQ(defaults->unsignedInteger("signed"), 7u);
  EXPECT_EQ(defaults->doubleValue("signed"), std::nullopt);
  EXPECT_EQ(defaults->integer("text"), std::nullopt);
  EXPECT_EQ(defaults->string("text"), "3");
  EXPECT_EQ(defaults->data("text"), std::nullopt);
  EXPECT_EQ(defaults->string("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, RegistrationAnswersButIsNeverWrittenNorWinsOverStoredValues) {
  auto defaults = open();
  ASSERT_TRUE(defaults->set(false, "kIsICloudSyncEnabled"));
  defaults->registerDefaults({{"kIsICloudSyncEnabled", true},
                              {"kAppLaunches", std::int64_t{0}},
                              {"kMapType", std::uint64_t{5}}});

  EXPECT_EQ(defaults->boolean("kIsICloudSyncEnabled"), false) << "the stored value wins";
  EXPECT_EQ(defaults->object("kMapType"), DefaultsValue(std::uint64_t{5}));
  // The full view merges both layers: the stored false hides the registered true, and the two keys
  // without a stored value show their registered ones.
  const UserDefaults::Dictionary expected = {{"kIsICloudSyncEnabled", false},
                                             {"kAppLaunches", std::int64_t{0}},
                                             {"kMapType", std::uint64_t{5}}};
  EXPECT_EQ(defaults->dictionaryRepresentation(), expected);

  // A later write of another key still leaves the registered ones out of the file.
  ASSERT_TRUE(defaults->set("1.0", "kAppVersionAtCurrentLaunch"));
  const auto file = json::parse(*files::read(standardFile()));
  // The two entries are the stored flag and the version just written. kAppLaunches and kMapType
  // are visible through the object but must not leak into the file with this write.
  EXPECT_EQ(json::getObject(json::member(file, "values")).size(), 2u) << file.dump();
  EXPECT_EQ(open()->dictionaryRepresentation().size(), 2u) << "another object sees no registration";

  // Removing the stored value uncovers the registered one.
  ASSERT_TRUE(defaults->removeObject("kIsICloudSyncEnabled"));
  EXPECT_EQ(defaults->boolean("kIsICloudSyncEnabled"), true);
  // The new object has no registration, so it shows that the key has really left the file.
  EXPECT_EQ(open()->object("kIsICloudSyncEnabled"), std::nullopt);
}

TEST_F(UserDefaultsTest, DamagedFileIsKeptAsideAndReadAsEmpty) {
  struct Row {
    const char* what;
    std::string content;
  };
  // Each row fails at another step of reading: the JSON syntax, the outer object, the format
  // number, the kind tag, or the value under its tag. One bad value is enough to set the whole
  // file aside. The last two rows are about cost: deep nesting can exhaust the stack of a
  // recursive parser, and a huge text must not be copied into the report.
  const std::vector<Row> rows = {
      {"not JSON", "{\"format\": 1, \"values\": {"},
      {"empty file", ""},
      {"not an object", "[1, 2]"},
      {"newer format", R"({"format": 2, "values": {}})"},
      {"untagged value", R"({"format": 1, "values": {"a": 1}})"},
      {"unknown kind", R"({"format": 1, "values": {"a": {"float": 1}}})"},
      {"fraction under an int tag", R"({"format": 1, "values": {"a": {"int": 1.5}}})"},
      {"negative under a uint tag", R"({"format": 1, "values": {"a": {"uint": -1}}})"},
      {"bad base64", R"({"format": 1, "values": {"a": {"data": "abc"}}})"},
      {"invalid UTF-8", "{\"format\": 1, \"values\": {\"a\": {\"string\": \"\xFF\"}}}"},
      {"a value nested 50,000 deep", R"({"format": 1, "values": {"a": {"array": )" +
                                         std::string(50000, '[') + std::string(50000, ']') + "}}}"},
      {"a megabyte of text under an int tag",
       R"({"format": 1, "values": {"a": {"int": ")" + std::string(1 << 20, '9') + "\"}}}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one folder, so copies from earlier rows must go first, or the count of one
    // further down would not hold.
    for (const auto& old : setAside()) files::remove(old);
    ASSERT_TRUE(files::createDirectories(standardFile().parent_path()));
    ASSERT_TRUE(files::writeAtomically(standardFile(), row.content));

    std::vector<std::string> reports;
    auto defaults = open(&reports);
    // Asking for the whole domain makes sure the file has been read before the reports are
    // counted.
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    ASSERT_EQ(reports.size(), 1u);
    const auto aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(reports[0].find(aside[0].filename().string()), std::string::npos) << reports[0];
    EXPECT_LT(reports[0].size(), 1000u) << "the report quotes the bad value in part only";
    EXPECT_EQ(files::read(aside[0]), row.content) << "the damaged bytes are kept as they were";

    // The domain works again and the damaged copy stays untouched.
    ASSERT_TRUE(defaults->set(std::int64_t{1}, "a"));
    EXPECT_EQ(open()->integer("a"), 1);
    EXPECT_EQ(files::read(aside[0]), row.content);
    EXPECT_EQ(reports.size(), 1u) << "reported once, not on every read";
  }
}

TEST_F(UserDefaultsTest, UnreadableEntryIsSetAsideToo) {
  // A folder where the file should be: it opens but cannot be read.
  ASSERT_TRUE(files::createDirectories(standardFile() / "inner"));
  std::vector<std::string> reports;
  auto defaults = open(&reports);
  EXPECT_FALSE(defaults->object("a"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("cannot be read"), std::string::npos) << reports[0];
  const auto aside = setAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(files::isDirectory(aside[0] / "inner")) << "moved whole, not deleted";
  // Moving the folder away has freed the name, so this write can create a regular file in its
  // place.
  EXPECT_TRUE(defaults->set(true, "a"));
  EXPECT_EQ(open()->boolean("a"), true);
}

// Opening a FIFO for reading normally blocks until some process opens it for writing, so a plain
// open of the file would hang this test instead of failing it.
TEST_F(UserDefaultsTest, AFifoAFolderAndAnOversizedFileAreSetAsideUnreadAndNothingWaits) {
  using korvane::testing_support::UnreadableInput;
  // Every kind in UnreadableInput::kAll needs an entry, because at() below throws for a missing
  // one.
  const std::map<UnreadableInput::Kind, std::string> reasons = {
      {UnreadableInput::Kind::fifo, "it is a FIFO, not a regular file"},
      {UnreadableInput::Kind::folder, "it is a folder, not a file"},
      {UnreadableInput::Kind::oversized, "the file is larger than 4 MiB"},
  };
  ASSERT_TRUE(files::createDirectories(standardFile().parent_path()));
  for (const auto kind : UnreadableInput::kAll) {
    SCOPED_TRACE(UnreadableInput::name(kind));
    for (const auto& old : setAside()) files::remove(old);
    // The round before ended with a successful write, so a regular file still stands where the
    // next input has to be made.
    files::remove(standardFile());
    // A foreign suite of 300 MB: refused by its size, in no time and no memory.
    const UnreadableInput input(kind, standardFile(), 300ull << 20);
    ASSERT_TRUE(input.made());
    struct stat before {};
    // stat looks at the entry without opening it, so it does not wait on the FIFO either. The
    // inode number taken here is compared later: an equal one shows that the entry was renamed and
    // not copied.
    ASSERT_EQ(::stat(standardFile().c_str(), &before), 0);

    std::vector<std::string> reports;
    auto defaults = open(&reports);
    defaults->registerDefaults({{"speedUnits", std::int64_t{1}}});
    EXPECT_EQ(defaults->integer("speedUnits"), 1) << "the documented default";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot be read (" + reasons.at(kind) + "); kept as"),
              std::string::npos)
        << reports[0];
    // Kept whole under another name, never overwritten: the same file, of the same kind and size.
    const auto aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    struct stat kept {};
    ASSERT_EQ(::stat(aside[0].c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(kept.st_size, before.st_size);

    // With the bad entry out of the way the domain is writable again, and the stored 2 now wins
    // over the registered 1.
    ASSERT_TRUE(defaults->set(std::int64_t{2}, "speedUnits"));
    EXPECT_EQ(open()->integer("speedUnits"), 2);
    EXPECT_EQ(reports.size(), 1u);
  }
}

TEST_F(UserDefaultsTest, AChangeThatWouldOutgrowTheFileLimitIsNotStored) {
  auto defaults = open();
  ASSERT_TRUE(defaults->set(true, "kept"));
  std::vector<std::string> reports;
  auto reported = open(&reports);
  // The bytes alone already fill the limit of 4 MiB. Stored as base64 they grow by a third, from
  // 4,194,304 bytes to 5,592,408 characters, so the file cannot fit.
  EXPECT_FALSE(reported->set(Data(UserDefaults::kMaxFileBytes, 'x'), "huge"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("\"huge\" cannot be stored: the file would be larger than 4 MiB"),
            std::string::npos)
      << reports[0];
  // A value refused for its size is not kept in memory either. This differs from a value whose
  // file cannot be replaced, which stays readable through the object that set it.
  EXPECT_FALSE(reported->object("huge"));
  EXPECT_EQ(open()->boolean("kept"), true);
  EXPECT_TRUE(setAside().empty());
}

TEST_F(UserDefaultsTest, FailedWritesAreReportedOncePerEpisode) {
  std::vector<std::string> reports;
  auto defaults = open(&reports);
  ASSERT_TRUE(defaults->set(std::int64_t{0}, "tick"));
  // The domain's lock file cannot be opened while a folder stands in its place, as on a disk
  // that takes no writes.
  const auto lockFile = std::filesystem::path(standardFile()).replace_extension(".lock");
  files::remove(lockFile);
  ASSERT_TRUE(files::createDirectories(lockFile / "inner"));
  // All fifty failures belong to one episode, so only the first of them is reported.
  for (int tick = 1; tick <= 50; ++tick) EXPECT_FALSE(defaults->set(std::int64_t{tick}, "tick"));
  ASSERT_EQ(reports.size(), 1u) << "one line for the whole episode";
  EXPECT_NE(reports[0].find("cannot lock"), std::string::npos) << reports[0];

  ASSERT_TRUE(files::remove(lockFile));
  // The first success ends the episode and adds the second report; the success after it adds none.
  EXPECT_TRUE(defaults->set(std::int64_t{51}, "tick"));
  EXPECT_TRUE(defaults->set(std::int64_t{52}, "tick"));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[1].find("the file is written again"), std::string::npos) << reports[1];
  EXPECT_EQ(open()->integer("tick"), 52);

  // The next episode is told again.
  files::remove(lockFile);
  ASSERT_TRUE(files::createDirectories(lockFile));
  EXPECT_FALSE(defaults->set(std::int64_t{53}, "tick"));
  EXPECT_FALSE(defaults->set(std::int64_t{54}, "tick"));
  // The total is three: the first failure, the recovery and the failure that opens the new
  // episode. The second failed write of that episode is silent again.
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(UserDefaultsTest, SecondDamagedFileDoesNotReplaceTheFirstCopy) {
  ASSERT_TRUE(files::createDirectories(standardFile().parent_path()));
  for (const char* content : {"first", "second"}) {
    ASSERT_TRUE(files::writeAtomically(standardFile(), content));
    // Pin both modification times to one second, so the names would collide.
    ASSERT_EQ(std::system(("touch -d '2026-01-01 00:00:00Z' " + standardFile().string()).c_str()),
              0);
    // Each round opens a new object, whose first read finds the bad file and moves it away,
    // leaving the name free for the next round.
    EXPECT_FALSE(open()->object("x"));
  }
  const auto aside = setAside();
  ASSERT_EQ(aside.size(), 2u);
  // Each copy must still hold its own bytes. Expecting "first" at index 0 relies on the order in
  // which files::list returns the two names.
  EXPECT_EQ(files::read(aside[0]), "first");
  EXPECT_EQ(files::read(aside[1]), "second");
}

TEST_F(UserDefaultsTest, SuiteWrittenByOneObjectIsSeenByAnother) {
  const auto folder = sandbox().groupContainer("group.korvane") / "Library" / "Preferences";
  // One object is made from the sandbox and the group name, the other from the folder itself; both
  // ways must arrive at the same file, or the rest of the test would compare two separate domains.
  auto first = UserDefaults::suite(sandbox(), "group.korvane");
  auto second = UserDefaults::suite(folder, "group.korvane");
  EXPECT_EQ(first->file(), second->file());

  EXPECT_FALSE(second->object("kLastTrip")) << "loads the (absent) file before the write";
  ASSERT_TRUE(first->set(Data{1, 2, 3}, "kLastTrip"));
  EXPECT_EQ(second->data("kLastTrip"), (Data{1, 2, 3}));

  // Same size, same key: only the file's identity changes between these writes.
  ASSERT_TRUE(first->set(Data{4, 5, 6}, "kLastTrip"));
  EXPECT_EQ(second->data("kLastTrip"), (Data{4, 5, 6}));

  // A write from a stale object keeps the other object's key (writes are per key).
  ASSERT_TRUE(second->set(true, "kQuickStartState"));
  // The last write came from the other object. If this removal wrote back an older view of the
  // whole domain, kQuickStartState would be lost, so it has to apply its one change to the current
  // content of the file.
  ASSERT_TRUE(first->removeObject("kLastTrip"));
  const UserDefaults::Dictionary expected = {{"kQuickStartState", true}};
  EXPECT_EQ(first->dictionaryRepresentation(), expected);
  EXPECT_EQ(second->dictionaryRepresentation(), expected);

  // Suites and the standard domain are different files.
  EXPECT_FALSE(UserDefaults::standard(sandbox())->object("kQuickStartState"));
}

TEST_F(UserDefaultsTest, EveryWriteThroughOneObjectIsReadAtOnceThroughAnother) {
  // Unsynced, so writes follow each other far faster than an outside change would be looked for.
  auto writer = UserDefaults::suite(root_, "shared", {}, files::Durability::unsynced);
  // Both objects live in one process and must learn of each other's writes without waiting for the
  // timed check of the file.
  auto reader = UserDefaults::suite(root_, "shared", {}, files::Durability::unsynced);
  for (std::int64_t i = 0; i < 50; ++i) {
    ASSERT_TRUE(writer->set(i, "count"));
    // A reader that still held the previous state would answer i - 1 here. The echo below tries
    // the same in the other direction, through the full view.
    ASSERT_EQ(reader->integer("count"), i);
    ASSERT_TRUE(reader->set(i, "echo"));
    ASSERT_EQ(writer->dictionaryRepresentation().at("echo"), DefaultsValue(i));
  }
  ASSERT_TRUE(writer->removeObject("count"));
  EXPECT_FALSE(reader->object("count"));
}

TEST_F(UserDefaultsTest, WritersInTwoProcessesKeepEachOthersKeys) {
  constexpr int kKeysPerProcess = 40;
  const auto folder = root_ / "shared";
  // From here on two processes run the same lines on the same file. Each opens its own object
  // after the fork, so the two share nothing but the folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The prefix keeps the keys apart, so an entry can only go missing if one process overwrites the
  // file with a view that lacks the other's latest key.
  const std::string prefix = child == 0 ? "child-" : "parent-";
  auto defaults = UserDefaults::suite(folder, "group.korvane");
  bool allWritten = true;
  for (int i = 0; i < kKeysPerProcess; ++i) {
    // The call to set stands left of &&, so it still runs after an earlier write has failed.
    allWritten = defaults->set(std::int64_t{i}, prefix + std::to_string(i)) && allWritten;
  }
  // The child is a copy of the whole test program. _exit ends it here; returning would take it
  // through the fixture's teardown and on into the remaining tests.
  if (child == 0) ::_exit(allWritten ? 0 : 1);

  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(allWritten);
  const auto all = UserDefaults::suite(folder, "group.korvane")->dictionaryRepresentation();
  // Both processes wrote 40 keys, so 80 must be there; a lost update would leave fewer.
  EXPECT_EQ(all.size(), 2u * kKeysPerProcess);
  EXPECT_EQ(all.at("child-39"), DefaultsValue(std::int64_t{39}));
  EXPECT_EQ(all.at("parent-0"), DefaultsValue(std::int64_t{0}));
}

TEST_F(UserDefaultsTest, SafeFromSeveralThreads) {
  auto defaults = open();
  defaults->registerDefaults({{"counter", std::int64_t{0}}});
  std::vector<std::thread> threads;
  // All threads share one object, but each writes a key of its own. Its writes are in order, so
  // the last one, 24, must be what the file holds at the end, whatever the threads do to each
  // other in between.
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads already run.
    threads.emplace_back([&defaults, t] {
      for (int i = 0; i < 25; ++i) {
        defaults->set(std::int64_t{i}, "thread" + std::to_string(t));
        EXPECT_TRUE(defaults->integer("counter"));
        defaults->dictionaryRepresentation();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(open()->integer("thread" + std::to_string(t)), 24);
}

TEST_F(UserDefaultsTest, ValueThatCannotBeEncodedChangesNothing) {
  std::vector<std::string> reports;
  auto defaults = open(&reports);
  ASSERT_TRUE(defaults->set("good", "text"));
  // The byte C3 opens a two-byte UTF-8 sequence, and the parenthesis cannot continue it. The next
  // call puts a bad byte into the key instead, as keys are encoded too.
  EXPECT_FALSE(defaults->set("\xC3(", "text"));
  EXPECT_FALSE(defaults->set(true, "\xFF"));
  EXPECT_EQ(defaults->string("text"), "good");
  EXPECT_EQ(open()->string("text"), "good");
  // Each refused value is reported by itself, unlike failed writes of the file, which are gathered
  // into one report for an episode.
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(UserDefaultsTest, ABatchReadsBackAtOnceAndWritesTheFileOnceWhenItEnds) {
  auto defaults = open();
  ASSERT_TRUE(defaults->set("untouched", "kept"));
  ASSERT_TRUE(defaults->set(1.5, "gone"));
  // "gone" now has a stored number and a registered text, so its removal inside the batch shows as
  // a change from one to the other.
  defaults->registerDefaults({{"gone", std::string("registered")}});
  // The counter is made after the two plain writes above, so it counts only what the batches
  // cause.
  korvane::testing_support::FileReplacements writes(standardFile());
  ASSERT_TRUE(writes.valid());
  {
    // Batches nest, and only the end of the outermost one writes. Until then the object answers
    // from its pending changes, while the file and other objects opened on it keep the old state.
    const UserDefaults::WriteBatch outer(*defaults);
    {
      const UserDefaults::WriteBatch inner(*defaults);
      EXPECT_TRUE(defaults->set(std::int64_t{1}, "a"));
      EXPECT_TRUE(defaults->set(std::int64_t{2}, "a"));  // the later change wins
    }
    EXPECT_TRUE(defaults->set(true, "b"));
    EXPECT_TRUE(defaults->removeObject("gone"));
    EXPECT_FALSE(defaults->set("\xC3(", "bad")) << "refused at once; the others are kept";

    EXPECT_EQ(defaults->integer("a"), 2);
    EXPECT_EQ(defaults->string("gone"), "registered") << "removed: the registered value shows";
    const UserDefaults::Dictionary visible = {{"a", std::int64_t{2}},
                                              {"b", true},
                                              {"gone", std::string("registered")},
                                              {"kept", std::string("untouched")}};
    EXPECT_EQ(defaults->dictionaryRepresentation(), visible);
    EXPECT_EQ(writes.count(), 0) << "an inner batch's end writes nothing";
    EXPECT_FALSE(open()->object("a")) << "the file is as it was";
  }
  // The changes to "a" and "b" and the removal of "gone" reach the file in one replacement.
  EXPECT_EQ(writes.count(), 1);
  const UserDefaults::Dictionary stored = {
      {"a", std::int64_t{2}}, {"b", true}, {"kept", std::string("untouched")}};
  EXPECT_EQ(open()->dictionaryRepresentation(), stored);

  {
    const UserDefaults::WriteBatch unchanged(*defaults);
    // "b" is already true in the file, so the batch ends with nothing to write.
    EXPECT_TRUE(defaults->set(true, "b"));
  }
  EXPECT_EQ(writes.count(), 1) << "a batch that changes nothing writes nothing";
}

/// A suite whose writes wait on a queue until the test lets them run.
class QueuedUserDefaultsTest : public UserDefaultsTest {
 protected:
  // The object shares queue_ with the test, which decides through drain() when its changes are
  // written.
  std::shared_ptr<UserDefaults> openQueued() const {
    return UserDefaults::suite(root_, "queued", {}, files::Durability::unsynced, queue_);
  }
  // This opens the same file without a queue, so it sees just what has been written and serves the
  // tests as an outside reader and writer.
  std::shared_ptr<UserDefaults> openPlain() const { return UserDefaults::suite(root_, "queued"); }
  std::filesystem::path file() const { return root_ / "queued.json"; }

  // The queue hands its work to this function, which drops it, so no write starts by itself and
  // the tests can look at the state before and after.
  std::shared_ptr<CoalescingWriteQueue> queue_ =
      std::make_shared<CoalescingWriteQueue>([](std::function<void()>) {});  // runs on drain()
};

TEST_F(QueuedUserDefaultsTest, ChangesReadBackAtOnceAndReachTheFileInOneWriteWhenTheQueueRuns) {
  auto defaults = openQueued();
  korvane::testing_support::FileReplacements writes(file());
  ASSERT_TRUE(writes.valid());
  // Five changes touch three keys. "a" ends at 2, "b" is set and removed again and so has no
  // entry, and "c" is true; only this final state may reach the file.
  EXPECT_TRUE(defaults->set(std::int64_t{1}, "a"));
  EXPECT_TRUE(defaults->set(std::int64_t{2}, "a"));
  EXPECT_TRUE(defaults->set("text", "b"));
  EXPECT_TRUE(defaults->removeObject("b"));
  EXPECT_TRUE(defaults->set(true, "c"));
  EXPECT_EQ(defaults->integer("a"), 2);
  EXPECT_FALSE(defaults->object("b"));
  EXPECT_EQ(defaults->dictionaryRepresentation(),
            (UserDefaults::Dictionary{{"a", std::int64_t{2}}, {"c", true}}));
  EXPECT_EQ(writes.count(), 0);
  EXPECT_FALSE(files::exists(file()));

  queue_->drain();
  EXPECT_EQ(writes.count(), 1) << "the five changes waited together";
  EXPECT_EQ(openPlain()->dictionaryRepresentation(),
            (UserDefaults::Dictionary{{"a", std::int64_t{2}}, {"c", true}}));
  EXPECT_EQ(defaults->integer("a"), 2);  // now read from the file

  // The writing object keeps others' keys, as every write does.
  ASSERT_TRUE(openPlain()->set("theirs", "d"));
  // This object last saw the file without "d". Its queued write must bring in the change to "a"
  // alone, or the value written by the other object would vanish.
  EXPECT_TRUE(defaults->set(std::int64_t{3}, "a"));
  queue_->drain();
  EXPECT_EQ(openPlain()->string("d"), "theirs");
  EXPECT_EQ(openPlain()->integer("a"), 3);
}

TEST_F(QueuedUserDefaultsTest, ABatchIsOneQueuedWriteAndAnUnchangedValueWritesNothing) {
  auto defaults = openQueued();
  korvane::testing_support::FileReplacements writes(file());
  {
    const UserDefaults::WriteBatch batch(*defaults);
    defaults->set(std::int64_t{1}, "a");
    defaults->set(std::int64_t{2}, "b");
  }
  // The batch hands its two changes over together when it ends, so a single write waits.
  EXPECT_EQ(queue_->waiting(), 1u);
  queue_->drain();
  EXPECT_EQ(writes.count(), 1);
  // The file already holds 1 for "a", so draining the queue must not replace it again.
  defaults->set(std::int64_t{1}, "a");
  queue_->drain();
  EXPECT_EQ(writes.count(), 1);
}

TEST_F(QueuedUserDefaultsTest, ObserversHearAQueuedChangeAtOnce) {
  // Observers are called from the main run loop, so the test needs an environment whose loop it
  // can run by hand.
  testing::TaskEnvironment environment;
  auto defaults = openQueued();
  std::vector<std::optional<DefaultsValue>> seen;
  const auto observation = defaults->observe(
      "a", [&seen](const std::optional<DefaultsValue>& value) { seen.push_back(value); });
  defaults->set(std::int64_t{1}, "a");
  environment.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::optional<DefaultsValue>>{DefaultsValue(std::int64_t{1})}));
  queue_->drain();  // the file catches up: the value is the same, so nothing more is told
  environment.runUntilIdle();
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(QueuedUserDefaultsTest, DestroyingTheDomainWritesWhatWaits) {
  // Nothing keeps the returned pointer, so the object dies at the end of this statement with its
  // change still queued. The queue here never runs by itself, so the destructor has to get the
  // change written.
  openQueued()->set("kept", "k");
  EXPECT_EQ(queue_->waiting(), 0u);
  EXPECT_EQ(openPlain()->string("k"), "kept");
}

TEST_F(QueuedUserDefaultsTest, AReaderOfTheFileNeverSeesHalfAFile) {
  // Writes on a real worker while this thread reads the file as another program would; the
  // worker writes at once (gathering would make the changes a few writes).
  auto background = CoalescingWriteQueue::background("defaults test", std::chrono::milliseconds{0});
  auto defaults = UserDefaults::suite(root_, "queued", {}, files::Durability::unsynced, background);
  const std::string padding(4000, 'x');  // a file of several pages
  defaults->set(padding, "text");
  background->drain();  // from here on the file is always there, old or new
  for (int i = 0; i < 300; ++i) {
    // The number makes each text differ from the one before; setting an equal value would write
    // nothing and leave nothing to catch in the act.
    defaults->set(padding + std::to_string(i), "text");
    const std::optional<std::string> text = files::read(file());
    ASSERT_TRUE(text) << "read " << i;
    // A file caught half written would be cut off in the middle of its JSON and make parse throw.
    // Either the old or the new text is fine.
    EXPECT_NO_THROW(json::parse(*text)) << "read " << i;
  }
  background->drain();
  EXPECT_EQ(openPlain()->string("text"), padding + "299");
}

TEST_F(UserDefaultsTest, FileRemovedFromOutsideReadsAsEmpty) {
  auto defaults = open();
  ASSERT_TRUE(defaults->set(1.5, "speed"));
  ASSERT_TRUE(files::remove(standardFile()));
  defaults->synchronize();  // a change from outside is read at the next check of the file
  EXPECT_FALSE(defaults->object("speed"));
}

TEST_F(UserDefaultsTest, AFileChangedFromOutsideIsReadAtSynchronize) {
  const std::string before = R"({"format": 1, "values": {"speed": {"int": 1}}})";
  struct Row {
    const char* what;
    std::function<bool()> change;
  };
  const std::vector<Row> rows = {
      {"replaced by another program",
       [&] {
         return files::writeAtomically(standardFile(),
                                       R"({"format": 1, "values": {"speed": {"int": 2}}})");
       }},
      // The same inode and size: only the modification time tells.
      {"edited in place by hand",
       [&] {
         FILE* file = std::fopen(standardFile().c_str(), "r+");
         if (file == nullptr) return false;
         // The last 1 in the text is the speed, as the 1 of the format number comes earlier.
         // Writing one digit over another keeps the length.
         const bool written =
             std::fseek(file, static_cast<long>(before.rfind('1')), SEEK_SET) == 0 &&
             std::fputc('2', file) == '2';
         // fclose stands first so that the file is closed even if the edit failed. Its result
         // counts too, because the buffered byte may be written only at this point.
         return std::fclose(file) == 0 && written;
       }},
  };
  ASSERT_TRUE(files::createDirectories(standardFile().parent_path()));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(files::writeAtomically(standardFile(), before));
    // Keep the modification time of the edit apart from the first one's on a coarse clock.
    ASSERT_EQ(std::system(("touch -d '2026-01-01 00:00:00Z' " + standardFile().string()).c_str()),
              0);
    auto defaults = open();
    // This read loads the old content before the change, so the 2 further down cannot come from a
    // first load.
    ASSERT_EQ(defaults->integer("speed"), 1);
    ASSERT_TRUE(row.change());
    defaults->synchronize();
    EXPECT_EQ(defaults->integer("speed"), 2);
    EXPECT_EQ(defaults->dictionaryRepresentation().at("speed"), DefaultsValue(std::int64_t{2}));
  }
}

TEST_F(UserDefaultsTest, ReadsOfAnUnchangedDomainMakeNoSystemCallBeforeTheRecheckIsDue) {
  constexpr int kReads = 200;
  // Two objects on one file, as the app and a helper of it hold: each keeps its own check.
  std::shared_ptr<UserDefaults> defaults;
  std::shared_ptr<UserDefaults> other;
  // This sets up both objects before the calls are counted. The final synchronize lets the second
  // object take in the values written through the first, so that its reads in the burst are
  // answered from memory.
  const auto prepare = [&] {
    defaults = open();
    other = open();
    defaults->registerDefaults({{"registered", std::string("value")}});
    defaults->set(std::int64_t{3}, "units");
    defaults->set("km", "name");
    other->synchronize();
  };
  // Each burst hands back how long it took on the clock the recheck runs by.
  const auto burst = [&](bool synchronizing) {
    // The flag is captured by value because the returned function outlives the call to burst. The
    // two objects are captured by reference, as they exist only once prepare has run.
    return [&defaults, &other, synchronizing] {
      // On common Linux systems this clock is read without entering the kernel, so taking the time
      // adds nothing to the calls being counted.
      const auto coarseNow = [] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
      };
      const auto start = coarseNow();
      bool right = true;
      for (int i = 0; i < kReads; ++i) {
        if (synchronizing) defaults->synchronize();
        // Every source of a value is read: a stored number and text, a registered value, the
        // merged view with its three keys, and the second object.
        right = right && defaults->integer("units") == 3 && defaults->string("name") == "km" &&
                defaults->object("registered") == DefaultsValue("value") &&
                defaults->dictionaryRepresentation().size() == 3 && other->integer("units") == 3;
      }
      return right ? std::to_string((coarseNow() - start).count()) : std::string("wrong values");
    };
  };
  // Depending on the C library and the architecture, a stat is made through one or another of
  // these calls.
  const auto isStat = [](long call) {
    return call == SYS_newfstatat || call == SYS_statx || call == SYS_stat;
  };
  struct Calls {
    std::size_t stats = 0;
    std::vector<long> others;  // neither a stat nor the allocator's
    std::chrono::nanoseconds elapsed{};
  };
  const auto calls = [&](const test_support::SystemCallTrace& trace) {
    Calls counted;
    for (const long call : trace.calls) {
      if (isStat(call)) {
        ++counted.stats;
      } else if (!test_support::isMemoryManagementCall(call)) {
        counted.others.push_back(call);
      }
    }
    // The output of a good run is the elapsed time in nanoseconds as text. stoll throws on "wrong
    // values", so callers must rule that text out first.
    counted.elapsed = std::chrono::nanoseconds(std::stoll(trace.output));
    return counted;
  };

  const auto quiet = test_support::traceSystemCalls(prepare, burst(false));
  // A system that refuses tracing skips the test; failing to trace for another reason is an error.
  if (quiet.refused) GTEST_SKIP() << quiet.problem;
  ASSERT_TRUE(quiet.traced) << quiet.problem;
  ASSERT_NE(quiet.output, "wrong values");
  const Calls reads = calls(quiet);
  // GoogleTest evaluates the message only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(reads.others.empty()) << "first call: " << reads.others.front();
  // Checks of one object are at least the interval apart; a slow machine may let some fall due.
  const auto due = 2 * (1 + reads.elapsed / UserDefaults::kRecheckInterval);
  EXPECT_LE(reads.stats, static_cast<std::size_t>(due))
      << reads.stats << " stats in " << reads.elapsed.count() << " ns";

  // The trace does see a check of the file: synchronize() makes one each time.
  const auto checked = test_support::traceSystemCalls(prepare, burst(true));
  ASSERT_TRUE(checked.traced) << checked.problem;
  ASSERT_NE(checked.output, "wrong values");
  // 200 rounds with a synchronize in each must give at least 200 stats.
  EXPECT_GE(calls(checked).stats, static_cast<std::size_t>(kReads));
}

TEST_F(UserDefaultsTest, UnreadableFileIsNeverReplaced) {
  // Permissions bind ordinary users only, so the check runs in a child process that drops root
  // ("nobody") when the tests run as root. Inside it a failed check prints and exits non-zero.
  const auto require = [](bool condition, const char* what) {
    if (!condition) {
      std::fprintf(stderr, "check failed: %s\n", what);
      std::_Exit(1);
    }
  };
  const auto check = [&] {
    if (::geteuid() == 0) {
      // The folder was made by root, so it is opened to everyone before the change of user;
      // otherwise the first write below would fail.
      require(::chmod(root_.c_str(), 0777) == 0, "chmod");
      // The group must change first, because an ordinary user may no longer do it after setuid.
      require(::setgid(65534) == 0 && ::setuid(65534) == 0, "drop privileges");
    }
    auto defaults = open();
    require(defaults->set(std::int64_t{3}, "kept"), "first write");
    const auto folder = standardFile().parent_path();
    // Mode 0 stops the file from being read. Mode 0500 on the folder then stops entries from being
    // created or renamed in it, which rules out both setting the file aside and replacing it.
    require(::chmod(standardFile().c_str(), 0) == 0, "chmod file");
    require(::chmod(folder.c_str(), 0500) == 0, "chmod folder");  // cannot be set aside either

    std::vector<std::string> reports;
    auto blocked = open(&reports);
    require(!blocked->object("kept"), "unreadable reads as empty");
    require(!blocked->set(std::int64_t{4}, "new"), "the write is refused");
    // The refused value can still be read through this object, although the file does not have it.
    require(blocked->integer("new") == 4, "the new value is kept in memory");
    require(!reports.empty(), "the problem is reported");

    // The permissions have to come back before the file can be read for the last check.
    require(::chmod(folder.c_str(), 0700) == 0 && ::chmod(standardFile().c_str(), 0600) == 0,
            "restore");
    // The old 3 shows that neither the failed read nor the refused write has touched the stored
    // data.
    require(open()->integer("kept") == 3, "the file was left as it was");
    // This ends the child without running destructors, with the exit code the parent waits for.
    std::_Exit(0);
  };
  // EXPECT_EXIT runs the check in a child process, so the dropped privileges and the early exits
  // do not affect the test program.
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

TEST(UserDefaultsDeathTest, SuiteNameMustBeAFileName) {
  // The suite name becomes the name of the file, so a slash would lead into another folder. Such a
  // name ends the program instead of being reported.
  EXPECT_DEATH(UserDefaults::suite(std::filesystem::path("/tmp"), "a/b"),
               "Invalid user-defaults suite name");
}

TEST(DefaultsValueTest, Base64RoundTripsAndRefusesMalformedText) {
  // Lengths 0 to 7 meet each of the three padding cases at least twice. The bytes count up from
  // 250, and the seventh, 256, wraps to 0, so high values and a zero byte are both covered.
  for (std::size_t length = 0; length < 8; ++length) {
    Data bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(250 + i));
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << length;
  }
  EXPECT_EQ(base64Encode(Data{'M', 'a', 'n'}), "TWFu");
  EXPECT_EQ(base64Encode(Data{'M'}), "TQ==");
  // In order: padding too short, a single character that cannot fill a byte, a letter after
  // padding, leftover bits that are not zero, a character outside the alphabet, and padding at the
  // start. "TR==" would decode to M just as "TQ==" does if the leftover bits were ignored, so two
  // texts would stand for the same bytes.
  for (const char* bad : {"TQ=", "T===", "TQ=a", "TR==", "TW!u", "=QQQ"}) {
    EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
  }
}

// Observation: each test runs the main loop under virtual time and waits for the watcher's
// reports with runLoopUntil; every observer stops the loop so the wait looks again.
class UserDefaultsObservationTest : public UserDefaultsTest {
 protected:
  struct Seen {
    std::vector<std::optional<DefaultsValue>> values;
  };
  // Observes `key` of `defaults`, recording every report into `seen`.
  UserDefaults::Observation watch(UserDefaults& defaults, const std::string& key, Seen& seen) {
    // The callback refers to seen, so a test must declare its Seen before the token; the token is
    // then destroyed first and no report can reach a dead object.
    return defaults.observe(key, [&seen](const std::optional<DefaultsValue>& value) {
      seen.values.push_back(value);
      RunLoop::main().stop();
    });
  }
  bool waitFor(const std::function<bool()>& done) {
    return test_support::runLoopUntil(environment_.runLoop(), done);
  }
  // Writes a fresh value to a marker key through `writer` and waits until an observer of it on
  // `reader` hears it. Reports come in the order of the writes, so anything an earlier write
  // would have caused has been delivered by then.
  void flush(UserDefaults& reader, UserDefaults& writer) {
    Seen marker;
    const auto token = watch(reader, "marker", marker);
    // The counter goes up before each write, so the marker gets 1, 2, 3 and so on. Writing an
    // equal value would not be reported, and the wait below would never be satisfied.
    ASSERT_TRUE(writer.set(++markerCount_, "marker"));
    ASSERT_TRUE(waitFor([&] { return !marker.values.empty(); }));
  }

  // The environment is declared before the two domains, so its loop is there when they are built
  // and is still there when they are destroyed.
  testing::TaskEnvironment environment_;
  const std::filesystem::path folder_ = root_ / "group";
  // Two separate objects on one file play the writer and the observer, so a report has to travel
  // through the shared domain and not merely within one object.
  std::shared_ptr<UserDefaults> app_ = UserDefaults::suite(folder_, "group.korvane");
  std::shared_ptr<UserDefaults> widget_ = UserDefaults::suite(folder_, "group.korvane");
  std::int64_t markerCount_ = 0;
};

TEST_F(UserDefaultsObservationTest, AChangeByAnotherObjectIsReportedOnceWithTheNewValue) {
  Seen seen;
  const auto token = watch(*widget_, "distance", seen);
  ASSERT_TRUE(app_->set(12.5, "distance"));
  ASSERT_TRUE(waitFor([&] { return !seen.values.empty(); }));
  // The wait above ends with the first report. A second one for the same write would arrive before
  // the marker does, so only after this is the count of one meaningful.
  flush(*widget_, *app_);
  ASSERT_EQ(seen.values.size(), 1u);
  EXPECT_EQ(seen.values[0], DefaultsValue(12.5));

  // A write through the observing object itself is reported too.
  ASSERT_TRUE(widget_->set(13.0, "distance"));
  ASSERT_TRUE(waitFor([&] { return seen.values.size() == 2; }));
  EXPECT_EQ(seen.values[1], DefaultsValue(13.0));
}

TEST_F(UserDefaultsObservationTest, WritesThatLeaveTheValueEqualAreNotReported) {
  // This is written before the observation begins, so "km" is the value that later writes are
  // compared with.
  ASSERT_TRUE(app_->set("km", "unit"));
  Seen seen;
  const auto token = watch(*widget_, "unit", seen);
  ASSERT_TRUE(app_->set("km", "unit"));         // the same value again, by another object
  ASSERT_TRUE(widget_->set("km", "unit"));      // and by the observing one
  ASSERT_TRUE(app_->set(true, "other"));        // the file is rewritten, "unit" is untouched
  widget_->registerDefaults({{"unit", "mi"}});  // hidden under the stored value
  // A report that must not come cannot be waited for. Once the marker has been heard, reports of
  // the earlier writes would have been delivered too, so an empty list is proof.
  flush(*widget_, *app_);
  EXPECT_TRUE(seen.values.empty());
}

TEST_F(UserDefaultsObservationTest, RemovingTheKeyReportsNoValueOrTheRegisteredOne) {
  ASSERT_TRUE(app_->set(std::int64_t{3}, "laps"));
  ASSERT_TRUE(app_->set(std::int64_t{4}, "registered laps"));
  // Only the observing object registers a value. What it reports after a removal is therefore its
  // own view: nothing for "laps", and 0 for the key that has a registered value.
  widget_->registerDefaults({{"registered laps", std::int64_t{0}}});
  Seen laps;
  Seen registered;
  const auto lapsToken = watch(*widget_, "laps", laps);
  const auto registeredToken = watch(*widget_, "registered laps", registered);
  ASSERT_TRUE(app_->removeObject("laps"));
  ASSERT_TRUE(app_->removeObject("registered laps"));
  // The two removals are separate writes and may be reported in separate turns of the loop, so the
  // wait asks for both.
  ASSERT_TRUE(waitFor([&] { return !laps.values.empty() && !registered.values.empty(); }));
  flush(*widget_, *app_);
  EXPECT_EQ(laps.values, std::vector<std::optional<DefaultsValue>>{std::nullopt});
  EXPECT_EQ(registered.values,
            std::vector<std::optional<DefaultsValue>>{DefaultsValue(std::int64_t{0})});
}

TEST_F(UserDefaultsObservationTest, AChangeByAnotherProcessIsReported) {
  // The child is made before any watcher thread exists and waits for the parent's go.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(go[1]);
    char byte = 0;
    // read blocks until the parent sends its byte. The child has closed its own write end, so if
    // the parent goes away first, read returns 0 and the child exits with 1 instead of hanging.
    const bool started = ::read(go[0], &byte, 1) == 1;
    auto own = UserDefaults::suite(folder_, "group.korvane");
    ::_exit(started && own->set("from the app", "status") ? 0 : 1);
  }
  ::close(go[0]);
  Seen seen;
  const auto token = watch(*widget_, "status", seen);
  // The go is sent only after the observation has begun, so the child's write is a change and not
  // part of the state the observer starts from.
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  // The result is kept and checked only after waitpid, so the child is collected even if no report
  // came.
  const bool reported = waitFor([&] { return !seen.values.empty(); });
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(reported);
  EXPECT_EQ(seen.values[0], DefaultsValue("from the app"));
}

TEST_F(UserDefaultsObservationTest, EndingTheObservationStopsReportsAndTheWatcher) {
  // The threads are counted before observing, so the checks below show that the first observer
  // starts one watcher thread and that ending the observation ends it.
  const std::size_t before = test_support::threadCount();
  Seen ended;
  auto token = watch(*widget_, "speed", ended);
  EXPECT_EQ(test_support::threadCount(), before + 1);
  token.reset();
  EXPECT_EQ(test_support::threadCount(), before);  // the last observer took the watcher along
  ASSERT_TRUE(app_->set(1.0, "speed"));
  // The watcher of widget_ is gone by now, so another object has to hear the marker and show that
  // the write to "speed" has been through.
  auto witness = UserDefaults::suite(folder_, "group.korvane");
  flush(*witness, *app_);
  EXPECT_TRUE(ended.values.empty());

  // An observer may end its own observation from its callback.
  Seen once;
  // The variable exists before the call to observe, so that the callback can refer to it and reset
  // it later.
  UserDefaults::Observation self;
  self = widget_->observe("speed", [&](const std::optional<DefaultsValue>& value) {
    once.values.push_back(value);
    self.reset();
    RunLoop::main().stop();
  });
  ASSERT_TRUE(app_->set(2.0, "speed"));
  ASSERT_TRUE(waitFor([&] { return !once.values.empty(); }));
  EXPECT_FALSE(self.active());
  // This write comes after the observation has ended itself, so the count must stay at one even
  // once the marker has arrived.
  ASSERT_TRUE(app_->set(3.0, "speed"));
  flush(*witness, *app_);
  EXPECT_EQ(once.values.size(), 1u);
}

TEST_F(UserDefaultsObservationTest, ATokenMayOutliveItsDefaults) {
  const std::size_t before = test_support::threadCount();
  Seen seen;
  auto token = watch(*widget_, "speed", seen);
  ASSERT_TRUE(widget_->set(1.0, "speed"));  // queues a check that finds the object gone
  // This drops the object while the token is still held; its watcher thread must end with it, as
  // the next check shows.
  widget_.reset();
  EXPECT_EQ(test_support::threadCount(), before);
  // The check queued by the write runs now, with no object behind it, and must report nothing.
  environment_.runUntilIdle();
  // Resetting the token after its domain is gone must work as well and do nothing.
  token.reset();
  EXPECT_TRUE(seen.values.empty());
}

}  // namespace
}  // namespace platform
