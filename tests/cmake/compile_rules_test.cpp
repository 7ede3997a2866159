// cmake/compile_rules.cmake on small projects of its own: options reach the files of a folder
// and the files named, and a rule that names nothing real, or a second optimisation level for
// one file, stops the configure step with the name.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  auto b = bntest::read_file(p.string());
  return b ? std::string(b->begin(), b->end()) : "";
}

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  ASSERT_TRUE(bntest::write_file(p.string(), std::vector<uint8_t>(text.begin(), text.end())));
}

// The compile command of source in a compile_commands.json.
std::string command_of(const std::string& commands, const std::string& source) {
  const size_t at = commands.find("\"file\": \"" + source);
  const size_t command = at == std::string::npos ? std::string::npos : commands.rfind("\"command\":", at);
  return command == std::string::npos ? "" : commands.substr(command, at - command);
}

TEST(CompileRules, OptionsReachWhatTheRulesNameAndNothingUnrealIsNamed) {
  const struct {
    const char* rules;
    const char* error;  // nullptr: configures, and each source gets the options listed below
    const char* one_options;
    const char* two_options;
    const char* b_options;
  } cases[] = {
      {"bn_compile_rule(OPTIONS -Os FOLDERS a)\nbn_compile_rule(OPTIONS -falign-functions=64 FILES b.cpp)", nullptr,
       " -Os ", " -Os ", " -falign-functions=64 "},
      // Two rules on one file add up rather than the second replacing the first.
      {"bn_compile_rule(OPTIONS -O2 FILES b.cpp)\nbn_compile_rule(OPTIONS -falign-functions=64 FILES b.cpp)", nullptr,
       nullptr, nullptr, " -O2 -falign-functions=64 "},
      {"bn_compile_rule(OPTIONS -Os FILES a/three.cpp)", "no file a/three.cpp", nullptr, nullptr, nullptr},
      {"bn_compile_rule(OPTIONS -Os FOLDERS c)", "no folder c", nullptr, nullptr, nullptr},
      {"bn_compile_rule(OPTIONS -Os FOLDERS empty)", "no source in empty", nullptr, nullptr, nullptr},
      {"bn_compile_rule(OPTIONS -Os FOLDERS a)\nbn_compile_rule(OPTIONS -O2 FILES a/two.cpp)",
       "a/two.cpp is given -Os by one compile rule and -O2 by another", nullptr, nullptr, nullptr},
      {"bn_folder_sources(sources a gone)", "no folder gone", nullptr, nullptr, nullptr},
  };
  const fs::path root = fs::temp_directory_path() / ("bn_rules_" + std::to_string(getpid()));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    const fs::path src = root / std::to_string(n) / "src", build = root / std::to_string(n) / "build";
    n++;
    put(src / "a" / "one.cpp", "int one(void) { return 1; }\n");
    put(src / "a" / "two.cpp", "int two(void) { return 2; }\n");
    put(src / "b.cpp", "int b(void) { return 3; }\n");
    fs::create_directories(src / "empty");
    put(src / "CMakeLists.txt", std::string("cmake_minimum_required(VERSION 3.20)\nproject(rules CXX)\ninclude(") +
                                    bntest::source_dir() + "/cmake/compile_rules.cmake)\n" + c.rules +
                                    "\nadd_library(rules STATIC a/one.cpp a/two.cpp b.cpp)\n");
    const fs::path log = root / "log";
    const int status = std::system((std::string(BN_CMAKE_COMMAND) + " -S " + src.string() + " -B " + build.string() +
                                    " -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >" + log.string() + " 2>&1")
                                       .c_str());
    const std::string output = slurp(log);
    if (c.error != nullptr) {
      EXPECT_NE(status, 0);
      // CMake wraps long messages: compare with the line breaks taken out.
      std::string flat;
      for (char ch : output) flat += ch == '\n' ? ' ' : ch;
      while (flat.find("  ") != std::string::npos) flat.replace(flat.find("  "), 2, " ");
      EXPECT_NE(flat.find(c.error), std::string::npos) << output;
      continue;
    }
    ASSERT_EQ(status, 0) << output;
    const std::string commands = slurp(build / "compile_commands.json");
    const struct {
      const char* file;
      const char* options;
    } expected[] = {{"a/one.cpp", c.one_options}, {"a/two.cpp", c.two_options}, {"b.cpp", c.b_options}};
    for (const auto& e : expected) {
      const std::string command = command_of(commands, (src / e.file).string());
      ASSERT_NE(command, "") << e.file << " not in " << commands;
      if (e.options != nullptr) {
        EXPECT_NE(command.find(e.options), std::string::npos) << e.file << ": " << command;
      } else {
        EXPECT_EQ(command.find(" -O"), std::string::npos) << e.file << ": " << command;
      }
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
