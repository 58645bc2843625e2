#pragma once
// File-pattern matching cases shared by the simulated shell's unit test and the Win32
// conformance run, so both backends answer the same table.
namespace bt::conformance {

struct FilePatternCase {
  const char* name;     // a file name, UTF-8
  const char* pattern;  // one pattern or several separated by ';'
  bool expected;
};

// The disk cleaner's list, as one text.
inline constexpr const char* kCleanerPatterns =
    "*.tmp;mscreate.dir;*.$$$;*.gid;*.shd;*.---;*.~mp;~MSSETUP.T;~$*.DOC;*.wbk;*.~;~.*;~*.*;"
    "*.diz;*.syd;*.$*;*.fts;*.dmp;*.chk;*.bad;winzip.log;rbbad.cab;ff*.tmp;fff*.tmp?";

inline constexpr FilePatternCase kFilePatternCases[] = {
    // '*' and '?'
    {"report.tmp", "*.tmp", true},
    {"REPORT.TMP", "*.tmp", true},
    {"report.tmpx", "*.tmp", false},
    {"report.tmp", "*.tm", false},
    {"a.b.c", "*.c", true},
    {"abc", "a*", true},
    {"abc", "*c", true},
    {"abc", "a**c", true},
    {"abc", "*b*", true},
    {"abc", "*d*", false},
    {"", "*", true},
    {"abc", "a?c", true},
    {"ac", "a?c", false},
    {"abcd", "a?c", false},
    {"a", "?", true},
    {"ab", "?", false},
    {"abc", "abc", true},
    {"abc", "ab", false},
    {"fff1.tmpx", "fff*.tmp?", true},
    {"fff1.tmp", "fff*.tmp?", false},
    {"~$Report.doc", "~$*.DOC", true},
    {"a.$x", "*.$*", true},
    {"a[1].txt", "a[1].*", true},
    // "*.*" alone matches every name, also one without a dot; as one of several patterns
    // it is an ordinary pattern that needs a dot.
    {"readme", "*.*", true},
    {"readme.txt", "*.*", true},
    {"readme", "*.log;*.*", false},
    {"readme.txt", "*.log;*.*", true},
    // "*." is an ordinary pattern too: a name needs a final dot to match it.
    {"readme", "*.", false},
    {"readme.txt", "*.", false},
    // Several patterns: leading blanks of each are skipped, trailing ones count.
    {"a.txt", "*.log;*.txt", true},
    {"a.txt", " *.log;  *.txt", true},
    {"a.txt", "*.txt ", false},
    {"a.txt", "*.log;", false},
    {"a.txt", ";*.txt", true},
    {"a.txt", "", false},
    {"a.txt", ";", false},
    // Letters beyond ASCII compare without case too.
    {"\xC3\x84rger.txt", "\xC3\xA4RGER.*", true},
    {"\xD0\x94\xD0\xBE\xD0\xBA.tmp", "\xD0\xB4\xD0\xBE\xD0\xBA.tmp", true},
    {"\xE2\x82\xAC.tmp", "?.tmp", true},
    // The disk cleaner's list.
    {"~WRL0003.tmp", kCleanerPatterns, true},
    {"~$Report.doc", kCleanerPatterns, true},
    {"report.doc", kCleanerPatterns, false},
    {"mscreate.dir", kCleanerPatterns, true},
    {"MSCREATE.DIR", kCleanerPatterns, true},
    {"fff1.tmpx", kCleanerPatterns, true},
    {"fff1.tmp", kCleanerPatterns, true},
    {"setup.~", kCleanerPatterns, true},
    {"~", kCleanerPatterns, false},
    {"~.x", kCleanerPatterns, true},
    {"notes.txt", kCleanerPatterns, false},
};

}  // namespace bt::conformance
