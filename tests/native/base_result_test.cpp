// Passing failures up with RETURN_IF_ERROR / ASSIGN_OR_RETURN, and log_if_error's diagnostic line.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

// Counts how often each step ran, so that a test sees both what a macro answers and whether it
// evaluated its expression exactly once and stopped where it should.
struct Steps {
  int checks = 0;
  int reads = 0;
  // Goes up only on the line after a macro, so 0 means the function returned at the macro and 1
  // means it went on.
  int after = 0;

  // The count goes up before the outcome is chosen, so a failing call is counted as well.
  Status check(bool ok) {
    ++checks;
    if (!ok) return make_error("window not found: odds");
    return {};
  }
  Result<std::string> read(bool ok) {
    ++reads;
    if (!ok) return make_error("invalid type: integer `7`, expected a string");
    return std::string("Valencia CF");
  }
};

Status status_chain(Steps& steps, bool check_ok) {
  RETURN_IF_ERROR(steps.check(check_ok));
  ++steps.after;
  return {};
}

// The failure comes from a Status but leaves as a Result<int>, so the macro's early return must
// convert between the two types.
Result<int> value_chain_from_status(Steps& steps, bool check_ok) {
  RETURN_IF_ERROR(steps.check(check_ok));
  ++steps.after;
  return 42;
}

// The reverse pairing: the expression yields a Result<std::string>, whose string is dropped on
// success, and only its error can travel on as a Status.
Status status_chain_from_value(Steps& steps, bool read_ok) {
  RETURN_IF_ERROR(steps.read(read_ok));
  ++steps.after;
  return {};
}

// On success the macro declares `name` in this function's own scope, which is why the return can
// still use it: "Valencia CF" gives 11.
Result<size_t> assign_chain(Steps& steps, bool read_ok) {
  ASSIGN_OR_RETURN(auto name, steps.read(read_ok));
  ++steps.after;
  return name.size();
}

TEST(ResultMacros, PassTheFirstFailureUpUnchangedAndStopThere) {
  struct Case {
    const char* name;
    bool step_ok;
  };
  const Case cases[] = {{"the step succeeds", true}, {"the step fails", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Each block has its own Steps, so the counts of one chain never add to those of the next.
      Steps steps;
      auto result = status_chain(steps, c.step_ok);
      EXPECT_EQ(result.ok(), c.step_ok);
      if (!c.step_ok) {
        EXPECT_EQ(result.error(), "window not found: odds");
      }
      // Must be 1 on failure too: a macro that evaluated its expression once to test it and again
      // to fetch the error would give 2.
      EXPECT_EQ(steps.checks, 1);
      EXPECT_EQ(steps.after, c.step_ok ? 1 : 0);
    }
    {
      Steps steps;
      auto result = value_chain_from_status(steps, c.step_ok);
      // ASSERT rather than EXPECT, because the branches below read the value or the error that
      // `step_ok` promises.
      ASSERT_EQ(result.ok(), c.step_ok);
      if (c.step_ok) {
        EXPECT_EQ(*result, 42);
      } else {
        EXPECT_EQ(result.error(), "window not found: odds");
      }
      EXPECT_EQ(steps.checks, 1);
      EXPECT_EQ(steps.after, c.step_ok ? 1 : 0);
    }
    {
      Steps steps;
      auto result = status_chain_from_value(steps, c.step_ok);
      EXPECT_EQ(result.ok(), c.step_ok);
      if (!c.step_ok) {
        EXPECT_EQ(result.error(), "invalid type: integer `7`, expected a string");
      }
      EXPECT_EQ(steps.reads, 1);
      EXPECT_EQ(steps.after, c.step_ok ? 1 : 0);
    }
    {
      Steps steps;
      auto result = assign_chain(steps, c.step_ok);
      ASSERT_EQ(result.ok(), c.step_ok);
      if (c.step_ok) {
        EXPECT_EQ(*result, std::string("Valencia CF").size());
      } else {
        EXPECT_EQ(result.error(), "invalid type: integer `7`, expected a string");
      }
      EXPECT_EQ(steps.reads, 1);
      EXPECT_EQ(steps.after, c.step_ok ? 1 : 0);
    }
  }
}

// A unique_ptr cannot be copied, so a caller gets the box only if the macro moves it out of the
// Result.
Result<std::unique_ptr<int>> boxed(int value) { return std::make_unique<int>(value); }

// A move-only value, an existing variable as the left side, an expression whose template arguments
// hold a comma, and two uses on one function's lines.
Result<int> assign_forms() {
  ASSIGN_OR_RETURN(std::unique_ptr<int> box, boxed(5));
  int total = 0;
  ASSIGN_OR_RETURN(total, Result<int>(*box + 1));
  // The comma between `std::string` and `int` in the Result's template arguments is outside any
  // parentheses, so the preprocessor splits the expression there; the macro has to put the pieces
  // together again.
  ASSIGN_OR_RETURN(auto table, Result<std::map<std::string, int>>(std::map<std::string, int>{{"home", 2}}));
  // The box holds 5, `total` was assigned 5 + 1 = 6, and the table adds 2, giving the 8 that the
  // test expects.
  return total + table.at("home");
}

TEST(ResultMacros, AssignOrReturnTakesTheValueOut) {
  auto result = assign_forms();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, 8);
}

TEST(LogIfError, OneDiagnosticLineForAFailureAndNoneOtherwise) {
  struct Case {
    const char* name;
    Status status;
    std::string what;
    bool ok;
    // The whole of stderr for the case: `what`, a colon and a space, the error text and a newline.
    // An empty error text still leaves the colon and space.
    std::string line;
  };
  const Case cases[] = {
      {"success", Status{}, "[overlay] show the odds window", true, ""},
      {"failure", make_error("window not found: odds"), "[overlay] show the odds window", false,
       "[overlay] show the odds window: window not found: odds\n"},
      {"empty error text", make_error(""), "[setup] focus the main window", false, "[setup] focus the main window: \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case and before the call, so the text compared holds this case's output
    // alone.
    testing::StderrCapture capture;
    EXPECT_EQ(log_if_error(c.status, c.what), c.ok);
    EXPECT_EQ(capture.text(), c.line);
  }
}

TEST(LogIfError, ReportsAValueResultsErrorText) {
  // One capture spans both calls: the exact match at the end shows that the failure wrote its line
  // and that the success added nothing.
  testing::StderrCapture capture;
  Result<int> failed = make_error("Failed to read settings file: Permission denied (os error 13)");
  EXPECT_FALSE(log_if_error(failed, "[settings] read the saved layout"));
  Result<int> fine = 3;
  EXPECT_TRUE(log_if_error(fine, "[settings] read the saved layout"));
  EXPECT_EQ(capture.text(),
            "[settings] read the saved layout: Failed to read settings file: Permission denied (os error 13)\n");
}

}  // namespace
}  // namespace tarvik
