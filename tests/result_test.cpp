// A failure's own description: what was done to what, and why, with the
// path shown safely; the first layer to name what failed keeps its name.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/result.h"

namespace {

TEST(Result, DescribesWhatFailedAndWhy)
{
    struct Case {
        Result result;
        std::string text;
    };
    const Case cases[] = {
        {Result{}, ""},
        {failedTo(Result{ENOSPC}, "write", "MSGS.TXT"), "cannot write MSGS.TXT: " + systemErrorText(ENOSPC)},
        {failedTo(Result{EIO}, "read", "a\x1b[2Jb"), "cannot read a\\x1B[2Jb: " + systemErrorText(EIO)},
        {failedTo(refusal("it is not a plain file"), "read", "conf"), "cannot read conf: it is not a plain file"},
        {refusal("Bad file name"), "Bad file name"},
        {Result{0, ResultKind::interrupted}, "interrupted"},
        {failedTo(Result{0, ResultKind::busy}, "lock", "IN"), "cannot lock IN: in use by another program"},
        {failedTo(failedTo(Result{EACCES}, "open", "inner"), "store it in", "outer"),
         "cannot open inner: " + systemErrorText(EACCES)},
        {failedTo(Result{}, "write", "ok"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result.describe(), c.text) << c.text;
}

}  // namespace
