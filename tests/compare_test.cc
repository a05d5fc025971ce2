// End-to-end tests of --compare: the sample in a scratch directory held
// against a second copy of it beside it, ../other, changed in ways that the
// listing does not read (silence, status 0) or does (each difference at its
// lines, status 1), and files or a folder that cannot be read (status 2).
// Run through the real executable, as tool_path and tool_runner say.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

const fs::path sample = fs::path(ITEMKEYS_SOURCE_DIR) / "examples" / "sample";

using edit = std::function<void(const fs::path &)>;

// The sample as run/ (this copy) and other/ (the other), each passed
// through its edit.
struct copies {
  // The edit of the other copy comes first, so a test with one argument leaves run/ as the plain
  // sample. A null edit leaves its copy untouched.
  explicit copies(const edit &other_edit = nullptr, const edit &here_edit = nullptr) {
    for (const fs::path &dir : {here(), other()}) {
      fs::create_directory(dir);
      for (const auto &entry : fs::directory_iterator(sample))
        write_file(dir / entry.path().filename(), read_file(entry.path()));
    }
    // Edits run only once both folders are filled, so an edit of the other copy may also reach
    // into run/, as the tests that move the whole folder there do. After such a move other() names
    // a folder that is gone.
    if (other_edit) other_edit(other());
    if (here_edit) here_edit(here());
  }
  fs::path here() const { return dir_.path / "run"; }
  fs::path other() const { return dir_.path / "other"; }
  // The tool starts in run/, so folder names in the arguments are relative to it, and ../other is
  // the second copy.
  run_outcome compare(const std::string &args = "--compare ../other") const {
    return run_tool(here(), {args});
  }

 private:
  scratch_dir dir_;
};

// The name the tool gives FILE of the other copy, ../other.
std::string there(const std::string &file) {
  // The tool joins the folder as typed, slash included, to the file name with the system's own
  // separator, so a Windows build gives ../other\KEY.Pa.
  return std::string("../other") + (windows_build() ? "\\" : "/") + file;
}

// The lines of FILE, each without its line end, and the line end.
std::vector<std::string> lines_of(const fs::path &file) {
  // Only the LF is taken off; a CR stays as the last byte of its line. So "a\r\n" followed by a
  // lone Ctrl-Z gives two lines, "a\r" and the Ctrl-Z.
  std::vector<std::string> lines;
  std::string bytes = read_file(file), line;
  for (char c : bytes) {
    if (c != '\n') {
      line += c;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  // A last piece without an LF, such as the closing Ctrl-Z, still counts as a line; an LF at the
  // very end adds no empty one.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Puts an LF after each line, so a last line that had none gains one when a file goes through
// lines_of and back.
void write_lines(const fs::path &file, const std::vector<std::string> &lines) {
  std::string bytes;
  for (const std::string &line : lines) bytes += line + "\n";
  write_file(file, bytes);
}

// Passes the lines of FILE (their CRs kept) through CHANGE.
void change_lines(const fs::path &file,
                  const std::function<void(std::vector<std::string> &)> &change) {
  // The file is read whole before it is written again, so a change may add, drop or reorder lines
  // freely.
  std::vector<std::string> lines = lines_of(file);
  change(lines);
  write_lines(file, lines);
}

// Edits of the other copy, by line number from 1.
edit delete_line(const std::string &file, std::size_t line, std::size_t count = 1) {
  // The arguments are captured by value because the edit runs long after this call has returned;
  // the inner lambda may take references, as it runs at once.
  return [=](const fs::path &d) {
    change_lines(d / file, [&](std::vector<std::string> &l) {
      l.erase(l.begin() + static_cast<long>(line - 1),
              l.begin() + static_cast<long>(line - 1 + count));
    });
  };
}
edit replace_line(const std::string &file, std::size_t line, const std::string &text) {
  return [=](const fs::path &d) {
    // The CR is added here and the LF by write_lines, so TEXT comes without a line end. LINE must
    // exist in the file.
    change_lines(d / file, [&](std::vector<std::string> &l) { l[line - 1] = text + "\r"; });
  };
}
edit insert_lines(const std::string &file, std::size_t before, std::size_t count) {
  return [=](const fs::path &d) {
    change_lines(d / file, [&](std::vector<std::string> &l) {
      // Each line goes in at the same place and pushes the earlier ones down, so a count of 3
      // leaves 3., 2., 1. in the file. The typed numbers do not matter to the expected messages,
      // which count items by their order.
      for (std::size_t k = 0; k < count; ++k)
        l.insert(l.begin() + static_cast<long>(before - 1),
                 std::to_string(k + 1) + ". A statement typed in by mistake.\r");
    });
  };
}
// B sees the file as A left it, so its line numbers must allow for lines that A added or removed.
// Both edits are copied into the result.
edit both(const edit &a, const edit &b) {
  return [=](const fs::path &d) {
    a(d);
    b(d);
  };
}

// Each file of DIR through CHANGE(name, bytes).
void each_file(const fs::path &dir,
               const std::function<void(std::string &, std::string &)> &change) {
  // CHANGE may alter the name as well as the bytes, and the file is then written under the new
  // name.
  for (const auto &entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string(), bytes = read_file(entry.path());
    change(name, bytes);
    // The old file goes before the new one is written: when the name is unchanged, or differs only
    // in case on a system that ignores case, removing it afterwards would delete the new file.
    fs::remove(entry.path());
    write_file(dir / name, bytes);
  }
}

// A copy that differs in nothing that the listing reads gives silence and
// status 0; each edit is checked to leave the copy's listing as it was.
TEST(Compare, WhatTheListingDoesNotReadIsNoDifference) {
  struct same_case {
    const char *what;
    edit change;
  };
  const same_case cases[] = {
      {"the same files", nullptr},
      {"LF line ends",
       [](const fs::path &d) {
         each_file(d, [](std::string &, std::string &bytes) {
           bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
         });
       }},
      {"headings, notes and empty lines",
       [](const fs::path &d) {
         each_file(d, [](std::string &name, std::string &bytes) {
           std::string note = "Typed a second time, from the manual\r\n\r\n";
           // The 2 steps over the CR and LF that were searched for, so the page heading gets a
           // line of its own just before item 41.
           if (name == "TEST.TXT") bytes.insert(bytes.find("\r\n41. ") + 2, "(page 2)\r\n\r\n");
           bytes.insert(0, note);
         });
       }},
      {"no Ctrl-Z at the end, and one after a text the listing never reads",
       [](const fs::path &d) {
         each_file(d, [](std::string &name, std::string &bytes) {
           // With a position alone, erase cuts from the Ctrl-Z to the end of the file. It throws
           // if there is no Ctrl-Z, so the files must have one.
           bytes.erase(bytes.find('\x1a'));
           // KEY.L gets its Ctrl-Z back with a key line behind it, which must go unread. The
           // literal is in two parts because a hex escape takes in the hex digits that follow:
           // written as one, the 12 would become part of the escape.
           if (name == "KEY.L")
             bytes +=
                 "\x1a"
                 "12. T\r\n";
         });
       }},
      {"the key lines in another order",
       [](const fs::path &d) {
         for (const auto &entry : fs::directory_iterator(d)) {
           // Items are numbered by their order in TEST.TXT, so turning its lines round would
           // change the listing; key lines carry their item number with them.
           if (entry.path().filename() == "TEST.TXT") continue;
           change_lines(entry.path(), [](std::vector<std::string> &l) {
             // The first two lines and the last, the Ctrl-Z, keep their places; with the Ctrl-Z
             // moved up, the keys after it would not be read.
             std::reverse(l.begin() + 2, l.end() - 1);
           });
         }
       }},
      {"names in lower case",
       [](const fs::path &d) {
         each_file(d, [](std::string &name, std::string &) {
           // The cast to unsigned char is needed because tolower is undefined for a negative char.
           for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         });
       }},
      {"byte order marks, CRs and whitespace the listing drops",
       [](const fs::path &d) {
         each_file(d, [](std::string &name, std::string &bytes) {
           bytes.insert(0, "\xef\xbb\xbf");
           if (name != "TEST.TXT") return;
           // This lands before the line end ahead of item 12, so the blanks trail the text of the
           // line above it.
           bytes.insert(bytes.find("\r\n12. "), " \t ");
           // The 6 is the length of the searched text, CR, LF, "14." and a space, so the stray CR
           // stands just before the first word of item 14.
           bytes.insert(bytes.find("\r\n14. ") + 6, "\r");
         });
       }},
      {"keys and items the listing does not show",
       [](const fs::path &d) {
         each_file(d, [](std::string &name, std::string &bytes) {
           // The lines go in before the Ctrl-Z, as anything behind it would not be read and the
           // case would prove nothing. The keys use numbers outside 1 to 399, and the item comes
           // after the last one listed.
           bytes.insert(bytes.find('\x1a'), name == "TEST.TXT" ? "400. An item past the last.\r\n"
                                                               : "0. T\r\n450. F\r\n1200. T\r\n");
         });
       }},
  };
  for (const same_case &c : cases) {
    SCOPED_TRACE(c.what);
    copies sets(c.change);
    run_outcome r = sets.compare();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Both copies are listed without --compare to prove that the edit was harmless; otherwise
    // silence from the compare could be a missed difference.
    run_outcome here = run_tool(sets.here()), other = run_tool(sets.other());
    EXPECT_EQ(other.status, 0);
    // EXPECT_TRUE on the comparison keeps a failure from printing two whole listings.
    EXPECT_TRUE(other.out == here.out) << "the edit changed the listing";
  }
}

// Each difference at its lines here and there, in scale order, then item
// order, with the count on standard error.
TEST(Compare, EachDifferenceAtItsLines) {
  struct difference_case {
    const char *what;
    // These stand in the order that the constructor of copies takes them, the other copy first.
    edit other, here;
    std::vector<std::string> told;
    const char *count;
  };
  // The ranges follow from the 399 items listed. One line added before item 3 makes item 398 here
  // item 399 there, and item 399 here has no partner left; with four added the last pair is 395
  // and 399. After a loss nothing runs past the end, so that clause is absent.
  const difference_case cases[] = {
      {"a deleted key line",
       delete_line("KEY.Hy", 6),
       nullptr,
       {"KEY.Hy:6: item 149 is keyed T here, and not in " + there("KEY.Hy")},
       "1 difference in 1 file"},
      {"a changed answer",
       replace_line("KEY.Pa", 13, "113. F"),
       nullptr,
       {"KEY.Pa:13: item 113 is keyed T here and F in " + there("KEY.Pa") + ":13"},
       "1 difference in 1 file"},
      {"a key moved to another item, and an answer changed in a later scale",
       both(replace_line("KEY.D", 4, "92. T"), replace_line("KEY.Pa", 13, "113. x")),
       nullptr,
       {"KEY.D:4: item 29 is keyed T here, and not in " + there("KEY.D"),
        "KEY.D: item 92 is not keyed here, and keyed T in " + there("KEY.D") + ":4",
        "KEY.Pa:13: item 113 is keyed T here and x in " + there("KEY.Pa") + ":13"},
       "3 differences in 2 files"},
      {"two items swapped",
       [](const fs::path &d) {
         change_lines(d / "TEST.TXT",
                      [](std::vector<std::string> &l) { std::swap(l[45], l[46]); });
       },
       nullptr,
       {"TEST.TXT:46: item 40 differs from " + there("TEST.TXT") +
            ":46 at column 2: \"40.\" here, \"41.\" there",
        "TEST.TXT:47: item 41 differs from " + there("TEST.TXT") +
            ":47 at column 2: \"41.\" here, \"40.\" there"},
       "2 differences in 1 file"},
      {"an item added near the start",
       insert_lines("TEST.TXT", 9, 1),
       nullptr,
       {"TEST.TXT:9: " + there("TEST.TXT") +
        ":9 is an extra item line, so items 3 to 398 are items 4 to 399 there, and from item 399 "
        "on, the items here are past the end of the other copy's listing"},
       "1 difference in 1 file"},
      {"four items added near the start",
       insert_lines("TEST.TXT", 9, 4),
       nullptr,
       {"TEST.TXT:9: " + there("TEST.TXT") +
        ":9 begins 4 extra item lines, so items 3 to 395 are items 7 to 399 there, and from item "
        "396 on, the items here are past the end of the other copy's listing"},
       "1 difference in 1 file"},
      {"an item lost",
       delete_line("TEST.TXT", 36),
       nullptr,
       {"TEST.TXT:36: item 30 is missing from " + there("TEST.TXT") +
        ":36, so items 31 to 399 are items 30 to 398 there"},
       "1 difference in 1 file"},
      {"two items lost",
       delete_line("TEST.TXT", 36, 2),
       nullptr,
       {"TEST.TXT:36: items 30 to 31 are missing from " + there("TEST.TXT") +
        ":36, so items 32 to 399 are items 30 to 397 there"},
       "1 difference in 1 file"},
      {"an item added, one lost further on, and a word changed",
       both(both(insert_lines("TEST.TXT", 36, 1), delete_line("TEST.TXT", 210)),
            [](const fs::path &d) {
              change_lines(d / "TEST.TXT", [](std::vector<std::string> &l) { l[411][8] ^= 1; });
            }),
       nullptr,
       {"TEST.TXT:36: " + there("TEST.TXT") +
            ":36 is an extra item line, so items 30 to 199 are items 31 to 200 there",
        "TEST.TXT:209: item 200 is missing from " + there("TEST.TXT") + ":211",
        "TEST.TXT:412: item 399 differs from " + there("TEST.TXT") +
            ":412 at column 9: \"My friends\" here, \"My griends\" there"},
       "3 differences in 1 file"},
      {"the last two items cut off",
       delete_line("TEST.TXT", 411, 2),
       nullptr,
       {"TEST.TXT:411: items 398 to 399 are missing from " + there("TEST.TXT")},
       "1 difference in 1 file"},
      {"the last item cut off here",
       nullptr,
       delete_line("TEST.TXT", 412),
       {"TEST.TXT: " + there("TEST.TXT") + ":412 is an extra item line"},
       "1 difference in 1 file"},
  };
  for (const difference_case &c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary copies lasts to the end of this statement, so the folders are there while the
    // tool runs.
    run_outcome r = copies(c.other, c.here).compare();
    std::string told;
    for (const std::string &line : c.told) told += line + "\n";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, system_lines(told));
    EXPECT_EQ(r.err, system_lines("itemkeys: " + std::string(c.count) + "\n"));
  }
}

// Items are held by their bytes: texts that a 64-bit fingerprint cannot
// tell apart, whitespace, and where two differ, shown; shifts at two places
// told each within items 1 to 399, both ways; keys of items that neither
// TEST.TXT has.
TEST(Compare, ItemsByTheirBytesAndShiftsWithinTheListing) {
  // A Thue-Morse word of 1,024 letters and its complement have the same
  // polynomial fingerprint for any odd base modulo 2^64; so have these two
  // texts for the base 0x9e3779b97f4a7c15, which an earlier compare used.
  std::string thue, morse;
  // The length matters. The two fingerprints differ by the product of B^(2^i) - 1 for i from 0 to
  // 9, up to sign, and for odd B those factors hold at least 1, 3, 4 and so on up to 11 twos: 64
  // in all, which makes the difference 0 modulo 2^64. With 512 letters only 53 twos are certain.
  for (unsigned k = 0; k < 1024; ++k) {
    // The letter depends on whether k has an odd number of one bits, so the words begin abba and
    // baab and differ at every position.
    bool odd = __builtin_popcount(k) % 2;
    thue += odd ? 'b' : 'a';
    morse += odd ? 'a' : 'b';
  }
  struct item_case {
    const char *what;
    edit other, here;
    std::vector<std::string> told;
  };
  const std::string t = there("TEST.TXT");
  const item_case cases[] = {
      {"two texts of one fingerprint",
       replace_line("TEST.TXT", 13, "7. I enjoy krlqqkgsvqti on Sundays."),
       replace_line("TEST.TXT", 13, "7. I enjoy ohoijothdifq on Sundays."),
       {"TEST.TXT:13: item 7 differs from " + t +
        ":13 at column 12: \"enjoy ohoijothdifq\" here, \"enjoy krlqqkgsvqti\" there"}},
      {"a Thue-Morse word and its complement", replace_line("TEST.TXT", 13, "7. " + morse),
       replace_line("TEST.TXT", 13, "7. " + thue),
       {"TEST.TXT:13: item 7 differs from " + t + ":13 at column 4: \"7. " +
        thue.substr(0, 40) + "\" here, \"7. " + morse.substr(0, 40) + "\" there"}},
      {"a word changed",
       replace_line("TEST.TXT", 51, "45. My friends say I am good at repairing old watches."),
       nullptr,
       {"TEST.TXT:51: item 45 differs from " + t +
        ":51 at column 47: \"old clocks.\" here, \"old watches.\" there"}},
      {"a space doubled",
       replace_line("TEST.TXT", 51, "45. My friends say I am good at repairing old  clocks."),
       nullptr,
       {"TEST.TXT:51: item 45 differs from " + t +
        ":51 at column 47, after \"old\": one space here, two spaces there"}},
      {"a tab for a space, and text after the last word",
       both(replace_line("TEST.TXT", 51, "45. My friends say I am good at repairing\told clocks."),
            replace_line("TEST.TXT", 13, "7. I think walking in the rain is a waste of time. x")),
       nullptr,
       {"TEST.TXT:13: item 7 differs from " + t +
            ":13 at column 51: \"of time.\" here, \"of time. x\" there",
        "TEST.TXT:51: item 45 differs from " + t +
            ":51 at column 42, after \"repairing\": one space here, one tab there"}},
      {"4 item lines added after item 100 and 4 after item 200",
       both(insert_lines("TEST.TXT", 211, 4), insert_lines("TEST.TXT", 109, 4)), nullptr,
       {"TEST.TXT:109: " + t +
            ":109 begins 4 extra item lines, so items 101 to 200 are items 105 to 204 there",
        "TEST.TXT:211: " + t +
            ":215 begins 4 extra item lines, so items 201 to 391 are items 209 to 399 there, "
            "and from item 392 on, the items here are past the end of the other copy's listing"}},
      {"4 item lines lost after item 100 and 4 after item 200",
       nullptr, both(insert_lines("TEST.TXT", 211, 4), insert_lines("TEST.TXT", 109, 4)),
       {"TEST.TXT:109: items 101 to 104 are missing from " + t +
            ":109, so items 105 to 204 are items 101 to 200 there",
        "TEST.TXT:215: items 205 to 208 are missing from " + t +
            ":211, so items 209 to 399 are items 201 to 391 there, and from item 392 on, the "
            "other copy's items are past the end of this copy's listing"}},
      {"3 item lines added after item 100 and 2 after item 200",
       both(insert_lines("TEST.TXT", 211, 2), insert_lines("TEST.TXT", 109, 3)), nullptr,
       {"TEST.TXT:109: " + t +
            ":109 begins 3 extra item lines, so items 101 to 200 are items 104 to 203 there",
        "TEST.TXT:211: " + t +
            ":214 begins 2 extra item lines, so items 201 to 394 are items 206 to 399 there, "
            "and from item 395 on, the items here are past the end of the other copy's listing"}},
      {"3 item lines lost after item 100 and 2 after item 200",
       nullptr, both(insert_lines("TEST.TXT", 211, 2), insert_lines("TEST.TXT", 109, 3)),
       {"TEST.TXT:109: items 101 to 103 are missing from " + t +
            ":109, so items 104 to 203 are items 101 to 200 there",
        "TEST.TXT:214: items 204 to 205 are missing from " + t +
            ":211, so items 206 to 399 are items 201 to 394 there, and from item 395 on, the "
            "other copy's items are past the end of this copy's listing"}},
      {"2 item lines added before item 398",
       insert_lines("TEST.TXT", 411, 2), nullptr,
       {"TEST.TXT:411: " + t +
        ":411 begins 2 extra item lines, and from item 398 on, the items here are past the end "
        "of the other copy's listing"}},
      {"an item lost and one added at the end",
       both(delete_line("TEST.TXT", 36),
            [](const fs::path &d) {
              change_lines(d / "TEST.TXT", [](std::vector<std::string> &l) {
                // Inserting before the last line keeps the new item ahead of the Ctrl-Z. With item
                // 30 gone from this copy, the new item is its item 399 and so comes within the
                // listing.
                l.insert(l.end() - 1, "400. An item past the last.\r");
              });
            }),
       [](const fs::path &d) {
         change_lines(d / "TEST.TXT", [](std::vector<std::string> &l) {
           // The same line here is item 400, past the listing's end, because nothing was lost.
           // That is why item 399 of the other copy has no partner although both files hold the
           // same text.
           l.insert(l.end() - 1, "400. An item past the last.\r");
         });
       },
       {"TEST.TXT:36: item 30 is missing from " + t +
        ":36, so items 31 to 399 are items 30 to 398 there, and from item 399 on, the other "
        "copy's items are past the end of this copy's listing"}},
  };
  for (const item_case &c : cases) {
    SCOPED_TRACE(c.what);
    run_outcome r = copies(c.other, c.here).compare();
    std::string told;
    for (const std::string &line : c.told) told += line + "\n";
    // Standard error, with its count, is left to the test before this one.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, system_lines(told));
  }
}

// A key of an item that neither TEST.TXT has changes no listing, but the
// key files differ: told so, with status 1.
TEST(Compare, KeysOfItemsThatNoListingShows) {
  const edit cut = delete_line("TEST.TXT", 357, 56);
  copies sets(both(cut, replace_line("KEY.Pa", 37, "350. F")), cut);
  run_outcome r = sets.compare();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, system_lines("KEY.Pa:37: item 350 is keyed T here and F in " +
                                there("KEY.Pa") +
                                ":37, and neither copy's TEST.TXT has item 350, so only the key "
                                "files differ\n"));
  // Equal listings show that the status 1 above comes from the key files alone.
  EXPECT_EQ(run_tool(sets.here()).out, run_tool(sets.other()).out);
}

// The names as found, here and there, whatever case each copy's has; and
// JSON Lines with --json.
TEST(Compare, NamesAsFoundAndJson) {
  copies sets(
      [](const fs::path &d) {
        // The answer is changed before the file is renamed, since the edit opens it by its old
        // name.
        replace_line("KEY.Pa", 13, "113. F")(d);
        fs::rename(d / "KEY.Pa", d / "KEY.PA");
      },
      [](const fs::path &d) { fs::rename(d / "KEY.Pa", d / "key.pa"); });
  run_outcome r = sets.compare("--compare ../other --json");
  // Windows opens KEY.Pa whatever the case of the name on disk, so the messages there keep the
  // tool's own spelling.
  std::string here = windows_build() ? "KEY.Pa" : "key.pa",
              other = there(windows_build() ? "KEY.Pa" : "KEY.PA");
  std::string json_other = other;
  // A backslash must be doubled inside a JSON string. The step of 2 passes both the inserted one
  // and the original, now one place on; a step of 1 would find the original again without end.
  for (std::size_t at = 0; (at = json_other.find('\\', at)) != std::string::npos; at += 2)
    json_other.insert(at, "\\");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, system_lines("{\"file\":\"" + here +
                                "\",\"line\":13,\"severity\":\"difference\",\"rule\":\"keyed_"
                                "apart\",\"message\":\"item 113 is keyed T here and F in " +
                                json_other + ":13\",\"text\":null,\"other_file\":\"" + json_other +
                                "\",\"other_line\":13}\n"));
  // The count on standard error stays plain text with --json.
  EXPECT_EQ(r.err, system_lines("itemkeys: 1 difference in 1 file\n"));
}

// A file of either copy that cannot be read is named, as the listing
// names it, and its pair is not compared, but every other pair is: status
// 2.  A folder that cannot be read is named alone.
TEST(Compare, FilesAndFoldersThatCannotBeRead) {
  struct trouble_case {
    const char *what;
    edit other, here;
    std::string args;
    std::string told;
    std::string err;
    // Empty where Windows gives the same words as err. The one case that fills it is the folder in
    // a key file's place, which Windows refuses to open as a file.
    std::string windows_err;
  };
  // A known difference in KEY.Pa goes into the cases with one bad file, to show that the other
  // pairs are still compared after the failure.
  const edit changed = replace_line("KEY.Pa", 13, "113. F");
  const std::string pa =
      "KEY.Pa:13: item 113 is keyed T here and F in " + there("KEY.Pa") + ":13\n";
  const trouble_case cases[] = {
      {"a key file missing there",
       both(changed, [](const fs::path &d) { fs::remove(d / "KEY.Hy"); }), nullptr,
       "--compare ../other", pa, "itemkeys: " + there("KEY.Hy") + ": No such file or directory\n",
       ""},
      {"a key file missing here, and TEST.TXT there",
       both(changed, [](const fs::path &d) { fs::remove(d / "TEST.TXT"); }),
       [](const fs::path &d) { fs::remove(d / "KEY.F"); }, "--compare ../other", pa,
       "itemkeys: KEY.F: No such file or directory\nitemkeys: " + there("TEST.TXT") +
           ": No such file or directory\n",
       ""},
      {"a key file that is a folder there",
       both(changed,
            [](const fs::path &d) {
              // The file has to go first, as a folder cannot be created under a name in use.
              fs::remove(d / "KEY.Sc");
              fs::create_directory(d / "KEY.Sc");
            }),
       nullptr, "--compare ../other", pa, "itemkeys: " + there("KEY.Sc") + ": Is a directory\n",
       "itemkeys: " + there("KEY.Sc") + ": Permission denied\n"},
      {"no such folder", nullptr, nullptr, "--compare ../nowhere", "",
       "itemkeys: ../nowhere: No such file or directory\n", ""},
      {"a file for a folder", nullptr, nullptr, "--compare ../other/TEST.TXT", "",
       "itemkeys: ../other/TEST.TXT: Not a directory\n", ""},
      {"no folder after --compare", nullptr, nullptr, "--compare", "",
       "itemkeys: '--compare' needs the folder of the other copy (itemkeys --help lists the "
       "options)\n",
       ""},
      {"an empty name for the folder", nullptr, nullptr, "--compare ''", "",
       "itemkeys: '--compare' needs a folder's name, not \"\" (itemkeys --help lists the "
       "options)\n",
       ""},
      {"--compare with --check", nullptr, nullptr, "--check --compare ../other", "",
       "itemkeys: '--compare' goes without --check and --scales (itemkeys --help lists the "
       "options)\n",
       ""},
  };
  for (const trouble_case &c : cases) {
    SCOPED_TRACE(c.what);
    run_outcome r = copies(c.other, c.here).compare(c.args);
    // Trouble outranks a difference: the status is 2 even where the difference in KEY.Pa is told.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, system_lines(c.told));
    // The match is exact, so it also shows that no count of differences follows the messages about
    // files.
    EXPECT_EQ(r.err,
              system_lines(windows_build() && !c.windows_err.empty() ? c.windows_err : c.err));
  }
}

// The folder's name is the argument after --compare, whatever it begins
// with; "/" and "-" begin no option there.
TEST(Compare, TheFolderAfterTheOptionIsNoOption) {
  copies sets([](const fs::path &d) {
    replace_line("KEY.Pa", 13, "113. F")(d);
    // The folder moves into run/, where the tool starts, so its bare name begins with the dash.
    // The key is edited before this, while the path still leads somewhere.
    fs::rename(d, d.parent_path() / "run" / "-other");
  });
  run_outcome r = sets.compare("--compare -other");
  std::string sep = windows_build() ? "\\" : "/";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, system_lines("KEY.Pa:13: item 113 is keyed T here and F in -other" + sep +
                                "KEY.Pa:13\n"));
}

// On Windows, "MY KEYS\" in a batch file reaches the tool as MY KEYS" (the
// C runtime reads a backslash before a quote as a quote); the folder is
// found all the same.
TEST(Compare, AFolderWithABackslashBeforeItsQuoteInABatchFile) {
  if (!windows_build()) GTEST_SKIP() << "the C runtime of Windows";
  copies sets([](const fs::path &d) {
    replace_line("KEY.Pa", 13, "113. F")(d);
    fs::rename(d, d.parent_path() / "run" / "MY KEYS");
  });
  std::string exe = "Z:" + tool_path();
  // cmd would read a forward slash in the command as the start of an option.
  std::replace(exe.begin(), exe.end(), '/', '\\');
  // The batch line ends in "MY KEYS\" with its quotes, and the leading @ keeps cmd from echoing
  // the command into the output that is compared below.
  write_file(sets.here() / "TEST.BAT", "@" + exe + " --compare \"MY KEYS\\\"\r\n");
  run_options how;
  // The runner is started in place of the tool, with cmd as its argument, so that the command line
  // is the one a batch file really passes.
  how.exe = tool_runner();
  how.args = "cmd /c TEST.BAT";
  run_outcome r = run_tool(sets.here(), how);
  EXPECT_EQ(r.status, 1);
  // The folder is told as MY KEYS with a single separator: neither the stray quote nor a second
  // backslash may show.
  EXPECT_EQ(r.out,
            system_lines("KEY.Pa:13: item 113 is keyed T here and F in MY KEYS\\KEY.Pa:13\n"));
}

}  // namespace
