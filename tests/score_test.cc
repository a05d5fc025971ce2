// End-to-end tests of --score: sheets of every shape against a plain
// scorer written here, which shares nothing with the tool; hand-worked
// sheets; each bad input with its finding, row and status; the options.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "plain_scorer.h"
#include "tables.h"
#include "test_util.h"

namespace {

// The keys count scales from 0 and scale_names from 1, hence the s + 1. A map is walked in
// ascending order, so each file lists its items by number.
file_set key_files(const key_set &keys) {
  file_set files;
  for (std::size_t s = 0; s < 14; ++s) {
    std::string text = "Scale " + std::string(scale_names[s + 1]) + "\r\n";
    for (const auto &[item, answer] : keys[s])
      text += std::to_string(item) + ". " + answer + "\r\n";
    files["KEY." + std::string(scale_names[s + 1])] = text;
  }
  return files;
}

// Scale s keys item s T and item s + 1 F.
key_set hand_keys() {
  // The last scale keys items 14 and 15, so a sheet needs 15 answers to reach every key. A sheet
  // of T alone scores 1 on each scale, by its first key, and one of F alone scores 1 by its
  // second.
  key_set keys(14);
  for (int s = 0; s < 14; ++s) keys[static_cast<std::size_t>(s)] = {{s + 1, 'T'}, {s + 2, 'F'}};
  return keys;
}

// Random keys of items 1 to ITEMS, each scale's own; those past 399 come
// last in their files, as a longer form's do.
key_set random_keys(int items, std::mt19937 &rng) {
  key_set keys(14);
  for (std::size_t s = 0; s < 14; ++s) {
    // Gives the scale a key even if the loop draws none; the loop may still change this one to F.
    keys[s][static_cast<int>(s) + 1] = 'T';
    for (int item = 1; item <= items; ++item)
      if (rng() % 3 == 0) keys[s][item] = "TF"[rng() % 2];
  }
  return keys;
}

// ARGS is appended as it stands, so it must begin with a space when it is not empty. The findings
// expected in the tests name the file ANSWERS.CSV because of the name given here.
run_outcome score(const key_set &keys, const std::string &sheets, const std::string &args = "") {
  file_set files = key_files(keys);
  files["ANSWERS.CSV"] = sheets;
  return run(files, "--score ANSWERS.CSV" + args);
}

// The last line expected on standard error. SHEETS includes those with errors, and a count of zero
// is left out: count_line(3, 0, 1) gives "itemkeys: 3 sheets scored, 1 with warnings".
std::string count_line(int sheets, int errors = 0, int warnings = 0) {
  std::string line =
      "itemkeys: " + std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets") + " scored";
  if (errors > 0) line += ", " + std::to_string(errors) + " with errors";
  if (warnings > 0) line += ", " + std::to_string(warnings) + " with warnings";
  return system_lines(line + "\n");
}

// A shape of sheets: how a line is made from an id and answers.
struct shape {
  const char *name;
  // Written into the line as they are, quotes and blanks included; an answer listed twice is drawn
  // twice as often.
  std::vector<std::string> pool;  // the answers drawn
  int items;
  // A plain function pointer, so the lambdas given for it must capture nothing.
  std::string (*line)(const std::string &id, const std::vector<std::string> &answers);
  std::string head;  // before the first sheet
  std::string eol = "\r\n";
  // Passed on to score(), so it begins with a space; the test also compares it to choose the plain
  // scorer's codes.
  std::string args = "";
  std::string tail = "";  // after the last
};

// Adds no quotes of its own: an id or answer that holds the separator must come already quoted.
std::string joined(const std::string &id, const std::vector<std::string> &a, const char *sep) {
  std::string line = id;
  for (const std::string &x : a) line += sep + x;
  return line;
}

// Numbers are padded to three digits: with the prefix "Q", item 7 is "Q007" and item 566 is
// "Q566". The min() keeps the subtraction from wrapping below zero for a longer number.
std::string header(int items, const char *sep, const char *id, const char *prefix) {
  std::vector<std::string> names;
  for (int i = 1; i <= items; ++i) {
    std::string n = std::to_string(i);
    names.push_back(prefix + std::string(3 - std::min<std::size_t>(3, n.size()), '0') + n);
  }
  return joined(id, names, sep);
}

// Takes one number from RNG for each answer, so a change to a shape's items shifts the data of the
// shapes after it.
std::vector<std::string> draw(const shape &s, std::mt19937 &rng) {
  std::vector<std::string> answers;
  for (int i = 0; i < s.items; ++i) answers.push_back(s.pool[rng() % s.pool.size()]);
  return answers;
}

// Each shape gets random keys and 25 random sheets, and the tool's output must equal the plain
// scorer's byte for byte. Both read the same text, so a difference means that one of the two reads
// or counts it differently.
TEST(Score, EveryShapeAsAPlainScorer) {
  auto comma = [](const std::string &id, const std::vector<std::string> &a) {
    return joined(id, a, ",");
  };
  auto semicolon = [](const std::string &id, const std::vector<std::string> &a) {
    return joined(id, a, ";");
  };
  auto tab = [](const std::string &id, const std::vector<std::string> &a) {
    return joined(id, a, "\t");
  };
  // Makes the id P100 into "P100, ""J""" with its quotes, which reads back as P100, "J". It holds
  // both a comma and quotes, so the output has to quote it again.
  auto quoted = [](const std::string &id, const std::vector<std::string> &a) {
    return joined("\"" + id + ", \"\"J\"\"\"", a, ",");
  };
  // Blanks before the first answer are skipped as part of the gap, so a blank drawn first would
  // leave the sheet one answer short. The "?" in its place is unanswered too.
  auto spaced = [](const std::string &id, const std::vector<std::string> &a) {
    // The answers start at the first that is no blank.
    std::string line = " " + id + "  " + (a[0] == " " ? "?" : a[0]);
    for (std::size_t i = 1; i < a.size(); ++i) line += a[i];
    return line;
  };
  // The pools hold only codes, blanks and double marks under each shape's own options, because the
  // test expects no warnings. A new shape with any other answer would fail the check of standard
  // error.
  const std::vector<shape> shapes = {
      {"comma, header",
       {"T", "F", "T", "F", "?", "-", ""},
       60,
       comma,
       header(60, ",", "id", "Q") + "\r\n"},
      {"semicolon, LF, no header", {"T", "F", "t", "f"}, 40, semicolon, "", "\n"},
      {"tab, header of numbers",
       {"T", "F", "", "?"},
       50,
       tab,
       header(50, "\t", "ID", "") + "\r\n"},
      {"quoted ids with commas and quotes",
       {"T", "F", "\"T\"", " F ", "\"\"", "\"?\" "},
       30,
       quoted,
       ""},
      {"spreadsheet booleans",
       {"TRUE", "FALSE", "True", "false", "T", "F"},
       45,
       comma,
       header(45, ",", "Person", "item") + "\r\n"},
      {"byte order mark, Ctrl-Z", {"T", "F"}, 20, comma, "\xef\xbb\xbf", "\r\n", "", "\x1a junk"},
      {"two marks", {"T", "F", "TF", "FT", "T|F", "F|T", "*", "tf"}, 35, semicolon, ""},
      {"answer strings", {"T", "F", "?", "*", "-", " "}, 80, spaced, ""},
      {"answer strings, header",
       {"T", "F"},
       30,
       spaced,
       "ID    123456789012345678901234567890\r\n"},
      {"a longer form", {"T", "F"}, 566, comma, header(566, ",", "id", "Q") + "\r\n"},
      {"codes 10", {"1", "0", "10", "?"}, 40, comma, "", "\r\n", " --codes 10"},
      {"codes YN in either case", {"Y", "N", "y", "n", "YN"}, 40, tab, "", "\n", " --codes YN"},
      {"blank lines and empty rows", {"T", "F"}, 25, comma, "\r\n,,,\r\n", "\r\n\r\n,,\r\n"},
  };
  // A fixed seed makes each run draw the same keys and sheets, so a failure can be repeated. The
  // numbers are reduced with % and not by a library distribution, whose results may differ between
  // standard libraries.
  std::mt19937 rng(35);
  for (const shape &s : shapes) {
    SCOPED_TRACE(s.name);
    plain_scorer plain;
    // Keys are drawn before the sheets from the same generator, and go no further than the answers
    // for a shape of 20 items or more.
    plain.keys = random_keys(std::max(s.items, 20), rng);
    if (s.args == " --codes 10") plain.codes = "10";
    if (s.args == " --codes YN") plain.codes = "YN";
    // The words "true" and "false" are answers only with the default codes, so any option here
    // turns them off.
    plain.words = s.args.empty();
    std::string sheets = s.head;
    // The ids run from P100 to P124 without a repeat, since the same id twice would bring a
    // warning.
    for (int k = 0; k < 25; ++k)
      sheets += s.line("P" + std::to_string(100 + k), draw(s, rng)) + s.eol;
    sheets += s.tail;
    run_outcome r = score(plain.keys, sheets, s.args);
    std::string want = plain.scores(sheets);
    // Without this, two empty outputs would agree and the shape would prove nothing.
    ASSERT_NE(want, "");
    EXPECT_EQ(r.out, want);
    // With fewer than 20 answers some keys could lie past the sheets, which brings a warning and
    // status 1.
    bool past = s.items < 20;
    EXPECT_EQ(r.status, past ? 1 : 0) << r.err;
    if (!past) {
      EXPECT_EQ(r.err, count_line(25));
    }
  }
}

// Checks the figures against counts made by hand, so that an error shared by the tool and the
// plain scorer would still show.
TEST(Score, HandWorkedSheets) {
  // Sheet C has a T for item 1, then three kinds of no answer (items 2 to 4), two double marks (5
  // and 6), an invalid "x" (7) and T from item 8 on. That makes 6 unanswered, of which 2 are
  // double and 1 is invalid, and 9 true.
  std::string sheets =
      "id,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n"
      "A,T,T,T,T,T,T,T,T,T,T,T,T,T,T,T\r\n"
      "B,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F\r\n"
      "C,T,,?,-,TF,*,x,T,T,T,T,T,T,T,T\r\n";
  run_outcome r = score(hand_keys(), sheets);
  const std::string head =
      "id,F,K,Hs,D,Hy,Pd,MfM,MfF,Pa,Pt,Sc,Ma,Si,L,F_unanswered,K_unanswered,Hs_unanswered,"
      "D_unanswered,Hy_unanswered,Pd_unanswered,MfM_unanswered,MfF_unanswered,Pa_unanswered,"
      "Pt_unanswered,Sc_unanswered,Ma_unanswered,Si_unanswered,L_unanswered,unanswered,double,"
      "invalid,true\r\n";
  // On sheet C, scale K keys items 2 and 3, both unanswered, so it has score 0 and 2 unanswered.
  // MfM keys item 7 as T and item 8 as F: the "x" is unanswered and the T is simply wrong, hence 0
  // and 1.
  EXPECT_EQ(r.out, head +
                       "A,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,15\r\n"
                       "B,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                       "C,1,0,0,0,0,0,0,1,1,1,1,1,1,1,1,2,2,2,2,2,1,0,0,0,0,0,0,0,6,2,1,9\r\n");
  // A warning alone gives status 1, though every sheet is scored.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, system_lines("ANSWERS.CSV:4: warning: item 7 has the answer \"x\", which is "
                                "no code for True or False, a blank or two marks; such answers "
                                "(1 on this sheet) count as unanswered\n") +
                       count_line(3, 0, 1));
  // The same as JSON Lines, and as answer strings.
  run_outcome json = score(hand_keys(), sheets, " --json");
  EXPECT_EQ(json.status, 1);
  // Taken from the start of C's object to the end of the output, so the comparison also shows that
  // nothing follows it.
  std::string c = json.out.substr(json.out.rfind("{\"id\":\"C\""));
  EXPECT_EQ(
      c, system_lines(
             "{\"id\":\"C\",\"F\":1,\"K\":0,\"Hs\":0,\"D\":0,\"Hy\":0,\"Pd\":0,\"MfM\":0,"
             "\"MfF\":1,\"Pa\":1,\"Pt\":1,\"Sc\":1,\"Ma\":1,\"Si\":1,\"L\":1,\"F_unanswered\":1,"
             "\"K_unanswered\":2,\"Hs_unanswered\":2,\"D_unanswered\":2,\"Hy_unanswered\":2,"
             "\"Pd_unanswered\":2,\"MfM_unanswered\":1,\"MfF_unanswered\":0,"
             "\"Pa_unanswered\":0,\"Pt_unanswered\":0,\"Sc_unanswered\":0,"
             "\"Ma_unanswered\":0,\"Si_unanswered\":0,\"L_unanswered\":0,\"unanswered\":6,"
             "\"double\":2,\"invalid\":1,\"true\":9}\n"));
  EXPECT_NE(json.err.find("\"rule\":\"invalid_code\""), std::string::npos) << json.err;
  // Sheet C again with one character an answer: "*" stands for both double marks and "?" for the
  // "x". Nothing is invalid now, so the status is 0 and the invalid count 0. The id "0001" must
  // keep its zeros.
  run_outcome strings = score(hand_keys(), "0001  TTTTTTTTTTTTTTT\r\nC  T ?-**?TTTTTTTT\r\n");
  EXPECT_EQ(strings.status, 0);
  EXPECT_EQ(strings.out.substr(head.size()),
            "0001,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,15\r\n"
            "C,1,0,0,0,0,0,0,1,1,1,1,1,1,1,1,2,2,2,2,2,1,0,0,0,0,0,0,0,6,2,0,9\r\n");
}

// Each bad input: its finding at its line, the rows one for one with the
// sheets, and the status.
TEST(Score, BadInputs) {
  // Begins with its separator, so that an id put in front makes a whole line. Its 15 answers reach
  // the last item of hand_keys(), which avoids the warning about keys past the answers.
  const std::string answers15 = ",T,F,T,F,T,F,T,F,T,F,T,F,T,F,T";
  struct bad {
    const char *what;
    std::string sheets;
    std::string args;
    int status;
    std::string err;   // before the count line
    // Only the start of the first row is compared; the number of rows is checked apart.
    std::string rows;  // the rows after the header, "-" for no output
    // The figures of the count line; with no sheets, no such line is expected.
    int sheets_n, errors, warnings;
  };
  const std::string empty_row = std::string(32, ',');
  // The order matters in one place: the end of the test uses cases[4], the answers mostly "1" and
  // "0", again. In the last case the warnings stay 0 although one is printed, because it concerns
  // the keys and not a single sheet.
  const std::vector<bad> cases = {
      {"a sheet short of the header's count",
       "id,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\nA" + answers15 + "\r\nB,T,F\r\n", "", 1,
       "ANSWERS.CSV:3: error: 2 answers, and the header on line 1 has 15, so the sheet is not "
       "scored: its row has its id and empty cells; look for an answer left out or typed twice\n",
       "A,", 2, 1, 0},
      {"a sheet longer than the first one", "A" + answers15 + "\r\nB" + answers15 + ",T\r\n", "",
       1,
       "ANSWERS.CSV:2: error: 16 answers, and the first sheet on line 1 has 15, so the sheet is "
       "not scored: its row has its id and empty cells; look for an answer left out or typed "
       "twice\n",
       "A,", 2, 1, 0},
      {"an id seen before", "A" + answers15 + "\r\nB" + answers15 + "\r\nA" + answers15 + "\r\n",
       "", 1, "ANSWERS.CSV:3: warning: the same id as the sheet on line 1; both are scored\n",
       "A,", 3, 0, 1},
      {"invalid codes", "A,T,F,T,F,T,F,T,F,T,F,T,F,yes,F,no\r\n", "", 1,
       "ANSWERS.CSV:1: warning: item 13 has the answer \"yes\", which is no code for True or "
       "False, a blank or two marks; such answers (2 on this sheet) count as unanswered\n",
       "A,", 1, 0, 1},
      {"answers mostly 1 and 0",
       "A,1,0,1,1,0,0,1,0,1,0,1,1,0,0,1\r\nB,1,0,1,1,0,0,1,0,1,0,1,1,0,0,1\r\n", "", 1,
       "ANSWERS.CSV:1: error: the answers are mostly \"1\" and \"0\", not T and F, so no sheet is "
       "scored; name the codes for True and False with --codes, such as --codes 10 when \"1\" "
       "means True\n",
       "-", 0, 0, 0},
      {"answers mostly A and B as strings", "0001 ABABABBBAAABABA\r\n", "", 1,
       "ANSWERS.CSV:1: error: the answers are mostly \"A\" and \"B\", not T and F, so no sheet is "
       "scored; name the codes for True and False with --codes, such as --codes AB when \"A\" "
       "means True\n",
       "-", 0, 0, 0},
      {"an empty file", "", "", 1,
       "ANSWERS.CSV: error: no answer sheets: the file has no line with an id and answers\n", "-",
       0, 0, 0},
      {"a header alone", "\xef\xbb\xbf" + header(15, ",", "id", "Q") + "\r\n\x1a", "", 1,
       "ANSWERS.CSV: error: no answer sheets: the file has no line with an id and answers\n", "-",
       0, 0, 0},
      {"a quote left open", "A" + answers15 + "\r\n\"B" + answers15 + "\r\n", "", 1,
       "ANSWERS.CSV:2: error: a quote opens a field but the line ends before it closes, so the "
       "sheet is not scored: its row has its id and empty cells; add the closing quote\n",
       "A,", 2, 1, 0},
      {"an id longer than 254 characters",
       "A" + answers15 + "\r\n" + std::string(300, 'x') + answers15 + "\r\n", "", 1,
       "ANSWERS.CSV:2: error: the id is longer than 254 characters, so the sheet is not scored: "
       "its row has the id's start and empty cells; is the blank or the separator after the id "
       "missing?\n",
       "A,", 2, 1, 0},
      {"keys past the sheets' answers", "A,T,F,T,F,T,F,T,F,T,F,T,F,T,F\r\n", "", 1,
       "ANSWERS.CSV:1: warning: the keys score items up to 15, but the sheets have 14 answers, so "
       "items 15 to 15 count as unanswered on every sheet\n",
       "A,", 1, 0, 0},
  };
  for (const bad &c : cases) {
    SCOPED_TRACE(c.what);
    run_outcome r = score(hand_keys(), c.sheets, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, system_lines(c.err) +
                         (c.sheets_n > 0 ? count_line(c.sheets_n, c.errors, c.warnings) : ""));
    if (c.rows == "-") {
      EXPECT_EQ(r.out, "");
      continue;
    }
    // A row a sheet, each starting with its id; a sheet with an error has
    // empty cells.
    int rows = 0;
    // Starts after the header's line end and steps from one line end to the next, one for each
    // row.
    for (std::size_t at = r.out.find("\r\n") + 2; at < r.out.size();
         at = r.out.find("\r\n", at) + 2)
      ++rows;
    EXPECT_EQ(rows, c.sheets_n) << r.out;
    // Both searches give the same place only if the text right after the first line end, the
    // header's, is the expected start of a row.
    EXPECT_EQ(r.out.find("\r\n" + c.rows), r.out.find("\r\n")) << r.out;
    if (c.errors > 0) {
      // A scored row has a number between its commas, so 32 in a row before a line end can only be
      // an unscored sheet's.
      EXPECT_NE(r.out.find(empty_row + "\r\n"), std::string::npos) << r.out;
    }
  }
  // Refused codes named with --codes score.
  run_outcome named = score(hand_keys(), cases[4].sheets, " --codes 10");
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, count_line(2));
}

// Findings in the key files stop the scoring before any output, and standard error gives only
// their number and points to --check.
TEST(Score, KeysProvenFirst) {
  file_set files = key_files(hand_keys());
  files["ANSWERS.CSV"] = "A,T,F\r\n";
  files["KEY.Pd"] += "12 T\r\n7. X\r\n";
  // Item 2 is T in this file already, so the line repeats a key without changing it; the counts
  // expected below do not include it.
  files["KEY.K"] += "2. T\r\n";
  run_outcome r = run(files, "--score ANSWERS.CSV");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, system_lines("itemkeys: the key files have 1 error and 1 warning, so no sheet "
                                "is scored; itemkeys --check tells them\n"));
  // Notes do not stop it: a key again as before, keys of a longer form.
  files = key_files(hand_keys());
  files["KEY.K"] += "2. T\r\n500. F\r\n";
  files["ANSWERS.CSV"] = "A,T,F\r\n";
  r = run(files, "--score ANSWERS.CSV");
  EXPECT_EQ(r.status, 1);
  // Item 500 is the highest key of any scale, and the message names it against the sheets' 2
  // answers. This warning is also why the status is 1.
  EXPECT_NE(r.err.find("the keys score items up to 500, but the sheets have 2 answers"),
            std::string::npos)
      << r.err;
}

TEST(Score, FilesThatCannotBeRead) {
  file_set files = key_files(hand_keys());
  run_outcome r = run(files, "--score NONE.CSV");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, system_lines("itemkeys: NONE.CSV: No such file or directory\n"));
  // With a key file missing and the sheets unreadable as well, one run must report both, the key
  // file first.
  files.erase("KEY.Pt");
  // The literal is split because \xfe directly before the A would be read as one longer hex
  // escape. The length of 6 is given since the text holds zero bytes, at the first of which a
  // plain C string would end.
  files["ANSWERS.CSV"] = std::string(
      "\xff\xfe"
      "A\0,\0",
      6);
  r = run(files, "--score ANSWERS.CSV");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, system_lines("itemkeys: KEY.Pt: No such file or directory\n"
                                "itemkeys: ANSWERS.CSV: UTF-16 text, which no DOS program reads; "
                                "save it again as plain text (in Notepad: Save As, Encoding "
                                "\"ANSI\")\n"));
  // Starts from a full set again, as KEY.Pt was removed above and its message would mix with the
  // one expected here.
  files = key_files(hand_keys());
  files["BOOK.XLSX"] = std::string("PK\x03\x04\x14\0\x06\0", 8);
  r = run(files, "--score BOOK.XLSX");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, system_lines("itemkeys: BOOK.XLSX: a word processor's or spreadsheet's file "
                                "(.docx, .xlsx or .odt), which no DOS program reads; save it again "
                                "as plain text (in its program: Save As, \"Plain Text\", or "
                                "\"CSV\" for a spreadsheet)\n"));
}

TEST(Score, Options) {
  file_set files = key_files(hand_keys());
  files["ANSWERS.CSV"] = "A,T,F\r\n";
  // Each option line with the part of the message that is its own. "TT" and "yY" name the same
  // code twice, since case is ignored, and "?-" names two marks that already mean no answer.
  const std::vector<std::pair<std::string, std::string>> wrong = {
      {"--score", "'--score' needs the file of the answer sheets"},
      {"--score ''", "'--score' needs a file's name, not \"\""},
      {"--score ANSWERS.CSV --check", "'--score' goes without --check, --scales and --compare"},
      {"--codes 10", "'--codes' goes with --score"},
      {"--score ANSWERS.CSV --codes 1",
       "'--codes' needs two codes, for True and then False, such as --codes 10"},
      {"--score ANSWERS.CSV --codes TT",
       "'--codes' needs two codes, for True and then False, such as --codes 10"},
      {"--score ANSWERS.CSV --codes yY",
       "'--codes' needs two codes, for True and then False, such as --codes 10"},
      {"--score ANSWERS.CSV --codes ?-",
       "'--codes' needs two codes, for True and then False, such as --codes 10"},
  };
  for (const auto &[args, said] : wrong) {
    run_outcome r = run(files, args);
    // Wrong options give 2, as files that cannot be read do, while findings in the sheets or keys
    // give 1.
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err, system_lines("itemkeys: " + said + " (itemkeys --help lists the options)\n"))
        << args;
  }
  // The file's name is taken whatever it begins with.
  files["-A.CSV"] = "A,T,F,T,F,T,F,T,F,T,F,T,F,T,F,T\r\n";
  run_outcome r = run(files, "--score -A.CSV");
  // The file has 15 answers, as many as the keys need, so no warning can raise the status.
  EXPECT_EQ(r.status, 0) << r.err;
  run_outcome help = run(files, "--help");
  EXPECT_NE(help.out.find("itemkeys --score FILE [--codes XY] [--json]"), std::string::npos);
}

// The bundled sample's answer sheets give the stored scores.
TEST(Score, SampleAsStored) {
  file_set files;
  for (int s = 1; s < scale_count; ++s) {
    std::string name = "KEY." + std::string(scale_names[s]);
    files[name] = read_file(ITEMKEYS_SOURCE_DIR "/examples/sample/" + name);
  }
  files["ANSWERS.CSV"] = read_file(ITEMKEYS_SOURCE_DIR "/examples/sample/ANSWERS.CSV");
  run_outcome r = run(files, "--score ANSWERS.CSV");
  std::string stored = read_file(ITEMKEYS_SOURCE_DIR "/examples/sample-scores.csv");
  EXPECT_EQ(r.out, stored);
  // The stored scores are the plain scorer's, of the keys read plainly.
  plain_scorer plain;
  plain.keys.resize(14);
  for (std::size_t s = 0; s < 14; ++s)
    for (const std::string &line : plain_scorer::lines(files["KEY." + std::string(scale_names[s + 1])])) {
      // Takes only lines that begin with digits and then a dot: "12. T" has its dot at 2 and keys
      // item 12 as T, while "5 T" and a heading are passed over. A dot at 0 is refused because
      // std::stoi would throw without a digit.
      std::size_t dot = line.find('.');
      if (dot == 0 || dot == std::string::npos || line.find_first_not_of("0123456789") != dot)
        continue;
      std::size_t at = line.find_first_not_of(" \t", dot + 1);
      // A later line for the same item replaces the earlier one, and a line with nothing after its
      // dot keys nothing.
      if (at != std::string::npos) plain.keys[s][std::stoi(line)] = line[at];
    }
  // Checks the stored file itself; with the comparison above, the tool, the file and the plain
  // scorer must all agree.
  EXPECT_EQ(stored, plain.scores(files["ANSWERS.CSV"]));
  // The sample's sheets bring findings on purpose of the stored messages, so 1 is the right status
  // here and not 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, system_lines(read_file(ITEMKEYS_SOURCE_DIR "/examples/sample-scores.err")));
}

}  // namespace
