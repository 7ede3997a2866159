// The printf family on the file layer: output in bounded pieces, of any length, to a stored
// file and to bn_stdout, and failures as negative results.
#include <string>

#include "crt/format.h"
#include "runtime/bnfs.h"
#include "tests/crt/differential.h"
#include "tests/support/test_support.h"

namespace {

class PrintfTest : public bntest::HostTest {
 protected:
  std::string stored(const std::string& name) {
    auto f = host().file(name);
    return f ? std::string(f->begin(), f->end()) : std::string("<missing>");
  }
};

TEST_F(PrintfTest, FprintfWritesTheWholeResultInPieces) {
  BNFSFile* f = bnfs_fopen("out.txt", "w");
  ASSERT_NE(f, nullptr);
  // Longer than one piece: a padded field, a long string and a long %f.
  std::string text(1000, 'q');
  EXPECT_EQ(bn_fprintf(f, "[%700d|%s|%.400f]\n", 42, text.c_str(), 1.0 / 3), 700 + 1000 + 402 + 5);
  EXPECT_EQ(bn_fprintf(f, "%s=%.14g\n", "pi", 3.141592653589793), 19);
  EXPECT_EQ(bnfs_fclose(f), 0);
  char expect[4096];
  int n = std::snprintf(expect, sizeof expect, "[%700d|%s|%.400f]\npi=%.14g\n", 42, text.c_str(), 1.0 / 3, 3.141592653589793);
  EXPECT_EQ(stored("out.txt"), std::string(expect, n));
}

TEST_F(PrintfTest, PrintfWritesToStdoutAndFailsWithoutIt) {
  BNFSFile* saved = bn_stdout;
  bn_stdout = nullptr;
  EXPECT_LT(bn_printf("%d", 1), 0);
  bn_stdout = bnfs_fopen("stdout.txt", "w");
  ASSERT_NE(bn_stdout, nullptr);
  EXPECT_EQ(bn_printf("%s %x", "hex", 255u), 6);
  EXPECT_EQ(bnfs_fclose(bn_stdout), 0);
  bn_stdout = saved;
  EXPECT_EQ(stored("stdout.txt"), "hex ff");
}

TEST_F(PrintfTest, WriteFailureGivesANegativeResult) {
  host().put_file("ro.txt", {'a'});
  BNFSFile* f = bnfs_fopen("ro.txt", "r");  // not writable: bnfs_fwrite writes nothing
  ASSERT_NE(f, nullptr);
  EXPECT_LT(bn_fprintf(f, "%s", "abc"), 0);
  EXPECT_LT(bn_fprintf(f, "%300s", "abc"), 0);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_LT(bn_fprintf(nullptr, "x"), 0);
}

}  // namespace
